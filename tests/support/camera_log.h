#pragma once

// What the camera probe (camera_probe.c) logs of each frame the saver shows: the saver's own
// sign that it draws. (This file is compiled with each test that uses it, which defines
// GLOWMITES_CAMERA_PROBE.)

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/child_process.h"

// What loads the camera probe into the saver, logging to `log`.
ChildProcess::Environment cameraProbeLoggingTo(const std::string& log);

// One frame as the camera probe logged it.
struct CameraFrame {
    double clearedAt;    // seconds on CLOCK_MONOTONIC, the clock of steady_clock
    double rotation[9];  // the camera's rotation, column by column
    double swappedAt;    // seconds on CLOCK_MONOTONIC as its swap returned
};

std::vector<CameraFrame> readCameraLog(const std::string& path);

// Whether `log` holds `count` frames within `timeout`.
bool framesLoggedWithin(const std::string& log, std::size_t count,
                        std::chrono::milliseconds timeout);
// Whether the frames in `log` stop coming within `timeout`: none is logged for half a second.
bool framesStopWithin(const std::string& log, std::chrono::milliseconds timeout);
