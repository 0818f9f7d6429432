// Reading libvorbis's quality: at most two decimals, within OGG_QUALITY_LEAST and OGG_QUALITY_MOST.
#include "sound/ogg_quality.h"

#include "common/workspace.h"

int ogg_quality_hundredths(const std::string& text) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    at += negative ? 1 : 0;
    int whole = 0;
    size_t digits = 0;
    // Stopping at three digits keeps whole below 1,000, so nothing overflows; a fourth digit stays
    // unread and the end check refuses the text.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3; at++, digits++)
        whole = whole * 10 + (text[at] - '0');
    if (digits == 0)
        return OGG_QUALITY_REFUSED;
    int fraction = 0;
    if (at < text.size() && text[at] == '.') {
        at++;
        size_t places = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && places < 2; at++, places++)
            fraction = fraction * 10 + (text[at] - '0');
        if (places == 0)
            return OGG_QUALITY_REFUSED;
        // A lone decimal is tenths: "4.5" reads 5 and becomes 50, while "4.05" stays 5.
        fraction *= places == 1 ? 10 : 1;
    }
    // Catches a third decimal, a space or any other leftover.
    if (at != text.size())
        return OGG_QUALITY_REFUSED;
    // The sign covers the sum, so "-0.25" gives -25.
    const int value = (negative ? -1 : 1) * (100 * whole + fraction);
    return value >= OGG_QUALITY_LEAST && value <= OGG_QUALITY_MOST ? value : OGG_QUALITY_REFUSED;
}
