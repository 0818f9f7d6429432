// The name of every output file: the output folder, the member's name, a picture index, an extension.
#pragma once

#include <cstddef>

// Writes program_directory + base_name + index text + extension into path. The name part is made
// safe: it cannot leave the output folder or name a device. Returns 0, or -1 when it does not fit.
int make_output_path(const char* base_name, int picture_index, const char* extension, char* path,
                     size_t capacity);

// Three characters for 0 to 3,599 ("000" ... "999", "A00" ... "Z99"), decimal digits from 3,600 on,
// nothing for a negative index. Returns the characters written (at most 11 plus the terminator).
int make_index_text(int picture_index, char* text);
