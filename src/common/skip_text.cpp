// The text of a skip line.
#include "common/skip_text.h"

std::string skip_text(const char* member_path, int picture_number, const char* reason) {
    if (picture_number > 0)
        return std::string(member_path) + ": picture " + std::to_string(picture_number) + " skipped: " + reason;
    return std::string(member_path) + ": skipped: " + reason;
}
