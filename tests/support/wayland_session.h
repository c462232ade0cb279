#pragma once

// A private Wayland compositor for tests of the saver on Wayland: headless sway (with the layer
// shell) or headless weston (without it), drawing with pixman. Each session has its own runtime
// folder and socket, so no real session is ever touched. Compositors refuse to run as root, so
// when the tests run as root the compositor, the saver and every tool run as "nobody", on a
// copy of the saver in the session's folder, which that user can reach wherever the build is.
// (This file is compiled with each test that uses it, which defines GLOWMITES_PROGRAM,
// GLOWMITES_TEST_POINTER, GLOWMITES_FRAME_PROBE and GLOWMITES_LIBRARY_KEEPER.)

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/frame_log.h"
#include "support/screenshot.h"
#include "support/session_folder.h"

enum class Compositor { Sway, Weston };

class WaylandSession {
  public:
    // Starts the compositor, with `outputs` outputs and `swayConfig` added to sway's
    // configuration (output modes, positions, scales), and returns once it takes clients;
    // throws when it cannot. A sway `nestedIn` another runs in windows there, one per output
    // ("wlroots - WL-1", ...): unlike headless outputs, which sway 1.7 can neither disable nor
    // unplug, they go when their windows are closed.
    explicit WaylandSession(Compositor compositor = Compositor::Sway,
                            const std::vector<std::string>& swayConfig = {}, int outputs = 1,
                            const WaylandSession* nestedIn = nullptr);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // The copy of the saver, on the session's PATH, and of the tests' virtual pointer tool
    // (built with the tests, which define where both are).
    const std::string& program() const { return program_; }
    const std::string& pointerTool() const { return pointerTool_; }
    // Copies the program at `path` onto the session's PATH, where its user can run it.
    void addProgram(const std::string& path) const;

    // `argv` as the session's user, in the session's environment plus `environment`.
    std::vector<std::string> command(const std::vector<std::string>& argv,
                                     const ChildProcess::Environment& environment = {}) const;
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                        const ChildProcess::Environment& environment = {}) const;
    // Runs `argv` to its end; its exit status.
    int run(const std::vector<std::string>& argv) const;

    // The saver with `args`, its settings read from an empty settings folder, or from the
    // registry file `registry` when one is given, with the frame probe and the library keeper
    // loaded.
    std::unique_ptr<ChildProcess> startSaver(
        const std::vector<std::string>& args, const std::string& registry = "",
        const ChildProcess::Environment& environment = {}) const;
    // `argv`, a program that starts the saver (an idle daemon), with the environment startSaver
    // gives the saver, which the saver it starts inherits.
    std::unique_ptr<ChildProcess> startSaverStarter(const std::vector<std::string>& argv) const;
    // The frames the saver that startSaver or startSaverStarter started last has shown so far.
    std::vector<ShownFrame> frames() const;
    // The processes of this session that run the program file at `path`.
    std::vector<pid_t> processesRunning(const std::string& path) const;

    // Ends the compositor at once, as a crash would: its clients lose their connection.
    void kill();
    // Sends the compositor `signalNumber`: after SIGSTOP its clients wait unanswered until
    // SIGCONT.
    void signal(int signalNumber) { server_->signal(signalNumber); }

    // sway only: a swaymsg command; its exit status.
    int swaymsg(const std::vector<std::string>& args) const;
    // What output `name` shows (grim, sway only), or, with weston, the whole screen.
    Screenshot screenshot(const std::string& name = "HEADLESS-1") const;

  private:
    // The saver's environment (see startSaver), its frame log and settings folder made anew.
    ChildProcess::Environment saverEnvironment(const std::string& registry,
                                               const ChildProcess::Environment& environment) const;

    SessionFolder folder_{"glowmites-wayland"};  // removed after the compositor has ended
    std::string program_, pointerTool_, frameProbe_, frameLog_, libraryKeeper_;
    std::string socket_;      // the Wayland socket's name in the runtime folder
    std::string swaySocket_;  // sway's IPC socket
    Compositor compositor_;
    std::unique_ptr<ChildProcess> server_;
};

// Enough glowing pixels to be the scene rather than a stray one.
inline constexpr int litPixelsOfAScene = 50;
