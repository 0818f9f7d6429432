// The images a command is given: folders searched for them (for `all`), each opened and recognised,
// with the reason said when it cannot be.
#pragma once

#include <string>
#include <vector>

#include "common/workspace.h"
#include "disc/disc.h"

struct ImageFile {
    std::string path;         // UTF-8, as given or found
    std::string stem;         // its file name without the extension: the name of its output folder
    bool found_in_folder;     // found by searching a folder (a file there that is no image is passed over)
};

// The images the paths name. With search_folders, a folder stands for the regular files in it (not
// in its subfolders), in the order of their names; otherwise a folder is an image that cannot be
// opened. A folder that cannot be read is said, and status becomes 1.
std::vector<ImageFile> expand_paths(const std::vector<std::string>& paths, bool search_folders, int& status);

struct OpenImage {
    PlatformFile file = INVALID_FILE;
    DiscKind kind = 0;
    int check = DISC_UNREADABLE;  // a DiscCheck
};

// Opens and recognises the image. 0 when it is one of the game's disc images; otherwise the reason is
// said and the exit status it calls for comes back (1 cannot be opened, 2 no disc image of the game,
// 4 cannot be read), and the file stays open when it could be opened. A file found in a folder that
// is no disc image is only noted, with status 0 and check not DISC_IMAGE.
int open_image(const ImageFile& image, OpenImage& open);
