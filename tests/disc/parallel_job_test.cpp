// The parallel job against one worker: the same files with the same bytes, the same reports in the
// same order, the same counts and result, on the sample discs and at the output limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "common/output_file.h"
#include "common/workspace.h"
#include "disc/job_fixture.h"
#include "sample_disc.h"

namespace {

using Folder = std::map<std::string, std::string>;

Folder contents_of(const std::string& folder) {
    Folder files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

struct SampleCase {
    const char* name;
    DiscImage (*make)();
    int mode;
    int format;
};
const SampleCase SAMPLE_CASES[] = {
    {"pictures", make_sample_picture_disc, MODE_PICTURES, FORMAT_BMP},
    {"pictures-png", make_sample_picture_disc, MODE_PICTURES, FORMAT_PNG},
    {"edge-pictures", make_edge_picture_disc, MODE_PICTURES, FORMAT_BMP},
    {"names", make_sample_names_disc, MODE_PICTURES, FORMAT_BMP},  // colliding names, a skipped member
    {"gallery", make_sample_gallery_disc, MODE_PICTURES, FORMAT_PNG},
    {"sounds", make_sample_sound_disc, MODE_SOUNDS, FORMAT_BMP},
    {"voice", make_sample_voice_disc, MODE_SOUNDS, FORMAT_BMP},
};

// One worker, then 2, 4 and 15: every run as the first.
JobRun expect_alike_on_every_count(const std::string& file, int mode, const std::string& name) {
    const std::string one_folder = scratch_folder("parallel-" + name + "-1");
    const JobRun one = run_job_on_image(file, mode, one_folder);
    const Folder one_files = contents_of(one_folder);
    for (int workers : {2, 4, 15}) {
        SCOPED_TRACE(workers);
        const std::string folder = scratch_folder("parallel-" + name + "-" + std::to_string(workers));
        const JobRun run = run_job_on_image(file, mode, folder, 0, workers);
        EXPECT_EQ(run.result, one.result);
        EXPECT_EQ(run.members_read, one.members_read);
        EXPECT_EQ(run.files_written, one.files_written);
        EXPECT_EQ(run.members_skipped, one.members_skipped);
        EXPECT_EQ(run.skips, one.skips);
        EXPECT_EQ(run.progress, one.progress);
        const Folder files = contents_of(folder);
        EXPECT_EQ(files.size(), one_files.size());
        EXPECT_TRUE(files == one_files);
    }
    return one;
}

}  // namespace

TEST(ParallelJob, SampleDiscsComeOutAsOnOneWorker) {
    for (const SampleCase& c : SAMPLE_CASES) {
        SCOPED_TRACE(c.name);
        const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / (std::string(c.name) + ".cvm")).string();
        ASSERT_EQ(write_disc_image(file, c.make()), "");
        workspace.output_format = c.format;
        expect_alike_on_every_count(file, c.mode, c.name);
        workspace.output_format = FORMAT_BMP;
    }
}

// The limits decide by what the members before wrote: a job's limit reached within a member, after
// some members and before others, and a member's own limits, all as on one worker.
TEST(ParallelJob, OutputLimitsEndWhereTheyEndOnOneWorker) {
    const std::string sounds = (std::filesystem::path(VESSARYN_TEST_ROOT) / "limit-sounds.cvm").string();
    ASSERT_EQ(write_disc_image(sounds, make_sample_sound_disc()), "");
    const std::string names = (std::filesystem::path(VESSARYN_TEST_ROOT) / "limit-names.cvm").string();
    ASSERT_EQ(write_disc_image(names, make_sample_names_disc()), "");
    const std::string gallery = (std::filesystem::path(VESSARYN_TEST_ROOT) / "limit-gallery.cvm").string();
    ASSERT_EQ(write_disc_image(gallery, make_sample_gallery_disc()), "");
    struct LimitCase {
        const char* name;
        const std::string& file;
        int mode;
        OutputLimits limits;
    };
    const LimitCase cases[] = {
        {"job-bytes-sounds", sounds, MODE_SOUNDS, {65535, 1024, 4 * GIBIBYTE, 0, 600000}},
        {"job-bytes-pictures", gallery, MODE_PICTURES, {65535, 1024, 4 * GIBIBYTE, 0, 200000}},
        {"member-files", gallery, MODE_PICTURES, {7, 1024, 4 * GIBIBYTE, 32, 4 * GIBIBYTE}},
        {"member-bytes", names, MODE_PICTURES, {65535, 0, 100, 32, 4 * GIBIBYTE}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        output_set_limits(c.limits);
        const JobRun one = expect_alike_on_every_count(c.file, c.mode, c.name);
        output_set_limits(OUTPUT_LIMITS);
        // The limit was reached: something of the job is named as skipped, and files still came out.
        EXPECT_GT(one.members_skipped, 0);
        EXPECT_GT(one.files_written, 0);
    }
}

// A stop ends the job as on one worker: no file in part, no temporary left, the result says stopped.
TEST(ParallelJob, AStopLeavesNoTemporaryFile) {
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "stop-gallery.cvm").string();
    ASSERT_EQ(write_disc_image(file, make_sample_gallery_disc()), "");
    output_keep_partial_on_stop(false);
    const std::string folder = scratch_folder("parallel-stop");
    const JobRun run = run_job_on_image(file, MODE_PICTURES, folder, 40, 4);
    output_keep_partial_on_stop(true);
    EXPECT_EQ(run.result, JOB_STOPPED);
    EXPECT_EQ(run.files_written, static_cast<int>(contents_of(folder).size()));
    for (const auto& [name, bytes] : contents_of(folder))
        EXPECT_EQ(name.find("~vessaryn-"), std::string::npos) << name;
}
