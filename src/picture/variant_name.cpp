// The extension of a picture file, with the colour table or level it shows.
#include "picture/variant_name.h"

#include "common/worker.h"
#include "common/workspace.h"

std::string picture_extension(const Worker& worker, int format) {
    std::string extension;
    if (worker.picture_level > 0)
        extension = ".MIP" + std::to_string(worker.picture_level);
    else if (worker.picture_palette > 0)
        extension = ".PAL" + std::to_string(worker.picture_palette);
    return extension + (format == FORMAT_BMP ? ".BMP" : ".PNG");
}
