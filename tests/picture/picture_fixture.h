// The picture tests' workspace, and the files they write read back by independent readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/workspace.h"
#include "picture/picture.h"
#include "test_files.h"

// Sets up the workspace (once), points program_directory at a fresh scratch folder of that name and
// sets the mode, format and a white background. Returns the folder, separator included.
std::string picture_setup(const std::string& folder, ConversionMode mode = MODE_PICTURES, int format = FORMAT_BMP);
// Pictures shown (picture/screen.h) since picture_setup.
int screens_shown();
// The skips reported since picture_setup: "reason", or "picture N: reason".
std::vector<std::string> picture_skips();

// A PNG file as libpng's reader sees it, rows untransformed (4-bit rows packed, first pixel high).
struct PngFile {
    bool read = false;
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
    bool transparency = false;                    // a tRNS chunk
    std::vector<std::string> chunks;              // chunk names in file order
    std::vector<std::vector<uint8_t>> rows;
};
PngFile read_png(const std::string& path);
// The pixels as red, green, blue, alpha, through libpng's simplified reader.
std::vector<uint8_t> png_rgba(const std::string& path, int& width, int& height);

// The BMP decoded by ImageMagick into red, green, blue rows, top row first. False when ImageMagick
// cannot be run here (the Windows build); the caller then skips the check.
bool imagemagick_rgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);
bool imagemagick_available();

// The picture the tests hand to composition and the writers: its width and height set here.
extern WrittenPicture picture_in_hand;
void set_size(int width, int height);
// The colours the tests hand to composition and the writers with their pixels.
extern Palette palette_in_hand;
// Bytes 1, 8, 15, ... (i × 7 + 1), so every byte of a file can be traced to its source.
std::vector<uint8_t> counting_bytes(size_t n);
// Blue, green, red of a screen pixel, and of a palette entry.
std::vector<uint8_t> screen_pixel(int x, int y);
std::vector<uint8_t> palette_bgr(int i);

// Little-endian fields of a written file.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at);
uint32_t le16(const std::vector<uint8_t>& bytes, size_t at);
