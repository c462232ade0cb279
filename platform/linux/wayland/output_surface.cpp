/*
 * Puts one Wayland surface on screen and keeps its buffer the right size. The constructor gives
 * the surface its role and commits it empty; the compositor's configure then sets width_ and
 * height_, after which eglSurface can make something to draw on. Later configures and scale
 * changes resize that same native window. awaitShowing has to run before a picture is committed,
 * and wantsPicture then stays false until frameListener clears the callback.
 */
#include "platform/linux/wayland/output_surface.h"

#include <vector>

#include "platform/linux/idle/saver_shown.h"

namespace {

OutputSurface& surfaceOf(void* data) {
    return *static_cast<OutputSurface*>(data);
}

// The bounding box of every ready output when a full-screen window of `width`×`height` on
// `output` is exactly its size and larger than `output`: the compositor then lays the window
// over all its outputs, from the box's corner. Empty otherwise.
Rect outputsSpanned(const WaylandOutput& output, int width, int height) {
    const Rect& own = output.place.logical;
    // Two 1920×1080 outputs side by side and a 3840×1080 window give a box of 3840×1080, so the
    // window spans both; at 1920×1080 it covers its own output alone and stops here.
    if (width <= own.width && height <= own.height)
        return {};
    std::vector<OutputPlace> places;
    for (const WaylandOutput& each : output.globals->outputs()) {
        if (each.ready)
            places.push_back(each.place);
    }
    const Rect bounds = layoutOf(places).logical;
    return bounds.width == width && bounds.height == height ? bounds : Rect{};
}

}  // namespace

const zwlr_layer_surface_v1_listener OutputSurface::layerListener = {
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
           std::uint32_t height) {
            // The acknowledgement has to come before the commit that answers this configure, and
            // no buffer may be attached until then.
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            surfaceOf(data).configure(static_cast<int>(width), static_cast<int>(height));
        },
    .closed = [](void* data, zwlr_layer_surface_v1*) { surfaceOf(data).closed_ = true; },
};

const xdg_surface_listener OutputSurface::xdgSurfaceListener = {
    .configure =
        [](void* data, xdg_surface* surface, std::uint32_t serial) {
            xdg_surface_ack_configure(surface, serial);
            OutputSurface& self = surfaceOf(data);
            self.configure(self.pendingWidth_, self.pendingHeight_);
        },
};

const xdg_toplevel_listener OutputSurface::toplevelListener = {
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
            // This event comes before the xdg_surface.configure that completes the group, so the
            // size is held until that one applies it. A Window's size is fixed in configure, so
            // nothing is kept for it.
            OutputSurface& self = surfaceOf(data);
            if (self.role_ == SurfaceRole::FullScreen) {
                self.pendingWidth_ = width;
                self.pendingHeight_ = height;
            }
        },
    .close = [](void* data, xdg_toplevel*) { surfaceOf(data).closed_ = true; },
    // Events of later versions than the one bound.
    .configure_bounds = nullptr,
    .wm_capabilities = nullptr,
};

const wl_callback_listener OutputSurface::frameListener = {
    .done =
        [](void* data, wl_callback* callback, std::uint32_t) {
            // The callback fires once. Clearing the pointer lets wantsPicture accept the next
            // picture and keeps the destructor from destroying the callback a second time.
            wl_callback_destroy(callback);
            surfaceOf(data).frameCallback_ = nullptr;
            // The compositor has shown a picture: the idle mode that ran this saver learns that
            // its window is up.
            tellSaverShown();
        },
};

// The protocol counts the scale in 120ths: 180 arrives for 1.5.
const wp_fractional_scale_v1_listener OutputSurface::fractionalScaleListener = {
    .preferred_scale = [](void* data, wp_fractional_scale_v1*,
                          std::uint32_t scale) { surfaceOf(data).rescale(scale / 120.0); },
};

OutputSurface::OutputSurface(WaylandGlobals& globals, WaylandOutput* output, SurfaceRole role,
                             ShellLayer layer)
    : compositor_(globals.compositor()),
      output_(output),
      role_(role),
      surface_(wl_compositor_create_surface(compositor_)) {
    if (output_)
        scale_ = output_->place.scale;
    // With a viewport the buffer scale stays 1 and configure sets the logical size as the
    // destination; without one the surface has to use a whole buffer scale.
    if (globals.fractionalScales()) {
        viewport_ = wp_viewporter_get_viewport(globals.viewporter(), surface_);
        fractionalScale_ = wp_fractional_scale_manager_v1_get_fractional_scale(
            globals.fractionalScales(), surface_);
        wp_fractional_scale_v1_add_listener(fractionalScale_, &fractionalScaleListener, this);
    } else {
        wl_surface_set_buffer_scale(surface_, static_cast<int>(scale_));
    }
    if (role == SurfaceRole::Layer) {
        const bool overlay = layer == ShellLayer::Overlay;
        layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(
            globals.layerShell(), surface_, output_->output,
            overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
            "glowmites");
        // Anchored to all four edges with no size requested, the surface is sized by the
        // compositor, and configure receives the result.
        zwlr_layer_surface_v1_set_anchor(layerSurface_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Over any panel's exclusive zone, not beside it.
        zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, -1);
        // 1 asks for exclusive keyboard focus and 0 for none, so a background surface leaves
        // typing to other windows.
        zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_, overlay ? 1 : 0);
        zwlr_layer_surface_v1_add_listener(layerSurface_, &layerListener, this);
    } else {
        xdgSurface_ = xdg_wm_base_get_xdg_surface(globals.windowManager(), surface_);
        xdg_surface_add_listener(xdgSurface_, &xdgSurfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
        xdg_toplevel_set_title(toplevel_, "Glowmites");
        xdg_toplevel_set_app_id(toplevel_, "glowmites");
        if (role == SurfaceRole::FullScreen) {
            xdg_toplevel_set_fullscreen(toplevel_, output_->output);
        } else {
            xdg_toplevel_set_min_size(toplevel_, ownWindowWidth, ownWindowHeight);
            xdg_toplevel_set_max_size(toplevel_, ownWindowWidth, ownWindowHeight);
        }
    }
    // The first commit carries no buffer: the compositor answers it with a configure.
    wl_surface_commit(surface_);
}

