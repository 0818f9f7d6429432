// The one output file being written, buffered, with a result that says whether all of it arrived.
#pragma once

#include <cstddef>
#include <cstdio>

// Creates the file at path (replacing one of that name) into workspace.output_file; 0 or -1.
int output_create(const char* path);
// Buffered; once a write has failed, or a stop was requested, nothing more is written.
int output_write(const void* data, size_t bytes);
// Flushes and closes. Returns 0 when the whole file was written; otherwise -1, and the partly
// written file is removed. A stop keeps the file as far as it was written. failed: the caller's own
// failure (the file is removed).
int output_close(bool failed);

// The PNG writer's stream, in workspace.png_file.
FILE* output_open_stream(const char* path);
// Closes workspace.png_file; a failed file is removed. 0 when it was written whole, -1 otherwise.
int output_close_stream(bool failed);

// Closes whatever a stopped worker left open, keeping what it wrote (the interface's stop and exit).
void output_abandon();
