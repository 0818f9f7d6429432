// Arbitrary member bytes and an arbitrary edited picture of the size the member's picture wants,
// through putting a picture file back: a result or a reason, the member's size kept, and a refused
// file changing no byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disc/picture_put_back.h"

namespace {

// Pictures of up to a mebipixel.
constexpr uint64_t FUZZ_PIXEL_LIMIT = 1 << 20;

}  // namespace

// Byte 0: bit 0 PNG rather than BMP, bits 1-2 the colour table, bits 3-4 the level, bit 5 a palette
// file, bit 6 a file that says alpha, bit 7 the edit taken from the member's own bytes rather than
// from byte 2 on. Byte 1: the picture's number, -1 to 254. Byte 2: the background. Then the member.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const int picture_number = data[1] - 1;
    const std::vector<uint8_t> extracted(data + 3, data + size);
    const int palette = flags >> 1 & 3;
    const int level = flags >> 3 & 3;
    int width = 0;
    int height = 0;
    PutBackResult result;
    if (tim2_put_back_size(extracted.data(), extracted.size(), picture_number, palette, level, width, height, result) < 0) {
        if (result.reason.empty())
            abort();
        return 0;
    }
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (width <= 0 || height <= 0)
        abort();
    if (pixels > FUZZ_PIXEL_LIMIT)
        return 0;

    // The edit's bytes, repeated as far as the picture needs them.
    const uint8_t* source = flags & 0x80 ? extracted.data() : data + 2;
    const size_t source_size = flags & 0x80 ? extracted.size() : size - 2;
    if (source_size == 0)
        return 0;
    EditedPicture edited;
    edited.kind = flags & 1 ? EditedFileKind::PNG : EditedFileKind::BMP;
    edited.width = width;
    edited.height = height;
    edited.has_alpha = (flags & 0x40) != 0;
    edited.rgba.resize(static_cast<size_t>(4 * pixels));
    for (size_t k = 0; k < edited.rgba.size(); k++)
        edited.rgba[k] = source[k % source_size];
    if (flags & 0x20) {
        edited.indexed = true;
        edited.palette_rgba.resize(4 * 256);
        for (size_t k = 0; k < edited.palette_rgba.size(); k++)
            edited.palette_rgba[k] = source[(k * 7) % source_size];
        edited.indices.resize(static_cast<size_t>(pixels));
        for (size_t k = 0; k < edited.indices.size(); k++) {
            edited.indices[k] = source[(k * 3) % source_size];
            memcpy(&edited.rgba[4 * k], &edited.palette_rgba[4 * edited.indices[k]], 4);
        }
    }
    const PictureFileSettings settings = {flags & 1 ? FORMAT_PNG : FORMAT_BMP, {data[2], 255 - data[2], data[2] / 2}};
    std::vector<uint8_t> member = extracted;
    if (tim2_put_back(member.data(), member.size(), picture_number, palette, level, settings, edited, result) < 0) {
        if (result.reason.empty() || member != extracted)
            abort();
        return 0;
    }
    // What was stored goes back a second time unchanged, over what went back already.
    std::vector<uint8_t> again = member;
    if (tim2_put_back_over(extracted.data(), again.data(), again.size(), picture_number, palette, level, settings, edited,
                           result) < 0 ||
        again != member)
        abort();
    return 0;
}
