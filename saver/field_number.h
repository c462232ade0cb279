#pragma once

// How the configuration dialog reads a number field, the same on every platform: from the
// field's own text, so that text pasted around a number is refused rather than cut short.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "saver/settings.h"

// The whole number `text` holds, when it is one `accepted` takes: ASCII digits, a minus sign
// just before them for a negative number, and blanks (spaces, tabs) around them, nothing else.
// Empty text, "30abc", "1 2", "+5" or a number out of range give none.
std::optional<std::int32_t> acceptedNumber(std::string_view text, StoredRange accepted);

// What a field takes, for its tooltip: its range, and for a scaled form what a number means,
// shown with `example` ("From 1 to 100, in tenths: 15 means 1.5.").
std::string fieldHint(StoredRange accepted, StoredForm form, std::int32_t example);
// The same for a mode weight field, which also says what a weight does.
std::string weightHint();
