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
