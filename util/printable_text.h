#pragma once

// Text from outside (arguments, environment variables, file names, file contents) made fit to
// echo in a one-line message on a terminal.

#include <cstddef>
#include <string>
#include <string_view>

// The longest piece of outside text a message shows whole, and the longest reason (which may
// hold a path or two).
inline constexpr std::size_t longestEchoedText = 200;
inline constexpr std::size_t longestReason = 1000;

// `text` with every byte a terminal could act on shown escaped: \n, \r, \t and \e for those
// control characters, \xNN for the other control characters (C1 ones in UTF-8 included) and for
// bytes that are not UTF-8. Text longer than `longest` bytes is cut there (never inside a
// character) and ends with "... (N more bytes)".
std::string printableText(std::string_view text, std::size_t longest = longestEchoedText);
