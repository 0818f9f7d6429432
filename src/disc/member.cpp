// One member of a walk: read whole, handed to the converter of the job's mode, its result weighed.
#include <cinttypes>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/skip_report.h"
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

bool member_memory(uint32_t size, MemberBytes& member) {
    if (size <= MEMBER_BUFFER_BYTES) {
        member = {workspace.member_buffer, MEMBER_BUFFER_BYTES, false};
        return true;
    }
    member = {static_cast<uint8_t*>(platform_alloc(size)), size, true};
    return member.bytes != nullptr;
}

}  // namespace

int convert_member(uint64_t start, uint32_t size, const char* base_name) {
    const int64_t image_size = platform_file_size(workspace.source_file);
    if (image_size < 0)
        return JOB_READ_FAILED;
    if (start > static_cast<uint64_t>(image_size) || size > static_cast<uint64_t>(image_size) - start) {
        report_skip(-1, "lies past the end of the disc image (%" PRIu64 " bytes at byte %" PRIu64 ")",
                    static_cast<uint64_t>(size), start);
        return 0;
    }
    if (!output_begin_member(size))
        return 0;
    MemberBytes member;
    if (!member_memory(size, member)) {
        report_skip(-1, "not enough memory for a member of %" PRIu32 " bytes", size);
        return 0;
    }
    int result = 0;
    if (platform_seek(workspace.source_file, start) < 0 || platform_read(workspace.source_file, member.bytes, size) < 0) {
        result = workspace.stop_requested ? JOB_STOPPED : JOB_READ_FAILED;
    } else {
        workspace.members_read++;
        const int converted = output_end_member((workspace.conversion_mode & MODE_SOUNDS)
                                                    ? convert_sound_member(member.bytes, size, base_name)
                                                    : convert_picture_member(member.bytes, member.capacity, size, base_name));
        if (workspace.stop_requested)
            result = JOB_STOPPED;
        else if (converted < 0)
            result = JOB_CONVERT_FAILED;
    }
    if (member.own)
        platform_free(member.bytes);
    return result;
}
