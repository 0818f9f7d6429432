// An edited picture file back into the picture member it was written from: a TIM2 file or a pack
// (an OOCH member once decompressed), changed in place, its size and every byte but the edited
// pixels' or colour-table entries' as they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/edited_picture.h"
#include "picture/tim2_put_back.h"

// Stores edited, the file the job wrote for picture picture_number of the member (numbered as the
// job numbers them: -1 for the one picture of a member of one, which 0 names too; a pack's across
// its TIM2 entries), showing colour table `palette` or mipmap level `level` (0: the picture's
// own), written with settings. 0 when stored, -1 when refused (result says why; the member is then
// as it was). The rules are tim2_file_put_back's (picture/tim2_put_back.h).
int tim2_put_back(uint8_t* member, size_t size, int picture_number, int palette, int level,
                  const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result);

// The same, with the colours the job wrote worked out from extracted, the member as it was extracted
// (size bytes), while member may hold other files' edits already: each file is compared with what
// the job wrote for it, whatever went back before it, and only its own changes are stored.
int tim2_put_back_over(const uint8_t* extracted, uint8_t* member, size_t size, int picture_number, int palette, int level,
                       const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result);

// The width and height the file of that picture, table or level has, for a check or a message
// before a file is read; -1 when the job writes no such file (result says why).
int tim2_put_back_size(const uint8_t* member, size_t size, int picture_number, int palette, int level, int& width,
                       int& height, PutBackResult& result);
