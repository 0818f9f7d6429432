// Whether the command line's standard output and standard error still take what is written to them.
#pragma once

// Whether standard output or standard error has failed a write (EPIPE: the reader of a pipe has gone;
// ENOSPC: a full disk). Found the first time, it asks the job to stop, as an interrupt does: a
// program whose messages nobody reads ends cleanly, its temporaries removed. Checked by what writes
// them, on the thread that runs the job.
bool standard_streams_failed();
