// How many bytes a picture's pixels take, and the rows of 4-bit pictures.
#include <cstring>

#include "common/workspace.h"
#include "picture/picture.h"

uint64_t pixel_data_bytes(int kind, int bytes_per_direct_pixel, int width, int height) {
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (kind == PIXELS_INDEX8)
        return pixels;
    if (kind == PIXELS_INDEX4)
        return (pixels + 1) / 2;  // one continuous nibble stream; an odd count ends on a half byte
    return pixels * static_cast<uint64_t>(bytes_per_direct_pixel);
}

uint64_t picture_bytes(const WrittenPicture& picture, int kind, int bytes_per_direct_pixel) {
    return pixel_data_bytes(kind, bytes_per_direct_pixel, picture.width, picture.height);
}

void index4_copy_row(const uint8_t* nibbles, int width, int row, uint8_t* destination) {
    uint64_t first = static_cast<uint64_t>(width) * static_cast<uint64_t>(row);
    const uint8_t* from = nibbles + first / 2;
    int row_bytes = (width + 1) / 2;
    if (first % 2 == 0) {
        for (int i = 0; i < row_bytes; i++)
            destination[i] = from[i];
    } else {
        // The row starts in a low nibble: every byte takes a low nibble and the next high one; the
        // width is odd, so the last byte has no next one. Eight bytes a round while a ninth follows,
        // read as a big-endian word so that the nibbles move across byte bounds in order.
        int i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        for (; i + 9 < row_bytes; i += 8) {
            uint64_t word;
            memcpy(&word, from + i, 8);
            word = __builtin_bswap64(__builtin_bswap64(word) << 4 | from[i + 8] >> 4);
            memcpy(destination + i, &word, 8);
        }
#endif
        for (; i + 1 < row_bytes; i++)
            destination[i] = static_cast<uint8_t>(from[i] << 4 | from[i + 1] >> 4);
        destination[row_bytes - 1] = static_cast<uint8_t>(from[row_bytes - 1] << 4);
    }
    if (width % 2 != 0)
        destination[row_bytes - 1] &= 0xF0;  // the spare nibble of an odd row is zero
}
