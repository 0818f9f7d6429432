// The pack walk: where the entry table lies, the running picture index, and entries passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/job_fixture.h"
#include "picture/picture.h"
#include "picture_builder.h"

namespace {

// A TIM2 file of `pictures` small direct pictures.
std::vector<uint8_t> tim2_of(int pictures) {
    std::vector<Tim2Picture> list;
    for (int i = 0; i < pictures; i++)
        list.push_back(make_direct_picture(2 + i, 2, 3, static_cast<unsigned>(i), false));
    std::vector<uint8_t> file = build_tim2(list);
    return file;
}

// Walks the pack with BMP output into a fresh folder; the names written, sorted.
std::vector<std::string> walk(std::vector<uint8_t> pack, int expected_result = 0, size_t capacity = WORK_BUFFER_BYTES) {
    std::string folder = picture_output("pack");
    EXPECT_EQ(walk_pack(main_worker, pack.data(), pack.size(), main_worker.work_buffer, capacity, "P"), expected_result);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A pack laid out by hand: G groups of the given counts, the entry table at table_at, one TIM2 file of
// one picture at tim2_at, pointed to by the first entry with offset_word.
std::vector<uint8_t> hand_pack(const std::vector<uint8_t>& counts, size_t table_at, size_t tim2_at,
                               uint32_t offset_word) {
    std::vector<uint8_t> pack(tim2_at, 0);
    memcpy(pack.data(), "pack", 4);
    pack[4] = static_cast<uint8_t>(counts.size());
    for (size_t g = 0; g < counts.size(); g++)
        pack[8 + g] = counts[g];
    put_le32(pack, table_at, offset_word);
    std::vector<uint8_t> tim2 = tim2_of(1);
    pack.insert(pack.end(), tim2.begin(), tim2.end());
    return pack;
}

}  // namespace

struct IndexCase {
    const char* what;
    std::vector<int> pictures;  // per entry; -1: an entry that is not a TIM2 file
    Names names;
};

TEST(Pack, PicturesAreNumberedAcrossEntries) {
    const IndexCase cases[] = {
        {"1, 3, 1 pictures", {1, 3, 1}, {"P000.BMP", "P001.BMP", "P002.BMP", "P003.BMP", "P004.BMP"}},
        {"one picture in all carries no index", {1}, {"P.BMP"}},
        {"one picture among other entries", {-1, 1, -1}, {"P.BMP"}},
        {"a count of 0 converts nothing and does not advance", {2, 0, 1}, {"P000.BMP", "P001.BMP", "P002.BMP"}},
        {"one TIM2 file of two pictures", {2}, {"P000.BMP", "P001.BMP"}},
        {"no TIM2 entries", {-1, -1}, {}},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> entries;
        for (int n : c.pictures)
            entries.push_back(n < 0 ? bytes_of("not a picture") : tim2_of(n));
        EXPECT_EQ(walk(build_pack(entries)), c.names);
    }
}

TEST(Pack, EntriesThatAreNotTim2FilesArePassedOver) {
    std::vector<uint8_t> inner = build_pack({tim2_of(1)});
    std::vector<uint8_t> ooch = build_ooch(inner);
    EXPECT_EQ(walk(build_pack({inner, tim2_of(2), ooch, bytes_of("TIM"), bytes_of("tim2")})),
              (Names{"P000.BMP", "P001.BMP"}));
}

TEST(Pack, GroupsOnlyAddUpTheEntries) {
    std::vector<std::vector<uint8_t>> entries = {tim2_of(1), tim2_of(1), tim2_of(1)};
    EXPECT_EQ(walk(build_pack(entries, {1, 0, 2})), (Names{"P000.BMP", "P001.BMP", "P002.BMP"}));
    // Entries past the sum of the counts are not visited.
    EXPECT_EQ(walk(build_pack(entries, {2})), (Names{"P000.BMP", "P001.BMP"}));
}

TEST(Pack, NoGroupsNoEntries) {
    std::vector<uint8_t> pack = {'p', 'a', 'c', 'k', 0, 0, 0, 0};
    EXPECT_EQ(walk(pack), Names{});
    EXPECT_EQ(walk({'p', 'a', 'c', 'k'}), Names{});  // not even the group count
}

TEST(Pack, TheEntryTableFollowsTheRoundedCountsAndFourBytesAGroup) {
    // G = 1: count at 8, rounded up to 12, 4 bytes, so the table is at 16.
    EXPECT_EQ(walk(hand_pack({1}, 16, 32, 32)), (Names{"P.BMP"}));
    // G = 5: counts at 8 to 12, rounded up to 16, 20 bytes, table at 36.
    EXPECT_EQ(walk(hand_pack({0, 1, 0, 0, 0}, 36, 48, 48)), (Names{"P.BMP"}));
    // Only the low three bytes of an offset are read: 0x01000040 is 0x40.
    EXPECT_EQ(walk(hand_pack({1}, 16, 0x40, 0x01000040)), (Names{"P.BMP"}));
}

TEST(Pack, OffsetsOutsideThePackArePassedOver) {
    std::vector<uint8_t> pack = build_pack({tim2_of(1), tim2_of(1), tim2_of(1)});
    const size_t table = 16;
    put_le32(pack, table, static_cast<uint32_t>(pack.size()));          // just past the end
    put_le32(pack, table + 4, static_cast<uint32_t>(pack.size() - 6));  // "TIM2" fits, the count does not
    std::memcpy(&pack[pack.size() - 6], "TIM2", 4);
    // The entry that remains holds the one picture in all.
    std::vector<uint8_t> exact(pack);
    EXPECT_EQ(walk(exact), (Names{"P.BMP"}));

    // Group counts that run past the pack add no entries; entry words past it are passed over.
    std::vector<uint8_t> short_pack = {'p', 'a', 'c', 'k', 200, 0, 0, 0, 255, 255, 255};
    EXPECT_EQ(walk(short_pack), Names{});
}

TEST(Pack, AMalformedPictureIsSkippedAndTheWalkGoesOn) {
    std::vector<uint8_t> broken = tim2_of(1);
    broken[16 + 20] = 0;  // width 0
    broken[16 + 21] = 0;
    EXPECT_EQ(walk(build_pack({tim2_of(1), broken, tim2_of(1)})), (Names{"P000.BMP", "P002.BMP"}));
    EXPECT_EQ(skips_reported(), std::vector<std::string>{"MEMBER: picture 2: picture of 0 × 2 pixels has none"});
    // A picture larger than the pixel buffer given gets memory of its own.
    EXPECT_EQ(walk(build_pack({tim2_of(1)}), 0, 15), Names{"P.BMP"});
    EXPECT_TRUE(skips_reported().empty());
}

// Picture counts of 256 and more are read whole in both passes: the names run on across entries.
TEST(Pack, CountsOfTwoHundredAndFiftySixAndMoreAreReadWhole) {
    struct BigCase {
        std::vector<int> pictures;  // per entry
        size_t files;
        const char* last;
    };
    const BigCase cases[] = {
        {{256}, 256, "P255.BMP"},
        {{256, 1}, 257, "P256.BMP"},
        {{1, 257}, 258, "P257.BMP"},
    };
    for (const BigCase& c : cases) {
        SCOPED_TRACE(c.files);
        std::vector<std::vector<uint8_t>> entries;
        for (int n : c.pictures)
            entries.push_back(tim2_of(n));
        Names names = walk(build_pack(entries));
        ASSERT_EQ(names.size(), c.files);
        EXPECT_EQ(names.front(), "P000.BMP");
        EXPECT_EQ(names.back(), c.last);
    }
}

// One 4-bit TIM2 entry listed twice, and a second entry whose bytes are the first's: every visit
// of the same bytes gives the same picture.
TEST(Pack, SharedFourBitDataGiveTheSamePictureEachTime) {
    // An opaque 16-colour picture of odd width stays 4-bit in the BMP file.
    std::vector<uint8_t> tim2 = build_tim2({make_indexed_picture(5, 3, 4, 0x03, 7, false)});
    // One group of two entries: count at 8, rounded to 12, 4 bytes, table at 16; both entries point
    // at the TIM2 file at 32.
    std::vector<uint8_t> pack(32, 0);
    std::memcpy(pack.data(), "pack", 4);
    pack[4] = 1;  // groups
    pack[8] = 2;  // entries of group 0
    put_le32(pack, 16, 32);
    put_le32(pack, 20, 32);
    pack.insert(pack.end(), tim2.begin(), tim2.end());
    const std::vector<uint8_t> before = pack;
    std::string folder = picture_output("pack-shared");
    ASSERT_EQ(walk_pack(main_worker, pack.data(), pack.size(), main_worker.work_buffer, WORK_BUFFER_BYTES, "P"), 0);
    EXPECT_EQ(pack, before);  // the member's bytes stay as read
    const std::vector<uint8_t> first = file_bytes(folder + "P000.BMP");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[28], 4);  // 4 bits per pixel
    EXPECT_EQ(file_bytes(folder + "P001.BMP"), first);
    // Read alone, the file gives the same picture.
    std::string alone = picture_output("pack-shared-alone");
    ASSERT_EQ(read_tim2(main_worker, tim2.data(), tim2.size(), main_worker.work_buffer, WORK_BUFFER_BYTES, "P", -1), 0);
    EXPECT_EQ(file_bytes(alone + "P.BMP"), first);
}
