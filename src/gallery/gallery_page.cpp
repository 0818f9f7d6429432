// The gallery pages: HTML, CSS and a little JavaScript in one file that needs nothing else.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "common/number_text.h"
#include "common/skip_report.h"
#include "common/skip_text.h"
#include "common/workspace.h"
#include "common/written_file.h"
#include "gallery/gallery.h"
#include "gallery/page_assets.h"

namespace {

// Thumbnails fill a box of this size: pictures smaller than it are enlarged by the largest whole
// factor that fits, larger ones made smaller to fit.
constexpr int THUMB_WIDTH = 160;
constexpr int THUMB_HEIGHT = 120;

// Said by the page's script when the filter finds nothing.
constexpr const char* NOTHING_MATCHES = "<p id=\"nothing\" class=\"nothing\" hidden></p>\n";

// Zero takes the plural: "0 pictures", "1 picture", "2 pictures".
std::string counted(size_t count, const char* one, const char* many) {
    return thousands(count) + " " + (count == 1 ? one : many);
}

// m:ss.mmm
std::string play_time(uint64_t samples, int rate) {
    // Multiplying first keeps the milliseconds: 66150 samples at 44100 Hz make 1500, shown as
    // "0:01.500". The rest is cut off, not rounded. A rate of 0 or less gives "0:00.000" instead
    // of a division by zero.
    const uint64_t milliseconds = rate > 0 ? samples * 1000 / static_cast<uint64_t>(rate) : 0;
    char text[32];
    // Minutes are not carried into hours: 3725000 milliseconds read "62:05.000".
    snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(milliseconds / 60000),
             static_cast<unsigned long long>(milliseconds / 1000 % 60),
             static_cast<unsigned long long>(milliseconds % 1000));
    return text;
}

std::string channel_text(int channels) {
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
}

// Leaves the body open, so the caller must close body and html. The title is escaped here and must
// come in as plain text; the style sheets go in as they are, since escapes are not decoded inside
// a style element.
void page_head(std::string& out, const std::string& title, bool variants = false) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += html_escape(title);
    out += "</title>\n<style>";
    out += GALLERY_STYLE;
    if (variants)
        out += GALLERY_VARIANT_STYLE;
    out += "</style>\n</head>\n<body>\n";
}

// A section's heading with the count of what the filter shows ("12 of ") before the total.
void section_head(std::string& out, const char* id, const char* heading, size_t total) {
    // Leaves the section open for the caller to close after its items. The "shown" span is written
    // empty, so without the script the heading gives the total alone.
    out += "<section id=\"";
    out += id;
    out += "\" data-group>\n<h2>";
    out += heading;
    out += " <span class=\"muted\">(<span class=\"shown\"></span>" + thousands(total) + ")</span></h2>\n";
}

