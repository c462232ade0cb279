#pragma once

// The command line of glowmites-soak, parsed into what a run needs.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/option_reader.h"

struct SoakOptions {
    double hours = 24;             // world time to run
    std::optional<unsigned> seed;  // none: seeded from the clock
    long drawEvery = 100;          // steps between drawn frames; 0: never drawn
    double reportSeconds = 3600;   // world seconds between reports
    long leakKiB = 0;              // memory kept at every major event, to show the check works
    bool help = false;
};

// The arguments after the program's name. A request for help returns at once with `help` set.
std::variant<SoakOptions, OptionError> parseSoakOptions(const std::vector<std::string_view>& args);

// What --help prints.
std::string soakUsage();
