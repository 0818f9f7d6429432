// Runs the conversion job on a disc image built for the test, recording what it reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/workspace.h"
#include "disc/disc.h"
#include "disc_builder.h"
#include "test_files.h"

struct Progress {
    uint32_t current;
    uint32_t total;
    bool operator==(const Progress& other) const = default;
};

struct JobRun {
    int result;
    std::vector<Progress> progress;
    int members_read;
    int files_written;
    int members_skipped;
    std::vector<std::string> skips;  // as reported: "PATH: reason" or "PATH: picture N: reason"
};

// A fresh folder under the tests' scratch root, ending in its separator.
std::string scratch_folder(const std::string& name);

// Writes the image to file (in the scratch root), then runs the job in mode with outputs into
// output_folder (a scratch folder of that name when empty). stop_after: request a stop when that many
// progress messages have arrived (0: never).
// workers: 1 runs the job on main_worker, more the parallel job; with a pool, the pool's workers run it.
class WorkerPool;
JobRun run_job_on_image(const std::string& file, ConversionMode mode, const std::string& output_folder = "",
                        int stop_after = 0, int workers = 1, WorkerPool* pool = nullptr);
JobRun run_job(const DiscImage& image, const std::string& file, ConversionMode mode, const std::string& output_folder = "",
               int stop_after = 0);

// The bytes of a text, as a member's content.
std::vector<uint8_t> bytes_of(const std::string& text);
// Progress 0/total, 1/total, ... for that many members.
std::vector<Progress> counting(uint32_t members, uint32_t total);
// A fresh output folder of that name for converting a member by hand: the workspace set up, picture
// mode, BMP, no message receiver. Returns the folder, separator included.
std::string picture_output(const std::string& name);

// The skips reported since the last run_job or picture_output, as JobRun::skips has them.
std::vector<std::string> skips_reported();

// Overwrites bytes of a file in place (to damage an image after it was built).
void patch_file(const std::string& file, uint64_t offset, const std::vector<uint8_t>& bytes);
