#include "platform/linux/process/broken_pipe.h"

#include <csignal>

namespace {

void onBrokenPipe(int) {}

}  // namespace

void ignoreBrokenPipes() {
    // A handler that does nothing, not SIG_IGN: an ignored signal stays ignored across exec,
    // and a child such as `sh -c "... | head"` relies on SIGPIPE to stop, whereas a caught
    // one goes back to its default there.
    struct sigaction action = {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
