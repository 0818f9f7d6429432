// One member of a walk: read (whole, or a long ADX stream piece by piece as it is decoded), handed to
// the converter of the job's mode, its result weighed.
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "common/content_hash.h"
#include "common/member_facts.h"
#include "common/output_file.h"
#include "common/path_pattern.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_kind.h"
#include "sound/sound.h"

namespace {

static_assert(MEMBER_BUFFER_BYTES >= STREAM_HEAD_BYTES + STREAM_TAIL_BYTES, "a stream's head and tail fit the member buffer");

bool looks_like_sound(const uint8_t* bytes, uint32_t size) {
    return member_becomes(bytes, size) == MemberBecomes::SOUNDS;
}

bool looks_like_picture(const uint8_t* bytes, uint32_t size) {
    return member_becomes(bytes, size) == MemberBecomes::PICTURES;
}

// Whether the job's mode hands a member to the sound converter, by whether it looks like a sound.
bool goes_to_sounds(ConversionMode mode, bool sound) {
    return !mode.raw && (mode.by_content() ? sound : mode.sounds);
}

// A member longer than the member buffer that the job takes as a sound: its head and tail into the
// member buffer, and when they are an ADX stream's, its header. false when they cannot be read.
bool read_long_stream_header(const Member& member, uint8_t* buffer, StreamHeader& header) {
    header = {};
    if (!goes_to_sounds(workspace.conversion_mode, true))
        return true;
    uint8_t* tail = buffer + STREAM_HEAD_BYTES;
    if (platform_read_at(workspace.source_file, member.start, buffer, STREAM_HEAD_BYTES) < 0 ||
        platform_read_at(workspace.source_file, member.start + member.size - STREAM_TAIL_BYTES, tail, STREAM_TAIL_BYTES) < 0)
        return false;
    if (looks_like_sound(buffer, member.size)) {
        const StreamHeader read = read_stream_header_parts(buffer, tail, member.size);
        if (read.kind == StreamKind::ADX)
            header = read;
    }
    return true;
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
    const MemberRead read = read_member(worker, worker.member, member);
    if (read == MemberRead::NO_MEMORY) {
        report_skip(worker, -1, "not enough memory for a member of %" PRIu32 " bytes", size);
        return 0;
    }
    int result = 0;
    bool read_failed = read == MemberRead::FAILED;
    if (!read_failed) {
        const int converted = convert_read_member(worker, member, &read_failed);
        if (!read_failed) {
            workspace.members_read++;
            const int ended = output_end_member(worker, converted);
            if (workspace.stop_requested)
                result = JOB_STOPPED;
            else if (ended < 0)
                result = JOB_CONVERT_FAILED;
        }
    }
    // A member that cannot be read is not read at all: whatever of it was written is gone.
    if (read_failed)
        result = workspace.stop_requested ? JOB_STOPPED : JOB_READ_FAILED;
    release_member(member);
    return result;
}

// The hash of a member whose bytes are not held whole (a long ADX stream): read piece by piece into
// the work buffer, which its converter fills only after this. False when a piece cannot be read.
bool hash_member_in_pieces(Worker& worker, const Member& member) {
    StreamHash hash;
    for (uint64_t done = 0; done < member.size;) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(member.size - done, WORK_BUFFER_BYTES));
        if (platform_read_at(workspace.source_file, member.start + done, worker.work_buffer, take) < 0)
            return false;
        hash.add(worker.work_buffer, take);
        done += take;
    }
    worker.member_hash = hash.digest();
    return true;
}

// Whether the job's files carry their members' hashes: every job that writes files.
bool hashes_members() {
    return !workspace.describe_members && !workspace.conversion_mode.view_only;
}

}  // namespace

MemberRead read_member(Worker& worker, const Member& member, MemberBytes& bytes) {
    bytes = {};
    if (member.size <= MEMBER_BUFFER_BYTES) {
        bytes.bytes = worker.member_buffer;
        bytes.capacity = MEMBER_BUFFER_BYTES;
    } else {
        if (!read_long_stream_header(member, worker.member_buffer, bytes.long_adx))
            return MemberRead::FAILED;
        if (bytes.long_adx.kind == StreamKind::ADX)
            return !hashes_members() || hash_member_in_pieces(worker, member) ? MemberRead::READ : MemberRead::FAILED;
        bytes.bytes = static_cast<uint8_t*>(platform_alloc(member.size));
        bytes.capacity = member.size;
        bytes.own = true;
        if (bytes.bytes == nullptr)
            return MemberRead::NO_MEMORY;
    }
    if (platform_read_at(workspace.source_file, member.start, bytes.bytes, member.size) < 0)
        return MemberRead::FAILED;
    if (hashes_members())
        worker.member_hash = hash_bytes(bytes.bytes, member.size);
    return MemberRead::READ;
}

void release_member(MemberBytes& bytes) {
    if (bytes.own)
        platform_free(bytes.bytes);
    bytes = {};
}

int convert_read_member(Worker& worker, const MemberBytes& bytes, bool* read_failed) {
    *read_failed = false;
    if (bytes.long_adx.kind != StreamKind::ADX)
        return convert_member_bytes(worker, bytes.bytes, bytes.capacity);
    worker.file_role = FileRole::SOUND;
    return convert_adx_from_image(worker, bytes.long_adx, worker.member_buffer, MEMBER_BUFFER_BYTES, worker.work_buffer,
                                  worker.member.name, read_failed);
}

// The member's bytes to the converter of the job's mode. A member that the other of the picture and
// sound modes would take is counted, so a job that wrote nothing can say which mode fits.
int convert_member_bytes(Worker& worker, uint8_t* bytes, size_t capacity) {
    const uint32_t size = worker.member.size;
    const char* base_name = worker.member.name;
    const ConversionMode mode = workspace.conversion_mode;
    if (mode.raw) {
        worker.file_role = FileRole::RAW;
        return write_raw_member(worker, bytes, size);
    }
    const bool sound = looks_like_sound(bytes, size);
    worker.file_role = goes_to_sounds(mode, sound) ? FileRole::SOUND : FileRole::PICTURE;
    if (goes_to_sounds(mode, sound)) {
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
    worker.member_skips = 0;
    if (!member_chosen(member))
        return 0;
    if (!workspace.describe_members) {
        const int result = take_member(worker);
        report_unsaid_skips(worker);
        return result;
    }
    MemberFacts facts;
    facts.path = member.path;
    facts.size = member.size;
    facts.kind = "other";
    worker.member_facts = &facts;
    const int result = take_member(worker);
    report_unsaid_skips(worker);
    worker.member_facts = nullptr;
    hand_over_facts(facts);
    return result;
}
