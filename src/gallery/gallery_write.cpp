// The page onto the disc: a temporary file beside it, renamed over the page once it is whole.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/utf8_path.h"
#include "gallery/gallery.h"

std::string gallery_write_page(const std::string& folder, const std::string& page) {
    const std::filesystem::path directory = folder.empty() ? std::filesystem::path(".") : utf8_path(folder);
    const std::filesystem::path target = directory / GALLERY_PAGE_NAME;
    // No output file of a job ends in ".partial": the temporary name is the gallery's own.
    const std::filesystem::path partial = directory / (std::string(GALLERY_PAGE_NAME) + ".partial");
    std::error_code error;
    std::filesystem::remove(partial, error);  // a link left under the name goes, not what it points to
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return "cannot be made";
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(partial, error);
            return "cannot be written whole";
        }
    }
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return "cannot be put in place";
    }
    return {};
}
