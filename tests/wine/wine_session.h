#pragma once

// One test's Windows session: a private X server, the project's Wine prefix, and the Windows
// programs the test starts in it. Ending the session ends every Windows program in the prefix.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "x_server.h"

using namespace std::chrono_literals;

class WineSession {
  public:
    explicit WineSession(int screenWidth = 800, int screenHeight = 600);
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    // Starts a Windows program (a path in the Windows build folder) under Wine.
    std::unique_ptr<ChildProcess> start(const std::string& label, const std::string& program,
                                        const std::vector<std::string>& arguments);
    // Runs a command of the Wine installation (wine reg, wine regedit, ...) to its end.
    std::optional<int> runWine(const std::string& label, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds timeout = 60s);
    // Real input through the X server's test extension.
    void xdotool(const std::vector<std::string>& arguments);
    // Gives the keyboard focus to the window with this title (a regular expression) once it
    // is shown.
    void focusWindow(const std::string& title);
    // Waits until every Windows program of the prefix has ended.
    bool waitForAllProgramsToEnd(std::chrono::milliseconds timeout);

    // What a preview window at this place on the screen shows. Wine draws OpenGL in a child
    // window of another process off the screen, so that drawing is read where it is kept.
    Picture previewContents(int x, int y, int width, int height) const;

    XServer& screen() { return screen_; }
    const std::string& outputFolder() const { return outputFolder_; }
    ChildProcess::Environment environment() const;
    // How the session's programs run: their output kept in the test's output folder under
    // `label`, their process group ended with them, and Windows line ends read as plain ones.
    ChildProcessOptions processOptions(const std::string& label) const;

    // Where scripts/build-windows put its output, and a file in it.
    static std::string windowsBuild();
    static std::string windowsBuildFile(const std::string& relative);
    // The private Wine prefix of the tests, inside the Windows build folder.
    static std::string prefix();
    // Creates the prefix once; later runs find it ready.
    static bool bootPrefix();

  private:
    XServer screen_;
    std::string outputFolder_;
};

// The Windows path Wine gives a file of the Linux file system (drive Z: is the root).
std::string windowsPath(const std::string& unixPath);
