// The rebuild command: its request from the command line, its lines on standard error.
#pragma once

#include "cli/options.h"

// The exit status (rebuild/rebuild.h).
int run_rebuild_command(const CommandLine& line);
