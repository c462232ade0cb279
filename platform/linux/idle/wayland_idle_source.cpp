#include "platform/linux/idle/wayland_idle_source.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "platform/linux/idle/idle_spell.h"
#include "util/printable_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// cage counts every window that maps as activity, the saver's own too (any client's window does
// the same there), and says "resumed" as the saver's windows show. So a "resumed" that comes
// before the saver's first picture has been shown, or just after, is confirmed before it is
// passed on: a second watch with a short timeout tells whether the seat goes idle again at once.
// If it does not by the deadline, the user is back. Any later "resumed" ends the saver at once;
// and the saver itself ends on input.
constexpr milliseconds shownSlack(300);
constexpr std::uint32_t confirmTimeoutMs = 200;
constexpr milliseconds confirmDeadline(800);

// One timeout asked of the compositor, through whichever protocol it offers, and what it said
// since the last dispatch.
struct Notification {
    ext_idle_notification_v1* ext = nullptr;
    org_kde_kwin_idle_timeout* kde = nullptr;
    bool idled = false, resumed = false;
};

void idled(void* data) {
    static_cast<Notification*>(data)->idled = true;
}

void resumed(void* data) {
    static_cast<Notification*>(data)->resumed = true;
}

class WaylandIdleSource final : public IdleSource {
  public:
    explicit WaylandIdleSource(wl_display* display) : display_(display) {}
    ~WaylandIdleSource() override;

    enum class Watch { Started, Unsupported, CompositorGone };
    // Binds the globals and asks for the timeout.
    Watch watch(std::uint32_t timeoutMs);

    int fd() const override { return wl_display_get_fd(display_); }
    int millisecondsToNextCheck() const override;
    IdleEvents dispatch(bool readable) override;
    void saverStarted() override;
    void saverShown() override { shownAt_ = Clock::now(); }
    void saverEnded() override;
    void saverRefused(std::chrono::milliseconds wait) override { spell_.refused(wait); }
    std::string name() const override {
        return notifier_ ? "ext_idle_notifier_v1" : "org_kde_kwin_idle";
    }
    bool onWayland() const override { return true; }

  private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    void ask(Notification& notification, std::uint32_t timeoutMs);
    static void drop(Notification& notification);
    // Whether a "resumed" the saver gets is the user's; false while it is being confirmed.
    bool userIsBack();

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    Notification timeout_;  // the idle mode's own timeout
    Notification confirm_;  // the short one that confirms a "resumed"
    bool saverShows_ = false;
    std::optional<Clock::time_point> shownAt_;    // when the saver said it shows
    std::optional<Clock::time_point> confirmBy_;  // while a "resumed" is being confirmed
    IdleSpell spell_;
};

WaylandIdleSource::~WaylandIdleSource() {
    drop(confirm_);
    drop(timeout_);
    if (notifier_)
        ext_idle_notifier_v1_destroy(notifier_);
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

void WaylandIdleSource::ask(Notification& notification, std::uint32_t timeoutMs) {
    if (notifier_) {
        static const ext_idle_notification_v1_listener listener = {
            [](void* data, ext_idle_notification_v1*) { idled(data); },
            [](void* data, ext_idle_notification_v1*) { resumed(data); }};
        notification.ext = ext_idle_notifier_v1_get_idle_notification(notifier_, timeoutMs, seat_);
        ext_idle_notification_v1_add_listener(notification.ext, &listener, &notification);
    } else {
        static const org_kde_kwin_idle_timeout_listener listener = {
            [](void* data, org_kde_kwin_idle_timeout*) { idled(data); },
            [](void* data, org_kde_kwin_idle_timeout*) { resumed(data); }};
        notification.kde = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(notification.kde, &listener, &notification);
    }
}

void WaylandIdleSource::drop(Notification& notification) {
    if (notification.ext)
        ext_idle_notification_v1_destroy(notification.ext);
    if (notification.kde)
        org_kde_kwin_idle_timeout_release(notification.kde);
    notification = {};
}

WaylandIdleSource::Watch WaylandIdleSource::watch(std::uint32_t timeoutMs) {
    static const wl_registry_listener registryListener = {global, globalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    if (wl_display_roundtrip(display_) < 0)
        return Watch::CompositorGone;
    if (!seat_ || (!notifier_ && !kdeIdle_))
        return Watch::Unsupported;
    ask(timeout_, timeoutMs);
    return wl_display_flush(display_) >= 0 || errno == EAGAIN ? Watch::Started
                                                              : Watch::CompositorGone;
}

int WaylandIdleSource::millisecondsToNextCheck() const {
    const int askAgain = spell_.millisecondsToAskAgain();
    if (!confirmBy_)
        return askAgain;
    const auto wait = std::chrono::ceil<milliseconds>(*confirmBy_ - Clock::now());
    const int confirm = static_cast<int>(std::max<milliseconds::rep>(wait.count(), 0));
    return askAgain < 0 ? confirm : std::min(askAgain, confirm);
}

void WaylandIdleSource::saverStarted() {
    saverShows_ = true;
    shownAt_.reset();
}

void WaylandIdleSource::saverEnded() {
    saverShows_ = false;
    confirmBy_.reset();
    drop(confirm_);
    wl_display_flush(display_);
}

bool WaylandIdleSource::userIsBack() {
    if (!saverShows_ || (shownAt_ && Clock::now() >= *shownAt_ + shownSlack))
        return true;
    if (!confirmBy_) {
        drop(confirm_);
        ask(confirm_, confirmTimeoutMs);
        confirmBy_ = Clock::now() + confirmDeadline;
    }
    return false;
}

IdleEvents WaylandIdleSource::dispatch(bool readable) {
    timeout_.idled = timeout_.resumed = confirm_.idled = confirm_.resumed = false;
    IdleEvents events;
    if ((readable ? wl_display_dispatch(display_) : wl_display_dispatch_pending(display_)) < 0) {
        events.sessionGone = true;
        return events;
    }
    if (timeout_.idled)
        spell_.idled();
    if (timeout_.resumed)
        spell_.resumed();
    // Idle again at once: the "resumed" was the compositor's own.
    if (confirm_.idled)
        confirmBy_.reset();
    if (timeout_.resumed || confirm_.resumed)
        events.resumed = userIsBack();
    if (confirmBy_ && Clock::now() >= *confirmBy_) {
        confirmBy_.reset();
        events.resumed = true;
    }
    wl_display_flush(display_);
    events.becameIdle = timeout_.idled || spell_.asksAgain();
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
