// Names as they may be shown: every control character's bytes written \xHH, everything else as it is.
#include <gtest/gtest.h>

#include "common/printable_text.h"

TEST(PrintableText, ControlsAreWrittenAsTheirBytes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"DATA/TITLE.TM2", "DATA/TITLE.TM2"},
        {"ＢＧＭ/曲.ADX", "ＢＧＭ/曲.ADX"},                                    // UTF-8 whose bytes pass 0x80-0x9F
        {"a\x1b]0;title\x07z", "a\\x1B]0;title\\x07z"},                         // OSC: a terminal's title
        {"\x1b[2J\x1b" "c", "\\x1B[2J\\x1Bc"},                                  // a cleared screen, a reset
        {"line\nfeed\ttab\r", "line\\x0Afeed\\x09tab\\x0D"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7F"},
        {"csi\xc2\x9b" "2J", "csi\\xC2\\x9B2J"},                                // U+009B, C1 as UTF-8
        {"8bit\x9b" "2J", "8bit\\x9B2J"},                                       // C1 as an 8-bit terminal takes it
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},                                       // U+00A0 is no control
        {"stray\x81\xff", "stray\\x81\xff"},                                    // bytes that begin no character
        {"cut\xe3\x81", "cut\xe3\\x81"},
        {"overlong\xc1\x9b", "overlong\xc1\\x9B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable_text(c.text), c.shown) << c.shown;
}

TEST(PrintableText, TextThatIsNotUtf8HasTheReplacementCharacter) {
    EXPECT_EQ(utf8_or_replacement("BGM/曲.ADX"), "BGM/曲.ADX");
    EXPECT_EQ(utf8_or_replacement("M\xfasica"), "M\xef\xbf\xbdsica");          // Latin-1
    EXPECT_EQ(utf8_or_replacement("\x8b\xc8.CVM"), "\xef\xbf\xbd\xef\xbf\xbd.CVM");  // Shift-JIS
    EXPECT_EQ(utf8_or_replacement("cut\xe3\x81"), "cut\xef\xbf\xbd\xef\xbf\xbd");
}
