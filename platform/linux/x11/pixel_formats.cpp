/*
 * Ranks the screen's GLX configurations against a request and names the winner by its place in the
 * list, counted from 1 so that 0 can mean none. The searches share one loop, which reads a
 * configuration's traits, drops those that can't draw RGBA in windows or fail the caller's filter,
 * and keeps the smallest distance. The list is fetched anew on each call and nothing is cached, so
 * a number stays meaningful only while glXGetFBConfigs returns the same order for that screen.
 */
#include "platform/linux/x11/pixel_formats.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace {

struct ConfigTraits {
    bool drawsRgbaInWindows;
    bool doubleBuffer;
    bool slow;
    int colorBits, alphaBits, depthBits, stencilBits, accumBits;
    VisualID visual;
    int visualType;
};

// A failed query leaves the value at 0, so the attribute then reads as absent.
int attribute(Display* display, GLXFBConfig config, int name) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

ConfigTraits traitsOf(Display* display, GLXFBConfig config) {
    auto get = [&](int name) { return attribute(display, config, name); };
    return {
        .drawsRgbaInWindows = (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT) &&
                              (get(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) && get(GLX_VISUAL_ID),
        .doubleBuffer = get(GLX_DOUBLEBUFFER) != 0,
        .slow = get(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG,
        .colorBits = get(GLX_RED_SIZE) + get(GLX_GREEN_SIZE) + get(GLX_BLUE_SIZE),
        .alphaBits = get(GLX_ALPHA_SIZE),
        .depthBits = get(GLX_DEPTH_SIZE),
        .stencilBits = get(GLX_STENCIL_SIZE),
        .accumBits = get(GLX_ACCUM_RED_SIZE) + get(GLX_ACCUM_GREEN_SIZE) +
                     get(GLX_ACCUM_BLUE_SIZE) + get(GLX_ACCUM_ALPHA_SIZE),
        .visual = static_cast<VisualID>(get(GLX_VISUAL_ID)),
        .visualType = get(GLX_X_VISUAL_TYPE),
    };
}

// Double buffering must match exactly and colour is a minimum. Alpha, depth, stencil and
// accumulation bits can't rule a configuration out; they only affect its distance.
bool meets(const ConfigTraits& t, const PixelFormatRequest& request) {
    return t.drawsRgbaInWindows && t.doubleBuffer == request.doubleBuffer &&
           t.colorBits >= request.colorBits;
}

// How far a configuration is from the request; 0 is an exact fit. Missing double buffering or
// colour weighs most, then a slow configuration, then every bit of difference.
long distance(const ConfigTraits& t, const PixelFormatRequest& request) {
    long d = 0;
    if (t.doubleBuffer != request.doubleBuffer)
        d += 1'000'000;
    if (t.colorBits < request.colorBits)
        d += 100'000;
    if (t.slow)
        d += 10'000;
    // Colour bits count tenfold: 30 bits against 24 asked adds 60, while a depth of 16 against 24
    // adds 8. Both stay far below the 10,000 for a slow configuration.
    d += 10L * std::abs(t.colorBits - request.colorBits);
    d += std::abs(t.alphaBits - request.alphaBits) + std::abs(t.depthBits - request.depthBits) +
         std::abs(t.stencilBits - request.stencilBits) + std::abs(t.accumBits - request.accumBits);
    return d;
}

std::vector<GLXFBConfig> screenConfigs(Display* display, int screen) {
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    // A null list gives an empty vector. XFree releases only the array, so the copied handles stay
    // usable.
    std::vector<GLXFBConfig> result(configs, configs + (configs ? count : 0));
    if (configs)
        XFree(configs);
    return result;
}

// The number of the closest configuration among those `accept` lets through, or 0.
template <typename Accept>
int closest(Display* display, int screen, const PixelFormatRequest& request, Accept accept) {
    const std::vector<GLXFBConfig> configs = screenConfigs(display, screen);
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const ConfigTraits traits = traitsOf(display, configs[i]);
        if (!traits.drawsRgbaInWindows || !accept(traits))
            continue;
        const long d = distance(traits, request);
        // The strict comparison lets the earlier configuration win a tie, keeping GLX's own order
        // of preference.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

}  // namespace

// Filters by visual alone, so a configuration short of the request can still win: one with the
// wrong buffering merely carries 1,000,000 extra distance.
int closestPixelFormat(Display* display, int screen, VisualID visual,
                       const PixelFormatRequest& request) {
    return closest(display, screen, request,
                   [&](const ConfigTraits& t) { return t.visual == visual; });
}

GLXFBConfig pixelFormatConfig(Display* display, int screen, int format) {
    const std::vector<GLXFBConfig> configs = screenConfigs(display, screen);
    // Valid numbers run from 1 to the size of the list, so the 0 of a failed search gives nullptr
    // here.
    if (format < 1 || format > static_cast<int>(configs.size()))
        return nullptr;
    return configs[format - 1];
}

// The distance doesn't matter here; a nonzero number just proves that some configuration passed
// both tests.
bool visualMeets(Display* display, int screen, VisualID visual, const PixelFormatRequest& request) {
    return closest(display, screen, request, [&](const ConfigTraits& t) {
               return t.visual == visual && meets(t, request);
           }) != 0;
}

XVisualInfo* visualMeeting(Display* display, int screen, const PixelFormatRequest& request) {
    const int format = closest(display, screen, request, [&](const ConfigTraits& t) {
        return t.visualType == GLX_TRUE_COLOR && meets(t, request);
    });
    if (!format)
        return nullptr;
    // The number is turned back into a configuration through a second fetch of the list. The
    // visual info returned is a new allocation that the caller owns.
    return glXGetVisualFromFBConfig(display, pixelFormatConfig(display, screen, format));
}
