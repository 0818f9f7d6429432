// The text of a skip line.
#include "common/skip_text.h"

#include "common/output_name.h"

// Joins the report's parts into one line; a picture_number of 0 or below gives the whole-member
// form.
std::string skip_text(const char* member_path, int picture_number, const char* reason) {
    if (picture_number > 0)
        return std::string(member_path) + ": picture " + skip_picture_index(picture_number) + " skipped: " + reason;
    return std::string(member_path) + ": skipped: " + reason;
}

std::string skip_picture_index(int picture_number) {
    char text[16];
    // Reports count from 1, the index from 0: 4 becomes 3.
    make_index_text(picture_number - 1, text);
    return text;
}
