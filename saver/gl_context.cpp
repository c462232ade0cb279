/*
 * Sets up and tears down OpenGL drawing on a window: the device context gets its pixel format
 * before wglCreateContext, which needs one, and teardown runs in reverse.
 */
#include "saver/gl_context.h"

WindowGL createWindowGL(HWND window) {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    // No depth buffer: without PFD_DEPTH_DONTCARE, Windows offers only formats that have one.
    descriptor.dwFlags = PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_DEPTH_DONTCARE;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 24;
    WindowGL gl;
    gl.dc = GetDC(window);
    const int format = ChoosePixelFormat(gl.dc, &descriptor);
    SetPixelFormat(gl.dc, format, &descriptor);
    gl.context = wglCreateContext(gl.dc);
    wglMakeCurrent(gl.dc, gl.context);
    return gl;
}

void releaseWindowGL(HWND window, const WindowGL& gl) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(gl.context);
    // The device context goes last, since the rendering context was current on it.
    ReleaseDC(window, gl.dc);
}
