#include "platform/linux/host/software_rasteriser.h"

#include <strings.h>

#include <cstdlib>
#include <string>

#include "saver/settings.h"

namespace {

// Mesa's reading of a yes-or-no variable.
bool isSetTrue(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return false;
    for (const char* yes : {"1", "true", "yes", "y"}) {
        if (strcasecmp(value, yes) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::optional<int> softwareRasteriserThreads(const Settings& settings, double fps, int width,
                                             int height) {
    // The saver's own thread alone holds the default scene at its frame rate on a 1920 x 1080
    // screen, for less CPU than with one, two, four or a thread per processor. Anything that
    // asks for more triangles or pixels (frames, Glowmites, longer or wider Tails, larger
    // glyphs, a larger screen) keeps the threads Mesa would start: at 60 fps only they show
    // the most frames.
    const Settings d;
    const bool light =
        fps <= defaultFps && settings.minmites <= d.maxmites && settings.maxmites <= d.maxmites &&
        settings.tail_length <= d.tail_length && settings.tail_width <= d.tail_width &&
        settings.tail_width * settings.glow_factor <= d.tail_width * d.glow_factor &&
        settings.fsize <= d.fsize && static_cast<long long>(width) * height <= 1920LL * 1080;
    if (!light)
        return std::nullopt;
    return 0;
}

void chooseSoftwareRasteriserThreads(const Settings& settings, int width, int height,
                                     bool displayRendersInSoftware) {
    if (std::getenv("LP_NUM_THREADS") || std::getenv("LP_NATIVE_VECTOR_WIDTH"))
        return;
    if (!displayRendersInSoftware && !isSetTrue("LIBGL_ALWAYS_SOFTWARE"))
        return;
    if (const auto threads = softwareRasteriserThreads(settings, fps, width, height))
        setenv("LP_NUM_THREADS", std::to_string(*threads).c_str(), 0);
}
