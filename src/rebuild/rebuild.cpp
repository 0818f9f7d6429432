// Rebuild: every check before anything is written, then the image's copy, then each edited member in
// its place, one at a time.
#include "rebuild/rebuild.h"

#include <cinttypes>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "common/content_hash.h"
#include "common/file_manifest.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_queue.h"
#include "rebuild/put_back.h"

namespace {

// Statuses 1 to 4 end a run before the new image takes its name. Status 5 comes with a finished
// image that lacks only the refused edits.
constexpr int STATUS_DONE = 0;
constexpr int STATUS_USAGE = 1;
constexpr int STATUS_OTHER_IMAGE = 2;
constexpr int STATUS_WRITE_FAILED = 3;
constexpr int STATUS_READ_FAILED = 4;
constexpr int STATUS_REFUSED = 5;

// The folders of a folder's listing are walked this deep at most.
constexpr int FOLDER_DEPTH_MOST = 16;

// Either callback may be null. This covers the lines; the progress callback is tested where it is
// called.
void tell(const RebuildTelling& telling, const std::string& text) {
    if (telling.line != nullptr)
        telling.line(text);
}

std::string system_reason() {
    char reason[256];
    platform_error_text(reason, sizeof reason);
    return reason;
}

struct WalkedMember {
    uint64_t start;
    uint64_t size;
};

// Every member of the image as the walk finds it, by its path on the disc.
class WalkedMembers : public MemberQueue {
public:
    void progress(uint32_t, uint32_t, const Member&) override {}
    // Only notes where the member lies; nothing is converted. Should a path come twice, the later
    // place replaces the earlier.
    int take(const Member& member) override {
        members[member.path] = {member.start, member.size};
        return 0;
    }
    std::map<std::string, WalkedMember> members;
};

// The image's structure hash (as a job's manifest states it) and its members; a JobResult.
int walk_image(PlatformFile image, DiscKind kind, uint64_t size, ContentHash& hash, WalkedMembers& walked) {
    // The walk takes its input from the shared workspace, so the file, mode and patterns are set
    // here first. The patterns are emptied because the hash and the map must cover the whole
    // directory, not a selection left there.
    workspace.source_file = image;
    workspace.conversion_mode = MODE_RAW;
    workspace.only_patterns.clear();
    ManifestRecorder recorder;
    // The name is left empty, as only the structure hash is taken from this recorder.
    recorder.begin("", size);
    manifest_record_into(&recorder);
    const int result = kind == 3 ? walk_afs_archive(walked) : walk_iso_directory(walked, kind);
    // The recorder is a local, so it must be unhooked before this function returns, or later
    // recording would go through a dangling pointer.
    manifest_record_into(nullptr);
    // The handle is let go, not closed: the caller owns it and goes on reading from it.
    workspace.source_file = INVALID_FILE;
    hash = recorder.structure_hash();
    return result;
}

// The hash of size bytes of file from offset on, read in pieces; false when they cannot be read.
bool hash_range(PlatformFile file, uint64_t offset, uint64_t size, ContentHash& hash) {
    // One buffer of 1 MiB serves the whole range: 2.5 MiB are read as 1, 1 and 0.5. A size of 0
    // reads nothing and gives the digest of no bytes. On a failed read, hash is left as the caller
    // had it.
    std::vector<uint8_t> piece(1 << 20);
    StreamHash stream;
    while (size > 0) {
        const size_t take = size > piece.size() ? piece.size() : static_cast<size_t>(size);
        if (platform_read_at(file, offset, piece.data(), take) < 0)
            return false;
        stream.add(piece.data(), take);
        offset += take;
        size -= take;
    }
    hash = stream.digest();
    return true;
}

// Whether a part of the path below folder is a link: none is followed out of the folder.
bool passes_link(const std::string& folder, const std::string& path) {
    // For a/b/c the parts tested are a, a/b and a/b/c, the last when no further slash is found.
    // The folder must end with its separator, since the parts are appended to it directly.
    for (size_t slash = path.find('/'); ; slash = path.find('/', slash + 1)) {
        const std::string part = folder + path.substr(0, slash);
        if (platform_is_link(part.c_str()))
            return true;
        if (slash == std::string::npos)
            return false;
    }
}

// The files below folder (relative, "/" between parts), but links and the job's temporaries.
void list_files(const std::string& folder, const std::string& below, int depth, std::vector<std::string>& files) {
    // The callback gets its state through the opaque pointer, as its lambda captures nothing. The
    // struct holds references, which stay good because the listing runs within this call.
    struct Context {
        const std::string& folder;
        const std::string& below;
        int depth;
        std::vector<std::string>& files;
    } context{folder, below, depth, files};
    platform_list_folder((folder + below).c_str(), [](const char* name, void* opaque) {
        Context& c = *static_cast<Context*>(opaque);
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || output_is_temporary_name(name, nullptr))
            return;
        const std::string path = c.below + name;
        const std::string full = c.folder + path;
        // Links are dropped before anything is opened, so the walk can neither leave the folder
        // nor go round in a circle through one.
        if (platform_is_link(full.c_str()))
            return;
        const char* reason = nullptr;
        const PlatformFile file = platform_open_source(full.c_str(), &reason);
        if (file != INVALID_FILE) {
            platform_close_file(file);
            c.files.push_back(path);
        } else if (reason != nullptr && strcmp(reason, "is a folder") == 0 && c.depth < FOLDER_DEPTH_MOST) {
            // A folder is known only by the refusal text "is a folder"; if that wording changed,
            // subfolders would be passed over silently. The first call has depth 0, so folders
            // down to depth 16 are listed and those below are not.
            list_files(c.folder, path + "/", c.depth + 1, c.files);
        }
    }, &context);
}

