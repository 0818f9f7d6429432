// Which folders of an output path a job makes, and taking them away again.
#include "cli/made_folders.h"

#include <system_error>

#include "common/utf8_path.h"

MadeFolders::MadeFolders(const std::string& folder) {
    std::filesystem::path path = utf8_path(folder).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();  // "out/" is "out"
    std::error_code error;
    while (!path.empty() && path.has_filename() && !std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        missing.push_back(path);
        path = path.parent_path();
    }
}

void MadeFolders::remove_empty() const {
    for (const std::filesystem::path& folder : missing) {
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) ||
            !std::filesystem::is_empty(folder, error) || error || !std::filesystem::remove(folder, error))
            return;
    }
}
