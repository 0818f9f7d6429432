// UTF-8 paths to and from std::filesystem.
#include "common/utf8_path.h"

std::filesystem::path utf8_path(const std::string& text) {
    // char8_t marks the bytes as UTF-8; plain char would be read in the system's narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_text(const std::filesystem::path& path) {
    // string() need not give UTF-8 on Windows.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
