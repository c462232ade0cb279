/*
 * Writes an RGB image to disk through libpng's simplified interface, and tests beforehand whether
 * a path could take one. Both functions fail the same way: they return false and put a one-line
 * reason, with the path escaped, into the caller's string.
 */
#include "tools/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "util/printable_text.h"

bool writePng(const std::string& path, const RgbImage& image, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        // Copied at once, as building the message may overwrite errno.
        const int why = errno;
        error = "cannot write " + printableText(path) + ": " + std::strerror(why);
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&png, file, 0, image.rgb.data(), 0, nullptr) != 0;
    // Data still buffered is written on close, so a full disk can show up only here.
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    // If libpng succeeded, the failure came from fclose and errno has the reason; otherwise
    // libpng's own message does.
    const std::string why = written ? std::strerror(errno) : png.message;
    error = "cannot write " + printableText(path) + ": " + why;
    png_image_free(&png);
    std::remove(path.c_str());
    return false;
}

bool canWritePng(const std::string& path, std::string& checkedFolder, std::string& error) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    // Just the last folder is remembered, which spares a sequence in one folder a probe per frame.
    if (folder != checkedFolder) {
        std::string probe = folder + "/.glowmites-render-XXXXXX";
        // mkstemp replaces the X's in place, so probe then holds the name to unlink.
        const int fd = mkstemp(probe.data());
        if (fd < 0) {
            const int why = errno;
            error =
                "cannot write into the folder " + printableText(folder) + ": " + std::strerror(why);
            return false;
        }
        close(fd);
        unlink(probe.c_str());
        checkedFolder = folder;
    }
    // Non-blocking, so that a FIFO without a reader fails here rather than stalling the run.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    // A missing file is no obstacle, as its folder has passed the check above.
    if (errno == ENOENT)
        return true;
    const int why = errno;
    error = "cannot write " + printableText(path) + ": " + std::strerror(why);
    return false;
}
