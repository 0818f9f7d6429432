// How far a job has come, as its front end shows it: the members done of the members the job takes,
// the member in hand, and how far that member has come with its own pictures or bytes. Reported by
// the committing side alone (the worker of one, the walking thread of a parallel job), in walk order.
#pragma once

#include <cstdint>

// What a member's own progress counts: its pictures, or how far through its sound stream.
enum class PartUnit { PICTURES, STREAM };

struct JobProgress {
    uint32_t members_done = 0;   // the members before the one in hand
    uint32_t members_total = 0;  // the members the job takes, counted before the first is read
    const char* member_path = "";  // the member in hand, as skip reports name it (UTF-8)
    // How far the member in hand has come, of part_whole (0: nothing said yet); what it counts.
    uint64_t part_done = 0;
    uint64_t part_whole = 0;
    PartUnit unit = PartUnit::PICTURES;
};

// Where the reports go, to the front end: each member as it comes (part_whole 0), then its own
// progress. Synchronous, and nothing once a stop is requested. None: nobody is told.
using ProgressReceiver = void (*)(const JobProgress& progress);
void set_progress_receiver(ProgressReceiver receiver);

// Member number done of total (the first is 0) is in hand: to the receiver. A total never passes
// 65,535: an AFS archive counts its entries in 16 bits, and the longest directory read holds fewer
// records.
void report_members_done(uint32_t done, uint32_t total, const char* member_path);

// The member in hand has come to done of whole in unit: to the receiver, each thousandth once.
void report_member_part(uint64_t done, uint64_t whole, PartUnit unit);
