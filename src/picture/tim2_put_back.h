// An edited picture file stored back into the TIM2 data it was written from: only the pixels (or
// colour-table entries) whose colour, as the file shows it, changed get new stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/workspace.h"
#include "picture/edited_picture.h"

// What shaped the pixels of the file the job wrote: its format (OutputFormat) and the background
// colour a BMP file blends pixels that are not opaque against.
struct PictureFileSettings {
    int format = FORMAT_PNG;
    BackgroundColour background = {255, 255, 255};
};

// Why an edited file cannot go back.
enum class PutBackRefusal : int {
    NONE = 0,
    NOT_PICTURES,   // the member is no TIM2 file and no pack
    NO_PICTURE,     // no picture of that number
    NO_VARIANT,     // no colour table or level of that number, or one that does not fit the picture
    UNREADABLE,     // the picture cannot be read (the job skipped it)
    SIZE,           // the file's width and height are not the picture's (or level's)
    EDITED_DATA,    // the edited picture's pixels do not cover its size
    OUTSIDE_TABLE,  // colours the picture's colour table does not hold
    TABLE_PIXELS,   // a colour table's file whose pixels of one colour no longer agree
    OVERLAP,        // a changed byte would also be the picture's header or colour table, or lie past its end
};

struct PutBackResult {
    uint64_t pixels_changed = 0;  // pixels whose stored bytes changed
    int entries_changed = 0;      // colour-table entries whose stored bytes changed
    bool table_changed = false;   // the file was taken as a new colour table
    // Pixels or entries stored as the nearest colour the picture can hold (a 16-bit channel, an
    // alpha a 16- or 24-bit picture cannot hold, an odd 32-bit alpha).
    uint64_t nearest = 0;
    // Pixels or entries of a BMP edit that are not opaque: the new colour is stored under the alpha
    // they had, so they show it blended again.
    uint64_t under_alpha = 0;
    PutBackRefusal refusal = PutBackRefusal::NONE;
    std::string reason;           // what the refusal says, "" when the file went back
    uint64_t refused_pixels = 0;  // OUTSIDE_TABLE, TABLE_PIXELS: how many pixels
    int first_x = -1;             // and where the first one is
    int first_y = -1;
};

// Stores edited, the file the job wrote for picture j (counted from 0 in the file) of the TIM2
// file of size bytes at extracted, showing colour table `palette` (0: the first) or mipmap level
// `level` (0: the picture itself), with settings, into the same picture of the TIM2 file at file,
// which has the same layout (a copy of extracted, perhaps with other edits stored already; it may
// be extracted itself). The colours the job wrote are worked out from extracted; only the bits of
// changed pixels or entries change in file. 0 when stored (nothing changed is stored too), -1 when
// refused: result says why, and file is as it was.
int tim2_file_put_back(const uint8_t* extracted, uint8_t* file, size_t size, int j, int palette, int level,
                       const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result);

// The width and height a file of that picture, table or level has; -1 when the job writes none
// (result says why).
int tim2_file_shown_size(const uint8_t* file, size_t size, int j, int palette, int level, int& width, int& height,
                         PutBackResult& result);
