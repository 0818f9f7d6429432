// The line that names one skip, as the front ends show and keep it.
#pragma once

#include <string>

// "PATH: skipped: REASON" for a whole member, "PATH: picture 003 skipped: REASON" for one picture of it
// (picture_number 1 for the first); UTF-8, as the skip report gives its parts. A reason that begins
// with a part of the picture skipped alone, a further colour table or mipmap level ("colour table 2
// does not fit the picture ..."), is that part's skip: "PATH: picture 003: colour table 2 skipped:
// does not fit the picture ...", the picture itself written.
std::string skip_text(const char* member_path, int picture_number, const char* reason);

// "003": a picture named by the index its file name would carry (TABLES003.BMP), counted from 000, for
// the picture a skip report numbers from 1 (picture_number 4).
std::string skip_picture_index(int picture_number);
