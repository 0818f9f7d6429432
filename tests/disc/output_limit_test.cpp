// The limits through whole jobs: 65,535 AFS entries that all name one stream end at the job's limit,
// every later entry named as skipped, the job going on to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/output_file.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/job_fixture.h"
#include "sound_builder.h"

namespace {

constexpr uint64_t AFS_TABLE = 49152 + 8;
constexpr uint32_t ENTRIES = 65535;

// The first entry a short stream, every other one made to point at its bytes.
std::string repeated_stream_disc(const std::vector<uint8_t>& stream) {
    DiscImage image;
    image.size_position = 3;
    image.afs_entries.push_back({"loop.adx", stream});
    image.afs_entries.resize(ENTRIES, {"loop.adx", {}});
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "repeated.cvm").string();
    EXPECT_EQ(write_disc_image(file, image), "");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> first(8);
    in.seekg(AFS_TABLE);
    in.read(reinterpret_cast<char*>(first.data()), 8);
    std::vector<uint8_t> table;
    for (uint32_t i = 1; i < ENTRIES; i++)
        table.insert(table.end(), first.begin(), first.end());
    patch_file(file, AFS_TABLE + 8, table);
    return file;
}

}  // namespace

// The job's limit set to three of the entry's files (the real one is 32 times the 421 MB image): at
// the limit three whole files, and every later entry is not converted at all, each named; a byte
// less, the third file is refused at its last byte and the rest of its entry named as skipped.
TEST(OutputLimit, EntriesRepeatingOneStreamEndAtTheJobsLimit) {
    const std::vector<uint8_t> stream = encode_adx(make_music_like_signal(1, 22050, 3000, 4, 0.5), 1, 22050);
    const std::string file = repeated_stream_disc(stream);
    const uint64_t wav_bytes = 44 + 2 * 3008;  // 3,000 samples decode as whole frames of 32: 3,008
    for (uint64_t limit : {3 * wav_bytes, 3 * wav_bytes - 1}) {
        output_set_limits({OUTPUT_LIMITS.member_files, OUTPUT_LIMITS.member_factor, OUTPUT_LIMITS.member_floor_bytes,
                           0, limit});
        const std::string folder = scratch_folder("repeated");
        JobRun run = run_job_on_image(file, MODE_SOUNDS, folder);
        output_set_limits(OUTPUT_LIMITS);
        const int whole = limit == 3 * wav_bytes ? 3 : 2;
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_EQ(run.files_written, whole) << limit;
        EXPECT_EQ(files_in(folder).size(), static_cast<size_t>(whole)) << limit;
        EXPECT_EQ(run.members_skipped, static_cast<int>(ENTRIES) - whole) << limit;
        ASSERT_EQ(run.skips.size(), ENTRIES - whole);
        const std::string first = whole == 3 ? "AFS/3/loop.adx: " : "AFS/2/loop.adx: the rest, past ";
        EXPECT_EQ(run.skips[0], first + std::to_string(limit) +
                                    " bytes of files in this job: the most an image of 421693440 bytes may give");
        EXPECT_EQ(run.skips.back(), "AFS/65534: " + std::to_string(limit) +
                                        " bytes of files in this job: the most an image of 421693440 bytes may give");
    }
}

// Members that together come to more than the image holds (records that share bytes) are read only
// up to twice the image's size; here the factor is 1 and three records name one member of 6,000,000
// bytes in a 12,998,656-byte image: two are read, the third is named, a small one after it still read.
TEST(OutputLimit, MembersAreReadUpToAMultipleOfTheImage) {
    DiscImage image;
    image.size_position = 1;
    image.members = {{"A.BIN", bytes_of("a"), 6000000}, {"B.BIN", bytes_of("b")}, {"C.BIN", bytes_of("c")},
                     {"D.TXT", bytes_of("d")}};
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "read-limit.cvm").string();
    ASSERT_EQ(write_disc_image(file, image), "");
    // The records of 7-character names are 40 bytes each, from byte 68 of the directory; B and C are
    // made to name A's location (6(4), big-endian) and length (14(4)).
    constexpr uint64_t RECORDS = 47104 + 68;
    std::vector<uint8_t> a_fields(12);
    {
        std::ifstream in(file, std::ios::binary);
        in.seekg(RECORDS + 6);
        in.read(reinterpret_cast<char*>(a_fields.data()), 12);
    }
    for (uint64_t record : {RECORDS + 40, RECORDS + 80})
        patch_file(file, record + 6, a_fields);
    for (uint64_t factor : {uint64_t{1}, OUTPUT_LIMITS.job_read_factor}) {
        OutputLimits limits = OUTPUT_LIMITS;
        limits.job_read_factor = factor;
        output_set_limits(limits);
        JobRun run = run_job_on_image(file, MODE_VIEW);
        output_set_limits(OUTPUT_LIMITS);
        EXPECT_EQ(run.result, JOB_DONE);
        if (factor == 1) {
            EXPECT_EQ(run.members_read, 3);
            EXPECT_EQ(run.skips, std::vector<std::string>{"C.BIN: its 6000000 bytes would make the members of this "
                                                          "job more than 1 times the image's 12998656 bytes"});
        } else {
            EXPECT_EQ(run.members_read, 4);
            EXPECT_TRUE(run.skips.empty());
        }
    }
}
