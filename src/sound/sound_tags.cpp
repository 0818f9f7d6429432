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

// The member's name without its folders and its extension: "BGM/FIELD.ADX" gives "FIELD".
std::string member_title(const Worker& worker) {
    const char* slash = strrchr(worker.member.path, '/');
    std::string title = slash != nullptr ? slash + 1 : worker.member.path;
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    return title;
}

// What a part's title adds: " (intro)", " (loop)", " (outro)"; nothing for the stream whole.
constexpr const char* PART_TITLES[] = {"", " (intro)", " (loop)", " (outro)"};

}  // namespace

std::vector<SoundTag> sound_file_tags(const Worker& worker, SoundPart part, const SoundShape& shape) {
    std::vector<SoundTag> tags;
    // Vorbis comments are UTF-8: a name that is not (an image's file name in another encoding) has
    // U+FFFD for what cannot be read.
    tags.push_back({"TITLE", utf8_or_replacement(member_title(worker)) + PART_TITLES[static_cast<int>(part)]});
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
