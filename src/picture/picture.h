// Picture conversion: TIM2 pictures and their colour tables, composition and the BMP and PNG writers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/workspace.h"
#include "common/written_file.h"

struct Worker;

// The value of an indexed kind is the number of palette entries it uses.
enum PixelKind : int { PIXELS_DIRECT = 0, PIXELS_INDEX4 = 16, PIXELS_INDEX8 = 256 };

// A picture's colours: 256 entries of blue, green, red, alpha, the order of a BMP colour table. An
// indexed picture's are decoded from its colour table by the reader of its file and handed along
// with its pixels; direct pixels read none.
using Palette = std::array<uint8_t, 256 * 4>;

// The TIM2 file of size bytes at data: every picture is decoded, previewed and written. Converted
// pixels go to pixel_buffer (capacity bytes, apart from data) as far as it reaches. picture_index
// numbers the first picture (-1: no index in the name). A picture that cannot be taken (malformed,
// or a colour table that cannot be decoded) is reported as skipped and the rest go on. Returns 0, or
// -1 when a file could not be written or the job was stopped. The file's bytes are left as they are.
int read_tim2(Worker& worker, uint8_t* data, size_t size, uint8_t* pixel_buffer, size_t capacity, const char* base_name,
              int picture_index);

// The 16-bit picture count of the TIM2 file of size bytes at data (bytes 6 and 7, little-endian); a
// byte past the end counts as 0.
int tim2_picture_count(const uint8_t* data, size_t size);

// Fills palette from the colour table at table (table_bytes readable) as clut_format says: high byte
// the CLUT type, low byte 4 for 16 colours, otherwise the image type. Entries of 16, 24 and 32 bits.
// Returns 0; CLUT_NOT_DECODED for a format it does not know; -1 when the table runs past table_bytes.
// The palette is unchanged unless the result is 0.
constexpr int CLUT_NOT_DECODED = 1;
int decode_clut(const uint8_t* table, size_t table_bytes, Palette& palette, int clut_format);

// How a colour table of clut_format is stored: its entries, each entry's bytes (2, 3 or 4; 0 for a
// format decode_clut does not know) and whether it is arranged CSM1.
struct ClutLayout {
    int colours = 0;
    int entry_bytes = 0;
    bool csm1 = false;
};
ClutLayout clut_layout(int clut_format);
// Which stored entry palette entry i is read from.
int clut_stored_position(const ClutLayout& layout, int i);
// The stored bytes of one entry (layout.entry_bytes of them at stored) made to decode to the colour
// rgba (red, green, blue, alpha 0-255) as nearly as the entry can hold it: 16-bit channels to the
// nearest of their 32 steps, bit 15 kept; 32-bit alpha by the inverse of decoding (255 -> 0x80, any
// other a -> (a + 1) / 2, so 254 -> 127 -> 254); with set_alpha false the stored alpha byte stays.
// Returns whether the entry now decodes to rgba exactly (an opaque 16- or 24-bit entry cannot
// hold an alpha below 255).
bool clut_store_entry(const ClutLayout& layout, const uint8_t* rgba, bool set_alpha, uint8_t* stored);

// Bytes of pixel data the picture (its width x height) has in the layout of kind: 4 per pixel for
// PIXELS_DIRECT (or 3 for blended pixels), 1 for PIXELS_INDEX8, a nibble for PIXELS_INDEX4.
uint64_t picture_bytes(const WrittenPicture& picture, int kind, int bytes_per_direct_pixel);
// The same for a picture of width x height.
uint64_t pixel_data_bytes(int kind, int bytes_per_direct_pixel, int width, int height);

// Whether an indexed picture of kind with these colours is written as a palette file: every entry
// its indices can name is opaque (an alpha of 254 or more). Otherwise it is written as its colours.
bool palette_stays_indexed(const Palette& palette, int kind);

// Previews one picture in screen_buffer (when show_preview is set) and, unless the job only shows
// pictures, writes it in the output format. picture: its size, the depth it is stored in, the colour
// table or level it shows; its colours are said here, as it is written. pixels: 4-byte red, green, blue, alpha pixels
// (PIXELS_DIRECT) or the index data (pixel_bytes readable) with their palette. Returns the writer's
// result, 0 when none is called, -1 when the pixels fall short of the picture or its scratch memory
// cannot be had.
int compose_picture(Worker& worker, const WrittenPicture& picture, uint8_t* pixels, size_t pixel_bytes,
                    const char* base_name, int picture_index, int kind, const Palette& palette);
// The same for direct pixels of any DirectForm (picture/direct_pixels.h; compose_picture's are
// DIRECT_RGBA) or index data: room (room_bytes, may be none) is memory that composition may use for
// the picture's converted pixels before it takes memory of its own; it must not overlap pixels.
int compose_stored_picture(Worker& worker, WrittenPicture picture, const uint8_t* pixels, size_t pixel_bytes, int kind,
                           int direct_form, const Palette& palette, uint8_t* room, size_t room_bytes,
                           const char* base_name, int picture_index);

// The writers: PIXELS_DIRECT pixels are blue, green, red for BMP and red, green, blue, alpha for PNG;
// indexed pictures take their colours from palette; 4-bit data are one continuous nibble stream,
// first pixel in the high nibble. picture: what the file shows, handed over with it. Each returns 0
// when the whole file was written, otherwise -1 and no partial file is left behind (after a stop the
// file stays as far as it got).
int write_bmp(Worker& worker, const WrittenPicture& picture, const uint8_t* pixels, size_t pixel_bytes,
              const char* base_name, int picture_index, int kind, const Palette& palette);
int write_png(Worker& worker, const WrittenPicture& picture, const uint8_t* pixels, size_t pixel_bytes,
              const char* base_name, int picture_index, int kind, const Palette& palette);

// Rows of a 4-bit picture of odd width begin in the middle of a byte of the nibble stream; the files
// want each row to start on a whole byte. Copies row `row` into destination (row_bytes), spare nibble 0.
void index4_copy_row(const uint8_t* nibbles, int width, int row, uint8_t* destination);
