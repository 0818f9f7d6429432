// The bit reader: words, boundaries and the sticky end.
#include <gtest/gtest.h>

#include "common/bit_reader.h"

// The first five reads take 1 + 3 + 4 + 8 + 16 = 32 bits, highest bit first: 0xA5 is 1 010 0101,
// so 1, 2 and 5.
TEST(BitReader, ReadsEndingOnAWordBoundaryLoadTheNextWord) {
    const uint8_t stream[] = {0xA5, 0x0F, 0x00, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    BitReader reader;
    bit_reader_init(reader, stream, sizeof stream);
    EXPECT_EQ(bit_reader_read(reader, 1), 1u);
    EXPECT_EQ(bit_reader_read(reader, 3), 2u);
    EXPECT_EQ(bit_reader_read(reader, 4), 5u);
    EXPECT_EQ(bit_reader_read(reader, 8), 0x0Fu);
    EXPECT_EQ(bit_reader_read(reader, 16), 0x00FFu);
    // The read that used up the first word has already loaded the second, so byte_pos counts bytes
    // loaded, not bytes delivered: 8 here, with 4 delivered.
    EXPECT_EQ(reader.word, 0x12345678u);
    EXPECT_EQ(reader.bits_used, 0);
    EXPECT_EQ(reader.byte_pos, 8u);
    EXPECT_EQ(bit_reader_read(reader, 32), 0x12345678u);
    EXPECT_EQ(reader.byte_pos, 12u);
    EXPECT_EQ(reader.word, 0x9ABCDEF0u);
    EXPECT_FALSE(bit_reader_exhausted(reader));
}

TEST(BitReader, AReadAcrossAWordBoundaryJoinsBothWords) {
    const uint8_t stream[] = {0x00, 0x00, 0x00, 0x0C, 0xAB, 0xCD, 0xEF, 0x01};
    BitReader reader;
    bit_reader_init(reader, stream, sizeof stream);
    EXPECT_EQ(bit_reader_read(reader, 28), 0u);
    // The 4 bits left of the first word (0xC) become the high half, the top 4 of the second (0xA)
    // the low half.
    EXPECT_EQ(bit_reader_read(reader, 8), 0xCAu);
    // The word is kept shifted left past its used bits: 0xABCDEF01 moved by 4.
    EXPECT_EQ(reader.word, 0xBCDEF010u);
    EXPECT_EQ(reader.bits_used, 4);
    EXPECT_EQ(bit_reader_read(reader, 4), 0xBu);
}

TEST(BitReader, AWholeWordRightAfterBinding) {
    const uint8_t stream[] = {0xDE, 0xAD, 0xBE, 0xEF};
    BitReader reader;
    bit_reader_init(reader, stream, sizeof stream);
    EXPECT_EQ(reader.byte_pos, 4u);
    // A full-width read is an edge case of its own, since C++ leaves a 32-bit shift of a 32-bit
    // value undefined.
    EXPECT_EQ(bit_reader_read(reader, 32), 0xDEADBEEFu);
    // The whole stream is taken, none beyond it: not yet exhausted.
    EXPECT_FALSE(bit_reader_exhausted(reader));
    EXPECT_EQ(bit_reader_read(reader, 1), 0u);
    EXPECT_TRUE(bit_reader_exhausted(reader));
}

TEST(BitReader, PastTheEndDeliversZerosAndRemembers) {
    // Six bytes: the second word is half stream, half beyond; the bytes after the stream must not be read.
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD, 0xEE, 0xEE};
    BitReader reader;
    bit_reader_init(reader, bytes, 6);
    EXPECT_EQ(bit_reader_read(reader, 32), 0xFFFFFFFFu);
    EXPECT_EQ(bit_reader_read(reader, 16), 0xABCDu);
    EXPECT_FALSE(bit_reader_exhausted(reader));
    // Bits 49 to 64 lie past the 6 bytes given; a reader that loaded the whole second word would
    // return 0xEEEE here.
    EXPECT_EQ(bit_reader_read(reader, 16), 0u);
    EXPECT_TRUE(bit_reader_exhausted(reader));
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(bit_reader_read(reader, 32), 0u);
    EXPECT_TRUE(bit_reader_exhausted(reader));
}

TEST(BitReader, AnEmptyStreamIsExhaustedByItsFirstBit) {
    BitReader reader;
    // Binding loads ahead, so with a size of 0 it must not touch the null pointer.
    bit_reader_init(reader, nullptr, 0);
    // Exhausted means that a bit past the end was asked for, not that none are left.
    EXPECT_FALSE(bit_reader_exhausted(reader));
    EXPECT_EQ(bit_reader_read(reader, 7), 0u);
    EXPECT_TRUE(bit_reader_exhausted(reader));
}
