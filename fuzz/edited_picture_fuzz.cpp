// Arbitrary bytes as an edited picture file: a whole picture or a reason, never a read outside them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "picture/edited_picture_reader.h"

namespace {

// Pictures of up to a mebipixel: 5 MiB of colours and indices at most.
constexpr uint64_t FUZZ_PIXEL_LIMIT = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EditedPicture picture;
    std::string reason;
    if (read_edited_picture(data, size, FUZZ_PIXEL_LIMIT, picture, reason) < 0) {
        if (reason.empty() || !picture.rgba.empty())
            abort();
        return 0;
    }
    // A picture's sizes agree with its dimensions, and its indices with its palette.
    const uint64_t pixels = static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
    if (picture.width <= 0 || picture.height <= 0 || pixels > FUZZ_PIXEL_LIMIT || picture.rgba.size() != 4 * pixels)
        abort();
    if (picture.indexed) {
        if (picture.indices.size() != pixels)
            abort();
        for (uint8_t index : picture.indices)
            if (4u * index >= picture.palette_rgba.size())
                abort();
    }
    return 0;
}
