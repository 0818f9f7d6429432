// Rebuild: an image's copy with the edited files of a folder put back into their members, every
// member in its place and every other byte as it was.
#pragma once

#include <cstdint>
#include <string>

struct RebuildRequest {
    std::string image;   // read only
    std::string folder;  // what a job wrote from the image, perhaps edited since
    std::string output;  // the new image
    bool force = false;  // an existing output is replaced
};

// What a rebuild says as it goes: each line, and its progress through the copy.
struct RebuildTelling {
    void (*line)(const std::string& text) = nullptr;
    void (*progress)(uint64_t done, uint64_t whole) = nullptr;
};

// 0 when every edited file went back (or none was edited), 5 when one was refused, 2 when the
// manifest names another image or the image's members changed (nothing written), 1 for a request
// that cannot be done (paths, an existing output without force), 3 or 4 when writing or reading failed.
int run_rebuild(const RebuildRequest& request, const RebuildTelling& telling);

// Whether a manifest's path may be read below the folder: relative, "/" between its parts, no part
// empty, "." or "..", no backslash, no drive, no control character.
bool manifest_path_safe(const std::string& path);
