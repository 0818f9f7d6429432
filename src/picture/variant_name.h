// The names of a picture's further colour tables and levels: the picture's own name with ".PAL<n>"
// or ".MIP<n>" before the extension (FACE.PAL1.PNG, FACE.MIP2.BMP), n the table's or level's number
// counted from 0 (the picture itself being 0 of both). A member's name is cut at its first ".", so
// only a variant of a picture of the same name can take such a name; then the "~N" of a name taken
// goes before the ".PAL" or ".MIP", and a variant takes its picture's (common/output_name.h).
#pragma once

#include <string>

#include "common/written_file.h"

// ".BMP" or ".PNG" for format, with the picture's variant before it (its palette or level, when not 0).
std::string picture_extension(const WrittenPicture& picture, int format);
// Whether the picture is a further colour table or level of the one named before it.
constexpr bool picture_follows(const WrittenPicture& picture) {
    return picture.palette > 0 || picture.level > 0;
}
