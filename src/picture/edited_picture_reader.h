// Reading an edited picture file back: a BMP or a PNG, told apart by its first bytes, into an
// EditedPicture. The bytes are outside input; any bytes give a picture or a reason, never a read
// outside them, and never more memory than pixel_limit pixels need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/edited_picture.h"

// The picture in the size bytes at bytes, whatever the file is called. Returns 0 with picture filled,
// or -1 with reason saying why it cannot be taken ("a JPEG file", "not a BMP or PNG file", "a BMP
// whose pixel rows run past the end of the file", ...), picture then left empty. A picture of more
// than pixel_limit pixels is refused before its pixels are decoded; the memory taken is at most 5
// bytes a pixel (colours and indices) beside libpng's own rows.
// A BMP never says alpha (has_alpha false, alpha 255, the fourth byte of a 32-bit pixel ignored); a
// PNG's 16-bit samples are scaled to 8 bits, rounded; a palette file's indices past its palette refuse
// the file, naming the first such pixel.
int read_edited_picture(const uint8_t* bytes, size_t size, uint64_t pixel_limit, EditedPicture& picture,
                        std::string& reason);

// The two readers read_edited_picture chooses between, for a file already known by its signature;
// on -1 the picture may hold what was read before the fault.
int read_edited_bmp(const uint8_t* bytes, size_t size, uint64_t pixel_limit, EditedPicture& picture,
                    std::string& reason);
int read_edited_png(const uint8_t* bytes, size_t size, uint64_t pixel_limit, EditedPicture& picture,
                    std::string& reason);
