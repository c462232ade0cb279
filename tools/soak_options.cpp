/*
 * Turns the command line into a SoakOptions or an error. parseSoakOptions starts from the struct's
 * defaults and hands readOptions two callbacks: parseValue checks the text given for one option
 * and stores the result, and refuseArgument rejects whatever it is given. Both report through an
 * optional string in which no value means success, and an error that comes back from the reader is
 * returned in place of the options.
 */
#include "tools/soak_options.h"

#include "tools/parse_number.h"

namespace {

// A soak of more than a year of world time is a typing error, and its step count would not fit.
constexpr double mostHours = 24 * 366;

// A name added here also needs its own branch in parseValue, whose final else stores the value of
// any name not tested earlier in reportSeconds.
constexpr std::string_view valueOptions[] = {"--hours", "--seed", "--draw-every", "--report-every",
                                             "--leak"};

// The numbers parsed here are checked before they are assigned, so a refused one leaves its field
// as it was.
std::optional<std::string> parseValue(std::string_view option, std::string_view text,
                                      SoakOptions& options) {
    const std::string given = ", not " + quoted(text);
    if (option == "--hours") {
        const auto hours = parseNumber<double>(text);
        // The test for an empty result comes first because dereferencing an empty optional is
        // undefined. Exactly 8784 hours is accepted and 0 is not; the message spells the limit
        // out, so it has to change together with mostHours.
        if (!hours || *hours <= 0 || *hours > mostHours)
            return "--hours needs a number of hours above 0 and at most 8784" + given;
        options.hours = *hours;
    } else if (option == "--seed") {
        return parseSeed(text, options.seed);
    } else if (option == "--draw-every") {
        const auto steps = parseNumber<long>(text);
        // Zero passes here, unlike for --hours and --report-every, because it is the setting that
        // turns drawing off.
        if (!steps || *steps < 0)
            return "--draw-every needs a whole number of steps, 0 or more" + given;
        options.drawEvery = *steps;
    } else if (option == "--leak") {
        const auto kib = parseNumber<long>(text);
        if (!kib || *kib < 0)
            return "--leak needs a whole number of KiB, 0 or more" + given;
        options.leakKiB = *kib;
    } else {
        const auto seconds = parseNumber<double>(text);
        if (!seconds || *seconds <= 0)
            return "--report-every needs a number of seconds above 0" + given;
        options.reportSeconds = *seconds;
    }
    return std::nullopt;
}

std::optional<std::string> refuseArgument(std::string_view arg, SoakOptions&) {
    return "unknown argument " + quoted(arg);
}

}  // namespace

std::variant<SoakOptions, OptionError> parseSoakOptions(const std::vector<std::string_view>& args) {
    SoakOptions options;
    if (auto error = readOptions(args, valueOptions, options, parseValue, refuseArgument))
        return *error;
    return options;
}

std::string soakUsage() {
    return "Usage: glowmites-soak [options]\n"
           "Steps the Glowmites world with the default settings, in which every mode has a\n"
           "positive weight, as fast as it runs, 0.05 s of world time a step. It reports the\n"
           "creature counts, the fading Tails, the heap in use and the resident memory at regular\n"
           "times of world time, and fails (exit status 1) when a count leaves its limits or the\n"
           "heap in use grows after the first report.\n"
           "\n"
           "  --hours H          world time to run, in hours (default 24)\n"
           "  --seed N           seed of the random source (default: from the clock, printed)\n"
           "  --draw-every N     draw the world into a tiny offscreen frame every N steps;\n"
           "                     0 never draws (default 100)\n"
           "  --report-every S   world seconds between reports (default 3600)\n"
           "  --leak K           keep K KiB more at every major event, a leak that the check\n"
           "                     must catch (default 0)\n"
           "  --help             show this text\n";
}
