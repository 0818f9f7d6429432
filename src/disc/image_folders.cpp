// Finding the files of a folder, and naming the output folders of several images.
#include "disc/image_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/utf8_path.h"

namespace {

// What a file that is neither a regular file nor a folder is, by its type (a link's target's type).
SpecialFile special_file_of(std::filesystem::file_type type) {
    switch (type) {
    case std::filesystem::file_type::not_found: return SpecialFile::LINK_TO_NOTHING;
    case std::filesystem::file_type::fifo: return SpecialFile::FIFO;
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return SpecialFile::DEVICE;
    case std::filesystem::file_type::socket: return SpecialFile::SOCKET;
    // Regular files and folders never reach this, since files_of_folder sorts them out first; what
    // does is a type such as unknown.
    default: return SpecialFile::OTHER;
    }
}

}  // namespace

const char* special_file_text(SpecialFile kind) {
    switch (kind) {
    case SpecialFile::LINK_TO_NOTHING: return "a link that leads nowhere";
    case SpecialFile::FIFO: return "a FIFO";
    case SpecialFile::DEVICE: return "a device";
    case SpecialFile::SOCKET: return "a socket";
    case SpecialFile::OTHER: break;
    }
    return "not a regular file";
}

std::vector<std::string> files_of_folder(const std::string& folder, std::string& problem,
                                         std::vector<PassedOverFile>* passed_over) {
    problem.clear();
    std::error_code error;
    std::vector<std::filesystem::path> found;
    std::vector<std::pair<std::filesystem::path, SpecialFile>> others;
    // A failed open or increment sets error and ends the loop, so the test after it catches both.
    for (std::filesystem::directory_iterator entry(utf8_path(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        // A link that leads nowhere has the type not_found, with the system's "no such file".
        std::error_code status_error;
        // status follows links, so a link to a file is listed like the file and a link to a folder
        // is skipped like a folder.
        const std::filesystem::file_status status = entry->status(status_error);
        // Any other failure on a single entry gives up the whole folder, rather than returning a
        // list that silently lacks a file.
        if (status_error && status.type() != std::filesystem::file_type::not_found) {
            error = status_error;
            break;
        }
        if (std::filesystem::is_regular_file(status))
            found.push_back(entry->path());
        else if (!std::filesystem::is_directory(status))
            others.emplace_back(entry->path(), special_file_of(status.type()));
    }
    if (error) {
        problem = error.message();
        return {};
    }
    // The directory iterator promises no order, so without this sort the result could differ
    // between systems.
    std::sort(found.begin(), found.end());
    std::vector<std::string> files;
    for (const std::filesystem::path& file : found)
        files.push_back(path_text(file));
    // Entries are appended to what the caller's list already holds, and a folder that fails leaves
    // that list untouched.
    if (passed_over != nullptr) {
        std::sort(others.begin(), others.end());
        for (const auto& [path, kind] : others)
            passed_over->push_back({path_text(path), kind});
    }
    return files;
}

// Only the last extension goes: "a/disc.tar.gz" gives "disc.tar".
std::string path_stem(const std::string& path) {
    return path_text(utf8_path(path).stem());
}

// Given "Disc", "DISC" and "disc~2" in turn, it returns "Disc", "DISC~2" and "disc~2~2", because
// suffixed names are taken too.
std::string ImageFolderNames::next(const std::string& stem) {
    for (int n = 1;; n++) {
        std::string name = n == 1 ? stem : stem + "~" + std::to_string(n);
        std::string key = name;
        // Only the key is lowered, the returned name keeping its case; UTF-8 bytes above ASCII
        // stay as they are.
        for (char& c : key)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        // insert both tests the key and reserves it; second is false when it was already there.
        if (taken_.insert(key).second)
            return name;
    }
}
