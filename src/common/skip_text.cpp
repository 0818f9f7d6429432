// The text of a skip line.
#include "common/skip_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/number_text.h"
#include "common/output_name.h"
#include "common/skip_report.h"

namespace {

// The parts of a picture that are skipped alone, as a reason names them first, with their numbers.
constexpr const char* SKIPPED_PARTS[] = {"colour tables ", "colour table ", "mipmap levels ", "mipmap level "};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes of the part a reason begins with ("colour table 2", "mipmap levels 2 to 3"), 0 when none.
size_t skipped_part_length(const char* reason) {
    for (const char* part : SKIPPED_PARTS) {
        const size_t length = strlen(part);
        if (strncmp(reason, part, length) != 0)
            continue;
        const char* at = reason + length;
        if (!is_digit(*at))
            return 0;
        while (is_digit(*at))
            at++;
        if (strncmp(at, " to ", 4) == 0 && is_digit(at[4]))
            for (at += 4; is_digit(*at); at++) {
            }
        return *at == ' ' ? static_cast<size_t>(at - reason) : 0;
    }
    return 0;
}

}  // namespace

std::string skip_text(const char* member_path, int picture_number, const char* reason) {
    if (picture_number == MORE_SKIPS) {
        const uint64_t count = strtoull(reason, nullptr, 10);
        return "… and " + thousands(count) + (count == 1 ? " more skip in " : " more skips in ") + member_path;
    }
    const size_t part = picture_number > 0 ? skipped_part_length(reason) : 0;
    if (part > 0)
        return std::string(member_path) + ": picture " + skip_picture_index(picture_number) + ": " +
               std::string(reason, part) + " skipped: " + (reason + part + 1);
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
