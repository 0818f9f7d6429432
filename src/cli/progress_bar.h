// The command line's progress: one line redrawn in place on a terminal, occasional lines otherwise.
#pragma once

#include <string>

#include "common/job_progress.h"

// label: the image in hand when a run takes several ("sample/TEX.CVM (2/3)"), before each line;
// empty otherwise.
void progress_bar_start(bool quiet, const std::string& label);
// The job has come this far (the job's progress receiver).
void progress_bar_update(const JobProgress& progress);
// The job ran to its end: on a terminal the line shows every member done, naming the last.
void progress_bar_complete();
// Ends the redrawn line so that the summary, or a skip, starts on a line of its own.
void progress_bar_finish();
