// OOCH decompression: literals, overlapping back-references, the size test between items, streams
// that run out or refer outside the output; and the job's OOCH members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/job_fixture.h"
#include "disc/ooch_fixture.h"
#include "picture_builder.h"

namespace {

OochItem literal(uint8_t byte) {
    return {false, byte, 0, 0};
}

OochItem reference(uint32_t distance, uint32_t length) {
    return {true, 0, distance, length};
}

// Decompresses into an output block of exactly capacity bytes, filled with 0xEE first.
std::vector<uint8_t> expand(const std::vector<uint8_t>& ooch, size_t& written, size_t capacity = 64) {
    std::vector<uint8_t> exact(ooch);  // a block of its own: the sanitizers see a read past it
    std::vector<uint8_t> output(capacity, 0xEE);
    written = decompress_ooch(exact.data(), exact.size(), output.data(), output.size());
    output.resize(written < capacity ? written : capacity);
    return output;
}

}  // namespace

struct OochCase {
    const char* what;
    std::vector<OochItem> items;
    uint32_t size;
    std::vector<uint8_t> output;
};

TEST(Ooch, LiteralsAndBackReferences) {
    const OochCase cases[] = {
        {"nothing to write", {literal('A')}, 0, {}},
        {"a literal, then distance 1 length 4", {literal(0x41), reference(1, 4)}, 5, bytes_of("AAAAA")},
        {"a distance shorter than the length repeats",
         {literal('A'), literal('B'), literal('C'), reference(3, 7)}, 10, bytes_of("ABCABCABCA")},
        {"the last reference is copied whole", {literal('A'), literal('B'), reference(2, 9)}, 4,
         bytes_of("ABABABABABA")},
        {"a length of 0 copies nothing", {literal('A'), reference(1, 0), literal('B')}, 2, bytes_of("AB")},
        {"distance 0 ends the data", {literal('A'), reference(0, 3), literal('B')}, 5, bytes_of("A")},
        {"a reference before the start ends the data", {literal('A'), reference(2, 3), literal('B')}, 5,
         bytes_of("A")},
        {"a stream that runs out ends the data", {literal('X'), literal('Y'), literal('Z')}, 100, bytes_of("XYZ")},
    };
    for (const OochCase& c : cases) {
        SCOPED_TRACE(c.what);
        size_t written = 0;
        EXPECT_EQ(expand(encode_ooch(c.items, c.size, 4, 4), written), c.output);
        EXPECT_EQ(written, c.output.size());
    }
}

TEST(Ooch, OutputStopsAtTheEndOfItsBuffer) {
    size_t written = 0;
    std::vector<uint8_t> out = expand(encode_ooch({literal('Q'), reference(1, 200)}, 201, 4, 8), written, 16);
    EXPECT_EQ(written, 16u);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 'Q'));
    out = expand(encode_ooch({literal('1'), literal('2'), literal('3')}, 3, 4, 8), written, 2);
    EXPECT_EQ(written, 2u);
}

TEST(Ooch, HeadersThatCannotBeReadGiveNothing) {
    std::vector<uint8_t> good = encode_ooch({literal('A'), reference(1, 3)}, 4, 5, 6);
    size_t written = 0;
    expand(good, written);
    ASSERT_EQ(written, 4u);

    expand(std::vector<uint8_t>(good.begin(), good.begin() + 36), written);  // no length-bits byte
    EXPECT_EQ(written, 0u);
    std::vector<uint8_t> far = good;
    far[6] = 0xFF;  // the stream offset past the data
    expand(far, written);
    EXPECT_EQ(written, 0u);
    std::vector<uint8_t> wide = good;
    wide[32] = 33;  // a distance wider than 32 bits
    expand(wide, written);
    EXPECT_EQ(written, 0u);
}

TEST(Ooch, FieldsOfNoBitsAreZero) {
    // No length bits: every reference copies nothing, so only the literals count.
    size_t written = 0;
    EXPECT_EQ(expand(encode_ooch({literal('A'), reference(1, 0), literal('B')}, 2, 3, 0), written), bytes_of("AB"));
    // No distance bits: a reference has distance 0 and ends the data.
    EXPECT_EQ(expand(encode_ooch({literal('A'), reference(0, 2), literal('B')}, 3, 0, 3), written), bytes_of("A"));
}

TEST(Ooch, CompressedDataComeBackWhole) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 20000; i++)
        data.push_back(static_cast<uint8_t>(i % 251 < 120 ? i % 7 : (i * 2654435761u) >> 24));
    for (int bits : {4, 8, 13, 16}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> ooch = build_ooch(data, bits, bits > 8 ? 8 : bits);
        std::vector<uint8_t> output(data.size() + 300);
        size_t written = decompress_ooch(ooch.data(), ooch.size(), output.data(), output.size());
        ASSERT_EQ(written, data.size());
        output.resize(written);
        EXPECT_EQ(output, data);
    }
}


