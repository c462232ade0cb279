/*
 * Turns the arguments of glowmites-render into a RenderOptions or a one-line error. The reading
 * loop hands each option to parseValue or parseFlag, which judge it alone; checkCombination then
 * judges what depends on several, so options may come in any order. A repeated option overwrites
 * the earlier value. A request for help skips the combined check and so works without --out.
 * frameCount and frameFileName rely on that check: one on the product fitting an int, the other on
 * a %d being present.
 */
#include "tools/render_options.h"

#include <climits>
#include <cmath>

#include "tools/parse_number.h"

namespace {

// Each name here needs a branch in parseValue, whose last else treats whatever remains as --out.
constexpr std::string_view valueOptions[] = {"--size",    "--seed", "--fps",
                                             "--seconds", "--out",  "--every"};

std::optional<std::string> parseSize(std::string_view text, RenderOptions& options) {
    const std::string wrong =
        "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not " + quoted(text);
    // The split is at the first x: 640x360x2 leaves 360x2 for the height, which parseNumber
    // refuses because of what follows the 360.
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos)
        return wrong;
    const auto width = parseNumber<int>(text.substr(0, cross));
    const auto height = parseNumber<int>(text.substr(cross + 1));
    if (!width || !height)
        return wrong;
    if (*width <= 0 || *height <= 0)
        return "--size must be at least 1x1, not " + quoted(text);
    // Both limits count: 16384x4096 has exactly the 67108864 pixels allowed, while 16384x8192
    // passes the side limit and fails the pixel limit.
    if (*width > maxFrameSide || *height > maxFrameSide ||
        static_cast<long long>(*width) * *height > maxFramePixels)
        return "--size " + quoted(text) + " is too large: at most " + std::to_string(maxFrameSide) +
               " pixels a side and " + std::to_string(maxFramePixels) + " pixels in all";
    options.width = *width;
    options.height = *height;
    return std::nullopt;
}

std::optional<std::string> parseValue(std::string_view option, std::string_view text,
                                      RenderOptions& options) {
    if (option == "--size")
        return parseSize(text, options);
    if (option == "--seed")
        return parseSeed(text, options.seed);
    if (option == "--fps") {
        const auto fps = parseNumber<double>(text);
        // Infinity and NaN are already refused by parseNumber; zero is refused here because a
        // frame's step is 1 / fps.
        if (!fps || *fps <= 0)
            return "--fps needs a number of frames per second above 0, not " + quoted(text);
        options.fps = *fps;
    } else if (option == "--seconds") {
        const auto seconds = parseNumber<double>(text);
        // Zero is allowed: without --every, such a run still draws and writes one still frame.
        if (!seconds || *seconds < 0)
            return "--seconds needs a number of seconds, 0 or more, not " + quoted(text);
        options.seconds = *seconds;
    } else if (option == "--every") {
        const auto every = parseNumber<int>(text);
        if (!every || *every <= 0)
            return "--every needs a whole number of frames above 0, not " + quoted(text);
        options.every = *every;
    } else {
        if (text.empty())
            return std::string("--out needs a file name");
        options.out = text;
    }
    return std::nullopt;
}

// The one option without a value; anything else is refused.
std::optional<std::string> parseFlag(std::string_view arg, RenderOptions& options) {
    if (arg == "--report-frame-times") {
        options.reportFrameTimes = true;
        return std::nullopt;
    }
    if (arg.starts_with("-"))
        return "unknown option " + quoted(arg);
    return "unexpected argument " + quoted(arg);
}

// A sequence's name holds exactly one %d and no other %: it becomes a file name by replacing
// that %d, so nothing of it is ever read as a format.
bool isFramePattern(const std::string& name) {
    const std::size_t percent = name.find('%');
    // A % at the very end fails the comparison, as just one character is left. frames%d.png
    // passes; frames%03d.png, frames%%d.png and a%d%d.png do not.
    return percent != std::string::npos && name.compare(percent, 2, "%d") == 0 &&
           name.find('%', percent + 1) == std::string::npos;
}

std::optional<std::string> checkCombination(const RenderOptions& options) {
    if (options.out.empty())
        return std::string("--out FILE.png is required");
    // Tested as a double, before frameCount converts it. The half leaves room for rounding up:
    // 2147483646.5 still passes and becomes 2147483647, the largest int.
    if (options.seconds * options.fps > INT_MAX - 0.5)
        return "--seconds times --fps makes more than " + std::to_string(INT_MAX) + " frames";
    const bool hasFrameNumber = options.out.find("%d") != std::string::npos;
    if (options.every == 0) {
        // A single file is written under the name as given, where a %d would stay unreplaced; any
        // other % is accepted.
        if (hasFrameNumber)
            return "--out " + quoted(options.out) + " has a %d: add --every K for a sequence";
        return std::nullopt;
    }
    if (!isFramePattern(options.out))
        return "with --every, --out needs exactly one %d for the frame number and no other %, "
               "not " +
               quoted(options.out);
    // With the default 200 frames, --every 200 writes one file and --every 201 none. A run of 0
    // frames is refused here whatever K is.
    if (options.every > options.frameCount())
        return "--every " + std::to_string(options.every) + " writes no frame: the run has " +
               std::to_string(options.frameCount()) + " frames";
    return std::nullopt;
}

}  // namespace

int RenderOptions::frameCount() const {
    // Halves round away from zero: 2.5 s at 1 fps makes 3 frames, while 0.01 s at 20 fps makes
    // none.
    return static_cast<int>(std::lround(seconds * fps));
}

std::variant<RenderOptions, OptionError> parseRenderOptions(
    const std::vector<std::string_view>& args) {
    RenderOptions options;
    if (auto error = readOptions(args, valueOptions, options, parseValue, parseFlag))
        return *error;
    if (options.help)
        return options;
    if (auto error = checkCombination(options))
        return OptionError{*error};
    return options;
}

std::string frameFileName(const std::string& pattern, int frame) {
    std::string name = pattern;
    // Without a %d, find would return npos and replace would throw std::out_of_range.
    name.replace(name.find("%d"), 2, std::to_string(frame));
    return name;
}

std::string renderUsage() {
    // The defaults quoted in this text are typed by hand, so a change to those in RenderOptions
    // must be repeated here.
    return "Usage: glowmites-render --out FILE.png [options]\n"
           "Runs the Glowmites world without a window and writes frames as PNG images.\n"
           "The settings come from the current user's store, as for the saver.\n"
           "\n"
           "  --size WxH      frame size in pixels (default 640x360)\n"
           "  --seed N        seed of the random source (default: from the clock, printed on\n"
           "                  stderr so that the run can be repeated)\n"
           "  --fps F         frames per second: each frame steps the world by 1/F seconds,\n"
           "                  at most 0.1 s a step as in the saver (default 20)\n"
           "  --seconds S     world time to run; the run has round(S x F) frames (default 10)\n"
           "  --out FILE.png  where the last frame goes; with --every, a name holding one %d\n"
           "                  that becomes the frame number (frames%d.png)\n"
           "  --every K       write every K-th frame instead of only the last\n"
           "  --report-frame-times\n"
           "                  print the time of the slowest frame (stepping and drawing,\n"
           "                  without writing the PNG), on the wall clock and in processor\n"
           "                  time, on stderr at the end\n"
           "  --help          show this text\n";
}
