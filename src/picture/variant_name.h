// The names of a picture's further colour tables and levels: the picture's own name with ".PAL<n>"
// or ".MIP<n>" before the extension (FACE.PAL1.PNG, FACE.MIP2.BMP), n the table's or level's number
// counted from 0 (the picture itself being 0 of both). A member's name is cut at its first ".", so
// no other member's picture can be named so; the "~N" of a name taken goes before the extension.
#pragma once

struct Worker;

// The most colour tables a picture can state: a 16-bit colour count of 16-colour tables.
constexpr int MAX_COLOUR_TABLES = 65535 / 16;
// The most levels a picture can state: a byte.
constexpr int MAX_LEVELS = 255;

// ".BMP" or ".PNG" for format, with the variant of the worker's picture in hand before it (its
// picture_palette or picture_level, when not 0). The text lasts for the program's run.
const char* picture_extension(const Worker& worker, int format);
