// Member names from code page 932 into UTF-8 file names: the same on every build. The expected texts
// are Python's cp932 codec's decoding, with what may not stand in a file name made "_".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/member_name.h"

namespace {

struct NameCase {
    const char* bytes;
    const char* text;
};
constexpr NameCase NAME_CASES[] = {
    {"TITLE", "TITLE"},
    {"\x83\x41\x83\x43", "アイ"},
    {"\x82\xA0\x82\xA2", "あい"},
    {"\xB1\xB2\xB3", "ｱｲｳ"},                // half-width katakana, one byte each
    {"\x88\x9F\x88\xA0", "亜唖"},
    {"\x87\x40", "①"},                      // NEC special characters
    {"\xED\x40", "纊"},                      // NEC-selected IBM extensions
    {"\xFA\x40", "ⅰ"},                      // IBM extensions
    {"\x83\x5C", "ソ"},                      // a second byte of 0x5C is no backslash
    {"\x81\x5F", "＼"},
    {"\x81\x40X", "\u3000X"},
    {"\x82\x60\x82\x81", "Ａａ"},
    {"\x85\x40Z", "_@Z"},                    // a pair that is no character: the first byte is lost
    {"\x81 A", "_ A"},                       // a first byte without its second
    {"\x81", "_"},
    {"A\x80" "B", "A_B"},                    // single bytes decoders disagree on
    {"A\xA0" "B", "A_B"},
    {"\xFDX", "_X"},
    {"\xF0\x40Q", "_@Q"},                    // user-defined characters have no agreed glyphs
    {"\\~", "_~"},                           // characters Windows forbids, and controls
    {"a/b", "a_b"},
    {"\x7F", "_"},
    {"\t", "_"},
};

}  // namespace

TEST(MemberName, CodePage932NamesDecodeAsPythonsCodecDoes) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.text);
        char text[64];
        ASSERT_EQ(member_name_to_utf8(c.bytes, strlen(c.bytes), text, sizeof text), static_cast<int>(strlen(c.text)));
        EXPECT_EQ(std::string(text), std::string(c.text));
    }
}

TEST(MemberName, TextThatDoesNotFitIsRefused) {
    char text[7];
    EXPECT_EQ(member_name_to_utf8("\x83\x41\x83\x43", 4, text, sizeof text), 6);  // two characters of 3 bytes
    EXPECT_EQ(member_name_to_utf8("\x83\x41\x83\x43X", 5, text, sizeof text), -1);
    EXPECT_EQ(std::string(text), "アイ");
    EXPECT_EQ(member_name_to_utf8("A", 1, text, 1), -1);
}
