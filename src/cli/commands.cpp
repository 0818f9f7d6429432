// Every image of a command: opened first, then its output folder, then its job; totals at the end.
#include "cli/commands.h"

#include <cstdio>

#include "cli/image_input.h"
#include "cli/image_job.h"
#include "cli/listing.h"
#include "cli/made_folders.h"
#include "cli/messages.h"
#include "cli/rebuild_command.h"
#include "cli/standard_streams.h"
#include "common/platform.h"
#include "common/printable_text.h"
#include "disc/image_folders.h"
#include "disc/parallel_job.h"
#include "gallery/gallery.h"

namespace {

ConversionMode command_mode(Command command) {
    switch (command) {
    case Command::PICTURES: return MODE_PICTURES;
    case Command::SOUNDS: return MODE_SOUNDS;
    case Command::VIEW: return MODE_VIEW;
    case Command::RAW: return MODE_RAW;
    default: return MODE_EVERYTHING;  // all and list: each member by what it holds
    }
}

// With images in folders of their own, the output folder's page links each image's page.
int write_top_gallery(const CommandLine& line, const std::vector<GalleryLink>& pages) {
    const std::string problem = gallery_write_page(line.output, gallery_top_page(GALLERY_TOP_TITLE, pages));
    if (problem.empty())
        return 0;
    say(line.output + "/" + GALLERY_PAGE_NAME + ": " + problem);
    return JOB_CONVERT_FAILED;
}

}  // namespace

int run_command(const CommandLine& line) {
    if (line.command == Command::REBUILD)
        return run_rebuild_command(line);
    int status = 0;
    const bool search_folders = line.command == Command::ALL;
    const std::vector<ImageFile> images = expand_paths(line.paths, search_folders, status);
    const bool own_folders = search_folders || line.paths.size() > 1;
    const bool listing = line.command == Command::LIST;
    // The folder of each image's files when images get folders of their own.
    ImageFolderNames folders;
    RunTotals totals;
    // Started by the first image's job as it needs them, kept for the images after it.
    WorkerPool workers(job_workers(line));
    Listing list(line.json);
    if (line.background_given && line.format == FORMAT_PNG)
        say("--background changes nothing in PNG files: they keep their alpha");
    if (line.png_compression_given && line.format != FORMAT_PNG)
        say("--png-compression changes nothing in BMP files: they are not compressed");
    if (line.flac_level_given && line.audio_format != AUDIO_FLAC)
        say("--flac-level changes nothing in WAV files: they are not compressed");
    if (line.ogg_quality_given && line.audio_format != AUDIO_OGG)
        say("--ogg-quality changes nothing without --audio ogg");
    for (const ImageFile& image : images) {
        OpenImage open;
        const int opened = open_image(image, open);
        status = worse_status(status, opened);
        if (open.check != DISC_IMAGE) {
            // Said already; an image named on the command line still gets its summary.
            platform_close_file(open.file);
            if (opened != 0 && opened != EXIT_USAGE && !line.quiet && !listing)
                fprintf(stderr, "%s%s\n", own_folders ? printable_text(image.path + ": ").c_str() : "", summary_text(0, 0, 0).c_str());
            continue;
        }
        const ConversionMode mode = command_mode(line.command);
        const std::string folder_name = own_folders && !listing ? folders.next(image.stem) : std::string();
        const std::string folder = folder_name.empty() ? line.output : line.output + "/" + folder_name;
        // view writes nothing and makes no folder.
        const bool writes = !listing && line.command != Command::VIEW;
        const MadeFolders made(writes ? folder : std::string());
        const int folder_status = listing ? set_listing_folder() : set_output_folder(folder, writes);
        if (folder_status != 0) {
            status = worse_status(status, folder_status);
            platform_close_file(open.file);
            continue;
        }
        if (listing)
            list.begin_image(image, open);
        const std::string label = own_folders ? image.path + ": " : "";
        const size_t pages = totals.gallery_pages.size();
        const int took_nothing = totals.images_took_nothing;
        // With several images the progress says which it is on: "sample/TEX.CVM (2/3)".
        const std::string progress_label =
            images.size() > 1 ? image.path + " (" + std::to_string(&image - images.data() + 1) + "/" +
                                    std::to_string(images.size()) + ")"
                              : std::string();
        const int job_status = run_image_job(image, open, mode, line, label, progress_label, workers, totals);
        status = worse_status(status, job_status);
        if (totals.images_took_nothing > took_nothing)
            made.remove_empty();
        if (totals.gallery_pages.size() > pages)
            totals.gallery_pages.back().page = folder_name + "/" + GALLERY_PAGE_NAME;
        // The run ends where memory ran out; a listing's document then breaks off.
        if (job_status == EXIT_NO_MEMORY)
            list.abandon();
        if (listing)
            list.end_image();
        if (job_status == EXIT_NO_MEMORY)
            break;
        // An interrupt stops the run, not only its image.
        if (workspace.stop_requested)
            break;
    }
    if (listing)
        list.finish();
    // After a stop no page is written: the run ends as soon as it can, as the Windows program's does.
    if (line.gallery && own_folders && !totals.gallery_pages.empty() && !workspace.stop_requested)
        status = worse_status(status, write_top_gallery(line, totals.gallery_pages));
    // A run whose jobs took no member at all has nothing to show for it; with several images, one
    // that took something is enough.
    if (totals.images_took_nothing > 0 && totals.images_took_nothing == totals.images)
        status = worse_status(status, EXIT_NOTHING_TAKEN);
    if (search_folders && totals.images == 0 && status == 0) {
        say("no disc image of the game among the paths given");
        status = JOB_NOT_TARGET;
    }
    if (totals.images > 1 && !line.quiet && !listing)
        fprintf(stderr, "%d images: %s\n", totals.images,
                summary_text(totals.members_read, totals.files_written, totals.members_skipped,
                             loops_counted(line) ? totals.streams_looped : -1)
                    .c_str());
    // Output nobody could read stopped the run as an interrupt would; the status says which.
    fflush(stdout);
    if (standard_streams_failed())
        status = EXIT_OUTPUT_LOST;
    return status;
}
