/*
 * Draws one picture of the whole scene through EGL and shows it on the outputs' surfaces. A pixel
 * format is chosen and set first, then a context is created from it, and making that context
 * current leads to drawWith, which picks where drawing goes. A single output that shows the scene
 * pixel for pixel is drawn on directly; otherwise the scene goes into an offscreen buffer, and
 * copyTo blits a part of it to each output that wants a picture. swapBuffers shows the finished
 * frame by the path drawWith recorded in drawnOn_, then calls drawWith again, so the target may
 * change from frame to frame.
 */
#include "platform/linux/wayland/egl_window.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// The frame-buffer functions beyond OpenGL 1.1, which only EGL hands out.
struct FrameBufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;

    // eglGetProcAddress may give null, so makeOffscreenBuffer asks this before its first call.
    // Elsewhere a non-zero frameBuffer_ is proof enough that the functions are there.
    bool complete() const {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && checkFramebufferStatus && blitFramebuffer;
    }
};

template <typename F>
F function(const char* name) {
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

const FrameBufferFunctions& frameBufferFunctions() {
    // Filled once, on the first call. The entries are matched to the fields by position, and some
    // share a signature (genFramebuffers and genRenderbuffers), so swapping two of those would
    // still compile.
    static const FrameBufferFunctions functions = {
        function<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers"),
        function<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers"),
        function<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer"),
        function<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers"),
        function<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers"),
        function<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer"),
        function<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage"),
        function<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer"),
        function<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus"),
        function<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer"),
    };
    return functions;
}

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    // A failed query leaves the value alone and so reads as 0.
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// Writes alpha 1 over the picture drawn on the current surface, leaving its colours as they
// are: what the scene's additive blending leaves in the alpha channel would make it see-through
// on a compositor that reads that byte (weston with pixman), even from a buffer said to have
// no alpha, where Mesa's software renderer keeps it too.
void markOpaque() {
    GLboolean mask[4];
    GLfloat clearColour[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    // glClear obeys the scissor box and the colour mask: the scissor must be off to reach every
    // pixel, and the mask lets only alpha through. Both, and the clear colour, are put back
    // because the scene's drawing shares this context.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
}

struct EglContext final : GLContextHandle {
    EglContext(EGLDisplay d, EGLContext c) : display(d), context(c) {}
    ~EglContext() override { eglDestroyContext(display, context); }

    // The cast is unchecked, so the window must be a WaylandWindow. It keeps the context's handle
    // and makes it current again by itself in later frames.
    bool makeCurrent(WindowHandle& window) override {
        return static_cast<WaylandWindow&>(window).drawWith(context);
    }
    bool release() override {
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    EGLDisplay display;
    EGLContext context;
};

}  // namespace

// Asks for the count first, then for the configs. Their order matters afterwards, since a pixel
// format number is a position in this list.
std::vector<EGLConfig> eglConfigs(EGLDisplay display) {
    EGLint count = 0;
    eglGetConfigs(display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglGetConfigs(display, configs.data(), count, &count);
    configs.resize(static_cast<std::size_t>(count));
    return configs;
}

// Returns the position of the closest config plus 1, or 0 when none fits. Window support, OpenGL
// support and the colour and alpha sizes must match exactly; depth, stencil and samples only add
// to a distance. With 24 depth bits asked for, a config with 16 is at distance 8 and one with 24
// and 4 samples at 4, so the second wins. The 10'000 leaves slow configs for when nothing else
// fits, and a tie keeps the earlier one.
int exactPixelFormat(EGLDisplay display, const std::vector<EGLConfig>& configs,
                     const PixelFormatRequest& request) {
    const int channel = request.colorBits / 3;
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const auto get = [&](EGLint name) { return attribute(display, configs[i], name); };
        const bool fits = (get(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) &&
                          (get(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) &&
                          get(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER &&
                          get(EGL_RED_SIZE) == channel && get(EGL_GREEN_SIZE) == channel &&
                          get(EGL_BLUE_SIZE) == channel && get(EGL_ALPHA_SIZE) == request.alphaBits;
        if (!fits)
            continue;
        const long distance = (get(EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG ? 10'000 : 0) +
                              std::abs(get(EGL_DEPTH_SIZE) - request.depthBits) +
                              std::abs(get(EGL_STENCIL_SIZE) - request.stencilBits) +
                              get(EGL_SAMPLES);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

WaylandWindow::WaylandWindow(EGLDisplay display, const SceneLayout& layout,
                             OutputSurfaces& surfaces)
    : display_(display), layout_(layout), surfaces_(surfaces), configs_(eglConfigs(display)) {}

WaylandWindow::~WaylandWindow() {
    // Deleting OpenGL objects needs a current context; without one, they are left to go with the
    // context that holds them.
    if (frameBuffer_ && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        frameBufferFunctions().deleteFramebuffers(1, &frameBuffer_);
        frameBufferFunctions().deleteRenderbuffers(1, &colourBuffer_);
    }
}

// The size of the whole scene in pixels, not of any one output.
bool WaylandWindow::clientRect(RECT& rect) {
    rect = {0, 0, layout_.pixelWidth(), layout_.pixelHeight()};
    return true;
}

int WaylandWindow::choosePixelFormat(const PixelFormatRequest& request) {
    // EGL's window surfaces are always double-buffered.
    if (!request.doubleBuffer)
        return 0;
    // With alpha bits where there are such, as only then can every picture carry alpha 1 (see
    // markOpaque); the scene itself never reads them.
    PixelFormatRequest withAlpha = request;
    withAlpha.alphaBits = withAlpha.colorBits / 3;
    if (const int format = exactPixelFormat(display_, configs_, withAlpha))
        return format;
    // No config has matching alpha bits, so the search runs again with the request as it came.
    return exactPixelFormat(display_, configs_, request);
}

bool WaylandWindow::setPixelFormat(int format) {
    // Formats count from 1, so format 1 is configs_[0]. A number out of range leaves config_ as it
    // was.
    if (format < 1 || format > static_cast<int>(configs_.size()))
        return false;
    config_ = configs_[static_cast<std::size_t>(format - 1)];
    return true;
}

// Needs setPixelFormat to have succeeded, and OpenGL to be the API bound through eglBindAPI, as
// EGL creates contexts for the bound API. The window keeps no pointer to the handle it returns.
GLContextHandle* WaylandWindow::createContext() {
    const EGLContext context = eglCreateContext(display_, config_, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return new EglContext(display_, context);
}

// The one output that can be drawn on without a copy, else null. A 1920x1080 scene needs an output
// whose source, target and buffer are all exactly 1920x1080 from the origin; any scaling, offset
// or second output calls for the offscreen path.
OutputSurface* WaylandWindow::directSurface() const {
    if (surfaces_.size() != 1)
        return nullptr;
    OutputSurface& only = *surfaces_.front();
    const OutputPart part = partOf(layout_, only.place());
    const Rect whole = {0, 0, layout_.pixelWidth(), layout_.pixelHeight()};
    const bool identity = part.source == whole && part.target == whole &&
                          only.bufferWidth() == whole.width && only.bufferHeight() == whole.height;
    return identity && only.configured() ? &only : nullptr;
}

bool WaylandWindow::makeOffscreenBuffer() {
    // Made once per window and reused. Making it needs a current context.
    if (frameBuffer_)
        return true;
    const FrameBufferFunctions& gl = frameBufferFunctions();
    if (!gl.complete())
        return false;
    gl.genRenderbuffers(1, &colourBuffer_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, layout_.pixelWidth(), layout_.pixelHeight());
    gl.genFramebuffers(1, &frameBuffer_);
    gl.bindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               colourBuffer_);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    // Not kept: the next frame tries again rather than draw into a buffer that takes nothing.
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteFramebuffers(1, &frameBuffer_);
    gl.deleteRenderbuffers(1, &colourBuffer_);
    frameBuffer_ = colourBuffer_ = 0;
    return false;
}

bool WaylandWindow::drawWith(EGLContext context) {
    // Recorded before anything can fail, so that surfacesChanged and swapBuffers can try again
    // later. drawnOn_ is cleared for the same reason: after a failure it must not name an old
    // target.
    context_ = context;
    drawnOn_ = nullptr;
    if (OutputSurface* direct = directSurface()) {
        const EGLSurface surface = direct->eglSurface(display_, config_);
        if (surface != EGL_NO_SURFACE) {
            if (!eglMakeCurrent(display_, surface, surface, context))
                return false;
            // The frame buffer binding belongs to the context and outlasts a change of surface, so
            // an earlier offscreen frame would otherwise still catch the drawing.
            if (frameBuffer_)
                frameBufferFunctions().bindFramebuffer(GL_FRAMEBUFFER, 0);
            drawnOn_ = direct;
            return true;
        }
    }
    // Any surface will do to draw offscreen; with none left, none at all.
    EGLSurface surface = EGL_NO_SURFACE;
    for (const auto& output : surfaces_) {
        if ((surface = output->eglSurface(display_, config_)) != EGL_NO_SURFACE)
            break;
    }
    if (!eglMakeCurrent(display_, surface, surface, context))
        return false;
    if (!makeOffscreenBuffer())
        return false;
    // Bound on every call, because a buffer that already exists is not bound by
    // makeOffscreenBuffer and copyTo leaves 0 as the draw target.
    frameBufferFunctions().bindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    return true;
}

void WaylandWindow::surfacesChanged() {
    // drawnOn_ may point to a surface that has gone, and drawWith picks the target afresh. Before
    // the first makeCurrent there is no context and nothing to redo.
    if (context_ != EGL_NO_CONTEXT)
        drawWith(context_);
}

bool WaylandWindow::wantsFrame() const {
    return std::any_of(surfaces_.begin(), surfaces_.end(),
                       [](const auto& surface) { return surface->wantsPicture(); });
}

void WaylandWindow::copyTo(OutputSurface& output) {
    if (!output.wantsPicture())
        return;
    // An output that cannot be made current is skipped, and the others still get their picture.
    const EGLSurface surface = output.eglSurface(display_, config_);
    if (surface == EGL_NO_SURFACE || !eglMakeCurrent(display_, surface, surface, context_))
        return;
    // Swap interval 0: a surface that gets no frame callbacks (one hidden, or on an output that
    // is off) would otherwise block the swap for ever; the saver's timer paces the frames.
    eglSwapInterval(display_, 0);
    const FrameBufferFunctions& gl = frameBufferFunctions();
    const OutputPart part = partOf(layout_, output.place());
    // The context stays the same while the surface changes, so the offscreen picture can still be
    // read, and 0 now means this output's back buffer.
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (part.target != Rect{0, 0, output.bufferWidth(), output.bufferHeight()})
        glClear(GL_COLOR_BUFFER_BIT);
    // OpenGL counts rows from the bottom.
    const int sceneHeight = layout_.pixelHeight();
    // In a scene 1080 high, a part at y 100 with height 500 spans rows 480 to 980 from the bottom.
    const int bufferHeight = output.bufferHeight();
    // An unscaled copy keeps its pixels exact; only a scaled one is smoothed.
    const bool sameSize =
        part.source.width == part.target.width && part.source.height == part.target.height;
    gl.blitFramebuffer(part.source.x, sceneHeight - part.source.y - part.source.height,
                       part.source.x + part.source.width, sceneHeight - part.source.y,
                       part.target.x, bufferHeight - part.target.y - part.target.height,
                       part.target.x + part.target.width, bufferHeight - part.target.y,
                       GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    // Comes after the blit, which may write alpha as well.
    markOpaque();
    // eglSwapBuffers commits the Wayland surface, so whatever concerns this frame has to be set up
    // before it.
    output.awaitShowing();
    eglSwapBuffers(display_, surface);
}

// The result tells whether the next frame can be drawn, not whether this one was shown. With
// neither a direct surface nor an offscreen buffer nothing is shown, and drawWith just tries
// again.
bool WaylandWindow::swapBuffers() {
    if (context_ == EGL_NO_CONTEXT)
        return false;
    if (drawnOn_) {
        eglSwapInterval(display_, 0);  // see copyTo
        markOpaque();
        drawnOn_->awaitShowing();
        eglSwapBuffers(display_, drawnOn_->eglSurface(display_, config_));
    } else if (frameBuffer_) {
        for (const auto& output : surfaces_)
            copyTo(*output);
    }
    // The next frame goes where the surfaces now ask for.
    return drawWith(context_);
}
