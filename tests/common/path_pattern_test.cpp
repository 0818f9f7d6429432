// Choosing members by shell-style patterns on their paths on the disc. The ASCII rows of the table
// agree with Python's fnmatch.fnmatchcase on the lower-cased pattern and path, but for "^", which
// negates a set here as it does in the shells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/path_pattern.h"

namespace {

struct PatternCase {
    const char* pattern;
    const char* path;
    bool matches;
};
constexpr PatternCase PATTERN_CASES[] = {
    {"BG/*", "BG/SKY.TM2", true},
    {"BG/*", "BG/SUB/FACE.TM2", true},  // a star takes "/" too
    {"BG/*", "BGM/BGM01.ADX", false},
    {"*.ADX", "SE/BGM01.ADX", true},
    {"*.adx", "SE/BGM01.ADX", true},    // letters in either case
    {"*.ADX", "SE/BGM01.AHX", false},
    {"TITLE.TM2", "title.tm2", true},
    {"TITLE.TM2", "TITLE.TM2X", false},
    {"TITLE.TM", "TITLE.TM2", false},
    {"", "", true},
    {"", "A", false},
    {"*", "", true},
    {"*", "ANY/THING", true},
    {"**", "X", true},
    {"?", "A", true},
    {"?", "", false},
    {"?", "アイ", false},                 // "?" is one character, not one byte
    {"??", "アイ", true},
    {"AFS/1?/*", "AFS/12/V012.ADX", true},
    {"AFS/1?/*", "AFS/123/V012.ADX", false},
    {"*A*B*C", "xxAyyBzzC", true},
    {"*A*B*C", "xxAyyCzzB", false},
    {"*AB", "AAB", true},                 // the star gives back what the rest needs
    {"[AB]*", "B1", true},
    {"[AB]*", "C1", false},
    {"[a-c]1", "B1", true},               // a range matches in either case
    {"[A-C]1", "b1", true},
    {"[!A-C]1", "D1", true},
    {"[!A-C]1", "a1", false},
    {"[^A]", "B", true},
    {"[]]", "]", true},                   // "]" first is itself
    {"[!]]", "A", true},
    {"[A-]", "-", true},                  // "-" last is itself
    {"[ABC", "[ABC", true},               // unclosed: "[" is itself
    {"[ABC", "A", false},
    {"\\*", "*", true},
    {"\\*", "A", false},
    {"\\?X", "?X", true},
    {"D1/タイトル.TM2", "d1/タイトル.tm2", true},
    {"*ル.TM2", "D1/タイトル.TM2", true},
    {"[ア-ン]イ", "アイ", true},
};

TEST(PathPattern, MatchesAsTheTableSays) {
    for (const PatternCase& c : PATTERN_CASES)
        EXPECT_EQ(path_pattern_matches(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
}

TEST(PathPattern, NoPatternsChooseEverything) {
    EXPECT_TRUE(path_chosen({}, "ANY/MEMBER.TM2"));
    const std::vector<std::string> patterns = {"BG/*", "*.ADX"};
    EXPECT_TRUE(path_chosen(patterns, "BG/SKY.TM2"));
    EXPECT_TRUE(path_chosen(patterns, "SE/X.ADX"));
    EXPECT_FALSE(path_chosen(patterns, "SE/X.TM2"));
}

}  // namespace
