// The BMP writer: 24-bit, 8-bit and 4-bit uncompressed files with a 40-byte information header.
#include <array>
#include <cstring>

#include "common/output_file.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/variant_name.h"

namespace {

constexpr size_t BMP_HEADER_BYTES = 54;

// The fixed fields in place; file size, data offset, width, height, bits per pixel and colours used
// are filled for each file.
constexpr std::array<uint8_t, BMP_HEADER_BYTES> BMP_TEMPLATE = {
    'B', 'M',    // 0(2): signature
    0, 0, 0, 0,  // 2(4): file size
    0, 0, 0, 0,  // 6(4): reserved
    0, 0, 0, 0,  // 10(4): offset of the pixel rows
    40, 0, 0, 0,  // 14(4): information header size
    0, 0, 0, 0,  // 18(4): width
    0, 0, 0, 0,  // 22(4): height, positive: rows bottom-up
    1, 0,        // 26(2): planes
    0, 0,        // 28(2): bits per pixel
    0, 0, 0, 0,  // 30(4): compression: none
    0, 0, 0, 0,  // 34(4): image size
    0, 0, 0, 0,  // 38(4): horizontal pixels per metre
    0, 0, 0, 0,  // 42(4): vertical pixels per metre
    0, 0, 0, 0,  // 46(4): colours used
    0, 0, 0, 0,  // 50(4): important colours
};

constexpr size_t BMP_FILE_SIZE = 2;
constexpr size_t BMP_DATA_OFFSET = 10;
constexpr size_t BMP_WIDTH = 18;
constexpr size_t BMP_HEIGHT = 22;
constexpr size_t BMP_BITS = 28;
constexpr size_t BMP_COLOURS_USED = 46;

void put_u32_le(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Everything after the file is created; a failed write makes the whole file fail.
int write_bmp_body(Worker& worker, const WrittenPicture& picture, const uint8_t* pixels, size_t pixel_bytes, int kind,
                   const Palette& palette) {
    const int width = picture.width;
    const int height = picture.height;
    const int bits = kind == PIXELS_INDEX8 ? 8 : kind == PIXELS_INDEX4 ? 4 : 24;
    // Rows of a 4-bit picture hold whole bytes; an odd width leaves a spare zero nibble at the end.
    const size_t row_bytes = kind == PIXELS_INDEX4 ? (static_cast<size_t>(width) + 1) / 2
                                                   : static_cast<size_t>(width) * (bits / 8);
    const size_t padding = (4 - row_bytes % 4) % 4;
    const size_t colours = kind == PIXELS_DIRECT ? 0 : static_cast<size_t>(kind);
    const size_t data_offset = BMP_HEADER_BYTES + 4 * colours;

    std::array<uint8_t, BMP_HEADER_BYTES> bmp_header = BMP_TEMPLATE;
    put_u32_le(&bmp_header[BMP_FILE_SIZE], static_cast<uint32_t>(data_offset + height * (row_bytes + padding)));
    put_u32_le(&bmp_header[BMP_DATA_OFFSET], static_cast<uint32_t>(data_offset));
    put_u32_le(&bmp_header[BMP_WIDTH], static_cast<uint32_t>(width));
    put_u32_le(&bmp_header[BMP_HEIGHT], static_cast<uint32_t>(height));
    bmp_header[BMP_BITS] = static_cast<uint8_t>(bits);
    put_u32_le(&bmp_header[BMP_COLOURS_USED], static_cast<uint32_t>(colours));

    // Rows are padded with the first bytes of the picture's own data, as files from this converter
    // always were; a picture shorter than the padding is followed by zeros.
    uint8_t pad[4] = {};
    memcpy(pad, pixels, padding < pixel_bytes ? padding : pixel_bytes);

    int result = output_write(worker, bmp_header.data(), bmp_header.size());
    if (colours != 0 && result == 0)
        result = output_write(worker, palette.data(), 4 * colours);
    const bool odd_nibble_rows = kind == PIXELS_INDEX4 && width % 2 != 0;
    for (int row = height - 1; row >= 0 && result == 0; row--) {
        const uint8_t* from = pixels + row * row_bytes;
        if (odd_nibble_rows) {
            index4_copy_row(pixels, width, row, worker.bmp_row);
            from = worker.bmp_row;
        }
        result = output_write(worker, from, row_bytes);
        if (padding != 0 && result == 0)
            result = output_write(worker, pad, padding);
    }
    return result;
}

}  // namespace

int write_bmp(Worker& worker, const WrittenPicture& picture, const uint8_t* pixels, size_t pixel_bytes,
              const char* base_name, int picture_index, int kind, const Palette& palette) {
    if (kind != PIXELS_INDEX4 && kind != PIXELS_INDEX8)
        kind = PIXELS_DIRECT;
    if (picture.width <= 0 || picture.height <= 0 || picture_bytes(picture, kind, 3) > pixel_bytes)
        return -1;
    char path[PATH_CAPACITY];
    if (output_claim_path(worker, base_name, picture_index, picture_extension(picture, FORMAT_BMP).c_str(), path,
                          sizeof path, picture_follows(picture)) < 0 ||
        output_create(worker, path) < 0)
        return -1;
    // The manifest names the picture by the index its name carries.
    WrittenPicture named = picture;
    named.index = picture_index;
    output_set_facts(worker, {WrittenFacts::PICTURE, named, {}});
    int result = write_bmp_body(worker, picture, pixels, pixel_bytes, kind, palette);
    return output_close(worker, result < 0) < 0 ? -1 : 0;
}
