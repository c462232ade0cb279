#pragma once

// The compositor's globals the saver uses, bound in one registry listener: the compositor, the
// shells, xdg-output for where each output lies, fractional scales and viewports, the seats and
// every output, also those added
// and removed while the saver runs.

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/linux/wayland/output_layout.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

class WaylandGlobals;

struct WaylandOutput {
    WaylandGlobals* globals = nullptr;
    std::uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    // Where the compositor puts it; without xdg-output every output is at (0, 0).
    OutputPlace place;
    int modeWidth = 0, modeHeight = 0;  // pixels, before the output's scale
    bool hasLogicalSize = false;
    bool turnedSideways = false;  // rotated by 90 or 270 degrees
    // Set once wl_output.done has come, and once it is ready to be shown on.
    bool described = false;
    bool ready = false;
};

class WaylandGlobals {
  public:
    explicit WaylandGlobals(wl_display* display);
    ~WaylandGlobals();
    WaylandGlobals(const WaylandGlobals&) = delete;
    WaylandGlobals& operator=(const WaylandGlobals&) = delete;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    xdg_wm_base* windowManager() const { return windowManager_; }
    // Both, or neither: a fractional scale is drawn at through a viewport.
    wp_fractional_scale_manager_v1* fractionalScales() const {
        return viewporter_ ? fractionalScales_ : nullptr;
    }
    wp_viewporter* viewporter() const { return fractionalScales_ ? viewporter_ : nullptr; }
    // Binds every seat, for the caller to own. A seat's capabilities come only once, right
    // after binding, so whoever listens binds it.
    std::vector<wl_seat*> bindSeats();
    std::list<WaylandOutput>& outputs() { return outputs_; }

    // Told when an output is ready, when a ready one changes (its scale, say), and just before
    // one goes (the object is still valid).
    std::function<void(WaylandOutput&)> onOutputReady;
    std::function<void(WaylandOutput&)> onOutputChanged;
    std::function<void(WaylandOutput&)> onOutputGone;

    // The output has sent all it has to say (wl_output.done).
    void described(WaylandOutput& output);

  private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void addOutput(std::uint32_t name, std::uint32_t version);
    void watchXdgOutput(WaylandOutput& output);

    wl_display* display_;
    wl_registry* registry_;
    wl_compositor* compositor_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    xdg_wm_base* windowManager_ = nullptr;
    zxdg_output_manager_v1* outputManager_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    struct SeatGlobal {
        std::uint32_t name, version;
    };
    std::vector<SeatGlobal> seats_;
    std::list<WaylandOutput> outputs_;
};
