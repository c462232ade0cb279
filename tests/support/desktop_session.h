#pragma once

// A private desktop compositor for tests of the saver on each Wayland desktop, started headless:
// KWin's virtual backend, gnome-shell, cage and sway with wlroots' headless backend, and weston
// with its own; the wlroots ones and weston draw with pixman. Each session has its own runtime
// folder, socket and D-Bus buses, so no real session is ever touched; each desktop is driven its
// own way (KWin's fake input and ScreenShot2, mutter's RemoteDesktop and gnome-shell's
// Screenshot, grim on cage and sway, weston's screenshooter). When the tests run as root, the
// desktop, the saver and every tool run as "nobody" (desktops refuse root), on copies in the
// session's folder. (This file is compiled with each test that uses it, which defines
// GLOWMITES_PROGRAM, GLOWMITES_FRAME_PROBE, GLOWMITES_TEST_DESKTOP_BUS,
// GLOWMITES_TEST_KWIN_INPUT and GLOWMITES_TEST_BACKDROP.)

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/frame_log.h"
#include "support/screenshot.h"
#include "support/session_folder.h"

enum class Desktop { KWin, GnomeShell, Cage, Sway, Weston };

// What an output shows, with each pixel's alpha where the desktop hands it over (255 where it
// does not).
struct DesktopPicture {
    Screenshot shot;
    std::vector<std::uint8_t> alpha;

    // Every pixel opaque, and a good share of them plain black: the saver's background, where
    // its scene has no light, rather than whatever lies behind its surface.
    bool opaqueOnBlack() const;
    // What is wrong, for a failed check.
    std::string describe() const;
};

class DesktopSession {
  public:
    // Starts the desktop with `outputs` outputs side by side, and returns once it shows the
    // tests' grey backdrop window full screen on its first output, as a user's desktop shows
    // windows (gnome-shell: once it has also left the overview it starts in); throws when it
    // cannot. cage's kiosk program is the backdrop. A cage `nestedIn` a sway session runs in
    // windows there, one per output: unlike headless outputs, they go when their windows close.
    // KWin's outputs come at `scale` (a fractional one, say): 640x480 logical units each, of
    // as many pixels as that scale makes.
    explicit DesktopSession(Desktop desktop, int outputs = 1,
                            const DesktopSession* nestedIn = nullptr, double scale = 1);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The size of each output in pixels: 640x480 (on a scaled KWin, times its scale); on cage the
    // 1280x720 wlroots gives every headless output, or when nested, its full-screen window's size,
    // the outer session's output's.
    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }

    // The saver with `args` and an empty settings folder, its frames counted by the tests'
    // frame probe.
    std::unique_ptr<ChildProcess> startSaver(const std::vector<std::string>& args) const;
    // Waits until the saver has swapped at least `frames` frames of its surfaces' size on each of
    // `surfaces` surfaces: its own sign that it covers every output (a window may show at
    // another size before the desktop makes it full screen). That size is the output's; on cage,
    // which lays every window over all its outputs, the whole layout's, on one surface.
    bool waitForFrames(int surfaces, int frames, std::chrono::milliseconds timeout) const;

    // The frames the saver that startSaver started last has swapped so far.
    std::vector<ShownFrame> frames() const { return readFrameLog(frameLog_); }

    // What output `index` (from 0, left to right) shows.
    DesktopPicture picture(int index) const;

    // Whether input can be injected here: on KWin and gnome-shell. cage and headless weston have
    // no virtual keyboard or pointer; sway's are used by the saver's own Wayland tests.
    bool takesInput() const { return desktop_ == Desktop::KWin || desktop_ == Desktop::GnomeShell; }
    // A key press and release, or a click of the left button, through the desktop's own way.
    void pressKey() const;
    void click() const;

    // sway only: closes the windows of the desktop `nested` in it, and so its outputs; or only
    // the one shown, whose output goes, and shows the next one full screen.
    void closeWindowsOf(const DesktopSession& nested, bool onlyTheShownOne = false) const;
    // sway only: a swaymsg command; its exit status.
    int swaymsg(const std::vector<std::string>& args) const;

  private:
    std::vector<std::string> command(const std::vector<std::string>& argv) const;
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv) const;
    void startServer(const std::string& name, const std::vector<std::string>& argv);
    std::string busCall(const std::string& destination, const std::string& object,
                        const std::string& method, const std::vector<std::string>& args) const;
    std::unique_ptr<ChildProcess> startBus(const std::string& socket) const;
    void startKWin(int outputs, double scale);
    void startGnomeShell(int outputs);
    void startCage(int outputs, const DesktopSession* nestedIn);
    // sway only: how many windows process `pid` has mapped.
    int windowsOf(pid_t pid) const;
    void startSway(int outputs);
    void startWeston(int outputs);
    void waitForSocket();
    DesktopPicture westonPicture() const;
    // A line to the desktop's input tool, once it has taken it.
    void inject(const std::string& line) const;
    // The number of frames of the output's size swapped on each surface, by the frame log.
    std::map<std::string, int> framesPerSurface() const;

    SessionFolder folder_{"glowmites-desktop"};  // removed after the processes below have ended
    Desktop desktop_;
    int outputWidth_ = 640, outputHeight_ = 480;
    int surfaceWidth_ = 0;  // the saver's surfaces', as tall as an output
    std::string frameLog_;
    std::string socket_;      // the Wayland socket's name in the runtime folder
    std::string sessionBus_;  // D-Bus addresses, where the desktop has them
    std::string systemBus_;
    std::string swaySocket_;  // sway's IPC socket
    std::vector<std::string> outputNames_;
    std::vector<std::unique_ptr<ChildProcess>> buses_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> backdrop_;
    std::unique_ptr<ChildProcess> input_;  // the desktop's input tool, kept running
    mutable std::size_t inputsTaken_ = 0;  // the lines it has answered
};
