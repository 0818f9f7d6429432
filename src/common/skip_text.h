// The line that names one skip, as the front ends show and keep it.
#pragma once

#include <string>

// "PATH: skipped: REASON" for a whole member, "PATH: picture N skipped: REASON" for one picture of it
// (picture_number 1 for the first); UTF-8, as the skip report gives its parts.
std::string skip_text(const char* member_path, int picture_number, const char* reason);
