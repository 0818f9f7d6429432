// Extensions of the pictures' variants, made once at compile time: a claimed name may be kept until
// its member's turn, so its extension is text that lasts.
#include "picture/variant_name.h"

#include <array>

#include "common/worker.h"
#include "common/workspace.h"

namespace {

// ".PAL4095.BMP" and its terminator.
struct ExtensionText {
    char text[13] = {};
};

template <int COUNT>
constexpr std::array<ExtensionText, COUNT + 1> make_extensions(const char* kind, const char* format) {
    std::array<ExtensionText, COUNT + 1> table{};
    for (int n = 0; n <= COUNT; n++) {
        char* out = table[n].text;
        int k = 0;
        if (n > 0) {
            out[k++] = '.';
            for (const char* c = kind; *c != '\0'; c++)
                out[k++] = *c;
            char digits[8] = {};
            int d = 0;
            for (int v = n; v > 0; v /= 10)
                digits[d++] = static_cast<char>('0' + v % 10);
            while (d > 0)
                out[k++] = digits[--d];
        }
        for (const char* c = format; *c != '\0'; c++)
            out[k++] = *c;
    }
    return table;
}

constexpr auto PALETTE_BMP = make_extensions<MAX_COLOUR_TABLES>("PAL", ".BMP");
constexpr auto PALETTE_PNG = make_extensions<MAX_COLOUR_TABLES>("PAL", ".PNG");
constexpr auto LEVEL_BMP = make_extensions<MAX_LEVELS>("MIP", ".BMP");
constexpr auto LEVEL_PNG = make_extensions<MAX_LEVELS>("MIP", ".PNG");

static_assert(PALETTE_PNG[0].text[0] == '.' && PALETTE_PNG[0].text[1] == 'P' && PALETTE_PNG[0].text[4] == '\0');
static_assert(PALETTE_BMP[MAX_COLOUR_TABLES].text[4] == '4' && PALETTE_BMP[MAX_COLOUR_TABLES].text[8] == '.');

}  // namespace

const char* picture_extension(const Worker& worker, int format) {
    const bool bmp = format == FORMAT_BMP;
    if (worker.picture_level > 0 && worker.picture_level <= MAX_LEVELS)
        return (bmp ? LEVEL_BMP : LEVEL_PNG)[worker.picture_level].text;
    if (worker.picture_palette > 0 && worker.picture_palette <= MAX_COLOUR_TABLES)
        return (bmp ? PALETTE_BMP : PALETTE_PNG)[worker.picture_palette].text;
    return bmp ? ".BMP" : ".PNG";
}
