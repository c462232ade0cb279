/*
 * Collects the compositor's globals as the registry announces them and keeps a record for each
 * output up to date until it is removed. Announcements arrive through global(), which binds the
 * shared objects once, notes seats for bindSeats() and hands outputs to addOutput(). Output and
 * xdg-output events fill in a WaylandOutput piece by piece, and their done events lead to
 * described(), which works out size and scale and tells the owner. Nothing arrives until the owner
 * dispatches the display, so the constructor returns with no global bound yet.
 */
#include "platform/linux/wayland/wayland_globals.h"

#include <algorithm>
#include <cstring>

namespace {

// Binds at the lower of the two versions, since asking for more than was offered is a protocol
// error: wanting 3, an offer of 4 gives 3 and an offer of 2 gives 2. Code using the object must
// therefore cope with the older version.
template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

// The serial goes back unchanged, as the compositor matches the answer to its ping by it; a client
// that does not answer may be treated as hung.
void ping(void*, xdg_wm_base* windowManager, std::uint32_t serial) {
    xdg_wm_base_pong(windowManager, serial);
}
const xdg_wm_base_listener windowManagerListener = {ping};

// Version 3 lets the compositor drop its side of the object too.
void releaseOutput(wl_output* output) {
    // The release request does not exist before version 3, so on an older object only the client's
    // proxy is freed.
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output);
    else
        wl_output_destroy(output);
}

// The pointer is the element's address in outputs_, which stays valid because a std::list never
// moves its elements.
WaylandOutput& outputOf(void* data) {
    return *static_cast<WaylandOutput*>(data);
}

}  // namespace

WaylandGlobals::WaylandGlobals(wl_display* display)
    : display_(display), registry_(wl_display_get_registry(display)) {
    // Static because libwayland keeps the pointer to the listener instead of copying it.
    static const wl_registry_listener listener = {global, globalRemove};
    wl_registry_add_listener(registry_, &listener, this);
}

// Each xdg-output goes before the wl_output it describes, and the registry last. Seats from
// bindSeats() belong to the caller, and the display is left connected.
WaylandGlobals::~WaylandGlobals() {
    for (WaylandOutput& output : outputs_) {
        if (output.xdgOutput)
            zxdg_output_v1_destroy(output.xdgOutput);
        releaseOutput(output.output);
    }
    if (outputManager_)
        zxdg_output_manager_v1_destroy(outputManager_);
    if (fractionalScales_)
        wp_fractional_scale_manager_v1_destroy(fractionalScales_);
    if (viewporter_)
        wp_viewporter_destroy(viewporter_);
    if (windowManager_)
        xdg_wm_base_destroy(windowManager_);
    // The protocol's destroy request came in version 3 and this is bound at version 1, so only the
    // proxy is freed.
    if (layerShell_)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
    if (compositor_)
        wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
}

void WaylandGlobals::global(void* data, wl_registry* registry, std::uint32_t name,
                            const char* interface, std::uint32_t version) {
    auto& self = *static_cast<WaylandGlobals*>(data);
    const auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
    if (is(wl_compositor_interface) && !self.compositor_) {
        self.compositor_ = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (is(zwlr_layer_shell_v1_interface) && !self.layerShell_) {
        self.layerShell_ =
            bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 1);
    } else if (is(xdg_wm_base_interface) && !self.windowManager_) {
        self.windowManager_ = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(self.windowManager_, &windowManagerListener, nullptr);
    } else if (is(zxdg_output_manager_v1_interface) && !self.outputManager_) {
        self.outputManager_ = bind<zxdg_output_manager_v1>(
            registry, name, zxdg_output_manager_v1_interface, version, 2);
        // Outputs announced before the manager get their xdg-output here, later ones in
        // addOutput(), so the order of announcements does not matter.
        for (WaylandOutput& output : self.outputs_)
            self.watchXdgOutput(output);
    } else if (is(wp_fractional_scale_manager_v1_interface) && !self.fractionalScales_) {
        self.fractionalScales_ = bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is(wp_viewporter_interface) && !self.viewporter_) {
        self.viewporter_ = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (is(wl_seat_interface)) {
        self.seats_.push_back({name, version});
    } else if (is(wl_output_interface)) {
        self.addOutput(name, version);
    }
}

std::vector<wl_seat*> WaylandGlobals::bindSeats() {
    std::vector<wl_seat*> seats;
    for (const SeatGlobal& seat : seats_)
        seats.push_back(bind<wl_seat>(registry_, seat.name, wl_seat_interface, seat.version, 5));
    return seats;
}

void WaylandGlobals::globalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& self = *static_cast<WaylandGlobals*>(data);
    // The name may be that of some other kind of global, in which case nothing matches and nothing
    // is done.
    const auto gone = std::find_if(self.outputs_.begin(), self.outputs_.end(),
                                   [&](const WaylandOutput& o) { return o.globalName == name; });
    if (gone == self.outputs_.end())
        return;
    // Only an output that became ready is reported gone. The call comes before anything is
    // destroyed, so the callback can still compare addresses and read the record.
    if (gone->ready && self.onOutputGone)
        self.onOutputGone(*gone);
    if (gone->xdgOutput)
        zxdg_output_v1_destroy(gone->xdgOutput);
    releaseOutput(gone->output);
    self.outputs_.erase(gone);
}

