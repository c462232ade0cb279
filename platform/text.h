#pragma once

#include <string_view>

// Spaces and tabs, the blanks of command lines and registry files.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// `s` without its leading and trailing blanks.
constexpr std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}
