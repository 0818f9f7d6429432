// Names and paths made safe for the page: HTML escapes and percent-encoded relative links.
#include "gallery/gallery.h"

// Makes text fit for the page byte by byte: one function replaces the five characters HTML reads
// as markup, so the result also fits inside quoted attributes, the other percent-encodes a
// relative path.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string url_path(std::string_view relative) {
    constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(relative.size());
    for (char c : relative) {
        // A plain char may be negative, and would then index HEX out of range.
        const unsigned char b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            out += c;
        } else {
            // High four bits first: a space, 0x20, becomes %20, and a percent sign itself becomes
            // %25.
            out += '%';
            out += HEX[b >> 4];
            out += HEX[b & 0x0F];
        }
    }
    return out;
}
