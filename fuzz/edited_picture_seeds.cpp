// Seeds for the edited-picture fuzz target: BMP files of each header, depth and compression, and PNG
// files of each colour type, some interlaced or with tRNS.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "edited_file_builder.h"

namespace {

// The folder must already exist, since opening the stream creates the file but no directory.
// Binary mode keeps bytes equal to a line feed from being changed on platforms that translate
// text.
void write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An odd-sized BMP of `bits`, its rows of bytes counting up, with a full colour table for a palette.
BmpFields bmp_of(uint16_t bits, uint32_t header_bytes, int32_t height) {
    BmpFields f;
    f.header_bytes = header_bytes;
    f.width = 5;
    f.height = height;
    f.bits = bits;
    // Each entry is four bytes, the last zero; depths above 8 hold colours directly and get no
    // table.
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); i++)
            f.table.insert(f.table.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i),
                                           static_cast<uint8_t>(255 - i), 0});
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so (120 + 31) / 32
    // * 4 gives 16 bytes for 15 of colour.
    const size_t stride = (5u * bits + 31) / 32 * 4;
    // A negative height marks a top-down file, so the row count comes from its magnitude.
    for (size_t i = 0; i < stride * static_cast<size_t>(height < 0 ? -height : height); i++)
        f.data.push_back(static_cast<uint8_t>(i * 29 + 1));
    return f;
}

PngFields png_of(int colour_type, int bit_depth, bool interlaced) {
    PngFields f;
    f.width = 7;
    f.height = 5;
    f.bit_depth = bit_depth;
    f.colour_type = colour_type;
    f.interlaced = interlaced;
    const int channels = colour_type == 2 ? 3 : colour_type == 6 ? 4 : colour_type == 4 ? 2 : 1;
    // Palette samples must stay below 3, the number of colours in the palette, though two bits
    // could hold 3 as well.
    const uint32_t values = colour_type == 3 ? 3 : 1u << bit_depth;
    for (int i = 0; i < 7 * 5 * channels; i++)
        f.samples.push_back(static_cast<uint16_t>((i * 40503u + 7u) % values));
    if (colour_type == 3) {
        f.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        // Only the first two colours have an alpha; PNG takes the third as opaque.
        f.transparency = {0, 128};
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: edited_picture_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    BmpFields rle8 = bmp_of(8, 40, 3);
    rle8.compression = 1;
    // A run of three, a skip one to the right, four literal indices (an even count, so no pad
    // byte), end of line, a run of five, end of bitmap.
    rle8.data = {3, 1, 0, 2, 1, 0, 0, 4, 1, 2, 3, 4, 0, 0, 5, 5, 0, 1};
    BmpFields rle4 = bmp_of(4, 40, 2);
    rle4.compression = 2;
    // The run of five alternates the two nibbles, 1 2 1 2 1, and fills the row. After the end of
    // line come three literals, 2 1 1, whose last nibble is unused, then the end of bitmap.
    rle4.data = {5, 0x12, 0, 0, 0, 3, 0x21, 0x10, 0, 1};
    BmpFields masks16 = bmp_of(16, 124, 3);
    masks16.compression = 3;
    // Red, green and blue take 5, 6 and 5 bits.
    masks16.masks = {0xF800, 0x07E0, 0x001F};
    BmpFields masks32 = bmp_of(32, 40, 2);
    masks32.compression = 3;
    masks32.masks = {0xFF0000, 0xFF00, 0xFF};
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"index1-core.bmp", bmp_file(bmp_of(1, 12, 3))},
        {"index4.bmp", bmp_file(bmp_of(4, 40, 3))},
        {"index8-top-down.bmp", bmp_file(bmp_of(8, 108, -3))},
        {"rle8.bmp", bmp_file(rle8)},
        {"rle4.bmp", bmp_file(rle4)},
        {"direct16-v5.bmp", bmp_file(masks16)},
        {"direct24.bmp", bmp_file(bmp_of(24, 40, 3))},
        {"direct32-masks.bmp", bmp_file(masks32)},
        {"palette2-trns.png", png_file(png_of(3, 2, false))},
        {"grey16.png", png_file(png_of(0, 16, false))},
        {"grey-alpha.png", png_file(png_of(4, 8, true))},
        {"rgb.png", png_file(png_of(2, 8, false))},
        {"rgba16-interlaced.png", png_file(png_of(6, 16, true))},
    };
    for (const auto& [name, bytes] : seeds)
        write_seed(folder, name, bytes);
    return 0;
}
