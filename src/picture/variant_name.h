// The names of a picture's further colour tables and levels: the picture's own name with ".PAL<n>"
// or ".MIP<n>" before the extension (FACE.PAL1.PNG, FACE.MIP2.BMP), n the table's or level's number
// counted from 0 (the picture itself being 0 of both). A member's name is cut at its first ".", so
// only a variant of a picture of the same name can take such a name; then the "~N" of a name taken
// goes before the ".PAL" or ".MIP", and a variant takes its picture's (common/output_name.h).
#pragma once

#include <string>

struct Worker;

// ".BMP" or ".PNG" for format, with the variant of the worker's picture in hand before it (its
// picture_palette or picture_level, when not 0).
std::string picture_extension(const Worker& worker, int format);
