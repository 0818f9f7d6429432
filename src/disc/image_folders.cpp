// Finding the files of a folder, and naming the output folders of several images.
#include "disc/image_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/utf8_path.h"

std::vector<std::string> files_of_folder(const std::string& folder, std::string& problem) {
    problem.clear();
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator entry(utf8_path(folder), error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file(error))
            found.push_back(entry->path());
    if (error) {
        problem = error.message();
        return {};
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> files;
    for (const std::filesystem::path& file : found)
        files.push_back(path_text(file));
    return files;
}

std::string path_stem(const std::string& path) {
    return path_text(utf8_path(path).stem());
}

std::string ImageFolderNames::next(const std::string& stem) {
    for (int n = 1;; n++) {
        std::string name = n == 1 ? stem : stem + "~" + std::to_string(n);
        std::string key = name;
        for (char& c : key)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (taken_.insert(key).second)
            return name;
    }
}