// Random streams of literals and references of every kind: overlapping and not, reaching exactly to
// the copy, to before the start, past the stated size and past the end of the output.
TEST(Ooch, WholeCopiesEqualByteByByteCopies) {
    std::mt19937 random(1103);
    int whole_copies = 0;
    for (int trial = 0; trial < 3000; trial++) {
        SCOPED_TRACE(trial);
        const int distance_bits = static_cast<int>(random() % 17);
        const int length_bits = static_cast<int>(random() % 11);
        const uint32_t widest = distance_bits == 0 ? 0 : (1u << distance_bits) - 1;
        const uint32_t longest = length_bits == 0 ? 0 : (1u << length_bits) - 1;
        std::vector<OochItem> items;
        uint32_t made = 0;
        const int count = static_cast<int>(random() % 200);
        for (int k = 0; k < count; k++) {
            if (made == 0 || random() % 3 == 0) {
                items.push_back(literal(static_cast<uint8_t>(random())));
                made++;
                continue;
            }
            // Mostly references that can be followed; now and then one to before the start.
            uint32_t distance = random() % 8 == 0 ? static_cast<uint32_t>(random()) : 1 + random() % made;
            uint32_t length = static_cast<uint32_t>(random() % (longest + 1));
            if (random() % 2 == 0 && made > 1)
                length = std::min<uint32_t>(longest, distance);  // exactly up to where the copy begins
            items.push_back(reference(distance & widest, length & longest));
            whole_copies += (distance & widest) >= (length & longest) && (length & longest) > 0;
            made += length & longest;
        }
        const uint32_t stated = static_cast<uint32_t>(random() % (made + 2));
        const size_t capacity = random() % 4 == 0 ? random() % (made + 1) : made + 64;
        const std::vector<uint8_t> ooch = encode_ooch(items, stated, distance_bits, length_bits);
        std::vector<uint8_t> expected(capacity + 1, 0xEE);
        std::vector<uint8_t> output(capacity + 1, 0xEE);  // one guard byte past the capacity
        const size_t expected_bytes = decompress_bytewise(ooch, expected.data(), capacity);
        ASSERT_EQ(decompress_ooch(ooch.data(), ooch.size(), output.data(), capacity), expected_bytes);
        ASSERT_EQ(output, expected);
    }
    EXPECT_GT(whole_copies, 10000);
}

// The job's OOCH members: only a pack that comes out of this member is walked.
namespace {

std::vector<std::string> convert_member(const std::vector<uint8_t>& member, int& result) {
    std::string folder = picture_output("ooch-member");
    memcpy(main_worker.member_buffer, member.data(), member.size());
    result = convert_picture_member(main_worker, main_worker.member_buffer, MEMBER_BUFFER_BYTES, static_cast<uint32_t>(member.size()), "O");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(OochMember, APackThatComesOutIsWalked) {
    std::vector<uint8_t> pack = build_pack({build_tim2({make_direct_picture(5, 4, 3, 1, true),
                                                         make_indexed_picture(7, 3, 4, 0x03, 2, false)})});
    int result = -1;
    EXPECT_EQ(convert_member(build_ooch(pack), result), (std::vector<std::string>{"O000.BMP", "O001.BMP"}));
    EXPECT_EQ(result, 0);
}

TEST(OochMember, DataThatAreNotAPackGiveNothing) {
    int result = -1;
    EXPECT_TRUE(convert_member(build_ooch(bytes_of("this is no pack at all")), result).empty());
    EXPECT_EQ(result, 0);
}

TEST(OochMember, WhatAnEarlierMemberLeftInTheWorkBufferIsNotWalked) {
    std::vector<uint8_t> pack = build_pack({build_tim2({make_direct_picture(5, 4, 3, 1, false)})});
    int result = -1;
    ASSERT_EQ(convert_member(build_ooch(pack), result).size(), 1u);
    // Decompresses to nothing: the old pack still lies at the start of the work buffer.
    EXPECT_TRUE(convert_member(encode_ooch({}, 0, 4, 4), result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(convert_member(encode_ooch({literal('p'), literal('a')}, 2, 4, 4), result).empty());
}

// The last back-reference may run past the stated size; the walk sees every byte written, so a
// picture whose last pixels come from that tail is converted.
TEST(OochMember, ThePackReachesAsFarAsTheBytesWritten) {
    Tim2Picture picture = make_direct_picture(8, 8, 3, 3, false);
    for (size_t i = picture.image.size() - 96; i < picture.image.size(); i++)
        picture.image[i] = 0x42;  // the last 24 pixels alike: one long reference at the end
    std::vector<uint8_t> pack = build_pack({build_tim2({picture})});
    std::vector<uint8_t> ooch = build_ooch(pack, 12, 8);
    const uint32_t stated = static_cast<uint32_t>(pack.size() - 40);
    ooch[12] = static_cast<uint8_t>(stated);
    ooch[13] = static_cast<uint8_t>(stated >> 8);
    ooch[14] = static_cast<uint8_t>(stated >> 16);
    std::vector<uint8_t> output(WORK_BUFFER_BYTES);
    ASSERT_EQ(decompress_ooch(ooch.data(), ooch.size(), output.data(), output.size()), pack.size());

    int result = -1;
    EXPECT_EQ(convert_member(ooch, result), (std::vector<std::string>{"O.BMP"}));
    EXPECT_EQ(result, 0);
}
