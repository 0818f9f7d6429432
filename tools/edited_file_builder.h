// Builds BMP files field by field and PNG files of every colour type and bit depth through libpng's
// writer, as picture editors save them: for the tests and fuzz seeds of the edited-picture reader.
#pragma once

#include <cstdint>
#include <vector>

// A BMP's fields; the defaults make a 40-byte header, bottom-up rows and the offset and sizes that
// follow from the header, masks and colour table.
struct BmpFields {
    uint32_t header_bytes = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    std::vector<uint32_t> masks;     // written after a 40-byte header, into a larger one
    std::vector<uint8_t> table;      // the colour table as it stands (blue, green, red, 0 per entry)
    int64_t data_offset = -1;        // -1: right after the table
    std::vector<uint8_t> data;       // the pixel data as it stands
};
std::vector<uint8_t> bmp_file(const BmpFields& fields);

// A PNG of samples (each row's samples in order, at bit_depth bits, as libpng packs them), with a
// palette (red, green, blue per entry) and tRNS bytes when not empty: for a palette file the entries'
// alpha, for grey one value, for RGB three.
struct PngFields {
    int width = 0;
    int height = 0;
    int bit_depth = 8;
    int colour_type = 0;
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;
    std::vector<uint16_t> transparency;
};
std::vector<uint8_t> png_file(const PngFields& fields);
