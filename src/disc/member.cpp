// One member of a walk: read whole, handed to the converter of the job's mode, its result weighed.
#include <cinttypes>
#include <cstring>

#include "common/member_facts.h"
#include "common/output_file.h"
#include "common/path_pattern.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"

namespace {

// Where a member's bytes are: member_buffer when they fit it, otherwise memory of the member's own
// size, held for this member only.
struct MemberBytes {
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
    bool own = false;
};

bool member_memory(Worker& worker, uint32_t size, MemberBytes& member) {
    if (size <= MEMBER_BUFFER_BYTES) {
        member = {worker.member_buffer, MEMBER_BUFFER_BYTES, false};
        return true;
    }
    member = {static_cast<uint8_t*>(platform_alloc(size)), size, true};
    return member.bytes != nullptr;
}

bool looks_like_sound(const uint8_t* bytes, uint32_t size) {
    return size > 0 && bytes[0] == 0x80;
}

bool looks_like_picture(const uint8_t* bytes, uint32_t size) {
    return size >= 4 && (memcmp(bytes, "TIM2", 4) == 0 || memcmp(bytes, "pack", 4) == 0 || memcmp(bytes, "OOCH", 4) == 0);
}

// Reads the member and converts it; 0 to go on, or the JobResult that ends the job.
int take_member(Worker& worker) {
    const uint64_t start = worker.member.start;
    const uint32_t size = worker.member.size;
    const int64_t image_size = platform_file_size(workspace.source_file);
    if (image_size < 0)
        return JOB_READ_FAILED;
    if (!member_within_image(worker.member, image_size)) {
        report_skip(worker, -1, "lies past the end of the disc image (%" PRIu64 " bytes at byte %" PRIu64 ")",
                    static_cast<uint64_t>(size), start);
        return 0;
    }
    if (!output_begin_member(worker, size))
        return 0;
    MemberBytes member;
    if (!member_memory(worker, size, member)) {
        report_skip(worker, -1, "not enough memory for a member of %" PRIu32 " bytes", size);
        return 0;
    }
    int result = 0;
    if (platform_read_at(workspace.source_file, start, member.bytes, size) < 0) {
        result = workspace.stop_requested ? JOB_STOPPED : JOB_READ_FAILED;
    } else {
        workspace.members_read++;
        const int converted = output_end_member(worker, convert_member_bytes(worker, member.bytes, member.capacity));
        if (workspace.stop_requested)
            result = JOB_STOPPED;
        else if (converted < 0)
            result = JOB_CONVERT_FAILED;
    }
    if (member.own)
        platform_free(member.bytes);
    return result;
}

}  // namespace

// The member's bytes to the converter of the job's mode. A member that the other of the picture and
// sound modes would take is counted, so a job that wrote nothing can say which mode fits.
int convert_member_bytes(Worker& worker, uint8_t* bytes, size_t capacity) {
    const uint32_t size = worker.member.size;
    const char* base_name = worker.member.name;
    const ConversionMode mode = workspace.conversion_mode;
    if (mode.raw)
        return write_raw_member(worker, bytes, size);
    const bool sound = looks_like_sound(bytes, size);
    if (mode.by_content() ? sound : mode.sounds) {
        if (!mode.pictures && looks_like_picture(bytes, size))
            worker.commit->other_mode(worker);
        return convert_sound_member(worker, bytes, size, base_name);
    }
    if (!mode.sounds && sound)
        worker.commit->other_mode(worker);
    return convert_picture_member(worker, bytes, capacity, size, base_name);
}

bool member_chosen(const Member& member) {
    return path_chosen(workspace.only_patterns, member.path);
}

bool member_within_image(const Member& member, int64_t image_size) {
    return image_size >= 0 && member.start <= static_cast<uint64_t>(image_size) &&
           member.size <= static_cast<uint64_t>(image_size) - member.start;
}

int convert_member(Worker& worker, const Member& member) {
    worker.member = member;
    if (!member_chosen(member))
        return 0;
    if (!workspace.describe_members)
        return take_member(worker);
    MemberFacts facts;
    facts.path = member.path;
    facts.size = member.size;
    facts.kind = "other";
    worker.member_facts = &facts;
    const int result = take_member(worker);
    worker.member_facts = nullptr;
    hand_over_facts(facts);
    return result;
}
