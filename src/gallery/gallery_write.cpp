// The page onto the disc, through a temporary file of this process, renamed over the page once whole.
#include <string>

#include "common/output_file.h"
#include "common/platform.h"
#include "gallery/gallery.h"

std::string gallery_write_page(const std::string& folder, const std::string& page) {
    std::string path = folder;
    if (!path.empty() && !platform_is_separator(path.back()) && path.back() != '/')
        path += '/';
    return output_write_page(path + GALLERY_PAGE_NAME, page);
}