OutputSurface::~OutputSurface() {
    // Objects go before what they are built on: the EGL surface before its native window, the
    // toplevel before the xdg_surface, and the wl_surface last, since the role objects must not
    // outlive it.
    if (eglSurface_ != EGL_NO_SURFACE) {
        // EGL keeps a current surface alive after eglDestroySurface, while the native window
        // beneath it is freed just below. It is therefore unbound first, asking for the same
        // context to stay current without a surface.
        if (eglGetCurrentSurface(EGL_DRAW) == eglSurface_)
            eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglGetCurrentContext());
        eglDestroySurface(eglDisplay_, eglSurface_);
    }
    if (eglWindow_)
        wl_egl_window_destroy(eglWindow_);
    if (frameCallback_)
        wl_callback_destroy(frameCallback_);
    if (fractionalScale_)
        wp_fractional_scale_v1_destroy(fractionalScale_);
    if (viewport_)
        wp_viewport_destroy(viewport_);
    if (toplevel_)
        xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_)
        xdg_surface_destroy(xdgSurface_);
    if (layerSurface_)
        zwlr_layer_surface_v1_destroy(layerSurface_);
    wl_surface_destroy(surface_);
}

Rect OutputSurface::spanned() const {
    return role_ == SurfaceRole::FullScreen && configured_
               ? outputsSpanned(*output_, width_, height_)
               : Rect{};
}

OutputPlace OutputSurface::place() const {
    if (!output_)
        return {{0, 0, width_, height_}, scale_};
    // A spanning window starts at the box's corner, which may lie left of or above its own output.
    if (const Rect over = spanned(); over.width > 0)
        return {over, scale_};
    return {{output_->place.logical.x, output_->place.logical.y, width_, height_}, scale_};
}

void OutputSurface::configure(int width, int height) {
    // Whatever the compositor proposes, a Window keeps its own size. Taking this branch also keeps
    // it out of the next one, which reads output_, null for a Window.
    if (role_ == SurfaceRole::Window) {
        width = ownWindowWidth;
        height = ownWindowHeight;
    } else if (width <= 0 || height <= 0) {
        width = output_->place.logical.width;
        height = output_->place.logical.height;
    }
    width_ = width;
    height_ = height;
    configured_ = true;
    // The buffer, at the fractional scale, fills the surface's logical size.
    if (viewport_)
        wp_viewport_set_destination(viewport_, width_, height_);
    // The scene's black is black: no compositor blends what lies below with the picture,
    // whatever alpha the buffer holds.
    wl_region* whole = wl_compositor_create_region(compositor_);
    wl_region_add(whole, 0, 0, width_, height_);
    // The region is pending state that takes effect with the next commit. The compositor copies
    // it, so the region object can go at once.
    wl_surface_set_opaque_region(surface_, whole);
    wl_region_destroy(whole);
    if (eglWindow_)
        wl_egl_window_resize(eglWindow_, bufferWidth(), bufferHeight(), 0, 0);
}

void OutputSurface::followOutput() {
    // With a fractional scale, the compositor says the scale of the surface itself.
    if (!output_ || fractionalScale_ || output_->place.scale == scale_)
        return;
    wl_surface_set_buffer_scale(surface_, static_cast<int>(output_->place.scale));
    rescale(output_->place.scale);
}

void OutputSurface::rescale(double scale) {
    scale_ = scale;
    if (eglWindow_)
        wl_egl_window_resize(eglWindow_, bufferWidth(), bufferHeight(), 0, 0);
}

EGLSurface OutputSurface::eglSurface(EGLDisplay display, EGLConfig config) {
    // Before the first configure the size is still 0×0, so no native window is made from it.
    if (eglSurface_ != EGL_NO_SURFACE || !configured_)
        return eglSurface_;
    eglWindow_ = wl_egl_window_create(surface_, bufferWidth(), bufferHeight());
    eglDisplay_ = display;
    eglSurface_ = eglCreateWindowSurface(
        display, config, reinterpret_cast<EGLNativeWindowType>(eglWindow_), nullptr);
    // A refusal drops the native window too, so configure and rescale have nothing stale to resize
    // and the next call tries again from the start.
    if (eglSurface_ == EGL_NO_SURFACE) {
        wl_egl_window_destroy(eglWindow_);
        eglWindow_ = nullptr;
    }
    return eglSurface_;
}

void OutputSurface::awaitShowing() {
    // The request made here belongs to the next commit, so this has to run before the buffers are
    // swapped. An unanswered callback is dropped first: one pointer is kept, and it must stand for
    // the latest picture.
    if (frameCallback_)
        wl_callback_destroy(frameCallback_);
    frameCallback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frameCallback_, &frameListener, this);
    pictured_ = true;
}

void OutputSurface::letKeyboardGo() {
    if (!layerSurface_)
        return;
    // Interactivity is pending state and needs a commit to take effect; the xdg windows have no
    // such setting and have returned above.
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_, 0);
    wl_surface_commit(surface_);
}
