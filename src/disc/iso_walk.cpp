// The ISO 9660 directory walk of disc kinds 0 to 2: every member in the directory bytes, in order.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/file_manifest.h"
#include "common/member_name.h"
#include "common/path_pattern.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_queue.h"

namespace {

// Offsets within a directory record.
constexpr uint32_t ISO_RECORD_LOCATION = 6;     // 4: first sector of the data, big-endian
constexpr uint32_t ISO_RECORD_DATA_LENGTH = 14; // 4: bytes of data, big-endian
constexpr uint32_t ISO_RECORD_NAME_LENGTH = 32; // 1: length of the identifier
constexpr uint32_t ISO_RECORD_NAME = 33;        // the identifier, NAME.EXT;1

// The identifier without its two-character version suffix ("NAME.EXT;1" gives "NAME.EXT").
void iso_member_name(const uint8_t* identifier, uint32_t length, char* name) {
    uint32_t kept = length >= 2 ? length - 2 : 0;
    memcpy(name, identifier, kept);
    name[kept] = '\0';
}

// The directories seen so far, by the sector their records begin at; each path ends in "/".
struct IsoDirectory {
    uint32_t sector;
    std::string path;
};
using IsoDirectories = std::vector<IsoDirectory>;

// A record without a "." in its name: a directory's own "." record (identifier 0) says which
// directory the records after it belong to; a subdirectory's record names a directory for later.
// The walk itself takes every member in the order the records lie; paths only name them.
void iso_note_directory(const uint8_t* identifier, uint32_t length, uint32_t location, IsoDirectories& directories,
                        std::string& current_directory) {
    if (length == 1 && identifier[0] == 0) {
        for (const IsoDirectory& known : directories)
            if (known.sector == location)
                current_directory = known.path;
        return;
    }
    if (length == 0 || (length == 1 && identifier[0] == 1))
        return;  // the ".." record
    char text[PATH_CAPACITY];
    member_name_to_utf8(reinterpret_cast<const char*>(identifier), length, text, sizeof text);
    directories.push_back({location, current_directory + text + "/"});
}

// The member's path on the disc, for reports: its directories and its name, as UTF-8.
void iso_member_path(const std::string& directory, const char* name, char* path) {
    char text[PATH_CAPACITY];
    member_name_to_utf8(name, strlen(name), text, sizeof text);
    snprintf(path, PATH_CAPACITY, "%s%s", directory.c_str(), text);
}

// The folders whose records begin past the directory bytes read: the walk never sees their members.
// A folder named by two records counts once.
void iso_note_folders_past(const IsoDirectories& directories, uint32_t length) {
    const uint64_t end = static_cast<uint64_t>(ISO_DIRECTORY_OFFSET) + length;
    std::vector<uint32_t> sectors;
    for (const IsoDirectory& folder : directories) {
        const uint64_t start = (static_cast<uint64_t>(folder.sector) + DISC_HEADER_SECTORS) * DISC_SECTOR_BYTES;
        if (start < end || std::find(sectors.begin(), sectors.end(), folder.sector) != sectors.end())
            continue;
        sectors.push_back(folder.sector);
        workspace.folders_past_directory.push_back(folder.path);
    }
}

// Each member record of the directory bytes, in the order the records lie, made a Member and handed
// to visit (int(const Member&): 0 to go on, anything else ends the records with it). A record whose
// fields run past the bytes ends them. directories: those the records name.
template <typename Visit>
int iso_members(const uint8_t* directory, uint32_t length, IsoDirectories& directories, Visit visit) {
    std::string current_directory;  // where the records being walked stand: "" for the first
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
        if (dot == nullptr) {
            iso_note_directory(record + ISO_RECORD_NAME, name_length, location, directories, current_directory);
        } else {
            Member member;
            iso_member_path(current_directory, name, member.path);
            snprintf(member.folder, PATH_CAPACITY, "%s", current_directory.c_str());
            // The name without its extension; a longer one is cut to the name field.
            *dot = '\0';
            snprintf(member.name, MEMBER_NAME_BYTES, "%s", name);
            member.start = (static_cast<uint64_t>(location) + DISC_HEADER_SECTORS) * DISC_SECTOR_BYTES;
            member.size = size;
            if (int ended = visit(member))
                return ended;
        }
        offset += record_length;
    }
    return 0;
}

}  // namespace

int walk_iso_directory(MemberQueue& queue, DiscKind kind) {
    const uint32_t length = DIRECTORY_LENGTHS[kind];
    uint8_t* directory = directory_buffer;
    if (platform_seek(workspace.source_file, ISO_DIRECTORY_OFFSET) < 0 ||
        platform_read(workspace.source_file, directory, length) < 0)
        return JOB_READ_FAILED;
    manifest_note_structure(directory, length);

    // The members the job takes are counted first, from the directory bytes in memory: the total.
    IsoDirectories directories;
    uint32_t total = 0;
    iso_members(directory, length, directories, [&](const Member& member) {
        total += path_chosen(workspace.only_patterns, member.path) ? 1 : 0;
        return 0;
    });
    directories.clear();
    uint32_t count = 0;
    const int ended = iso_members(directory, length, directories, [&](const Member& member) {
        if (!path_chosen(workspace.only_patterns, member.path))
            return 0;
        if (workspace.stop_requested)
            return static_cast<int>(JOB_STOPPED);
        queue.progress(count, total, member);
        count++;
        if (workspace.stop_requested)
            return static_cast<int>(JOB_STOPPED);
        return queue.take(member);
    });
    if (ended != 0)
        return ended;
    iso_note_folders_past(directories, length);
    return workspace.stop_requested ? JOB_STOPPED : JOB_DONE;
}
