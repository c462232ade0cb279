#pragma once

#include <cstddef>
#include <string_view>

// Spaces and tabs, the blanks of command lines and registry files.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// `s` without its leading and trailing blanks.
constexpr std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// `c` with an ASCII capital letter made small; every other byte as it is. Unlike std::tolower
// this ignores the locale, which GTK sets: under a Turkish locale std::tolower keeps 'I', whose
// small form there is the dotless i.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` are equal when ASCII letters are compared regardless of case.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// Whether `s` begins with `prefix`, ASCII letters compared regardless of case.
constexpr bool startsWithIgnoringAsciiCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}