// A file the folder holds, read whole; false with the reason.
bool read_whole(const std::string& path, uint64_t most, std::vector<uint8_t>& bytes, std::string& reason) {
    const char* refusal = nullptr;
    const PlatformFile file = platform_open_source(path.c_str(), &refusal);
    if (file == INVALID_FILE) {
        reason = refusal != nullptr ? refusal : "cannot be opened";
        return false;
    }
    const int64_t size = platform_file_size(file);
    bool read = size >= 0 && static_cast<uint64_t>(size) <= most;
    // Set before the outcome is known, so it holds a text even when the read succeeds. Callers
    // must go by the return value, not by whether reason is empty.
    reason = size < 0 ? "its size cannot be had" : "larger than anything that can go back";
    if (read) {
        // A file too large for memory becomes a refusal of that one file instead of ending the
        // rebuild, and the handle is still closed below.
        try {
            bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            read = false;
            reason = "not enough memory to read it";
        }
    }
    if (read && size > 0 && platform_read(file, bytes.data(), bytes.size()) < 0) {
        read = false;
        reason = "cannot be read";
    }
    platform_close_file(file);
    return read;
}

// What a file of the folder is to this rebuild.
enum class FileState { MISSING, UNCHANGED, EDITED, UNREADABLE };

// Another size means edited without reading a byte; only a file of the recorded size is hashed.
// With 2,048 bytes recorded, a file of 2,049 is edited at once, and one of 2,048 is unchanged if
// its hash agrees. The reason is set only for UNREADABLE.
FileState file_state(const std::string& full, const ManifestFile& entry, std::string& reason) {
    if (!platform_path_exists(full.c_str()))
        return FileState::MISSING;
    const PlatformFile file = platform_open_source(full.c_str());
    if (file == INVALID_FILE) {
        reason = system_reason();
        return FileState::UNREADABLE;
    }
    const int64_t size = platform_file_size(file);
    ContentHash hash;
    FileState state = FileState::EDITED;
    if (size < 0 || (static_cast<uint64_t>(size) == entry.bytes && !hash_range(file, 0, entry.bytes, hash))) {
        reason = "cannot be read";
        state = FileState::UNREADABLE;
    } else if (static_cast<uint64_t>(size) == entry.bytes && hash == entry.hash) {
        state = FileState::UNCHANGED;
    }
    platform_close_file(file);
    return state;
}

// Null means the role may go back, which lets the caller use the result as its condition.
const char* cannot_go_back(FileRole role) {
    switch (role) {
    case FileRole::LOOP_RENDER: return "a rendered loop cannot go back";
    case FileRole::LOOP_PART: return "a loop's part cannot go back";
    case FileRole::PAGE: return "a gallery page cannot go back";
    default: return nullptr;
    }
}

