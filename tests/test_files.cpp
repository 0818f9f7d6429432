// Whole files for the tests, through the standard library's streams and paths made from UTF-8.
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::filesystem::path utf8_path(const std::string& path) {
    // A path made from char8_t text is read as UTF-8 on every platform, while plain char text
    // would follow the code page on Windows.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string utf8_name(const std::filesystem::path& path) {
    std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

template <typename Bytes>
Bytes read_whole(const std::string& path) {
    // Binary mode keeps line ends and other bytes as they are on Windows too.
    std::ifstream in(utf8_path(path), std::ios::binary);
    if (!in) {
        // The failure is recorded but the test goes on with an empty result. An empty file gives
        // the same result without a failure.
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
}

void write_whole(const std::string& path, const char* bytes, size_t size) {
    std::ofstream out(utf8_path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so the check after it also catches a write that
    // fails only then.
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

}  // namespace

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(utf8_path(folder)))
        names.push_back(utf8_name(entry.path()));
    // The directory is listed in no particular order, so the names are sorted to let tests compare
    // them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    return read_whole<std::vector<uint8_t>>(path);
}

std::string file_text(const std::string& path) {
    return read_whole<std::string>(path);
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // An empty vector makes an empty file, and an earlier file of the name is cut to nothing
    // first.
    write_whole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void write_text(const std::string& path, const std::string& text) {
    write_whole(path, text.data(), text.size());
}
