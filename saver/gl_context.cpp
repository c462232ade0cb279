#include "saver/gl_context.h"

WindowGL createWindowGL(HWND window) {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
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
    ReleaseDC(window, gl.dc);
}
