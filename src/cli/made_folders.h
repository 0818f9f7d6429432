// The output folders a job makes, taken away again when the job took nothing, so it leaves no empty
// folder behind; a folder that was there before stays.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class MadeFolders {
public:
    // Before the folder (UTF-8) is made: which of it and the folders above it are missing.
    explicit MadeFolders(const std::string& folder);
    // Removes them, the deepest first, each only while it is an empty folder (not a link); stops at
    // the first that holds something.
    void remove_empty() const;

private:
    std::vector<std::filesystem::path> missing;  // the deepest first
};
