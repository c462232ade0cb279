/*
 * Runs one iteration of GLib's main context in two halves around a caller's poll():
 * addDescriptors() prepares and queries, dispatch() checks and dispatches. maxPriority_ carries
 * the priority between the halves, so they must alternate. The context stays acquired for the
 * object's lifetime.
 */
#include "platform/linux/idle/glib_context.h"

GlibContext::GlibContext() : context_(g_main_context_default()) {
    g_main_context_acquire(context_);
}

GlibContext::~GlibContext() {
    g_main_context_release(context_);
}

void GlibContext::addDescriptors(std::vector<pollfd>& fds, int& timeoutMs) {
    g_main_context_prepare(context_, &maxPriority_);
    std::vector<GPollFD> polled(4);
    gint wait = -1;
    gint count = 0;
    // The query returns the count it needs even when the array is too small, so the array grows
    // and the query is repeated.
    while ((count = g_main_context_query(context_, maxPriority_, &wait, polled.data(),
                                         static_cast<gint>(polled.size()))) >
           static_cast<gint>(polled.size()))
        polled.resize(static_cast<std::size_t>(count));
    for (gint i = 0; i < count; ++i)
        fds.push_back({polled[i].fd, static_cast<short>(polled[i].events), 0});
    // With -1 for no limit, a wait of 200 shortens 500 to 200.
    if (wait >= 0 && (timeoutMs < 0 || wait < timeoutMs))
        timeoutMs = wait;
}

void GlibContext::dispatch(const std::vector<pollfd>& fds, std::size_t first) {
    std::vector<GPollFD> polled;
    for (std::size_t i = first; i < fds.size(); ++i)
        polled.push_back(
            {fds[i].fd, static_cast<gushort>(fds[i].events), static_cast<gushort>(fds[i].revents)});
    if (g_main_context_check(context_, maxPriority_, polled.data(),
                             static_cast<gint>(polled.size())))
        g_main_context_dispatch(context_);
}
