#include "tools/soak_options.h"

#include <limits>

#include "tools/parse_number.h"

namespace {

// A soak of more than a year of world time is a typing error, and its step count would not fit.
constexpr double mostHours = 24 * 366;

std::optional<std::string> parseValue(std::string_view option, std::string_view text,
                                      SoakOptions& options) {
    const std::string given = ", not '" + std::string(text) + "'";
    if (option == "--hours") {
        const auto hours = parseNumber<double>(text);
        if (!hours || *hours <= 0 || *hours > mostHours)
            return "--hours needs a number of hours above 0 and at most 8784" + given;
        options.hours = *hours;
    } else if (option == "--seed") {
        const auto seed = parseNumber<unsigned>(text);
        if (!seed)
            return "--seed needs a whole number from 0 to " +
                   std::to_string(std::numeric_limits<unsigned>::max()) + given;
        options.seed = *seed;
    } else if (option == "--draw-every") {
        const auto steps = parseNumber<long>(text);
        if (!steps || *steps < 0)
            return "--draw-every needs a whole number of steps, 0 or more" + given;
        options.drawEvery = *steps;
    } else {
        const auto seconds = parseNumber<double>(text);
        if (!seconds || *seconds <= 0)
            return "--report-every needs a number of seconds above 0" + given;
        options.reportSeconds = *seconds;
    }
    return std::nullopt;
}

bool takesValue(std::string_view option) {
    for (const char* name : {"--hours", "--seed", "--draw-every", "--report-every"})
        if (option == name)
            return true;
    return false;
}

}  // namespace

std::variant<SoakOptions, SoakOptionError> parseSoakOptions(
    const std::vector<std::string_view>& args) {
    SoakOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (!takesValue(arg))
            return SoakOptionError{"unknown argument '" + std::string(arg) + "'"};
        if (i + 1 == args.size())
            return SoakOptionError{std::string(arg) + " needs a value"};
        if (auto error = parseValue(arg, args[++i], options))
            return SoakOptionError{*error};
    }
    return options;
}

std::string soakUsage() {
    return "Usage: glowmites-soak [options]\n"
           "Steps the Glowmites world with the default settings, in which every mode has a\n"
           "positive weight, as fast as it runs, 0.05 s of world time a step. It reports the\n"
           "creature counts, the fading Tails and the resident memory at regular times of world\n"
           "time, and fails (exit status 1) when a count leaves its limits or the memory grows\n"
           "after the first report.\n"
           "\n"
           "  --hours H          world time to run, in hours (default 24)\n"
           "  --seed N           seed of the random source (default: from the clock, printed)\n"
           "  --draw-every N     draw the world into a tiny offscreen frame every N steps;\n"
           "                     0 never draws (default 100)\n"
           "  --report-every S   world seconds between reports (default 3600)\n"
           "  --help             show this text\n";
}