void WaylandGlobals::addOutput(std::uint32_t name, std::uint32_t version) {
    // The record is put in the list first, because its address there is what the listeners get as
    // data.
    WaylandOutput& output = outputs_.emplace_back();
    output.globals = this;
    output.globalName = name;
    output.output = bind<wl_output>(registry_, name, wl_output_interface, version, 3);
    static const wl_output_listener listener = {
        .geometry =
            [](void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t, const char*, const char*, std::int32_t transform) {
                // A quarter turn swaps the mode's width and height on the desktop.
                outputOf(data).turnedSideways = transform % 2 == 1;
            },
        .mode =
            [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
               std::int32_t) {
                // A compositor may list other modes too; only the current one gives the size.
                if (flags & WL_OUTPUT_MODE_CURRENT) {
                    outputOf(data).modeWidth = width;
                    outputOf(data).modeHeight = height;
                }
            },
        .done =
            [](void* data, wl_output*) {
                outputOf(data).described = true;
                outputOf(data).globals->described(outputOf(data));
            },
        .scale = [](void* data, wl_output*,
                    std::int32_t factor) { outputOf(data).place.scale = std::max(factor, 1); },
        .name = [](void*, wl_output*, const char*) {},
        .description = [](void*, wl_output*, const char*) {},
    };
    wl_output_add_listener(output.output, &listener, &output);
    if (outputManager_)
        watchXdgOutput(output);
}

void WaylandGlobals::watchXdgOutput(WaylandOutput& output) {
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(outputManager_, output.output);
    static const zxdg_output_v1_listener listener = {
        .logical_position =
            [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
                outputOf(data).place.logical.x = x;
                outputOf(data).place.logical.y = y;
            },
        .logical_size =
            [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
                outputOf(data).place.logical.width = width;
                outputOf(data).place.logical.height = height;
                // From now on described() keeps the logical size sent and derives the scale from
                // it, not the other way round.
                outputOf(data).hasLogicalSize = true;
            },
        // Version 1 and 2 compositors may change the logical place alone, ending with this.
        .done =
            [](void* data, zxdg_output_v1*) {
                // Before wl_output's own done the mode and scale may still be missing, so that
                // event is left to make the first call.
                if (outputOf(data).described)
                    outputOf(data).globals->described(outputOf(data));
            },
        .name = [](void*, zxdg_output_v1*, const char*) {},
        .description = [](void*, zxdg_output_v1*, const char*) {},
    };
    zxdg_output_v1_add_listener(output.xdgOutput, &listener, &output);
}

// Without xdg-output, an output's logical size is its mode's over its scale. With it, and with
// fractional scales, its scale is its mode's width over its logical width (1.5, say): wl_output
// says only the whole number above that.
void WaylandGlobals::described(WaylandOutput& output) {
    // A 1920x1080 mode turned by 90 degrees counts as 1080 wide and 1920 high.
    const int width = output.turnedSideways ? output.modeHeight : output.modeWidth;
    const int height = output.turnedSideways ? output.modeWidth : output.modeHeight;
    if (!output.hasLogicalSize) {
        // A 3840x2160 mode at scale 2 gives 1920x1080; any fraction is cut off.
        output.place.logical.width = static_cast<int>(width / output.place.scale);
        output.place.logical.height = static_cast<int>(height / output.place.scale);
    } else if (fractionalScales() && width > 0 && output.place.logical.width > 0) {
        // A mode 2880 wide shown 1920 wide gives 1.5, replacing the 2 that wl_output announced.
        output.place.scale = static_cast<double>(width) / output.place.logical.width;
    }
    // Without a usable size the owner is told nothing; a later done event tries again.
    if (output.place.logical.width < 1 || output.place.logical.height < 1)
        return;
    // The first complete description is reported as ready, later ones as changes. The flag is set
    // even when no callback is installed, so an owner that installs its callbacks later can find
    // these outputs by it.
    const bool first = !output.ready;
    output.ready = true;
    if (first && onOutputReady)
        onOutputReady(output);
    else if (!first && onOutputChanged)
        onOutputChanged(output);
}
