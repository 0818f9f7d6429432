// A picture file read back from the output folder, perhaps edited since: its colours per pixel and,
// for a palette file, each pixel's index and the file's palette. What the round trip compares with
// what the job wrote, and stores back into the TIM2 data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class EditedFileKind { BMP, PNG };

struct EditedPicture {
    EditedFileKind kind = EditedFileKind::PNG;
    int width = 0;
    int height = 0;
    // Red, green, blue, alpha for each pixel, rows from the top; alpha 255 where the file says none.
    std::vector<uint8_t> rgba;
    // Whether the file can say alpha at all (a PNG with an alpha channel or a tRNS chunk); a BMP cannot.
    bool has_alpha = false;
    // A palette file (a palette PNG, a BMP of 1, 4 or 8 bits): each pixel's index, rows from the top,
    // and the file's palette, red, green, blue, alpha for each entry.
    bool indexed = false;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette_rgba;
};

// What the BMP and PNG readers share. The memory for picture.width × picture.height pixels: rgba, and
// indices too for a palette file, all zero; -1 with the reason when it cannot be had.
int edited_picture_allocate(EditedPicture& picture, std::string& reason);
// A palette file's rgba from its indices and palette_rgba; -1 with the reason when an index lies
// past the palette, naming the first such pixel from the top.
int edited_picture_colour_indices(EditedPicture& picture, std::string& reason);
