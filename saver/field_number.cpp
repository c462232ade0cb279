/*
 * Parses a number field's text by narrowing one view, blanks first, then a minus sign, then digits
 * to the end, and words tooltips from the same kind of range the parser checks against.
 */
#include "saver/field_number.h"

#include <cstdio>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int32_t> acceptedNumber(std::string_view text, StoredRange accepted) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    const bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    // Blank text and a lone "-" stop here; the loop below would leave them at 0, a number the
    // range may accept.
    if (text.empty())
        return std::nullopt;
    // Any number past the widest range is refused, so the digits stop counting there.
    constexpr std::int64_t beyondAnyRange = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        // The magnitude tested before each step is below 2^32, so it ends below 10 * 2^32 and
        // cannot overflow however many digits follow.
        if (magnitude < beyondAnyRange)
            magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < accepted.lowest || value > accepted.highest)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string fieldHint(StoredRange accepted, StoredForm form, std::int32_t example) {
    std::string hint =
        "From " + std::to_string(accepted.lowest) + " to " + std::to_string(accepted.highest);
    if (form == StoredForm::Tenths || form == StoredForm::Hundredths) {
        char meaning[64];
        std::snprintf(meaning, sizeof meaning, ", in %s: %d means %g",
                      form == StoredForm::Tenths ? "tenths" : "hundredths", example,
                      fromStored(example, form));
        hint += meaning;
    }
    return hint + ".";
}

std::string weightHint() {
    // The 0 is never shown: the Whole form adds no example to the hint.
    return fieldHint(modeWeightRange, StoredForm::Whole, 0) +
           " A mode with twice the weight of another comes twice as often.";
}
