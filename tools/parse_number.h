#pragma once

// Numbers on the tools' command lines.

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>

// The whole of `text` as a number: no sign where T has none, no spaces, nothing left over, and
// for floating point a finite value.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return value;
}
