// The AFS archive walk of disc kind 3 in sound and raw mode: every entry, in order, read whole.
#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "common/file_manifest.h"
#include "common/member_name.h"
#include "common/path_pattern.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_queue.h"

namespace {

// The archive header, from the archive's start; all fields little-endian.
constexpr uint32_t AFS_HEADER_BYTES = 8;   // 0(3): "AFS"; 4(2): entry count N
constexpr uint32_t AFS_ENTRY_BYTES = 8;    // 8 + 8i (4): offset of entry i; 12 + 8i (4): its size
constexpr uint32_t AFS_NAME_RECORD_BYTES = 48;  // the name table: 32 bytes of name, 16 not read
// base_name keeps at most this many characters of an entry's name.
constexpr size_t AFS_BASE_NAME_LIMIT = 30;

// Does the extent of bytes at offset from the archive's start lie within the image?
bool afs_within_image(uint32_t offset, uint32_t bytes, int64_t image_size) {
    int64_t start = static_cast<int64_t>(AFS_ARCHIVE_OFFSET) + offset;
    return start <= image_size && static_cast<int64_t>(bytes) <= image_size - start;
}

// The part of the name before its first ".", at most 30 characters, "a" to "z" in upper case. The
// second byte of a two-byte character is part of that character, never a letter of its own.
void afs_base_name(const uint8_t* record, char* name) {
    memcpy(name, record, MEMBER_NAME_BYTES);
    size_t end = AFS_BASE_NAME_LIMIT;
    for (size_t i = 0; i < AFS_BASE_NAME_LIMIT; i++) {
        if (name[i] == '.') {
            end = i;
            break;
        }
        if (cp932_lead_byte(static_cast<unsigned char>(name[i])) && i + 1 < AFS_BASE_NAME_LIMIT && name[i + 1] != 0)
            i++;
        else if (name[i] >= 'a' && name[i] <= 'z')
            name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
    name[end] = '\0';
}

// The entry's path on the disc, for reports: "AFS/", its number, and "/" and its name when it has one.
void afs_member_path(uint32_t entry, const uint8_t* record, char* path) {
    size_t length = 0;
    while (length < MEMBER_NAME_BYTES && record[length] != 0)
        length++;
    char name[4 * MEMBER_NAME_BYTES];  // a byte gives at most three bytes of UTF-8
    member_name_to_utf8(reinterpret_cast<const char*>(record), length, name, sizeof name);
    if (length == 0)
        snprintf(path, PATH_CAPACITY, "AFS/%" PRIu32, entry);
    else
        snprintf(path, PATH_CAPACITY, "AFS/%" PRIu32 "/%s", entry, name);
}

}  // namespace

int walk_afs_archive(MemberQueue& queue) {
    uint8_t* directory = directory_buffer;
    const int64_t image_size = platform_file_size(workspace.source_file);
    if (image_size < 0 || !afs_within_image(0, AFS_HEADER_BYTES, image_size))
        return JOB_READ_FAILED;
    if (platform_seek(workspace.source_file, AFS_ARCHIVE_OFFSET) < 0 ||
        platform_read(workspace.source_file, directory, AFS_HEADER_BYTES) < 0)
        return JOB_READ_FAILED;
    if (memcmp(directory, "AFS", 3) != 0)
        return JOB_NOT_TARGET;
    manifest_note_structure(directory, AFS_HEADER_BYTES);

    // The entry table and the two name-table fields; 65,535 entries still fit directory_buffer.
    const uint32_t count = read_u16_le(directory + 4);
    const uint32_t table_bytes = AFS_ENTRY_BYTES * count + 8;
    if (!afs_within_image(AFS_HEADER_BYTES, table_bytes, image_size) ||
        platform_read(workspace.source_file, directory + AFS_HEADER_BYTES, table_bytes) < 0)
        return JOB_READ_FAILED;
    manifest_note_structure(directory + AFS_HEADER_BYTES, table_bytes);
    const uint8_t* entries = directory + AFS_HEADER_BYTES;

    // The name table, when it lies within the image, as far as it fits behind the entry table; the
    // part of an entry's record that lies outside what was read counts as zeros.
    uint8_t* names = directory + AFS_HEADER_BYTES + table_bytes;
    const uint32_t names_offset = read_u32_le(entries + AFS_ENTRY_BYTES * count);
    uint32_t names_bytes = read_u32_le(entries + AFS_ENTRY_BYTES * count + 4);
    const size_t names_room = DIRECTORY_BUFFER_BYTES - (AFS_HEADER_BYTES + table_bytes);
    if (!afs_within_image(names_offset, names_bytes, image_size))
        names_bytes = 0;
    else if (names_bytes > names_room)
        names_bytes = static_cast<uint32_t>(names_room);  // the records that fit keep their names
    if (names_bytes > 0 && (platform_seek(workspace.source_file, AFS_ARCHIVE_OFFSET + uint64_t{names_offset}) < 0 ||
                            platform_read(workspace.source_file, names, names_bytes) < 0))
        return JOB_READ_FAILED;
    manifest_note_structure(names, names_bytes);

    // Entry i as a Member, its name from the name table.
    auto entry = [&](uint32_t i) {
        uint8_t record[MEMBER_NAME_BYTES] = {};
        const uint32_t record_at = AFS_NAME_RECORD_BYTES * i;
        if (names_bytes > record_at)
            memcpy(record, names + record_at, std::min<size_t>(names_bytes - record_at, MEMBER_NAME_BYTES));
        Member member;
        afs_base_name(record, member.name);
        afs_member_path(i, record, member.path);
        snprintf(member.folder, PATH_CAPACITY, "AFS/");
        member.start = AFS_ARCHIVE_OFFSET + uint64_t{read_u32_le(entries + AFS_ENTRY_BYTES * i)};
        member.size = read_u32_le(entries + AFS_ENTRY_BYTES * i + 4);
        return member;
    };
    // The entries the job takes are counted first, from the tables in memory: the total.
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; i++)
        total += path_chosen(workspace.only_patterns, entry(i).path) ? 1 : 0;
    uint32_t taken = 0;
    for (uint32_t i = 0; i < count; i++) {
        const Member member = entry(i);
        if (!path_chosen(workspace.only_patterns, member.path))
            continue;
        if (workspace.stop_requested)
            return JOB_STOPPED;
        queue.progress(taken++, total, member);
        if (int ended = queue.take(member))
            return ended;
    }
    return workspace.stop_requested ? JOB_STOPPED : JOB_DONE;
}
