// The ISO 9660 directory walk of disc kinds 0 to 2: every member in the directory bytes, in order.
#include <cstring>

#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"

namespace {

// Offsets within a directory record.
constexpr uint32_t ISO_RECORD_LOCATION = 6;     // 4: first sector of the data, big-endian
constexpr uint32_t ISO_RECORD_DATA_LENGTH = 14; // 4: bytes of data, big-endian
constexpr uint32_t ISO_RECORD_NAME_LENGTH = 32; // 1: length of the identifier
constexpr uint32_t ISO_RECORD_NAME = 33;        // the identifier, NAME.EXT;1

uint32_t read_u32_be(const uint8_t* bytes) {
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

// The identifier without its two-character version suffix ("NAME.EXT;1" gives "NAME.EXT").
void iso_member_name(const uint8_t* identifier, uint32_t length, char* name) {
    uint32_t kept = length >= 2 ? length - 2 : 0;
    memcpy(name, identifier, kept);
    name[kept] = '\0';
}

}  // namespace

int walk_iso_directory(DiscKind kind) {
    const uint32_t length = DIRECTORY_LENGTHS[kind];
    uint8_t* directory = workspace.directory_buffer;
    if (platform_seek(workspace.source_file, ISO_DIRECTORY_OFFSET) < 0 ||
        platform_read(workspace.source_file, directory, length) < 0)
        return JOB_READ_FAILED;

    uint32_t count = 0;
    uint32_t offset = ISO_FIRST_MEMBER_OFFSET;
    while (offset < length) {
        uint32_t record_length = directory[offset];
        if (record_length == 0) {
            // the empty rest of a sector, stepped over two bytes at a time
            offset += 2;
            continue;
        }
        if (ISO_RECORD_NAME > length - offset)
            break;  // a record whose fields run past the directory bytes ends the walk
        const uint8_t* record = directory + offset;
        uint32_t name_length = record[ISO_RECORD_NAME_LENGTH];
        if (name_length > length - offset - ISO_RECORD_NAME)
            break;
        uint32_t location = read_u32_be(record + ISO_RECORD_LOCATION);
        uint32_t size = read_u32_be(record + ISO_RECORD_DATA_LENGTH);
        char name[256];  // an identifier has at most 255 bytes
        iso_member_name(record + ISO_RECORD_NAME, name_length, name);

        // Directories carry no "." in their names, nor do the "." and ".." records.
        char* dot = strchr(name, '.');
        if (dot != nullptr && size < MEMBER_BUFFER_BYTES) {
            if (workspace.stop_requested)
                return JOB_STOPPED;
            report_progress(count, MEMBER_TOTALS[kind]);
            count++;
            if (workspace.stop_requested)
                return JOB_STOPPED;
            // The name without its extension; a longer one is cut to the name field.
            *dot = '\0';
            name[MEMBER_NAME_BYTES - 1] = '\0';
            uint64_t start = (static_cast<uint64_t>(location) + DISC_HEADER_SECTORS) * DISC_SECTOR_BYTES;
            if (platform_seek(workspace.source_file, start) < 0 ||
                platform_read(workspace.source_file, workspace.member_buffer, size) < 0)
                return workspace.stop_requested ? JOB_STOPPED : JOB_READ_FAILED;
            workspace.members_read++;
            int converted = (workspace.conversion_mode & MODE_SOUNDS) ? convert_sound_member(size, name)
                                                                       : convert_picture_member(size, name);
            if (workspace.stop_requested)
                return JOB_STOPPED;
            if (converted < 0)
                return JOB_CONVERT_FAILED;
        }
        offset += record_length;
    }
    return workspace.stop_requested ? JOB_STOPPED : JOB_DONE;
}
