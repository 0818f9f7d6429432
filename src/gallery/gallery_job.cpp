// Collecting a job's gallery from the core's reports.
#include "gallery/gallery_job.h"

#include <cstring>

#include "common/platform.h"
#include "common/workspace.h"
#include "common/written_file.h"
#include "gallery/gallery.h"

namespace {

// The gallery being collected, and the front end's skip receiver.
Gallery collected;
// Null when the front end gave no receiver. gallery_collect sets it, collect_skip passes skips on
// to it, and gallery_finish_files puts it back in place.
SkipReceiver forward_skip = nullptr;

// The file as the page links it: from the output folder on, "/" between folders.
std::string page_relative(const char* path) {
    // The folder is cut off by comparing text: with "out/" as the output folder, "out/TEX/1.PNG"
    // becomes "TEX/1.PNG". A path that does not begin with the folder is kept whole.
    const size_t folder = strlen(workspace.program_directory);
    std::string relative = strncmp(path, workspace.program_directory, folder) == 0 ? path + folder : path;
    for (char& c : relative)
        if (platform_is_separator(c))
            c = '/';
    return relative;
}

void collect_written_file(const char* path, const char* member_path, const WrittenFacts& facts) {
    if (facts.kind == WrittenFacts::SOUND) {
        const WrittenSound& written = facts.sound;
        GallerySound sound;
        sound.file = page_relative(path);
        sound.member_path = member_path;
        // The model counts frames in 32 bits: a longer sound is held at UINT32_MAX instead of
        // wrapping round to a small number.
        sound.frames = written.samples > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(written.samples);
        sound.rate = static_cast<int>(written.rate);
        sound.channels = written.channels;
        sound.looped = written.looped;
        sound.loop_start = written.loop_start;
        sound.loop_end = written.loop_end;
        collected.sounds.push_back(std::move(sound));
        return;
    }
    if (facts.kind != WrittenFacts::PICTURE)
        return;
    const WrittenPicture* picture = &facts.picture;
    const std::string kind = gallery_picture_kind(picture->depth, picture->colours);
    // A further colour table or level follows its picture, and is shown with it.
    if ((picture->palette > 0 || picture->level > 0) && !collected.pictures.empty() &&
        collected.pictures.back().member_path == member_path) {
        // Only the last picture is looked at, so variants must be reported right after the picture
        // they belong to.
        GalleryPicture& first = collected.pictures.back();
        // A level above 0 decides both the number and the list, whatever the palette: palette 0
        // with level 2 goes into levels as number 2.
        const GalleryVariant variant = {page_relative(path), picture->level > 0 ? picture->level : picture->palette,
                                        picture->width, picture->height, kind};
        (picture->level > 0 ? first.levels : first.palettes).push_back(variant);
        return;
    }
    // A variant that does not follow a picture of its member also ends here, with a card of its
    // own.
    collected.pictures.push_back({page_relative(path), member_path, picture->width, picture->height, kind, {}, {}});
}

void collect_skip(const char* member_path, int picture_number, const char* reason) {
    // The texts are copied into strings, so the caller's pointers need not outlive the call.
    collected.skipped.push_back({member_path, picture_number, reason});
    if (forward_skip != nullptr)
        forward_skip(member_path, picture_number, reason);
}

}  // namespace

void gallery_collect(const std::string& image, SkipReceiver forward, const std::string& top_page) {
    // The image's file name: after the last separator, "/" included (Windows takes both).
    size_t name = image.size();
    // Stops just past the last separator: "D:/discs/TEX.BIN" gives "TEX.BIN", a name without
    // separators stays whole, and a path ending in one gives an empty title.
    while (name > 0 && image[name - 1] != '/' && !platform_is_separator(image[name - 1]))
        name--;
    // Drops whatever an earlier collection left. The gallery and the forwarding pointer are set
    // before the receivers, which use both.
    collected = Gallery{image.substr(name), {}, {}, {}, top_page};
    forward_skip = forward;
    set_written_file_receiver(collect_written_file);
    set_skip_receiver(collect_skip);
}

std::string gallery_finish(GalleryLink* link) {
    return gallery_finish_files(link, true, false);
}

std::string gallery_finish_files(GalleryLink* link, bool page, bool playlist) {
    // The receivers are taken back first, so nothing reported while the pages are written joins
    // the gallery.
    set_written_file_receiver(nullptr);
    set_skip_receiver(forward_skip);
    // Filled before the gallery is emptied below, and whether or not the writing then succeeds.
    if (link != nullptr)
        *link = {collected.title, GALLERY_PAGE_NAME, collected.pictures.size(), collected.sounds.size(),
                 gallery_skip_total(collected.skipped)};
    std::string problem;
    if (playlist) {
        problem = gallery_write_file(workspace.program_directory, PLAYLIST_NAME, gallery_playlist(collected));
        if (!problem.empty())
            problem = std::string(PLAYLIST_NAME) + ": " + problem;
    }
    // A playlist that failed keeps the page from being written, so the text returned names one
    // file and its problem.
    if (page && problem.empty()) {
        problem = gallery_write_page(workspace.program_directory, gallery_page(collected));
        if (!problem.empty())
            problem = std::string(GALLERY_PAGE_NAME) + ": " + problem;
    }
    // Emptied after a failure too: a retry needs a new collection.
    collected = Gallery{};
    return problem;
}
