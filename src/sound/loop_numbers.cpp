// Reading a rendered loop's count or seconds into millionths, within their limits.
#include "sound/loop_numbers.h"

// Parses in one pass with integers alone, so no decimal is rounded; millionths stays untouched on
// malformed text but is already set when the last limit check fails.
bool parse_millionths(const std::string& text, uint64_t limit, uint64_t& millionths) {
    constexpr int DECIMALS = 6;
    uint64_t whole = 0;
    size_t at = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; at++) {
        whole = whole * 10 + static_cast<uint64_t>(text[at] - '0');
        // Checked at each digit, so a long run of digits is refused before whole can overflow.
        if (whole > limit)
            return false;
    }
    const size_t digits = at;
    uint64_t fraction = 0;
    int decimals = 0;
    if (at < text.size() && text[at] == '.') {
        for (at++; at < text.size() && text[at] >= '0' && text[at] <= '9' && decimals < DECIMALS; at++, decimals++)
            fraction = fraction * 10 + static_cast<uint64_t>(text[at] - '0');
        if (decimals == 0)
            return false;
    }
    // A seventh decimal or a trailing character leaves at short of the end; empty text has no
    // digits, while ".5" passes.
    if (at != text.size() || digits + static_cast<size_t>(decimals) == 0)
        return false;
    // Scales by the decimals given: "2.5" has fraction 5, which five rounds make 500000.
    for (; decimals < DECIMALS; decimals++)
        fraction *= 10;
    millionths = whole * 1000000 + fraction;
    // A whole part equal to limit got through the loop, so "1000.5" against 1000 is refused only
    // here.
    return millionths <= limit * 1000000;
}
