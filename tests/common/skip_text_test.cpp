// The skip lines: a whole member, a picture, and a part of a picture skipped alone.
#include <gtest/gtest.h>

#include "common/skip_text.h"

namespace {

struct SkipLine {
    // Counted from 1, with 0 for a reason about the whole member; the line shows it less one in
    // three digits, so 6 becomes "picture 005".
    int picture_number;
    const char* reason;
    const char* line;
};

// A numbered colour table or mipmap level that does not fit is skipped alone: "skipped:" goes
// between the part and its verb, for one part or a range. "colour table cut short" and "colour
// table of type 0x04" give no number after the part's name, so there the whole picture is skipped.
constexpr SkipLine SKIP_LINES[] = {
    {0, "too short for a TIM2 header (5 bytes)", "A/B.TM2: skipped: too short for a TIM2 header (5 bytes)"},
    {6, "colour table cut short", "A/B.TM2: picture 005 skipped: colour table cut short"},
    {4, "colour table of type 0x04 cannot be decoded", "A/B.TM2: picture 003 skipped: colour table of type 0x04 cannot be decoded"},
    {6, "colour table 2 does not fit the picture (3 stated, 2 fit)",
     "A/B.TM2: picture 005: colour table 2 skipped: does not fit the picture (3 stated, 2 fit)"},
    {1, "colour tables 2 to 3 do not fit the picture (4 stated, 2 fit)",
     "A/B.TM2: picture 000: colour tables 2 to 3 skipped: do not fit the picture (4 stated, 2 fit)"},
    {12, "mipmap level 1 does not fit the picture (2 stated, 1 fits)",
     "A/B.TM2: picture 011: mipmap level 1 skipped: does not fit the picture (2 stated, 1 fits)"},
    {2, "mipmap levels 1 to 3 do not fit the picture (4 stated, 1 fits)",
     "A/B.TM2: picture 001: mipmap levels 1 to 3 skipped: do not fit the picture (4 stated, 1 fits)"},
    // A whole member's reason is its own, whatever it begins with.
    {0, "colour table 2 does not fit", "A/B.TM2: skipped: colour table 2 does not fit"},
};

}  // namespace

TEST(SkipText, NamesTheMemberThePictureOrThePart) {
    for (const SkipLine& c : SKIP_LINES) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(skip_text("A/B.TM2", c.picture_number, c.reason), c.line);
    }
}
