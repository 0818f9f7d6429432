// Finding, opening and recognising the images, and saying why one is not taken.
#include "cli/image_input.h"

#include <filesystem>
#include <system_error>

#include "cli/messages.h"
#include "common/platform.h"
#include "common/utf8_path.h"
#include "disc/image_folders.h"

namespace {

// Takes no error code, so it tells of the platform's latest failure: call it before another system
// call can replace that.
std::string system_reason() {
    char reason[256];
    platform_error_text(reason, sizeof reason);
    return reason;
}

// A size added to DISC_SIZES stops the build here until "six" in the message below is changed too.
static_assert(DISC_SIZES.size() == 6, "the message counts the sizes in words");

// Why the file is not one of the game's disc images.
std::string not_an_image(int check, int64_t size) {
    if (check == DISC_SIZE_UNKNOWN)
        return "not one of the game's disc images: its size, " + thousands(static_cast<uint64_t>(size)) +
               " bytes, is none of the six known sizes";
    // Every check but DISC_SIZE_UNKNOWN ends here, so open_image deals with DISC_IMAGE and
    // DISC_UNREADABLE before it calls this.
    return "not one of the game's disc images: it does not begin with CVMH";
}

}  // namespace

std::vector<ImageFile> expand_paths(const std::vector<std::string>& paths, bool search_folders, int& status) {
    std::vector<ImageFile> images;
    for (const std::string& text : paths) {
        const std::filesystem::path path = utf8_path(text);
        std::error_code error;
        // With an error code is_directory does not throw: a path that is missing gives false, is
        // kept as an image, and open_image then says why it cannot be opened.
        if (!search_folders || !std::filesystem::is_directory(path, error)) {
            images.push_back({text, path_stem(text), false});
            continue;
        }
        std::string problem;
        std::vector<PassedOverFile> passed_over;
        const std::vector<std::string> found = files_of_folder(text, problem, &passed_over);
        if (!problem.empty()) {
            say(text + ": cannot read the folder: " + problem);
            status = worse_status(status, EXIT_USAGE);
            // One unreadable folder does not end the search: the paths after it are still
            // expanded, and status keeps the failure.
            continue;
        }
        for (const PassedOverFile& file : passed_over)
            say(file.path + ": passed over: " + special_file_text(file.kind));
        // An empty folder leaves status alone; run_command makes it JOB_NOT_TARGET when the whole
        // run had no image and no other failure.
        if (found.empty())
            say(text + ": no files in this folder");
        for (const std::string& file : found)
            images.push_back({file, path_stem(file), true});
    }
    return images;
}

int open_image(const ImageFile& image, OpenImage& open) {
    const char* refused = nullptr;
    open.file = platform_open_source(image.path.c_str(), &refused);
    if (open.file == INVALID_FILE) {
        std::error_code error;
        // Only `all` searches folders for images; the other commands are given the images themselves.
        const std::string all = std::filesystem::is_directory(utf8_path(image.path), error)
                                    ? "; `vessaryn-convert all " + image.path + "` converts every disc image in it"
                                    : std::string();
        say("cannot open " + image.path + ": " + (refused != nullptr ? refused : "cannot be opened") + all);
        return EXIT_USAGE;
    }
    int64_t size = 0;
    open.check = recognise_disc(open.file, open.kind, size);
    if (open.check == DISC_IMAGE)
        return 0;
    // Tested before found_in_folder, so a read failure counts against the run even for a file that
    // a folder search found.
    if (open.check == DISC_UNREADABLE) {
        say(image.path + ": the disc image could not be read: " + system_reason());
        return JOB_READ_FAILED;
    }
    // Status 0 lets a folder hold other files beside its images: with two images and a text file,
    // `all` can still end with 0.
    if (image.found_in_folder) {
        say(image.path + ": passed over: " + not_an_image(open.check, size));
        return 0;
    }
    say(image.path + ": " + not_an_image(open.check, size));
    return JOB_NOT_TARGET;
}