// The new image's temporary file beside it.
std::string temporary_beside(const std::string& output) {
    // The temporary lies in the output's own folder, so the final replacement stays within that
    // folder. The process id keeps two rebuilds running at once from sharing a name.
    char folder[PATH_CAPACITY];
    directory_of_path(output.c_str(), folder, sizeof folder);
    return std::string(folder) + "~vessaryn-" + std::to_string(platform_process_id()) + "-0.tmp";
}

}  // namespace

// Judges the text alone and touches no disk; links on the way to the file are caught separately by
// passes_link.
bool manifest_path_safe(const std::string& path) {
    if (path.empty() || path.size() >= PATH_CAPACITY || path[0] == '/')
        return false;
    // The cast matters for UTF-8 names: where char is signed, the byte 0xE3 is -29 and would count
    // as a control character.
    for (const char c : path)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    size_t start = 0;
    // Each part between slashes is judged by itself: a//b and a/ fail on an empty part, a/../b on
    // its middle one, while a..b passes.
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

int run_rebuild(const RebuildRequest& request, const RebuildTelling& telling) {
    const std::string& image_path = request.image;
    const std::string& output = request.output;
    std::string folder = request.folder.empty() ? "." : request.folder;
    // Paths are appended to the folder directly from here on, so it must end with a separator.
    if (!platform_is_separator(folder.back()))
        folder += '/';

    // The request: an output that is not the image, and not there unless replaced.
    const int same = platform_same_file(image_path.c_str(), output.c_str());
    // A negative answer means the platform could not tell, and it is refused like a match.
    // Comparing the names as well refuses equal ones whatever the platform answers.
    if (same != 0 || image_path == output) {
        tell(telling, output + ": " + (same < 0 ? "cannot tell whether it is " + image_path : "is " + image_path + " itself") +
                          ": the new image must be another file");
        return STATUS_USAGE;
    }
    if (platform_path_exists(output.c_str())) {
        const char* reason = nullptr;
        const PlatformFile there = platform_open_source(output.c_str(), &reason);
        platform_close_file(there);
        // Tested before force, because force replaces a file but not a folder.
        if (there == INVALID_FILE && reason != nullptr && strcmp(reason, "is a folder") == 0) {
            tell(telling, output + ": is a folder");
            return STATUS_USAGE;
        }
        if (!request.force) {
            tell(telling, output + ": exists already (--force replaces it)");
            return STATUS_USAGE;
        }
    }

    const char* refusal = nullptr;
    const PlatformFile image = platform_open_source(image_path.c_str(), &refusal);
    if (image == INVALID_FILE) {
        tell(telling, image_path + ": " + (refusal != nullptr ? refusal : "cannot be opened"));
        return STATUS_READ_FAILED;
    }
    // Closes the image on every return below, whichever check ends the run.
    struct Closer {
        PlatformFile file;
        ~Closer() { platform_close_file(file); }
    } closer{image};
    DiscKind kind = 0;
    int64_t image_size = 0;
    if (recognise_disc(image, kind, image_size) != DISC_IMAGE) {
        tell(telling, image_path + ": not one of the game's disc images");
        return STATUS_OTHER_IMAGE;
    }

    Manifest manifest;
    std::string reason;
    const int read = read_manifest_file(folder, manifest, reason);
    // Zero is a missing manifest, for which no reason is given; a negative result brings its own.
    if (read <= 0) {
        tell(telling, folder + MANIFEST_NAME + ": " + (read == 0 ? "missing: FOLDER must be what a job wrote from IMAGE" : reason));
        return STATUS_OTHER_IMAGE;
    }
    ContentHash structure;
    WalkedMembers walked;
    const int walk = walk_image(image, kind, static_cast<uint64_t>(image_size), structure, walked);
    if (walk == JOB_READ_FAILED) {
        tell(telling, image_path + ": its directory cannot be read");
        return STATUS_READ_FAILED;
    }
    // This compares the size and structure only. Contents are compared further down, and only for
    // members that take an edit.
    if (manifest.image.size != static_cast<uint64_t>(image_size) || !(manifest.image.hash == structure)) {
        tell(telling, folder + MANIFEST_NAME + ": names another image (" + manifest.image.name + ", " +
                          std::to_string(manifest.image.size) + " bytes): nothing written");
        return STATUS_OTHER_IMAGE;
    }

    // Each entry: a path within the folder, a member where the image has it.
    std::set<std::string> listed;
    for (const ManifestFile& entry : manifest.files) {
        if (!manifest_path_safe(entry.path)) {
            tell(telling, folder + MANIFEST_NAME + ": names a path outside the folder (" + entry.path + "): nothing written");
            return STATUS_OTHER_IMAGE;
        }
        // Noted before gallery pages are skipped, so that a page is not reported below as a file
        // the manifest does not know.
        listed.insert(entry.path);
        if (entry.role == FileRole::PAGE)
            continue;
        // Start and size must both agree, because the reads and writes below use the manifest's
        // numbers. This check is what ties them to real members of the image.
        const auto member = walked.members.find(entry.member_path);
        if (member == walked.members.end() || member->second.start != entry.member_start ||
            member->second.size != entry.member_size) {
            tell(telling, image_path + ": its member " + entry.member_path +
                              " is not where it was when the files were written: nothing written");
            return STATUS_OTHER_IMAGE;
        }
    }

    // The edited files, and what cannot go back.
    int refused = 0;
    std::vector<const ManifestFile*> edited;
    for (const ManifestFile& entry : manifest.files) {
        const std::string full = folder + entry.path;
        // Comes before file_state, which would open the file through the link.
        if (passes_link(folder, entry.path)) {
            tell(telling, entry.path + ": refused: a link, not followed");
            refused++;
            continue;
        }
        const FileState state = file_state(full, entry, reason);
        // A missing file is no error: its member simply keeps the image's bytes.
        if (state == FileState::MISSING || state == FileState::UNCHANGED)
            continue;
        if (state == FileState::UNREADABLE) {
            tell(telling, entry.path + ": refused: " + reason);
            refused++;
        } else if (const char* why = cannot_go_back(entry.role)) {
            tell(telling, entry.path + ": refused: edited, but " + why);
            refused++;
        } else {
            // Points into manifest.files, which must not change while these pointers are in use.
            edited.push_back(&entry);
        }
    }
    // Files the manifest does not name are only mentioned; they do not count as refused and do not
    // affect the status.
    std::vector<std::string> present;
    list_files(folder, "", 0, present);
    for (const std::string& path : present)
        if (path != MANIFEST_NAME && listed.count(path) == 0)
            tell(telling, path + ": not in the manifest: passed over");

    // The members edited files go back into, each as the files were written from.
    std::map<uint64_t, std::vector<const ManifestFile*>> by_member;
    // Files of one member are grouped so that it is read once, collects all their edits and is
    // written once. Handled one by one from the image, each would undo the edit before it. A group
    // exists only once a file is in it, so front() has something to return.
    for (const ManifestFile* entry : edited)
        by_member[entry->member_start].push_back(entry);
    for (const auto& [start, files] : by_member) {
        ContentHash hash;
        // Edits are worked out against the bytes the job read, so the member must still hold them.
        // All members are checked before the copy starts, so one mismatch stops the run with
        // nothing written.
        if (!hash_range(image, start, files.front()->member_size, hash)) {
            tell(telling, image_path + ": cannot be read at byte " + std::to_string(start));
            return STATUS_READ_FAILED;
        }
        if (!(hash == files.front()->member_hash)) {
            tell(telling, image_path + ": its member " + files.front()->member_path +
                              " changed since the files were written: nothing written");
            return STATUS_OTHER_IMAGE;
        }
    }

    // The copy, through a temporary beside the new image.
    const std::string temporary = temporary_beside(output);
    // Clears away a leftover of the same name before the file is created.
    platform_remove_file(temporary.c_str());
    int slot = -1;
    // While the slot is held, an interrupt removes the temporary. Every later way out gives it
    // back with platform_forget_on_interrupt.
    const PlatformFile copy = platform_create_removed_on_interrupt(temporary.c_str(), &slot);
    if (copy == INVALID_FILE) {
        tell(telling, output + ": cannot create a file beside it: " + system_reason());
        return STATUS_WRITE_FAILED;
    }
    // The caller builds the text before the clean-up runs, so a system_reason() in it tells of the
    // failed step and not of the removal.
    auto abandon = [&](const std::string& text, int status) {
        platform_finish_file(copy);
        platform_remove_file(temporary.c_str());
        platform_forget_on_interrupt(slot);
        tell(telling, text);
        return status;
    };
    // The whole image is copied first, so whatever no edit touches is already right, and members
    // need only be written over it.
    if (platform_copy_file_bytes(image, copy, static_cast<uint64_t>(image_size)) < 0)
        return abandon(output + ": cannot write: " + system_reason(), STATUS_WRITE_FAILED);
    // This call counts bytes; the later ones count members, and come only when more than one
    // member is to be changed.
    if (telling.progress != nullptr)
        telling.progress(static_cast<uint64_t>(image_size), static_cast<uint64_t>(image_size));

    int put_back = 0;
    int members_changed = 0;
    size_t done = 0;
    for (const auto& [start, files] : by_member) {
        const uint64_t size = files.front()->member_size;
        std::vector<uint8_t> member;
        try {
            member.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            return abandon(image_path + ": not enough memory for its member " + files.front()->member_path, STATUS_WRITE_FAILED);
        }
        if (size > 0 && platform_read_at(image, start, member.data(), member.size()) < 0)
            return abandon(image_path + ": cannot be read at byte " + std::to_string(start), STATUS_READ_FAILED);
        // The member collects the edits while this copy stays as the image has it, so each further
        // file is still compared with the unedited bytes.
        const std::vector<uint8_t> original = member;
        int went = 0;
        for (const ManifestFile* entry : files) {
            std::vector<uint8_t> bytes;
            // The file was only hashed before and is read afresh here. If it has gone or become
            // unreadable since, it is refused and the others go on.
            if (!read_whole(folder + entry->path, PUT_BACK_FILE_MOST, bytes, reason)) {
                tell(telling, entry->path + ": refused: " + reason);
                refused++;
                continue;
            }
            if (put_back_file(*entry, bytes, original, member, reason) < 0) {
                tell(telling, entry->path + ": refused: " + reason);
                refused++;
                continue;
            }
            tell(telling, entry->path + ": put back into " + entry->member_path);
            went++;
        }
        // When every file of the member was refused, the copy already has the right bytes and is
        // not written. Otherwise the member goes back at its old start and length, so its
        // neighbours are not touched.
        if (went > 0) {
            if (platform_write_at(copy, start, member.data(), member.size()) < 0)
                return abandon(output + ": cannot write: " + system_reason(), STATUS_WRITE_FAILED);
            put_back += went;
            members_changed++;
        }
        // Counts refused members too, so the progress reaches its end.
        done++;
        if (telling.progress != nullptr && by_member.size() > 1)
            telling.progress(done, by_member.size());
    }
    // The copy is finished first, and the replacement is tried only if that succeeded. An existing
    // output therefore stays until a complete image can take its place.
    if (platform_finish_file(copy) < 0 || platform_replace_file(temporary.c_str(), output.c_str()) < 0) {
        // Taken before the removal, which could put another error in place of the one to report.
        const std::string why = system_reason();
        platform_remove_file(temporary.c_str());
        platform_forget_on_interrupt(slot);
        tell(telling, output + ": cannot write: " + why);
        return STATUS_WRITE_FAILED;
    }
    platform_forget_on_interrupt(slot);
    // With 3 files put back into 2 members and 1 refused, the line reads: 3 files put back into 2
    // members, 1 refused. The other text needs both counts at 0, since a refused edit must not
    // pass for no edit.
    if (put_back == 0 && refused == 0)
        tell(telling, "nothing edited: " + output + " is " + image_path + "'s bytes");
    else
        tell(telling, std::to_string(put_back) + (put_back == 1 ? " file" : " files") + " put back into " +
                          std::to_string(members_changed) + (members_changed == 1 ? " member, " : " members, ") +
                          std::to_string(refused) + " refused");
    return refused > 0 ? STATUS_REFUSED : STATUS_DONE;
}
