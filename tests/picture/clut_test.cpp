// Colour tables: the six formats, the CSM1 order, alpha and the tables that are not decoded.
#include <gtest/gtest.h>

#include <array>

#include "common/workspace.h"
#include "picture/picture.h"

namespace {

// The colour table a test decodes, at least 1,024 bytes, each stored entry told apart by its index.
std::vector<uint8_t> numbered_table(int entry_bytes, int colours) {
    std::vector<uint8_t> table(static_cast<size_t>(entry_bytes) * colours);
    for (int i = 0; i < colours; i++) {
        if (entry_bytes >= 3) {
            uint8_t* stored = &table[static_cast<size_t>(entry_bytes) * i];
            stored[0] = static_cast<uint8_t>(i);        // red
            stored[1] = static_cast<uint8_t>(255 - i);  // green
            stored[2] = static_cast<uint8_t>(i / 2);    // blue
            if (entry_bytes == 4)
                stored[3] = 128;
        } else {
            unsigned v = (i & 31) | ((i >> 5) & 7) << 10;  // red from the low bits, blue from the high
            table[2 * i] = static_cast<uint8_t>(v);
            table[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return table;
}

std::array<uint8_t, 4> entry(const Palette& palette, int i) {
    return {palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], palette[4 * i + 3]};
}

Palette filled(uint8_t value) {
    Palette p;
    p.fill(value);
    return p;
}

}  // namespace

struct Entry16Case {
    uint16_t stored;
    std::array<uint8_t, 4> bgra;
};
constexpr Entry16Case ENTRY16_CASES[] = {
    {0x7FFF, {248, 248, 248, 255}},
    {0x001F, {0, 0, 248, 255}},   // red only
    {0x03E0, {0, 248, 0, 255}},   // green only
    {0x7C00, {248, 0, 0, 255}},   // blue only
    {0x8000, {0, 0, 0, 255}},     // bit 15 is not read: black, opaque
    {0x0421, {8, 8, 8, 255}},     // 1 in each channel
};

TEST(Clut, SixteenBitEntries) {
    for (const Entry16Case& c : ENTRY16_CASES) {
        SCOPED_TRACE(c.stored);
        uint8_t table[32] = {static_cast<uint8_t>(c.stored), static_cast<uint8_t>(c.stored >> 8)};
        Palette palette = filled(7);
        ASSERT_EQ(decode_clut(table, sizeof table, palette, 0x01 << 8 | 4), 0);
        EXPECT_EQ(entry(palette, 0), c.bgra);
    }
}

struct Entry32Case {
    std::array<uint8_t, 4> stored;  // red, green, blue, a
    std::array<uint8_t, 4> bgra;
};
constexpr Entry32Case ENTRY32_CASES[] = {
    {{10, 20, 30, 128}, {30, 20, 10, 255}},
    {{10, 20, 30, 64}, {30, 20, 10, 128}},
    {{10, 20, 30, 0}, {30, 20, 10, 0}},
    {{10, 20, 30, 127}, {30, 20, 10, 254}},
    {{1, 2, 3, 255}, {3, 2, 1, 255}},
};

TEST(Clut, ThirtyTwoBitEntriesAndTheirAlpha) {
    for (const Entry32Case& c : ENTRY32_CASES) {
        SCOPED_TRACE(c.stored[3]);
        uint8_t table[64] = {c.stored[0], c.stored[1], c.stored[2], c.stored[3]};
        Palette palette = filled(7);
        ASSERT_EQ(decode_clut(table, sizeof table, palette, 0x03 << 8 | 4), 0);
        EXPECT_EQ(entry(palette, 0), c.bgra);
    }
}

// Which stored entry each palette entry takes, for the 256-colour formats.
struct OrderCase {
    int clut_type;
    int entry;
    int stored;
};
constexpr OrderCase ORDER_CASES[] = {
    {0x03, 0, 0},   {0x03, 8, 16},  {0x03, 16, 8},  {0x03, 23, 15}, {0x03, 31, 31},
    {0x03, 40, 48}, {0x03, 7, 7},   {0x03, 24, 24}, {0x03, 255, 255}, {0x03, 232, 240},
    {0x83, 8, 8},   {0x83, 16, 16}, {0x83, 40, 40},
    {0x01, 8, 16},  {0x01, 16, 8},  {0x81, 8, 8},   {0x81, 17, 17},
    {0x02, 8, 16},  {0x02, 16, 8},  {0x02, 232, 240}, {0x02, 7, 7}, {0x82, 8, 8}, {0x82, 240, 240},
};

TEST(Clut, CsmOneSwapsTheMiddleOfEveryThirtyTwoEntries) {
    for (const OrderCase& c : ORDER_CASES) {
        SCOPED_TRACE(testing::Message() << "type " << c.clut_type << " entry " << c.entry);
        const int entry_bytes = (c.clut_type & 0x0F) + 1;
        std::vector<uint8_t> table = numbered_table(entry_bytes, 256);
        Palette palette = filled(7), expected = filled(7);
        ASSERT_EQ(decode_clut(table.data(), table.size(), palette, c.clut_type << 8 | 5), 0);
        // The stored entry decoded alone, as the first of a 16-colour table.
        auto stored = table.begin() + entry_bytes * c.stored;
        std::vector<uint8_t> alone(stored, stored + entry_bytes);
        alone.resize(16 * entry_bytes);
        ASSERT_EQ(decode_clut(alone.data(), alone.size(), expected, (c.clut_type & 0x0F) << 8 | 4), 0);
        EXPECT_EQ(entry(palette, c.entry), entry(expected, 0));
    }
}

// 24-bit entries: red, green, blue as stored, opaque; 16 colours as stored, 256 in the CSM1 order
// for type 0x02 and as stored for 0x82.
struct Entry24Case {
    const char* what;
    int clut_format;
    int entry;   // the palette entry looked at
    int stored;  // the stored entry it takes
};
constexpr Entry24Case ENTRY24_CASES[] = {
    {"16 colours", 0x02 << 8 | 4, 9, 9},
    {"16 colours, high bits of the type not read", 0x42 << 8 | 4, 15, 15},
    {"256 colours, CSM1", 0x02 << 8 | 5, 9, 17},
    {"256 colours, CSM1, the other way", 0x02 << 8 | 5, 17, 9},
    {"256 colours, stored order", 0x82 << 8 | 5, 9, 9},
    {"256 colours, the last entry", 0x82 << 8 | 5, 255, 255},
};

TEST(Clut, TwentyFourBitEntriesAreOpaque) {
    for (const Entry24Case& c : ENTRY24_CASES) {
        SCOPED_TRACE(c.what);
        const int colours = (c.clut_format & 0xFF) == 4 ? 16 : 256;
        std::vector<uint8_t> table(3 * colours, 0);
        // The stored entry: red 0x11, green 0x22, blue 0x33 (each told apart from the others).
        table[3 * c.stored] = 0x11;
        table[3 * c.stored + 1] = 0x22;
        table[3 * c.stored + 2] = 0x33;
        Palette palette = filled(7);
        ASSERT_EQ(decode_clut(table.data(), table.size(), palette, c.clut_format), 0);
        EXPECT_EQ(entry(palette, c.entry), (std::array<uint8_t, 4>{0x33, 0x22, 0x11, 255}));
        EXPECT_EQ(entry(palette, c.entry == 0 ? 1 : 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    }
}

TEST(Clut, CsmOneStoredBytesLandWhereTheyBelong) {
    std::vector<uint8_t> table = numbered_table(4, 256);
    Palette palette{};
    ASSERT_EQ(decode_clut(table.data(), table.size(), palette, 0x03 << 8 | 5), 0);
    // Entry 8 takes stored bytes 64 to 67 (stored entry 16): red 16, green 239, blue 8.
    EXPECT_EQ(entry(palette, 8), (std::array<uint8_t, 4>{8, 239, 16, 255}));
    EXPECT_EQ(entry(palette, 16), (std::array<uint8_t, 4>{4, 247, 8, 255}));
    EXPECT_EQ(entry(palette, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

// Formats that cannot be decoded: the palette stays as it was and the caller is told.
struct UnchangedCase {
    const char* what;
    int clut_format;
};
constexpr UnchangedCase UNCHANGED_CASES[] = {
    {"0x43 with 256 colours", 0x43 << 8 | 5},
    {"0x84 with 256 colours", 0x84 << 8 | 5},
    {"0x00 with 256 colours", 0x00 << 8 | 5},
    {"0x00 with 16 colours", 0x00 << 8 | 4},
    {"0x04 with 256 colours", 0x04 << 8 | 5},
};

TEST(Clut, FormatsThatCannotBeDecodedLeaveThePalette) {
    std::vector<uint8_t> table = numbered_table(4, 256);
    for (const UnchangedCase& c : UNCHANGED_CASES) {
        SCOPED_TRACE(c.what);
        Palette palette = filled(7);
        EXPECT_EQ(decode_clut(table.data(), table.size(), palette, c.clut_format), CLUT_NOT_DECODED);
        EXPECT_EQ(palette, filled(7));
    }
}

TEST(Clut, SixteenColoursLookOnlyAtTheLowBitsOfTheType) {
    std::vector<uint8_t> table = numbered_table(4, 16);
    Palette palette = filled(7);
    ASSERT_EQ(decode_clut(table.data(), table.size(), palette, 0x43 << 8 | 4), 0);
    EXPECT_EQ(entry(palette, 5), (std::array<uint8_t, 4>{2, 250, 5, 255}));
    // Entries 16 to 255 keep what the picture before left.
    for (int i = 16; i < 256; i++)
        ASSERT_EQ(entry(palette, i), (std::array<uint8_t, 4>{7, 7, 7, 7})) << i;
}

// A colour table that the data cannot hold is refused, and nothing is read past it.
struct ShortCase {
    int clut_format;
    size_t needed;
};
constexpr ShortCase SHORT_CASES[] = {
    {0x01 << 8 | 4, 32}, {0x03 << 8 | 4, 64}, {0x01 << 8 | 5, 512},
    {0x81 << 8 | 5, 512}, {0x03 << 8 | 5, 1024}, {0x83 << 8 | 5, 1024},
    {0x02 << 8 | 4, 48}, {0x02 << 8 | 5, 768}, {0x82 << 8 | 5, 768},
};

TEST(Clut, ATableRunningPastTheDataIsRefused) {
    for (const ShortCase& c : SHORT_CASES) {
        SCOPED_TRACE(c.clut_format);
        // Exactly as many bytes as needed, in a block of its own so a read past it is seen.
        std::vector<uint8_t> exact(c.needed, 0x40);
        Palette palette = filled(7);
        EXPECT_EQ(decode_clut(exact.data(), exact.size(), palette, c.clut_format), 0);
        std::vector<uint8_t> short_table(c.needed - 1, 0x40);
        palette = filled(7);
        EXPECT_EQ(decode_clut(short_table.data(), short_table.size(), palette, c.clut_format), -1);
        EXPECT_EQ(palette, filled(7));
    }
}
