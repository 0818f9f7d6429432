// What rebuild reads from a folder, all outside input: the first byte chooses the reader, the rest is
// the file. 0: the manifest (parsed, each path judged, written again and parsed to the same entries);
// 1: an edited picture file; 2: an edited sound file. A result or a reason, never a read outside.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/file_manifest.h"
#include "edited_sound_entry.h"
#include "picture/edited_picture_reader.h"
#include "rebuild/rebuild.h"

namespace {

constexpr uint64_t FUZZ_PIXEL_LIMIT = 1 << 20;

void fuzz_manifest(const uint8_t* data, size_t size) {
    Manifest manifest;
    std::string reason;
    if (!parse_manifest(data, size, manifest, reason)) {
        if (reason.empty())
            abort();
        return;
    }
    for (const ManifestFile& file : manifest.files) {
        const bool safe = manifest_path_safe(file.path);
        // A safe path never leaves the folder: no part "..", none absolute, no backslash or drive.
        if (safe && (file.path[0] == '/' || file.path.find("..") == 0 || file.path.find("/../") != std::string::npos ||
                     file.path.find('\\') != std::string::npos || file.path.find(':') != std::string::npos))
            abort();
    }
    // What the manifest says survives its own text.
    const std::string text = manifest_text(manifest);
    Manifest again;
    if (!parse_manifest(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again, reason) ||
        again.files.size() != manifest.files.size() || !(again.image.hash == manifest.image.hash))
        abort();
    for (size_t i = 0; i < manifest.files.size(); i++)
        if (again.files[i].path != manifest.files[i].path || !(again.files[i].hash == manifest.files[i].hash) ||
            again.files[i].member_start != manifest.files[i].member_start)
            abort();
}

void fuzz_picture(const uint8_t* data, size_t size) {
    EditedPicture picture;
    std::string reason;
    if (read_edited_picture(data, size, FUZZ_PIXEL_LIMIT, picture, reason) < 0 && reason.empty())
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: fuzz_manifest(data + 1, size - 1); break;
    case 1: fuzz_picture(data + 1, size - 1); break;
    default: fuzz_edited_sound(data + 1, size - 1); break;
    }
    return 0;
}
