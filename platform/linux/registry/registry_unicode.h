#pragma once

// Conversions between UTF-16LE, the encoding of version 5 registry files and of the string
// data in them, and UTF-8, the text the rest of the registry code works in.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Decodes UTF-16LE. Unpaired surrogates and an odd trailing byte become U+FFFD; the offset of
// the first such fault in `utf16` is reported through `firstFault` when given.
std::string utf16leToUtf8(std::string_view utf16, std::optional<std::size_t>* firstFault = nullptr);

// Encodes UTF-8 as UTF-16LE. Bytes that are not valid UTF-8 become U+FFFD.
std::string utf8ToUtf16le(std::string_view utf8);
