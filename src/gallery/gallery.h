// The gallery of a job: one self-contained HTML page beside the files, to browse every picture,
// play every sound and read what was skipped. Built from a plain model of what came out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A further colour table or mipmap level of a picture, written as a file of its own.
struct GalleryVariant {
    std::string file;
    int number = 0;  // the table's or the level's, counted from 0 (the picture itself)
    int width = 0;
    int height = 0;
    std::string kind;
};

struct GalleryPicture {
    std::string file;         // relative to the page, "/" between folders, UTF-8
    std::string member_path;  // the member's path on the disc
    int width = 0;
    int height = 0;
    std::string kind;         // "8-bit", "32-bit, with alpha", ...
    std::vector<GalleryVariant> palettes;  // its further colour tables, in order
    std::vector<GalleryVariant> levels;    // its further mipmap levels, in order
};

struct GallerySound {
    std::string file;
    std::string member_path;
    uint32_t frames = 0;  // samples per channel
    int rate = 0;
    int channels = 0;
    bool looped = false;  // the WAV's smpl chunk gives a loop, or the FLAC's LOOPSTART and LOOPLENGTH
    uint32_t loop_start = 0;  // first and last sample of the loop, per channel
    uint32_t loop_end = 0;
};

struct GallerySkip {
    std::string member_path;
    int picture_number = 0;  // 1 for the member's first picture; 0: the whole member; MORE_SKIPS:
                             // the count, in reason, of the member's skips not named (skip_report.h)
    std::string reason;
};

// The skips the lines stand for: one each, a count line its count.
uint64_t gallery_skip_total(const std::vector<GallerySkip>& skipped);

struct Gallery {
    std::string title;  // the disc image's file name
    std::vector<GalleryPicture> pictures;
    std::vector<GallerySound> sounds;
    std::vector<GallerySkip> skipped;
    std::string top_page;  // the run's top page, relative to this page ("../index.html"); empty: none
};

// One image's gallery on the top page of several.
struct GalleryLink {
    std::string title;
    std::string page;  // relative to the top page: "TEX/index.html"
    size_t pictures = 0;
    size_t sounds = 0;
    size_t skipped = 0;
};

// The file name every gallery page has in its folder.
constexpr const char* GALLERY_PAGE_NAME = "index.html";
// The title of the top page that links the pages of several images.
constexpr const char* GALLERY_TOP_TITLE = "Disc images";

// "4-bit", "8-bit", "16-bit", "24-bit" or "32-bit", with ", blended" or ", with alpha" when the
// picture carries an alpha (32-bit, or indexed with a translucent palette: colours not COLOURS_PALETTE).
std::string gallery_picture_kind(int depth, int colours);


// The pages, as UTF-8 HTML: every name and path escaped, every link relative and percent-encoded.
std::string gallery_page(const Gallery& gallery);
std::string gallery_top_page(const std::string& title, const std::vector<GalleryLink>& images);

// Writes page as folder/GALLERY_PAGE_NAME (folder UTF-8, empty: the current folder) by way of a
// temporary file of this process renamed over it (common/output_file.h), so a failed write leaves an
// earlier page whole, two jobs writing one folder each leave a whole page, an interrupt leaves no
// temporary, and a link planted under the name is replaced, not followed. Nothing once a stop was
// asked. Empty, or what went wrong.
std::string gallery_write_page(const std::string& folder, const std::string& page);
// The same for any file of the gallery's own beside the page: text as the file named name.
std::string gallery_write_file(const std::string& folder, const char* name, const std::string& text);

// The playlist of the job's sound files, as --playlist writes it beside them.
constexpr const char* PLAYLIST_NAME = "playlist.m3u8";
// An extended M3U playlist in UTF-8: "#EXTM3U", then for each sound in the order the job wrote them
// (the walk's order) "#EXTINF:" its length in whole seconds (rounded to the nearest) "," its file
// name without the extension, and the file's path from the playlist's folder on, "/" between folders.
std::string gallery_playlist(const Gallery& gallery);

// Text as HTML text or attribute value; a relative path as a URL path (each byte but letters,
// digits, "-._~" and "/" as %XX).
std::string html_escape(std::string_view text);
std::string url_path(std::string_view relative);
