#include "wine_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

std::vector<std::string> wineEnvironment(const std::string& display) {
    return {"DISPLAY=" + display, "WINEPREFIX=" + WineSession::prefix(), "WINEDEBUG=-all",
            // No prompts to install Mono or Gecko.
            "WINEDLLOVERRIDES=mscoree,mshtml=", "WINEARCH=win64"};
}

// A folder for the programs' output, named after the running test and emptied first.
std::string makeOutputFolder() {
    std::string name = "session";
    if (const auto* test = testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    std::string folder = std::string(GLOWMITES_TEST_OUTPUT_DIR) + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

WineSession::WineSession(int screenWidth, int screenHeight)
    : screen_(screenWidth, screenHeight), outputFolder_(makeOutputFolder()) {
    // A Wine server left by an interrupted run would still serve its old, dead display.
    runToEnd({"wineserver", "-k"}, environment(), outputFolder_, "wineserver-kill", 20s);
}

WineSession::~WineSession() {
    runToEnd({"wineserver", "-k"}, environment(), outputFolder_, "wineserver-kill", 20s);
    runToEnd({"wineserver", "-w"}, environment(), outputFolder_, "wineserver-wait", 20s);
}

std::vector<std::string> WineSession::environment() const {
    return wineEnvironment(screen_.display());
}

std::unique_ptr<ChildProcess> WineSession::start(const std::string& label,
                                                 const std::string& program,
                                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"wine", program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv, environment(), outputFolder_, label);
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
    ChildProcess xdotool(argv, environment(), outputFolder_, "xdotool");
    if (xdotool.waitForExit(20s) != 0) {
        std::string command;
        for (const auto& argument : arguments)
            command += " " + argument;
        throw std::runtime_error("xdotool" + command + " failed: " + xdotool.errors());
    }
}

void WineSession::focusWindow(const std::string& title) {
    // A window can be found a moment before it may take the focus, so this is tried again.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        ChildProcess xdotool(
            {"xdotool", "search", "--onlyvisible", "--name", title, "windowfocus", "--sync"},
            environment(), outputFolder_, "xdotool-focus");
        if (xdotool.waitForExit(20s) == 0)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("no window \"" + title +
                                     "\" took the focus: " + xdotool.errors());
        std::this_thread::sleep_for(250ms);
    }
}

bool WineSession::waitForAllProgramsToEnd(std::chrono::milliseconds timeout) {
    return runToEnd({"wineserver", "-w"}, environment(), outputFolder_, "wineserver-wait",
                    timeout) == 0;
}

Picture WineSession::previewContents(int x, int y, int width, int height) const {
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
    runToEnd({"wineserver", "-w"}, environment, folder, "wineserver-wait", 120s);
    return booted == 0;
}

std::string windowsPath(const std::string& unixPath) {
    std::string path = "Z:" + std::filesystem::absolute(unixPath).string();
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}
