// Members that do not come out, each named with its reason. The walk says which member is in hand,
// a converter that has to pass over it (or one of its pictures) says why, the front end keeps the list.
#pragma once

struct Worker;

#include <cstdint>

// A member's skips are said one by one up to SKIPS_SAID_A_MEMBER; the rest are counted, and said as
// one line at the member's end, so a member that states millions of pictures costs a fixed amount of
// output and memory. Every skip counts in workspace.members_skipped.
constexpr uint64_t SKIPS_SAID_A_MEMBER = 1000;

// The picture_number of the line that counts a member's skips not said one by one: its reason is
// their count in decimal digits (skip_text makes it "… and 6,552,500 more skips in PATH").
constexpr int MORE_SKIPS = -1;

// member_path: the member's path on the disc (directories and name, or the AFS entry number and
// name), UTF-8; picture_number: 1 for the first picture of the member, 0 for the whole member,
// MORE_SKIPS for the count of those not said.
using SkipReceiver = void (*)(const char* member_path, int picture_number, const char* reason);
void set_skip_receiver(SkipReceiver receiver);

// Passes over the worker's member in hand (worker.member.path), or one picture of it when
// picture_index is 0 or more (the running index of the member's pictures), and says why, to the
// worker's commit (common/job_commit.h), which counts it in workspace.members_skipped and hands it to
// the receiver. Returns 0, so a converter can end with it: the job goes on.
int report_skip(Worker& worker, int picture_index, const char* reason_format, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 3, 4)))  // MinGW's C++ runtime formats as C99 does (%zu)
#elif defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The report to the receiver, from the commit.
void deliver_skip(const char* member_path, int picture_number, const char* reason);

// The member's end, on a worker committing at once: its skips past SKIPS_SAID_A_MEMBER
// (worker.member_skips), counted and not formatted, go to its commit as one count.
void report_unsaid_skips(Worker& worker);
