// OOCH compression: data of every kind come back exactly through both decoders, in no more room
// than the fixtures' encoder takes, never past the room given; and the fit into a member's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "disc/disc.h"
#include "disc/job_fixture.h"
#include "disc/ooch_encoder.h"
#include "disc/ooch_fixture.h"
#include "game_art.h"
#include "picture_builder.h"
#include "sample_pictures.h"

namespace {

std::vector<uint8_t> compressed(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(OOCH_STREAM_START + data.size() + data.size() / 8 + 8);
    out.resize(compress_ooch(data.data(), data.size(), out.data(), out.size()));
    return out;
}

// Both decoders give exactly data back from ooch, with room to spare past its end: a last reference
// that ran on would show.
void expect_round_trip(const std::vector<uint8_t>& ooch, const std::vector<uint8_t>& data) {
    ASSERT_GE(ooch.size(), OOCH_STREAM_START);
    EXPECT_EQ(ooch_stated_size(ooch.data(), ooch.size()), data.size());
    for (int decoder = 0; decoder < 2; decoder++) {
        SCOPED_TRACE(decoder == 0 ? "decompress_ooch" : "byte by byte");
        std::vector<uint8_t> back(data.size() + 70000, 0xEE);
        const size_t written = decoder == 0 ? decompress_ooch(ooch.data(), ooch.size(), back.data(), back.size())
                                            : decompress_bytewise(ooch, back.data(), back.size());
        ASSERT_EQ(written, data.size());
        back.resize(written);
        EXPECT_TRUE(back == data);
    }
}

std::vector<uint8_t> random_bytes(size_t size, unsigned seed, unsigned alphabet = 256) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random() % alphabet);
    return bytes;
}

// A pack of three pictures drawn as a game's are, as the benchmark's OOCH members hold them.
std::vector<uint8_t> game_like_pack(unsigned seed) {
    return build_pack({build_tim2({make_art_picture(ArtStyle::FLAT, 128, 96, 5, seed, false)}),
                       build_tim2({make_art_picture(ArtStyle::TEXT, 256, 64, 4, seed + 1, false)}),
                       build_tim2({make_art_picture(ArtStyle::PHOTO, 64, 64, 3, seed + 2, true)})});
}

struct DataCase {
    const char* what;
    std::vector<uint8_t> data;
};

std::vector<DataCase> data_cases() {
    std::vector<DataCase> cases = {
        {"empty", {}},
        {"one byte", {0x5A}},
        {"two bytes", {0x00, 0x00}},
        {"all zero, longer than the longest reference", std::vector<uint8_t>(70000, 0)},
        {"random, incompressible", random_bytes(20000, 7)},
        {"random over two values", random_bytes(20000, 8, 2)},
        {"random over sixteen values", random_bytes(20000, 9, 16)},
        {"a game-like pack", game_like_pack(3)},
    };
    std::vector<uint8_t> period(30000);
    for (size_t i = 0; i < period.size(); i++)
        period[i] = static_cast<uint8_t>("pack"[i % 4] + i / 3000);
    cases.push_back({"short periods that change", period});
    return cases;
}

// Zeros, with a block of random bytes near the start and again at the very end: the block's copy is
// one long reference from the far end of the widest distance.
std::vector<uint8_t> block_again_at_end(size_t size) {
    std::vector<uint8_t> data(size, 0);
    const std::vector<uint8_t> block = random_bytes(3000, 10);
    std::copy(block.begin(), block.end(), data.begin() + 100);
    std::copy(block.begin(), block.end(), data.end() - static_cast<std::ptrdiff_t>(block.size()));
    return data;
}

}  // namespace

TEST(OochEncoder, DataOfEveryKindComeBackExactly) {
    for (const DataCase& c : data_cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> ooch = compressed(c.data);
        expect_round_trip(ooch, c.data);
        // Never more than literals cost: 9 bits a byte, the header and the last word.
        EXPECT_LE(ooch.size(), OOCH_STREAM_START + (c.data.size() * 9 + 7) / 8 + 3);
        EXPECT_EQ(ooch.size() % 4, 0u);
    }
    const std::vector<uint8_t> pack = game_like_pack(4);
    EXPECT_EQ(compressed(pack), compressed(pack));  // deterministic
}

