// The command line's progress: one line redrawn in place on a terminal, occasional lines otherwise.
#pragma once

#include <cstdint>

void progress_bar_start(bool quiet);
void progress_bar_update(uint32_t current, uint32_t total);
// Ends the redrawn line so that the summary, or a skip, starts on a line of its own.
void progress_bar_finish();
