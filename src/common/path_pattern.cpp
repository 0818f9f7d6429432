// The pattern matcher: one character of the path against one element of the pattern, and "*" by
// going back to the last star when the rest does not match.
#include "common/path_pattern.h"

#include <cstdint>

namespace {

uint32_t lower(uint32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The code point that begins at text, which moves past it. A byte that begins no well-formed
// sequence is a character of its own.
uint32_t next_character(const char*& text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    const uint32_t first = at[0];
    int more = first >= 0xF0 && first < 0xF8 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    if (first >= 0xF8)
        more = 0;
    uint32_t code = more == 0 ? first : first & (0x3F >> more);
    for (int i = 1; i <= more; i++) {
        if ((at[i] & 0xC0) != 0x80) {
            text += 1;
            return first;
        }
        code = code << 6 | (at[i] & 0x3F);
    }
    text += 1 + more;
    return code;
}

// A character of the pattern, "\" taking the next one as it stands.
uint32_t pattern_character(const char*& pattern) {
    if (pattern[0] == '\\' && pattern[1] != '\0')
        pattern++;
    return next_character(pattern);
}

bool in_range(uint32_t c, uint32_t low, uint32_t high) {
    return c >= low && c <= high;
}

// The set that begins just past its "[" at set; true when it is closed, with matched saying whether
// c is one of it and set moved past its "]".
bool match_set(const char*& set, uint32_t c, bool& matched) {
    const char* at = set;
    const bool negated = *at == '!' || *at == '^';
    if (negated)
        at++;
    bool found = false;
    bool first = true;
    while (*at != '\0' && (*at != ']' || first)) {
        first = false;
        const uint32_t low = pattern_character(at);
        uint32_t high = low;
        if (at[0] == '-' && at[1] != ']' && at[1] != '\0') {
            at++;
            high = pattern_character(at);
        }
        const uint32_t folded = lower(c);
        const uint32_t upper = folded >= 'a' && folded <= 'z' ? folded - 'a' + 'A' : folded;
        found = found || in_range(c, low, high) || in_range(folded, low, high) || in_range(upper, low, high);
    }
    if (*at != ']')
        return false;
    set = at + 1;
    matched = found != negated;
    return true;
}

// Does one element of the pattern (not a star) at pattern match c? pattern moves past the element.
bool element_matches(const char*& pattern, uint32_t c) {
    if (*pattern == '?') {
        pattern++;
        return true;
    }
    if (*pattern == '[') {
        const char* set = pattern + 1;
        bool matched = false;
        if (match_set(set, c, matched)) {
            pattern = set;
            return matched;
        }
    }
    return lower(pattern_character(pattern)) == lower(c);
}

}  // namespace

bool path_pattern_matches(const char* pattern, const char* path) {
    const char* star = nullptr;       // just past the last star seen
    const char* star_text = nullptr;  // where the text stood when the star began to take characters
    while (*path != '\0') {
        if (*pattern == '*') {
            while (*pattern == '*')
                pattern++;
            star = pattern;
            star_text = path;
            continue;
        }
        const char* text_after = path;
        const uint32_t c = next_character(text_after);
        const char* pattern_after = pattern;
        if (*pattern != '\0' && element_matches(pattern_after, c)) {
            pattern = pattern_after;
            path = text_after;
            continue;
        }
        if (star == nullptr)
            return false;
        // The last star takes one character more, and the rest of the pattern tries again.
        next_character(star_text);
        path = star_text;
        pattern = star;
    }
    while (*pattern == '*')
        pattern++;
    return *pattern == '\0';
}

bool path_pattern_readable(const char* pattern) {
    while (*pattern != '\0') {
        if (*pattern != '[') {
            pattern_character(pattern);
            continue;
        }
        const char* set = pattern + 1;
        bool matched = false;
        if (!match_set(set, 0, matched))
            return false;
        pattern = set;
    }
    return true;
}

bool path_chosen(const std::vector<std::string>& patterns, const char* path) {
    if (patterns.empty())
        return true;
    for (const std::string& pattern : patterns)
        if (path_pattern_matches(pattern.c_str(), path))
            return true;
    return false;
}
