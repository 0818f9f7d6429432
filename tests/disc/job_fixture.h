// Runs the conversion job on a disc image built for the test, recording what it reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc_builder.h"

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
};

// A fresh folder under the tests' scratch root, ending in its separator.
std::string scratch_folder(const std::string& name);

// Writes the image to file (in the scratch root), then runs the job in mode with outputs into
// output_folder (a scratch folder of that name when empty). stop_after: request a stop when that many
// progress messages have arrived (0: never).
JobRun run_job_on_image(const std::string& file, int mode, const std::string& output_folder = "",
                        int stop_after = 0);
JobRun run_job(const DiscImage& image, const std::string& file, int mode, const std::string& output_folder = "",
               int stop_after = 0);

// Overwrites bytes of a file in place (to damage an image after it was built).
void patch_file(const std::string& file, uint64_t offset, const std::vector<uint8_t>& bytes);
