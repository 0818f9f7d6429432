// One image's job: its output folder, the job in the mode chosen, what it did said.
#pragma once

#include <string>
#include <vector>

#include "cli/image_input.h"
#include "cli/options.h"
#include "gallery/gallery.h"

class WorkerPool;

// What the images of one run have done, for the total.
struct RunTotals {
    int images = 0;
    uint64_t members_read = 0;
    uint64_t files_written = 0;
    uint64_t members_skipped = 0;
    int streams_looped = 0;
    int images_took_nothing = 0;  // jobs that ran to their end without taking a member
    std::vector<GalleryLink> gallery_pages;  // each image's page written, its link relative to its folder
};

// Makes the output folder (and the folders above it) and sets it as program_directory; says why
// when it cannot. A job that writes nothing (view) is given make false: no folder is made, and one
// that is there must be a folder. 0, or EXIT_USAGE.
int set_output_folder(const std::string& folder, bool make = true);

// The workers of a run's jobs: --jobs, or one for each core.
int job_workers(const CommandLine& line);

// Runs the job on the open image in mode with the command line's settings, into program_directory,
// on the run's workers. label: what the summary line begins with ("" for the only image); progress_label:
// what the progress begins with ("" unless the run takes several images). Closes the image. Returns the
// exit status: the JobResult, or EXIT_SKIPPED when the job ran to its end and skipped something. A job
// that ran to its end but took no member says why and counts in totals.images_took_nothing, with 0.
int run_image_job(const ImageFile& image, OpenImage& open, ConversionMode mode, const CommandLine& line, const std::string& label,
                  const std::string& progress_label, WorkerPool& workers, RunTotals& totals);

// "N members read, M files written, K skipped".
// Whether the summaries count the streams that had a loop: with --loop-count or --loop-parts.
bool loops_counted(const CommandLine& line);
// With looped 0 or more (--loop-count, --loop-parts) "; L streams had a loop" follows.
std::string summary_text(uint64_t members_read, uint64_t files_written, uint64_t members_skipped, int looped = -1);
// The line after the summary of a job that left pictures' further colour tables or mipmap levels
// out: how many pictures hold them, and the option that writes them.
std::string variants_left_text(int tables, int levels);
