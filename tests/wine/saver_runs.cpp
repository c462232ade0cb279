/*
 * Exchanges text lines with the probe: startHost fills `hosted` from the line the new process
 * prints, and resizeHost, given that process, writes a command and reads the changed rectangle
 * back.
 */
#include "saver_runs.h"

#include <sstream>

std::string probeProgram() {
    return WineSession::windowsBuildFile("tests/win32/probe.exe");
}

std::string describe(ChildProcess& process) {
    return process.label() + " printed:\n" + process.output() + "and on stderr:\n" +
           process.errorOutput();
}

std::unique_ptr<ChildProcess> startHost(WineSession& wine, const std::string& saver,
                                        const std::string& option, HostedSaver& hosted) {
    auto host = wine.start("host", probeProgram(), {"host", windowsPath(saver), option});
    const auto line = host->waitForLine("host ", startTimeout);
    // A host that stays silent is still handed back, so the caller can pass it to describe.
    if (!line)
        return host;
    std::istringstream fields(line->substr(5));
    fields >> hosted.handle >> hosted.x >> hosted.y >> hosted.width >> hosted.height;
    return host;
}

bool resizeHost(ChildProcess& host, int width, int height, HostedSaver& hosted) {
    host.writeLine("resize " + std::to_string(width) + " " + std::to_string(height));
    const auto line = host.waitForLine("resized ", startTimeout);
    if (!line)
        return false;
    std::istringstream fields(line->substr(8));
    // The reply carries no handle, so the one startHost read stays.
    fields >> hosted.x >> hosted.y >> hosted.width >> hosted.height;
    return true;
}