// The filter finds an item by the words of this text: names, paths, kinds.
std::string find_text(std::initializer_list<std::string_view> parts) {
    // Empty parts are dropped, so they leave no double space: "A.WAV", "" and "loop" give "A.WAV
    // loop". Escaping happens once, over the joined text, so the parts must come in unescaped.
    std::string text;
    for (std::string_view part : parts) {
        if (part.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += part;
    }
    return html_escape(text);
}

std::string size_text(int width, int height) {
    // Digits and the sign between them need no escaping, so callers may put this straight into an
    // attribute or text.
    return std::to_string(width) + " × " + std::to_string(height);
}

// A picture of several colour tables: a row of small swatches, each the picture in one table, the
// first pressed; a click shows that table on the card (the page's script).
void table_swatches(std::string& out, const GalleryPicture& picture) {
    out += "<div class=\"tables\" role=\"group\" aria-label=\"Colour tables\">";
    // The facts give the picture's size for the further tables as well; a table's own width and
    // height are not read here.
    const auto swatch = [&](const std::string& file, int number, const std::string& kind) {
        // Percent-encoding makes the path a URL, then escaping makes that URL fit for an
        // attribute; the order matters, as escapes made first would themselves be percent-encoded.
        const std::string link = html_escape(url_path(file));
        out += "<button type=\"button\" data-variant data-file=\"" + link + "\" data-name=\"" + html_escape(file) +
               "\" data-facts=\"" + html_escape(size_text(picture.width, picture.height) + " · " + kind) +
               "\" data-label=\"table " + std::to_string(number) + "\" title=\"Colour table " + std::to_string(number) +
               "\" aria-pressed=\"" + (number == 0 ? "true" : "false") + "\"><img src=\"" + link +
               "\" loading=\"lazy\" alt=\"" + std::to_string(number) + "\"></button>";
    };
    // The picture itself stands as table 0, which is what marks its swatch as pressed.
    swatch(picture.file, 0, picture.kind);
    for (const GalleryVariant& table : picture.palettes)
        swatch(table.file, table.number, table.kind);
    out += "</div>";
}

// A picture's further mipmap levels beside it, each at its size or a whole factor larger, to the 32
// pixels of a small box; a click opens it in the viewer.
void level_row(std::string& out, const GalleryPicture& picture) {
    out += "<div class=\"levels\" role=\"group\" aria-label=\"Mipmap levels\">";
    for (const GalleryVariant& level : picture.levels) {
        // At least 1, so a level that states no size does not divide by zero below.
        const int largest = std::max(std::max(level.width, level.height), 1);
        // Integer division gives the whole factor: 8 × 4 is enlarged 4 times to 32 × 16, 12 × 12
        // twice to 24 × 24. A level of 32 pixels or more keeps its own size, even when that is
        // larger than the box.
        const int factor = largest >= 32 ? 1 : 32 / largest;
        const std::string link = html_escape(url_path(level.file));
        out += "<a href=\"" + link + "\" data-variant data-name=\"" + html_escape(level.file) + "\" data-facts=\"" +
               html_escape(size_text(level.width, level.height) + " · " + level.kind) + "\" data-label=\"level " +
               std::to_string(level.number) + "\" title=\"Level " + std::to_string(level.number) + ": " +
               size_text(level.width, level.height) + "\"><img src=\"" + link + "\" loading=\"lazy\" alt=\"\" width=\"" +
               std::to_string(std::max(level.width, 1) * factor) + "\" height=\"" +
               std::to_string(std::max(level.height, 1) * factor) + "\"></a>";
    }
    out += "</div>";
}

void picture_card(std::string& out, const GalleryPicture& picture) {
    // Sizes of 0 are raised to 1 for the divisions below; the caption still gives the size as
    // reported.
    const int width = std::max(picture.width, 1);
    const int height = std::max(picture.height, 1);
    // The tighter side decides: 64 × 32 allows 2.5 across and 3.75 down, so 2.5, which is cut to 2
    // and shown as 128 × 64. A picture of 640 × 480 gets 0.25 and is shown as 160 × 120.
    double scale = std::min(static_cast<double>(THUMB_WIDTH) / width, static_cast<double>(THUMB_HEIGHT) / height);
    if (scale >= 1)
        scale = std::floor(scale);
    // A very flat or narrow picture would round to nothing: 2000 × 1 is scaled by 0.08, which
    // leaves a height of 0, raised to 1.
    const long shown_width = std::max(1L, std::lround(width * scale));
    const long shown_height = std::max(1L, std::lround(height * scale));
    // Shown at a whole factor, the pixels stay sharp squares; made smaller, the picture is smoothed.
    // Enlarged, its checkerboard's squares are half a shown pixel.
    std::string look = scale >= 1 ? " class=\"pixelated\"" : "";
    // The scale is whole by now, and its half is cut to whole pixels: 5 gives 2px. At a scale of 1
    // the half would be 0, so no cell size is written.
    if (scale >= 2)
        look += " style=\"--cell:" + std::to_string(static_cast<int>(scale) / 2) + "px\"";
    const std::string link = html_escape(url_path(picture.file));
    const std::string name = html_escape(picture.file);
    const std::string path = html_escape(picture.member_path);
    // The filter finds a picture by its variants' names too, and by what they are.
    std::string variant_words;
    // Gathered unescaped, because find_text escapes the whole text further down; escaping here as
    // well would spoil names that hold "&".
    for (const GalleryVariant& table : picture.palettes)
        variant_words += (variant_words.empty() ? "" : " ") + table.file;
    for (const GalleryVariant& level : picture.levels)
        variant_words += (variant_words.empty() ? "" : " ") + level.file;
    if (!picture.palettes.empty())
        variant_words += " colour tables";
    if (!picture.levels.empty())
        variant_words += " mipmap levels";
    // The image carries its shown width and height, so the browser can keep its place before the
    // lazily loaded file arrives. The link leads to the picture file itself and so works without
    // the script.
    out += "<figure class=\"card\" data-find=\"" +
           find_text({picture.file, picture.member_path, picture.kind, "picture", variant_words}) +
           "\"><a class=\"thumb\" href=\"" + link + "\"><img src=\"" + link +
           "\" loading=\"lazy\" decoding=\"async\" alt=\"\" width=\"" + std::to_string(shown_width) + "\" height=\"" +
           std::to_string(shown_height) + "\"" + look + "></a>";
    // Swatches and levels come after the thumbnail's link has been closed: HTML allows no buttons
    // or links inside a link.
    if (!picture.palettes.empty())
        table_swatches(out, picture);
    if (!picture.levels.empty())
        level_row(out, picture);
    out += "<figcaption><span class=\"name\">" + name + "</span><span class=\"path\">" + path +
           "</span><span class=\"facts\">" + size_text(picture.width, picture.height) + " · " + html_escape(picture.kind) +
           "</span></figcaption></figure>\n";
}

void sound_row(std::string& out, const GallerySound& sound) {
    const std::string name = html_escape(sound.file);
    const std::string path = html_escape(sound.member_path);
    // The length is tested first, since subtracting 5 from a shorter size would wrap round. The
    // match is on capitals only, and the extension decides nothing but the wording for an
    // unreadable header.
    const bool flac = sound.file.size() >= 5 && sound.file.compare(sound.file.size() - 5, 5, ".FLAC") == 0;
    const bool ogg = sound.file.size() >= 4 && sound.file.compare(sound.file.size() - 4, 4, ".OGG") == 0;
    const char* unread = flac  ? "its FLAC header cannot be read"
                         : ogg ? "its Ogg Vorbis headers cannot be read"
                               : "its WAV header cannot be read";
    // A rate of 0 or less stands for a header that could not be read; length and channels are then
    // left out. The text is made of fixed words and numbers alone, which is why it goes into the
    // page unescaped.
    std::string facts = sound.rate <= 0 ? std::string(unread)
                                        : play_time(sound.frames, sound.rate) + " · " +
                                              thousands(static_cast<uint64_t>(sound.rate)) + " Hz · " +
                                              channel_text(sound.channels);
    // The end is the loop's last sample, not the one after it: a loop over the first second at
    // 44100 Hz ends at sample 44099, shown as "0:00.999".
    if (sound.looped && sound.rate > 0)
        facts += " · loop " + play_time(sound.loop_start, sound.rate) + " – " +
                 play_time(sound.loop_end, sound.rate) + " (samples " + thousands(sound.loop_start) + " – " +
                 thousands(sound.loop_end) + ")";
    // Channel words are searchable only when the header was read, as the count means nothing
    // otherwise. A sound without a loop passes an empty part, which find_text drops.
    const std::string find = sound.rate <= 0 ? find_text({sound.file, sound.member_path, "sound"})
                             : find_text({sound.file, sound.member_path, "sound", channel_text(sound.channels),
                                          sound.looped ? "loop" : ""});
    // The players read their sounds' lengths as they come near the screen (the page's script).
    out += "<div class=\"sound\" data-find=\"" + find + "\"><div><span class=\"name\">" + name +
           "</span><span class=\"path\">" + path + "</span><span class=\"facts\">" + facts +
           "</span></div><audio controls preload=\"none\" src=\"" + html_escape(url_path(sound.file)) +
           "\"></audio></div>\n";
}

// The skips a line stands for: one, or the count of a member's skips not named one by one.
uint64_t skips_of(const GallerySkip& skip) {
    // A count line carries its number as the text of its reason: "37" stands for 37 skips. Text
    // that does not start with a number counts as 0.
    return skip.picture_number == MORE_SKIPS ? strtoull(skip.reason.c_str(), nullptr, 10) : 1;
}

void skip_item(std::string& out, const GallerySkip& skip) {
    // Handled before the ordinary line, because here the reason is a count and the picture number
    // a marker, neither fit to be shown as such. The filter finds this line by its member's path
    // and "skipped".
    if (skip.picture_number == MORE_SKIPS) {
        out += "<li data-find=\"" + find_text({skip.member_path, "skipped"}) + "\">… and " +
               thousands(skips_of(skip)) + " more skips in <span class=\"path\">" + html_escape(skip.member_path) +
               "</span></li>\n";
        return;
    }
    out += "<li data-find=\"" + find_text({skip.member_path, "skipped", skip.reason}) + "\"><span class=\"path\">" +
           html_escape(skip.member_path) + "</span>";
    // Number 0 means the whole member, so no picture is named.
    if (skip.picture_number > 0)
        out += " picture " + skip_picture_index(skip.picture_number);  // as its file would be numbered
    out += ": <span class=\"reason\">" + html_escape(skip.reason) + "</span></li>\n";
}

}  // namespace

