// The extension of a picture file, with the colour table or level it shows.
#include "picture/variant_name.h"

#include "common/workspace.h"

std::string picture_extension(const WrittenPicture& picture, int format) {
    std::string extension;
    if (picture.level > 0)
        extension = ".MIP" + std::to_string(picture.level);
    else if (picture.palette > 0)
        extension = ".PAL" + std::to_string(picture.palette);
    return extension + (format == FORMAT_BMP ? ".BMP" : ".PNG");
}
