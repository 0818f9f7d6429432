// The skip reports: formatted once, counted, handed to the front end's receiver.
#include "common/skip_report.h"

#include <cstdarg>
#include <cstdio>

#include "common/member_facts.h"
#include "common/worker.h"
#include "common/workspace.h"

namespace {

SkipReceiver skip_receiver = nullptr;

}  // namespace

void set_skip_receiver(SkipReceiver receiver) {
    skip_receiver = receiver;
}

int report_skip(Worker& worker, int picture_index, const char* reason_format, ...) {
    char reason[256];
    va_list arguments;
    va_start(arguments, reason_format);
    vsnprintf(reason, sizeof reason, reason_format, arguments);
    va_end(arguments);
    const int picture_number = picture_index < 0 ? 0 : picture_index + 1;
    if (worker.commit_in_order) {
        MemberEvent skip = {MemberEvent::SKIP, reason};
        skip.number = picture_number;
        worker.member_events.push_back(skip);
        return 0;
    }
    deliver_skip(worker, picture_number, reason);
    return 0;
}

void deliver_skip(Worker& worker, int picture_number, const char* reason) {
    workspace.members_skipped++;
    if (worker.member_facts != nullptr)
        worker.member_facts->skips.push_back({picture_number, reason});
    if (skip_receiver != nullptr)
        skip_receiver(worker.member_path, picture_number, reason);
}
