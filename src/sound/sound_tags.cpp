// The Vorbis comments of FLAC and Ogg Vorbis files.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/printable_text.h"
#include "common/version.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/sound_file.h"

namespace {

// The member's name: its path on the disc after the last "/".
const char* member_title(const Worker& worker) {
    const char* slash = strrchr(worker.member.path, '/');
    return slash != nullptr ? slash + 1 : worker.member.path;
}

}  // namespace

std::vector<SoundTag> sound_file_tags(const Worker& worker, SoundPart /*part*/, const SoundShape& shape) {
    std::vector<SoundTag> tags;
    // Vorbis comments are UTF-8: a name that is not (an image's file name in another encoding) has
    // U+FFFD for what cannot be read.
    tags.push_back({"TITLE", utf8_or_replacement(member_title(worker))});
    tags.push_back({"ALBUM", utf8_or_replacement(workspace.image_name)});
    tags.push_back({"ENCODER", std::string("vessaryn-convert ") + VESSARYN_VERSION});
    if (shape.loop.present) {
        char length[24];
        snprintf(length, sizeof length, "%" PRIu64, uint64_t{shape.loop.end} - shape.loop.start + 1);
        tags.push_back({"LOOPSTART", std::to_string(shape.loop.start)});
        tags.push_back({"LOOPLENGTH", length});
    }
    return tags;
}
