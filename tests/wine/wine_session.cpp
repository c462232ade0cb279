/*
 * Runs programs as child processes whose environment ties them to the session's own X display and
 * to the one Wine prefix under the Windows build folder. bootPrefix sets that prefix up before the
 * first session. The constructor then clears away an old Wine server, start and runWine launch
 * programs, and the destructor ends the server again. Because `wineserver -k` acts on the whole
 * prefix, two sessions that overlap in time would end each other's programs.
 */
#include "wine_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/eventually.h"

namespace {

// WINEPREFIX also decides which server the `wineserver` commands reach, so they need this same
// environment as the programs they are to end or wait for.
ChildProcess::Environment wineEnvironment(const std::string& display) {
    return {{"DISPLAY", display},
            {"WINEPREFIX", WineSession::prefix()},
            {"WINEDEBUG", "-all"},
            // No prompts to install Mono or Gecko.
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"WINEARCH", "win64"}};
}

ChildProcessOptions keptOutput(const std::string& folder, const std::string& label) {
    ChildProcessOptions options;
    options.outputFolder = folder;
    options.label = label;
    options.ownProcessGroup = true;
    options.windowsLineEnds = true;
    return options;
}

// Runs a program to its end (at most `timeout`): its exit status, or nullopt when it had to be
// killed.
std::optional<int> runToEnd(const std::vector<std::string>& argv,
                            const ChildProcess::Environment& environment,
                            const std::string& outputFolder, const std::string& label,
                            std::chrono::milliseconds timeout) {
    // The process is a temporary that is gone after this statement; the caller gets its exit
    // status alone and finds the output in the folder.
    return ChildProcess(argv, environment, keptOutput(outputFolder, label)).waitForExit(timeout);
}

// A folder for the programs' output, named after the running test and emptied first.
std::string makeOutputFolder() {
    std::string name = "session";
    if (const auto* test = testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests have slashes in both names, which would make nested folders:
    // "Seeds/SceneMatchTest" and "SameSeed/0" become "Seeds_SceneMatchTest.SameSeed_0".
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    std::string folder = std::string(GLOWMITES_TEST_OUTPUT_DIR) + "/" + name;
    // A second session within one test gets the same name, so it deletes what the first one kept.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

// The body needs the display of `screen_`, which is ready by then. The result of the kill is
// ignored, so having no server to end does not stop the session.
WineSession::WineSession(int screenWidth, int screenHeight)
    : screen_(screenWidth, screenHeight), outputFolder_(makeOutputFolder()) {
    // A Wine server left by an interrupted run would still serve its old, dead display.
    runToEnd({"wineserver", "-k"}, environment(), outputFolder_, "wineserver-kill", 20s);
}

// This runs before `screen_` is destroyed, so the programs lose their display only after the
// server was told to end them. Waiting after the kill keeps the next session from meeting a server
// that is still shutting down.
WineSession::~WineSession() {
    runToEnd({"wineserver", "-k"}, environment(), outputFolder_, "wineserver-kill", 20s);
    runToEnd({"wineserver", "-w"}, environment(), outputFolder_, "wineserver-wait", 20s);
}

ChildProcess::Environment WineSession::environment() const {
    return wineEnvironment(screen_.display());
}

ChildProcessOptions WineSession::processOptions(const std::string& label) const {
    return keptOutput(outputFolder_, label);
}

std::unique_ptr<ChildProcess> WineSession::start(const std::string& label,
                                                 const std::string& program,
                                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"wine", program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv, environment(), processOptions(label));
}

std::optional<int> WineSession::runWine(const std::string& label,
                                        const std::vector<std::string>& arguments,
                                        std::chrono::milliseconds timeout) {
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runToEnd(argv, environment(), outputFolder_, label, timeout);
}

void WineSession::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess xdotool(argv, environment(), processOptions("xdotool"));
    // waitForExit gives nullopt on a timeout, which also compares unequal to 0, so a hung xdotool
    // throws like a failed one.
    if (xdotool.waitForExit(20s) != 0) {
        std::string command;
        for (const auto& argument : arguments)
            command += " " + argument;
        throw std::runtime_error("xdotool" + command + " failed: " + xdotool.errorOutput());
    }
}

void WineSession::focusWindow(const std::string& title) {
    // A window can be found a moment before it may take the focus, so this is tried again.
    std::string errors;
    const bool focused = eventually(
        [&] {
            // xdotool chains the two commands: windowfocus acts on the window that search found,
            // and --sync waits until it has the focus.
            ChildProcess xdotool(
                {"xdotool", "search", "--onlyvisible", "--name", title, "windowfocus", "--sync"},
                environment(), processOptions("xdotool-focus"));
            if (xdotool.waitForExit(20s) == 0)
                return true;
            // Each failed try overwrites this, so the exception carries the last message.
            errors = xdotool.errorOutput();
            return false;
        },
        30s, 250ms);
    if (!focused)
        throw std::runtime_error("no window \"" + title + "\" took the focus: " + errors);
}

bool WineSession::waitForAllProgramsToEnd(std::chrono::milliseconds timeout) {
    // A timeout gives nullopt, which is not equal to 0, and so returns false.
    return runToEnd({"wineserver", "-w"}, environment(), outputFolder_, "wineserver-wait",
                    timeout) == 0;
}

Picture WineSession::previewContents(int x, int y, int width, int height) const {
    // The search goes by size alone and takes the first window with redirected contents; `x` and
    // `y` matter only in the fallback to the screen. A preview therefore needs a size that no
    // other redirected window shares.
    for (unsigned long window : screen_.windowsOfSize(width, height)) {
        Picture offscreen = screen_.captureOffscreen(window);
        if (!offscreen.pixels.empty())
            return offscreen;
    }
    return screen_.capture(x, y, width, height);
}

std::string WineSession::windowsBuild() {
    return GLOWMITES_WINDOWS_BUILD_DIR;
}

std::string WineSession::windowsBuildFile(const std::string& relative) {
    return windowsBuild() + "/" + relative;
}

std::string WineSession::prefix() {
    return windowsBuild() + "/wineprefix";
}

bool WineSession::bootPrefix() {
    std::filesystem::create_directories(windowsBuild());
    XServer screen(800, 600);
    const auto environment = wineEnvironment(screen.display());
    const std::string folder = windowsBuild();
    const auto booted = runToEnd({"wineboot", "--init"}, environment, folder, "wineboot", 600s);
    // The Wine server writes the registry out when it exits, so the prefix is complete only after
    // this wait. It must also come before `screen` goes at the end of the function. Success is
    // judged by wineboot alone.
    runToEnd({"wineserver", "-w"}, environment, folder, "wineserver-wait", 120s);
    return booted == 0;
}

// A relative path is first resolved against the current directory; "/tmp/a.scr" becomes
// "Z:\tmp\a.scr".
std::string windowsPath(const std::string& unixPath) {
    std::string path = "Z:" + std::filesystem::absolute(unixPath).string();
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}
