#pragma once

// glowmites -idle: watches the session for idleness and, once it has been idle for the
// timeout, runs the saver full screen, as /s does on that session. The saver ends by itself on
// input, and on the source's word that the user is back; then the watch goes on. SIGTERM or
// SIGINT end the saver, then the idle mode; so does the session going away. With a lock command
// it locks on logind's request, before the system sleeps, and after -lock-after.

#include "platform/linux/command_line/command_line.h"

// The exit status: 0 once ended, 1 when the session offers nothing to watch.
int runIdleMode(const Invocation& invocation);
