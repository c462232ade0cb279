/*
 * Converts registry text between UTF-16LE and UTF-8 by way of single code points. Each direction
 * is a loop that decodes one code point and hands it to the encoder of the other form. Bad input
 * never stops a conversion: it yields U+FFFD and decoding resumes just after the fault, so the
 * text around it survives. Nothing is kept between calls.
 */
#include "platform/linux/registry/registry_unicode.h"

#include <cstdint>

namespace {

constexpr char32_t replacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte carries the bits left over after six go into each continuation byte:
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16le(std::string& out, char32_t c) {
    auto unit = [&](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        // Twenty bits remain after the subtraction, ten for each surrogate: U+1F600 leaves 0xF600,
        // giving D83D DE00, stored as 3D D8 00 DE.
        c -= 0x10000;
        unit(0xD800 | c >> 10);
        unit(0xDC00 | (c & 0x3FF));
    }
}

// The code point starting at utf8[i], advancing i; nullopt (advancing one byte) when the bytes
// there are not valid UTF-8.
std::optional<char32_t> nextCodePoint(std::string_view utf8, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int length;
    char32_t c;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF.
        ++i;
        return std::nullopt;
    }
    if (utf8.size() - i < static_cast<std::size_t>(length)) {
        ++i;
        return std::nullopt;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) {
            // Skipping just the lead lets a valid character right after a truncated sequence still
            // be decoded.
            ++i;
            return std::nullopt;
        }
        c = c << 6 | (next & 0x3F);
    }
    // Indexed by sequence length, this rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return c;
}

}  // namespace

std::string utf16leToUtf8(std::string_view utf16, std::optional<std::size_t>* firstFault) {
    std::string out;
    out.reserve(utf16.size());
    auto fault = [&](std::size_t at) {
        // Only an empty optional is filled, so a value the caller left in it is kept.
        if (firstFault && !*firstFault)
            *firstFault = at;
        appendUtf8(out, replacement);
    };
    auto unitAt = [&](std::size_t i) -> char32_t {
        return static_cast<unsigned char>(utf16[i]) | static_cast<unsigned char>(utf16[i + 1]) << 8;
    };
    std::size_t i = 0;
    for (; i + 1 < utf16.size(); i += 2) {
        const char32_t unit = unitAt(i);
        // Without four bytes left there is no low half to read, and the lone high surrogate falls
        // through to the fault below.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < utf16.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            fault(i);
        } else {
            appendUtf8(out, unit);
        }
    }
    if (i < utf16.size())
        fault(i);
    return out;
}

std::string utf8ToUtf16le(std::string_view utf8) {
    std::string out;
    // Enough for any input: one byte, valid or not, yields at most two.
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();)
        appendUtf16le(out, nextCodePoint(utf8, i).value_or(replacement));
    return out;
}
