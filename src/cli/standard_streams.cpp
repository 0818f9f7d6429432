// A failed write to standard output or standard error, found once, stops the job.
#include "cli/standard_streams.h"

#include <cstdio>

#include "common/workspace.h"

namespace {

bool streams_failed = false;  // the thread that runs the jobs'

}  // namespace

bool standard_streams_failed() {
    if (!streams_failed && (ferror(stdout) || ferror(stderr))) {
        streams_failed = true;
        workspace.stop_requested = true;
    }
    return streams_failed;
}