// Can be more than the number of lines: two single skips and a count line of 37 make 39.
uint64_t gallery_skip_total(const std::vector<GallerySkip>& skipped) {
    uint64_t total = 0;
    for (const GallerySkip& skip : skipped)
        total += skips_of(skip);
    return total;
}

// Colours that are neither blended nor with alpha add nothing: depth 8 gives "8-bit", and with
// COLOURS_ALPHA "8-bit, with alpha".
std::string gallery_picture_kind(int depth, int colours) {
    std::string kind = std::to_string(depth) + "-bit";
    // 16- and 24-bit pictures are opaque: blending leaves them as they are.
    if (depth == 16 || depth == 24)
        return kind;
    if (colours == COLOURS_BLENDED)
        kind += ", blended";
    else if (colours == COLOURS_ALPHA)
        kind += ", with alpha";
    return kind;
}

std::string gallery_page(const Gallery& gallery) {
    std::string out;
    // An estimate to save regrowing, not a limit: 10 pictures and 5 sounds reserve 13096 bytes,
    // and the string still grows when names or variants need more.
    out.reserve(4096 + 600 * (gallery.pictures.size() + gallery.sounds.size()));
    // Pictures of several colour tables or levels bring the style and script that show them; a page
    // without any is as it always was.
    const bool variants = std::any_of(gallery.pictures.begin(), gallery.pictures.end(), [](const GalleryPicture& p) {
        return !p.palettes.empty() || !p.levels.empty();
    });
    // The variant style belongs in the head, so the pictures had to be searched for variants
    // before anything was written.
    page_head(out, gallery.title, variants);
    out += "<header>";
    if (!gallery.top_page.empty())
        out += "<a class=\"up\" href=\"" + html_escape(url_path(gallery.top_page)) + "\">← All disc images</a>";
    out += "<h1>" + html_escape(gallery.title) + "</h1><span class=\"counts\">" +
           counted(gallery.pictures.size(), "picture", "pictures") + " · " +
           counted(gallery.sounds.size(), "sound", "sounds") + " · " + thousands(gallery_skip_total(gallery.skipped)) +
           " skipped</span><input id=\"filter\" type=\"search\" placeholder=\"Filter by name, path or kind\" "
           "title=\"Words of a file name or disc path, or a kind: 8-bit, sound, skipped\" "
           "aria-label=\"Filter by name, disc path or kind\"></header>\n<main>\n" + NOTHING_MATCHES;
    // A gallery without pictures gets no picture section at all, and the same goes for sounds
    // below; the skipped section is always written.
    if (!gallery.pictures.empty()) {
        section_head(out, "pictures", "Pictures", gallery.pictures.size());
        out += "<div class=\"grid\">\n";
        for (const GalleryPicture& picture : gallery.pictures)
            picture_card(out, picture);
        out += "</div>\n</section>\n";
    }
    if (!gallery.sounds.empty()) {
        section_head(out, "sounds", "Sounds", gallery.sounds.size());
        for (const GallerySound& sound : gallery.sounds)
            sound_row(out, sound);
        out += "</section>\n";
    }
    // The heading counts skips, not lines, so it agrees with the total in the page's header even
    // when a line stands for many.
    section_head(out, "skipped", "Skipped", gallery_skip_total(gallery.skipped));
    if (gallery.skipped.empty())
        out += "<p class=\"muted\">Nothing was skipped: every member came out.</p>\n";
    out += "<ul class=\"skipped\">\n";
    for (const GallerySkip& skip : gallery.skipped)
        skip_item(out, skip);
    out += "</ul>\n</section>\n</main>\n";
    // The viewer is written once for the whole page, hidden and without a caption, image source or
    // link target of its own. A page without pictures has nothing to open in it and goes without.
    if (!gallery.pictures.empty())
        out += "<div id=\"viewer\" hidden><div class=\"bar\"><span class=\"caption\"></span>"
               "<span class=\"factor\"></span><button data-zoom=\"1\">1×</button><button data-zoom=\"2\">2×</button>"
               "<button data-zoom=\"4\">4×</button><button data-zoom=\"8\">8×</button>"
               "<button data-zoom=\"16\">16×</button><button data-zoom=\"fit\">fit</button><a>file</a>"
               "<button data-close>close</button></div><div class=\"stage\"><img alt=\"\"></div></div>\n";
    // Placed after the markup, since an inline script runs as soon as the browser reaches it and
    // would not find elements that come later.
    out += "<script>";
    out += GALLERY_SCRIPT;
    out += "</script>\n";
    // Tied to the same flag as the style in the head, so the two come together or not at all; it
    // runs after the general script.
    if (variants) {
        out += "<script>";
        out += GALLERY_VARIANT_SCRIPT;
        out += "</script>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string gallery_top_page(const std::string& title, const std::vector<GalleryLink>& images) {
    std::string out;
    // The variant style is left out by default, as this page shows no pictures, only links and
    // counts.
    page_head(out, title);
    out += "<header><h1>" + html_escape(title) + "</h1><span class=\"counts\">" +
           counted(images.size(), "disc image", "disc images") +
           "</span><input id=\"filter\" type=\"search\" placeholder=\"Filter by name\" "
           "aria-label=\"Filter by name\"></header>\n<main>\n" + NOTHING_MATCHES;
    section_head(out, "images", "Disc images", images.size());
    out += "<ul class=\"images\">\n";
    // Images keep the order they were given in. The filter text is the title alone, so words such
    // as "pictures" in the counts do not match.
    for (const GalleryLink& image : images)
        out += "<li data-find=\"" + html_escape(image.title) + "\"><a href=\"" + html_escape(url_path(image.page)) +
               "\">" + html_escape(image.title) + "</a> <span class=\"muted\">" +
               counted(image.pictures, "picture", "pictures") + " · " + counted(image.sounds, "sound", "sounds") +
               " · " + thousands(image.skipped) + " skipped</span></li>\n";
    // The general script serves this page too, though it has no viewer, so changes to that script
    // must allow for a page without one.
    out += "</ul>\n</section>\n</main>\n<script>";
    out += GALLERY_SCRIPT;
    out += "</script>\n</body>\n</html>\n";
    return out;
}
