/*
 * Sets up the environment that preloads the camera probe, and turns the probe's text log into
 * frames that tests can wait on. Both waits read the whole log afresh at each look and compare
 * only the number of frames, so they keep no position in the file.
 */
#include "support/camera_log.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "support/eventually.h"

ChildProcess::Environment cameraProbeLoggingTo(const std::string& log) {
    return {{"LD_PRELOAD", GLOWMITES_CAMERA_PROBE},
            {"GLOWMITES_CAMERA_LOG", log},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

std::vector<CameraFrame> readCameraLog(const std::string& path) {
    std::vector<CameraFrame> frames;
    std::ifstream in(path);
    std::string line;
    // A line still being written has no line end yet.
    while (std::getline(in, line) && !in.eof()) {
        CameraFrame frame;
        long long cleared = 0;
        long long swapped = 0;
        double* r = frame.rotation;
        // A frame counts only if all eleven fields parse: two integer times around nine rotation
        // values. The first line that falls short ends the reading, keeping the frames before it.
        if (std::sscanf(line.c_str(), "%lld %lf %lf %lf %lf %lf %lf %lf %lf %lf %lld", &cleared,
                        &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8],
                        &swapped) != 11)
            break;
        // Nanoseconds to seconds: 1500000000 becomes 1.5.
        frame.clearedAt = static_cast<double>(cleared) * 1e-9;
        frame.swappedAt = static_cast<double>(swapped) * 1e-9;
        frames.push_back(frame);
    }
    return frames;
}

bool framesLoggedWithin(const std::string& log, std::size_t count,
                        std::chrono::milliseconds timeout) {
    return eventually([&] { return readCameraLog(log).size() >= count; }, timeout);
}

bool framesStopWithin(const std::string& log, std::chrono::milliseconds timeout) {
    std::size_t seen = SIZE_MAX;  // so that the first look only counts
    return eventually(
        [&] {
            // Two successive looks must agree: counts of 10, 12 and 12 succeed at the third. An
            // empty log also counts as stopped, at the second look.
            const std::size_t now = readCameraLog(log).size();
            const bool stopped = now == seen;
            seen = now;
            return stopped;
        },
        timeout, std::chrono::milliseconds(500));
}
