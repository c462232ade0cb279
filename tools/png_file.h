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

// Whether a PNG file can be written at `path`, checked before a run's first frame so that a long
// run does not fail only at its end: files can be made in its folder (tried by making and
// removing one, unless the folder is `checkedFolder`, which is then set to it), and a file
// already there opens for writing (it is not changed; a folder does not). On failure `error`
// says why (one line).
[[nodiscard]] bool canWritePng(const std::string& path, std::string& checkedFolder,
                               std::string& error);
