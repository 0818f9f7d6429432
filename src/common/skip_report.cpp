// The skip reports: formatted once, handed to the worker's commit, from there to the front end's receiver.
#include "common/skip_report.h"

#include <cstdarg>
#include <cstdio>

#include "common/job_commit.h"
#include "common/job_limits.h"
#include "common/worker.h"

namespace {

SkipReceiver skip_receiver = nullptr;

}  // namespace

void set_skip_receiver(SkipReceiver receiver) {
    skip_receiver = receiver;
}

int report_skip(Worker& worker, int picture_index, const char* reason_format, ...) {
    char reason[OUTPUT_FAILURE_BYTES + 256];  // a failure with its path, and words around it
    // Past the member's limit a skip is only counted: no text is made for it, so a member stating
    // millions of pictures that are all skipped costs a count each.
    if (++worker.member_skips > SKIPS_SAID_A_MEMBER)
        return 0;
    va_list arguments;
    va_start(arguments, reason_format);
    vsnprintf(reason, sizeof reason, reason_format, arguments);
    va_end(arguments);
    worker.commit->skip(worker, picture_index < 0 ? 0 : picture_index + 1, reason);
    return 0;
}

void report_unsaid_skips(Worker& worker) {
    const uint64_t unsaid = worker.member_skips > SKIPS_SAID_A_MEMBER ? worker.member_skips - SKIPS_SAID_A_MEMBER : 0;
    worker.member_skips = 0;
    worker.commit->end_skips(worker, unsaid);
}

void deliver_skip(const char* member_path, int picture_number, const char* reason) {
    if (skip_receiver != nullptr)
        skip_receiver(member_path, picture_number, reason);
}
