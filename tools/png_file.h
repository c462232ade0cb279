#pragma once

// Writing frames as PNG files.

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit RGB image, top row first, as image files hold it.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3 bytes
};

// Writes `image` to `path` as an 8-bit RGB PNG. On failure `error` says why (one line) and no
// partial file is left behind.
[[nodiscard]] bool writePng(const std::string& path, const RgbImage& image, std::string& error);

// Whether files can be made in the folder that `path` names a file in, tried by making and
// removing one; on failure `error` says why (one line). A run checks this before its first
// frame, so that a long run does not fail only at its end.
[[nodiscard]] bool canWriteBeside(const std::string& path, std::string& error);
