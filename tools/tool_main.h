#pragma once

// What the tools' main functions share: their messages, exit statuses and seeds, and the way
// from the command line to a run.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/linux/process/broken_pipe.h"
#include "tools/option_reader.h"

inline constexpr int runFailed = 1;
inline constexpr int usageError = 2;

// "program: message" on stderr.
void complain(const char* program, const std::string& message);

// The seed asked for, or else one from the clock, printed on stderr so that the run can be
// repeated.
unsigned chooseSeed(const char* program, const std::optional<unsigned>& asked);

// The whole of a tool's main: a refused command line is reported with a pointer to --help,
// --help prints the usage, and anything else runs, an exception ending the run as a failure.
// A reader of its output that goes away ends nothing: what cannot be written is dropped.
template <typename Options>
int toolMain(const char* program, int argc, char** argv,
             std::variant<Options, OptionError> (*parse)(const std::vector<std::string_view>&),
             std::string (*usage)(), int (*run)(const Options&)) {
    ignoreBrokenPipes();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = parse(args);
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        complain(program, error->message + " (see --help)");
        return usageError;
    }
    const auto& options = std::get<Options>(parsed);
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        complain(program, e.what());
        return runFailed;
    }
}