TEST(OochEncoder, FarCopiesAndLongRunsTakeLittleRoom) {
    const std::vector<uint8_t> data = block_again_at_end(300000);
    const std::vector<uint8_t> ooch = compressed(data);
    expect_round_trip(ooch, data);
    EXPECT_LT(ooch.size(), 3000u + 3000u / 8 + 200u);  // the block once, as literals
}

// Compressing 16 MiB takes minutes in the sanitizers' unoptimised build: the native and Windows
// builds do it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OOCH_TEST_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(OOCH_TEST_SANITIZED)
constexpr bool COMPRESS_THE_LARGEST = false;
#else
constexpr bool COMPRESS_THE_LARGEST = true;
#endif

// The most data a header can state come back, over the widest distance; one byte more is refused.
TEST(OochEncoder, TheLargestStatedSize) {
    std::vector<uint8_t> data = block_again_at_end(OOCH_LARGEST_DATA);
    if (COMPRESS_THE_LARGEST) {
        const std::vector<uint8_t> ooch = compressed(data);
        expect_round_trip(ooch, data);
        EXPECT_EQ(ooch[32], 24);  // distance bits: the copy reaches back 16 MiB
    }
    data.push_back(0);
    std::vector<uint8_t> out(1 << 20);
    EXPECT_EQ(compress_ooch(data.data(), data.size(), out.data(), out.size()), 0u);
    std::string reason;
    std::vector<uint8_t> member = build_ooch({1, 2, 3});
    const std::vector<uint8_t> before = member;
    EXPECT_EQ(ooch_fill_member(data.data(), data.size(), member.data(), member.size(), reason), -1);
    EXPECT_NE(reason.find("16777216 bytes"), std::string::npos) << reason;
    EXPECT_EQ(member, before);
}

// Each buffer is exactly the room given, so the sanitizers see a write past it.
TEST(OochEncoder, WritesNothingPastItsRoom) {
    for (const DataCase& c : data_cases()) {
        if (c.data.size() > 30000)
            continue;  // the room is tested as well on less
        SCOPED_TRACE(c.what);
        const size_t needed = compressed(c.data).size();
        for (size_t room : {needed, needed - 1, size_t{OOCH_STREAM_START}, size_t{0}}) {
            SCOPED_TRACE(room);
            std::vector<uint8_t> out(room);
            const size_t made = compress_ooch(c.data.data(), c.data.size(), out.data(), room);
            EXPECT_EQ(made, room >= needed ? needed : 0);
        }
    }
}

// The fixtures' members (built with the greedy encoder of the test tools) and game-like packs take
// no more room compressed again.
TEST(OochEncoder, NoLargerThanTheFixturesMembers) {
    DiscImage image;
    add_sample_pictures(image);
    int members = 0;
    for (const DiscMember& member : image.members) {
        if (member.bytes.size() < 4 || memcmp(member.bytes.data(), "OOCH", 4) != 0)
            continue;
        SCOPED_TRACE(member.path);
        members++;
        std::vector<uint8_t> pack(ooch_stated_size(member.bytes.data(), member.bytes.size()) + 70000);
        pack.resize(decompress_ooch(member.bytes.data(), member.bytes.size(), pack.data(), pack.size()));
        ASSERT_EQ(pack.size(), ooch_stated_size(member.bytes.data(), member.bytes.size()));
        const std::vector<uint8_t> ooch = compressed(pack);
        expect_round_trip(ooch, pack);
        EXPECT_LE(ooch.size(), member.bytes.size());
    }
    EXPECT_GT(members, 0);
    for (unsigned seed : {1u, 20u}) {
        const std::vector<uint8_t> pack = game_like_pack(seed);
        const std::vector<uint8_t> ooch = compressed(pack);
        expect_round_trip(ooch, pack);
        EXPECT_LT(ooch.size(), build_ooch(pack).size());
    }
}

namespace {

// An OOCH member as a disc might hold it: header bytes the decoder does not read set, the stream
// at stream_at, spare bytes after it.
std::vector<uint8_t> member_of(const std::vector<uint8_t>& data, size_t stream_at, size_t spare) {
    const std::vector<uint8_t> built = build_ooch(data);
    const size_t stream = built.size() - OOCH_STREAM_START;
    std::vector<uint8_t> member(stream_at + stream + spare, 0xCC);
    memcpy(member.data(), built.data(), 37);
    for (size_t i : {4, 5, 8, 9, 10, 11, 15, 16, 20, 31, 33, 35})
        member[i] = static_cast<uint8_t>(0xA0 + i);
    for (size_t i = 37; i < stream_at; i++)
        member[i] = 0xB7;
    member[6] = static_cast<uint8_t>(stream_at);
    member[7] = static_cast<uint8_t>(stream_at >> 8);
    memcpy(member.data() + stream_at, built.data() + OOCH_STREAM_START, stream);
    return member;
}

}  // namespace

