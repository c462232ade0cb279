#pragma once

// What the tools' command lines share: their errors, the --seed value, and the reading of
// options one at a time.

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/parse_number.h"
#include "util/printable_text.h"

struct OptionError {
    std::string message;  // one line, without the program's name
};

// An argument as the one-line error shows it, escaped and cut.
inline std::string quoted(std::string_view text) {
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for "'" + std::string.
    std::string result(1, '\'');
    result += printableText(text);
    result += '\'';
    return result;
}

// --seed's value into `seed`; what is wrong with it when it is not a whole unsigned number.
inline std::optional<std::string> parseSeed(std::string_view text, std::optional<unsigned>& seed) {
    const auto value = parseNumber<unsigned>(text);
    if (!value)
        return "--seed needs a whole number from 0 to " +
               std::to_string(std::numeric_limits<unsigned>::max()) + ", not " + quoted(text);
    seed = *value;
    return std::nullopt;
}

// Reads the arguments after the program's name into `options`. "--help" or "-h" sets
// `options.help` and ends the reading at once. An option named in `valueOptions` takes the next
// argument, which parseValue(option, value, options) reads; any other argument goes to
// parseOther(argument, options). Both return what is wrong, which ends the reading.
template <typename Options, typename ParseValue, typename ParseOther>
std::optional<OptionError> readOptions(const std::vector<std::string_view>& args,
                                       std::span<const std::string_view> valueOptions,
                                       Options& options, ParseValue parseValue,
                                       ParseOther parseOther) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return std::nullopt;
        }
        std::optional<std::string> error;
        if (std::find(valueOptions.begin(), valueOptions.end(), arg) == valueOptions.end())
            error = parseOther(arg, options);
        else if (i + 1 == args.size())
            error = std::string(arg) + " needs a value";
        else
            error = parseValue(arg, args[++i], options);
        if (error)
            return OptionError{*error};
    }
    return std::nullopt;
}
