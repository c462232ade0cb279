/*
 * Runs the xwd program on a window and decodes the dump it prints into RGB pixels, which the
 * counting methods then sort by brightness and colour. The dump goes from the child process to
 * parseXwd, which checks the header and then builds each pixel byte by byte, splitting it into
 * channels by the header's masks. A failed xwd, an unsupported layout or a dump cut short ends in
 * an exception rather than a partial picture.
 */
#include "support/screenshot.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <stdexcept>

#include "support/child_process.h"

namespace {

// The xwd file header: 25 big-endian 32-bit fields, of which these are used.
enum HeaderField {
    // These are field indices, not byte offsets: redMask, 14, lies at byte 14 * 4 = 56.
    headerSize = 0,
    pixmapFormat = 2,
    pixmapWidth = 4,
    pixmapHeight = 5,
    byteOrder = 7,
    bitsPerPixel = 11,
    bytesPerLine = 12,
    redMask = 14,
    greenMask = 15,
    blueMask = 16,
    colormapEntryCount = 19,
    headerFieldCount = 25,
};
constexpr std::uint32_t zPixmap = 2;
constexpr std::size_t colormapEntrySize = 12;

// Reads the most significant byte first: 00 00 03 20 gives 0x320 = 800. An offset past the end
// throws through at().
std::uint32_t bigEndian32(const std::string& data, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | static_cast<std::uint8_t>(data.at(offset + i));
    return v;
}

// Scales the masked bits to 0..255. For mask 0xF800 the shift is 11 and top is 31, so a value of
// 16 gives 16 * 255 / 31 = 131. A zero mask returns early, as it would mean a shift by 32 and a
// division by zero.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (!mask)
        return 0;
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const std::uint32_t top = mask >> std::countr_zero(mask);
    return static_cast<std::uint8_t>(value * 255 / top);
}

Screenshot parseXwd(const std::string& data) {
    if (data.size() < headerFieldCount * 4)
        throw std::runtime_error("xwd: short header");
    auto field = [&](int i) { return bigEndian32(data, static_cast<std::size_t>(i) * 4); };
    const std::uint32_t bytesPerPixel = field(bitsPerPixel) / 8;
    if (field(pixmapFormat) != zPixmap || (bytesPerPixel != 3 && bytesPerPixel != 4))
        throw std::runtime_error("xwd: unsupported pixel layout");
    Screenshot shot;
    shot.width = static_cast<int>(field(pixmapWidth));
    shot.height = static_cast<int>(field(pixmapHeight));
    // The header size includes the window's name, so it varies; the colour map follows it, then
    // the pixels. A 107-byte header and 256 entries put them at 107 + 256 * 12 = 3179.
    const std::size_t start = field(headerSize) + field(colormapEntryCount) * colormapEntrySize;
    // Rows may end in padding, so they are stepped by this rather than by width times bytes per
    // pixel.
    const std::size_t stride = field(bytesPerLine);
    if (data.size() < start + stride * shot.height)
        throw std::runtime_error("xwd: short image");
    const bool leastFirst = field(byteOrder) == 0;
    shot.pixels.reserve(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::size_t at = start + y * stride + x * bytesPerPixel;
            std::uint32_t pixel = 0;
            for (std::uint32_t b = 0; b < bytesPerPixel; ++b) {
                const std::uint32_t byte = static_cast<std::uint8_t>(data[at + b]);
                // Bytes 11 22 33 become 0x332211 when the least significant comes first, 0x112233
                // otherwise.
                pixel |= leastFirst ? byte << (8 * b) : byte << (8 * (bytesPerPixel - 1 - b));
            }
            shot.pixels.push_back({channel(pixel, field(redMask)), channel(pixel, field(greenMask)),
                                   channel(pixel, field(blueMask))});
        }
    }
    return shot;
}

}  // namespace

// The gap between the strongest and weakest channel tells colour from grey: (200, 100, 60) counts
// with a gap of 140, white with a gap of 0 does not.
int Screenshot::litColouredPixels() const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](const Rgb& p) {
        const int high = std::max({p.red, p.green, p.blue});
        const int low = std::min({p.red, p.green, p.blue});
        return high >= 96 && high - low >= 48;
    }));
}

// Same brightness threshold as litColouredPixels, without the colour test, so this count is never
// the smaller.
int Screenshot::litPixels() const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](const Rgb& p) {
        return std::max({p.red, p.green, p.blue}) >= 96;
    }));
}

int Screenshot::blackPixels() const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](const Rgb& p) {
        return p.red == 0 && p.green == 0 && p.blue == 0;
    }));
}

Screenshot takeScreenshot(const std::string& display, unsigned long window) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    ChildProcess xwd({"xwd", "-silent", "-display", display, "-id", id});
    const auto status = xwd.waitForExit(std::chrono::seconds(10));
    if (status != 0)
        throw std::runtime_error("xwd failed: " + xwd.errorOutput());
    return parseXwd(xwd.output());
}
