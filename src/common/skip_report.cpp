// The skip reports: formatted once, counted, handed to the front end's receiver.
#include "common/skip_report.h"

#include <cstdarg>
#include <cstdio>

#include "common/member_facts.h"
#include "common/workspace.h"

namespace {

SkipReceiver skip_receiver = nullptr;

}  // namespace

void set_skip_receiver(SkipReceiver receiver) {
    skip_receiver = receiver;
}

int report_skip(int picture_index, const char* reason_format, ...) {
    char reason[256];
    va_list arguments;
    va_start(arguments, reason_format);
    vsnprintf(reason, sizeof reason, reason_format, arguments);
    va_end(arguments);
    workspace.members_skipped++;
    if (workspace.member_facts != nullptr)
        workspace.member_facts->skips.push_back({picture_index < 0 ? 0 : picture_index + 1, reason});
    if (skip_receiver != nullptr)
        skip_receiver(workspace.member_path, picture_index < 0 ? 0 : picture_index + 1, reason);
    return 0;
}
