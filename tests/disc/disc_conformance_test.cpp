// The disc walk and OOCH against fixtures laid out by hand, independent of the fixture builders:
// bit streams written out bit by bit, and what the walk does with members it does not convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/job_fixture.h"
#include "picture_builder.h"

namespace {

// An OOCH header of 40 bytes whose stream follows it, then the stream's bytes.
std::vector<uint8_t> hand_ooch(uint32_t size, uint8_t distance_bits, uint8_t length_bits,
                               const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> ooch(40 + stream.size(), 0);
    memcpy(ooch.data(), "OOCH", 4);
    ooch[6] = 40;  // 6(2): stream offset
    ooch[12] = static_cast<uint8_t>(size);  // 12(3): decompressed size
    ooch[13] = static_cast<uint8_t>(size >> 8);
    ooch[14] = static_cast<uint8_t>(size >> 16);
    ooch[15] = 0x77;  // not read
    ooch[32] = distance_bits;
    ooch[36] = length_bits;
    std::copy(stream.begin(), stream.end(), ooch.begin() + 40);
    return ooch;
}

}  // namespace

struct HandOochCase {
    const char* what;
    uint32_t size;
    uint8_t distance_bits;
    uint8_t length_bits;
    std::vector<uint8_t> stream;
    const char* output;
};

TEST(OochConformance, BitsAreTakenMostSignificantFirst) {
    const HandOochCase cases[] = {
        // 0 01000001 | 1 0001 0100: a literal 0x41, then distance 1, length 4.
        {"literal then an overlapping reference", 5, 4, 4, {0x20, 0xC5, 0x00}, "AAAAA"},
        // Four literals (36 bits, across the first 32-bit word), then distance 4 in 13 bits and
        // length 6 in 8 bits.
        {"items across a word boundary", 10, 13, 8, {0x2B, 0x96, 0x0B, 0x25, 0xA8, 0x01, 0x01, 0x80}, "WXYZWXYZWX"},
    };
    for (const HandOochCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> ooch = hand_ooch(c.size, c.distance_bits, c.length_bits, c.stream);
        std::vector<uint8_t> output(64, 0xEE);
        size_t written = decompress_ooch(ooch.data(), ooch.size(), output.data(), output.size());
        ASSERT_EQ(written, strlen(c.output));
        EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + static_cast<long>(written)), bytes_of(c.output));
    }
}

TEST(JobConformance, AMalformedFirstMemberIsSkippedAndTheJobGoesOn) {
    std::vector<uint8_t> broken = build_tim2({make_direct_picture(3, 2, 3, 1, false)});
    broken[16 + 20] = broken[16 + 21] = 0;  // width 0: malformed
    DiscImage image;
    image.members = {{"FIRST.TM2", broken}, {"SECOND.TM2", build_tim2({make_direct_picture(3, 2, 3, 2, false)})}};
    workspace.output_format = FORMAT_BMP;
    std::string folder = scratch_folder("job-first-fails");
    JobRun run = run_job(image, "first-fails.cvm", MODE_PICTURES, folder);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(2, 2));
    EXPECT_EQ(run.members_read, 2);
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"SECOND.BMP"});
    EXPECT_EQ(run.skips, std::vector<std::string>{"FIRST.TM2: picture of 0 × 2 pixels has none"});
}

// Members that no converter of the mode recognises are counted and read, and write nothing.
TEST(JobConformance, MembersOfNoKnownKindAreCountedAndReadButNotConverted) {
    std::vector<uint8_t> picture = build_tim2({make_direct_picture(3, 2, 3, 1, false)});
    DiscImage image;
    image.members = {{"LOWER.TM2", bytes_of("tim2 in lower case")},
                     {"SHORT.TM2", bytes_of("TIM")},
                     {"PACKED.PAK", bytes_of("PACK")},
                     {"EMPTY.BIN", {}},
                     {"PICTURE.TM2", picture}};
    workspace.output_format = FORMAT_BMP;
    std::string folder = scratch_folder("job-unknown");
    JobRun run = run_job(image, "unknown.cvm", MODE_PICTURES, folder);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(5, 5));
    EXPECT_EQ(run.members_read, 5);
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"PICTURE.BMP"}));

    // In sound mode the same picture is read and counted, and no file comes of it.
    folder = scratch_folder("job-unknown");
    run = run_job(image, "unknown.cvm", MODE_SOUNDS, folder);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(5, 5));
    EXPECT_TRUE(files_in(folder).empty());
}
