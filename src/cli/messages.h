// What the command line says on standard error, and how the statuses of several images combine.
#pragma once

#include <cstdint>
#include <string>

#include "common/number_text.h"

// Exit statuses beyond the JobResult values.
constexpr int EXIT_USAGE = 1;         // bad usage; an image or the output folder cannot be opened or made
constexpr int EXIT_NOTHING_TAKEN = 2; // the job (every job of the run) took no member
constexpr int EXIT_SKIPPED = 5;       // the job ran to its end but skipped something
constexpr int EXIT_NO_MEMORY = 6;     // memory (or a thread) that the run cannot go on without could not be had
constexpr int EXIT_INTERRUPTED = 130; // stopped by an interrupt (Ctrl-C); the files written so far stay
constexpr int EXIT_OUTPUT_LOST = 141; // standard output or error could not be written (its reader gone, a
                                      // full disk): stopped as by an interrupt; the status of SIGPIPE

// "vessaryn-convert: " + the text, on a line of its own.
void say(const std::string& text);
// "vessaryn-convert: " + subject + ": " + text (or text alone for no subject), taking no memory.
void say_without_memory(const char* subject, const char* text);

// The worse of two exit statuses: 6, 3, 4, 1, 2, 5, 0 from worst.
int worse_status(int a, int b);
