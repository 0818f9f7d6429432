// What the BMP and PNG readers share: an edited picture's memory, and a palette file's colours.
#include "picture/edited_picture.h"

#include <cstring>
#include <new>

int edited_picture_allocate(EditedPicture& picture, std::string& reason) {
    const uint64_t pixels = static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
    try {
        // Keeps 4 * pixels from wrapping: with a 32-bit size_t, 32768 × 32768 is 2^30 pixels,
        // whose byte count would wrap to 0. The throw shares the handler for a failed allocation.
        if (pixels > SIZE_MAX / 4)
            throw std::bad_alloc();
        picture.rgba.assign(4 * pixels, 0);
        if (picture.indexed)
            picture.indices.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        // When indices fails, rgba is already filled, so both are emptied.
        picture.rgba = {};
        picture.indices = {};
        reason = "not enough memory for a picture of " + std::to_string(picture.width) + " × " +
                 std::to_string(picture.height) + " pixels";
        return -1;
    }
    return 0;
}

// Run after edited_picture_allocate has sized rgba and the reader has filled indices. On -1, the
// pixels before the bad one are already coloured.
int edited_picture_colour_indices(EditedPicture& picture, std::string& reason) {
    const size_t entries = picture.palette_rgba.size() / 4;
    const size_t pixels = picture.indices.size();
    for (size_t i = 0; i < pixels; i++) {
        const size_t index = picture.indices[i];
        if (index >= entries) {
            const size_t width = static_cast<size_t>(picture.width);
            // With width 10, i = 23 is named as pixel (3, 2).
            reason = "pixel (" + std::to_string(i % width) + ", " + std::to_string(i / width) + ") has colour index " +
                     std::to_string(index) + ", past the palette's " + std::to_string(entries) + " colours";
            return -1;
        }
        memcpy(&picture.rgba[4 * i], &picture.palette_rgba[4 * index], 4);
    }
    return 0;
}