TEST(OochFill, AnEditedPackGoesBackIntoTheMembersBytes) {
    const std::vector<uint8_t> pack = game_like_pack(5);
    std::vector<uint8_t> edited = pack;
    for (size_t i = 2000; i < 2600; i++)
        edited[i] = static_cast<uint8_t>(i * 13);  // a patch of changed pixels
    struct FillCase {
        const char* what;
        size_t stream_at;
        size_t spare;
    };
    constexpr FillCase FILL_CASES[] = {
        {"as the tools build it", 40, 0}, {"a stream further on", 64, 0}, {"spare bytes after the stream", 40, 999}};
    for (const FillCase& c : FILL_CASES) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> original = member_of(pack, c.stream_at, c.spare);
        std::vector<uint8_t> member = original;
        std::string reason;
        const int used = ooch_fill_member(edited.data(), edited.size(), member.data(), member.size(), reason);
        ASSERT_GT(used, 0) << reason;
        ASSERT_EQ(member.size(), original.size());
        expect_round_trip(member, edited);
        // The header keeps every byte the decoder does not read, and the stream its place.
        for (size_t i = 0; i < c.stream_at; i++) {
            const bool read = i == 12 || i == 13 || i == 14 || i == 32 || i == 36;
            EXPECT_EQ(member[i], read ? member[i] : original[i]) << "header byte " << i;
        }
        EXPECT_EQ(compressed(edited).size() - OOCH_STREAM_START, ((static_cast<size_t>(used) - c.stream_at + 3) & ~size_t{3}));
        for (size_t i = static_cast<size_t>(used); i < member.size(); i++)
            ASSERT_EQ(member[i], 0) << "padding byte " << i;
    }
}

TEST(OochFill, FillsExactlyOrRefusesWithBothSizes) {
    const std::vector<uint8_t> data = random_bytes(3000, 11, 4);
    std::vector<uint8_t> member = member_of(data, 40, 0);
    std::string reason;
    const int used = ooch_fill_member(data.data(), data.size(), member.data(), member.size(), reason);
    ASSERT_GT(used, 0) << reason;
    // Exactly the room the data take fits; a byte less is refused, and the member stays as it was.
    for (size_t room : {static_cast<size_t>(used), static_cast<size_t>(used) - 1}) {
        SCOPED_TRACE(room);
        std::vector<uint8_t> exact(member.begin(), member.begin() + static_cast<std::ptrdiff_t>(room));
        const std::vector<uint8_t> before = exact;
        reason.clear();
        const int result = ooch_fill_member(data.data(), data.size(), exact.data(), exact.size(), reason);
        if (room == static_cast<size_t>(used)) {
            EXPECT_EQ(result, used) << reason;
            expect_round_trip(exact, data);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(exact, before);
            EXPECT_NE(reason.find(std::to_string(used) + " bytes"), std::string::npos) << reason;
            EXPECT_NE(reason.find(std::to_string(room)), std::string::npos) << reason;
        }
    }
}

TEST(OochFill, MembersThatCannotTakeTheData) {
    const std::vector<uint8_t> data = bytes_of("a pack that stays small");
    std::string reason;
    // Not OOCH data, or too short for a header: refused, untouched.
    for (std::vector<uint8_t> member : {std::vector<uint8_t>(100, 0), std::vector<uint8_t>{'O', 'O', 'C', 'H'}}) {
        const std::vector<uint8_t> before = member;
        EXPECT_EQ(ooch_fill_member(data.data(), data.size(), member.data(), member.size(), reason), -1);
        EXPECT_EQ(reason, "the member is not OOCH data");
        EXPECT_EQ(member, before);
    }
    // A stream offset inside the header or past the member: the stream goes at 40.
    for (size_t offset : {0, 36, 5000}) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> member = member_of(data, 40, 64);
        member[6] = static_cast<uint8_t>(offset);
        member[7] = static_cast<uint8_t>(offset >> 8);
        ASSERT_GT(ooch_fill_member(data.data(), data.size(), member.data(), member.size(), reason), 0) << reason;
        EXPECT_EQ(member[6] | member[7] << 8, 40);
        expect_round_trip(member, data);
    }
}
