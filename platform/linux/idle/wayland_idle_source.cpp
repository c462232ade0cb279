#include "platform/linux/idle/wayland_idle_source.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "platform/linux/idle/idle_spell.h"
#include "util/printable_text.h"

namespace {

class WaylandIdleSource final : public IdleSource {
  public:
    explicit WaylandIdleSource(wl_display* display) : display_(display) {}
    ~WaylandIdleSource() override;

    enum class Watch { Started, Unsupported, CompositorGone };
    // Binds the globals and asks for the timeout.
    Watch watch(std::uint32_t timeoutMs);

    int fd() const override { return wl_display_get_fd(display_); }
    int millisecondsToNextCheck() const override { return spell_.millisecondsToAskAgain(); }
    IdleEvents dispatch(bool readable) override;
    void saverRefused(std::chrono::milliseconds wait) override { spell_.refused(wait); }
    std::string name() const override {
        return notifier_ ? "ext_idle_notifier_v1" : "org_kde_kwin_idle";
    }
    bool onWayland() const override { return true; }

  private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static void idled(void* data) { static_cast<WaylandIdleSource*>(data)->idle_ = true; }
    static void resumed(void* data) { static_cast<WaylandIdleSource*>(data)->resumed_ = true; }

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
    bool idle_ = false, resumed_ = false;
    IdleSpell spell_;
};

WaylandIdleSource::~WaylandIdleSource() {
    if (notification_)
        ext_idle_notification_v1_destroy(notification_);
    if (notifier_)
        ext_idle_notifier_v1_destroy(notifier_);
    if (kdeTimeout_)
        org_kde_kwin_idle_timeout_release(kdeTimeout_);
    if (kdeIdle_)
        org_kde_kwin_idle_destroy(kdeIdle_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WaylandIdleSource::global(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t) {
    auto& self = *static_cast<WaylandIdleSource*>(data);
    const auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
    const auto bind = [&](const wl_interface& i) {
        return wl_registry_bind(registry, name, &i, 1);
    };
    // The first seat: idleness is the session's, and every seat's input resets it.
    if (is(wl_seat_interface) && !self.seat_)
        self.seat_ = static_cast<wl_seat*>(bind(wl_seat_interface));
    else if (is(ext_idle_notifier_v1_interface) && !self.notifier_)
        self.notifier_ = static_cast<ext_idle_notifier_v1*>(bind(ext_idle_notifier_v1_interface));
    else if (is(org_kde_kwin_idle_interface) && !self.kdeIdle_)
        self.kdeIdle_ = static_cast<org_kde_kwin_idle*>(bind(org_kde_kwin_idle_interface));
}

WaylandIdleSource::Watch WaylandIdleSource::watch(std::uint32_t timeoutMs) {
    static const wl_registry_listener registryListener = {global, globalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    if (wl_display_roundtrip(display_) < 0)
        return Watch::CompositorGone;
    if (!seat_ || (!notifier_ && !kdeIdle_))
        return Watch::Unsupported;
    if (notifier_) {
        static const ext_idle_notification_v1_listener listener = {
            [](void* data, ext_idle_notification_v1*) { idled(data); },
            [](void* data, ext_idle_notification_v1*) { resumed(data); }};
        notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, timeoutMs, seat_);
        ext_idle_notification_v1_add_listener(notification_, &listener, this);
    } else {
        static const org_kde_kwin_idle_timeout_listener listener = {
            [](void* data, org_kde_kwin_idle_timeout*) { idled(data); },
            [](void* data, org_kde_kwin_idle_timeout*) { resumed(data); }};
        kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &listener, this);
    }
    return wl_display_flush(display_) >= 0 || errno == EAGAIN ? Watch::Started
                                                              : Watch::CompositorGone;
}

IdleEvents WaylandIdleSource::dispatch(bool readable) {
    idle_ = resumed_ = false;
    IdleEvents events;
    if ((readable ? wl_display_dispatch(display_) : wl_display_dispatch_pending(display_)) < 0) {
        events.sessionGone = true;
        return events;
    }
    wl_display_flush(display_);
    if (idle_)
        spell_.idled();
    if (resumed_)
        spell_.resumed();
    events.becameIdle = idle_ || spell_.asksAgain();
    events.resumed = resumed_;
    return events;
}

}  // namespace

std::unique_ptr<IdleSource> openWaylandIdleSource(int timeoutSeconds, std::string& why) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        why =
            "cannot connect to the Wayland compositor \"" + printableText(name ? name : "") + "\"";
        return nullptr;
    }
    auto source = std::make_unique<WaylandIdleSource>(display);
    switch (source->watch(static_cast<std::uint32_t>(timeoutSeconds) * 1000u)) {
        case WaylandIdleSource::Watch::Started:
            return source;
        case WaylandIdleSource::Watch::Unsupported:
            why =
                "the Wayland compositor offers no idle protocol (looked for "
                "ext_idle_notifier_v1 and org_kde_kwin_idle)";
            return nullptr;
        default:
            why.clear();  // the session went while the watch was set up
            return nullptr;
    }
}
