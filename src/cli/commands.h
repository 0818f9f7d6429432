// The commands: each image of the command line through its job, and the statuses combined.
#pragma once

#include "cli/options.h"

// pictures, sounds, view, raw, all and list; returns the exit status.
int run_command(const CommandLine& line);
