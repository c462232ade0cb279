#pragma once

// GLib's default main context, driven from the idle mode's own poll loop: the D-Bus signals of
// logind and of GNOME's idle monitor are dispatched there.

#include <glib.h>
#include <poll.h>

#include <cstddef>
#include <vector>

class GlibContext {
  public:
    GlibContext();
    ~GlibContext();
    GlibContext(const GlibContext&) = delete;
    GlibContext& operator=(const GlibContext&) = delete;

    // Appends GLib's descriptors to `fds` and shortens `timeoutMs` to GLib's longest wait.
    void addDescriptors(std::vector<pollfd>& fds, int& timeoutMs);
    // Once the loop's poll has returned: runs what is due, with GLib's descriptors from
    // `fds[first]` on.
    void dispatch(const std::vector<pollfd>& fds, std::size_t first);

  private:
    GMainContext* context_;
    gint maxPriority_ = 0;
};
