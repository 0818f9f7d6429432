// The page (and the playlist) onto the disc, through a temporary file of this process, renamed over
// the file once whole.
#include <string>

#include "common/output_file.h"
#include "common/platform.h"
#include "gallery/gallery.h"

std::string gallery_write_page(const std::string& folder, const std::string& page) {
    return gallery_write_file(folder, GALLERY_PAGE_NAME, page);
}

std::string gallery_write_file(const std::string& folder, const char* name, const std::string& text) {
    std::string path = folder;
    // An empty folder gets no slash, so the file lands in the current directory and not at the
    // root.
    if (!path.empty() && !platform_is_separator(path.back()) && path.back() != '/')
        path += '/';
    return output_write_page(path + name, text);
}

std::string gallery_playlist(const Gallery& gallery) {
    std::string text = "#EXTM3U\n";
    for (const GallerySound& sound : gallery.sounds) {
        // Rounded to the nearest second, halves up: 66150 frames at 44100 give 176400 / 88200 = 2.
        // A rate of zero or less gives 0 and never reaches the division.
        const uint64_t seconds = sound.rate > 0 ? (2 * uint64_t{sound.frames} + static_cast<uint64_t>(sound.rate)) /
                                                      (2 * static_cast<uint64_t>(sound.rate))
                                                : 0;
        const size_t slash = sound.file.rfind('/');
        std::string title = sound.file.substr(slash == std::string::npos ? 0 : slash + 1);
        const size_t dot = title.rfind('.');
        // Only the last extension goes: "sounds/a.b.wav" is titled "a.b", while a bare ".wav"
        // stays whole, as its title would otherwise be empty.
        if (dot != std::string::npos && dot > 0)
            title.erase(dot);
        text += "#EXTINF:" + std::to_string(seconds) + "," + title + "\n" + sound.file + "\n";
    }
    return text;
}
