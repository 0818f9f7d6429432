// Running the conversion job on one image, with the progress bar, the summary and a hint.
#include "cli/image_job.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <new>

#include "cli/messages.h"
#include "cli/only_hint.h"
#include "cli/progress_bar.h"
#include "cli/standard_streams.h"
#include "common/file_manifest.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/printable_text.h"
#include "common/skip_report.h"
#include "common/skip_text.h"
#include "common/utf8_path.h"
#include "common/worker.h"
#include "common/written_file.h"
#include "disc/image_folders.h"
#include "disc/mode_hint.h"
#include "disc/parallel_job.h"
#include "gallery/gallery_job.h"
#include "picture/screen.h"

namespace {

// Each skip is said as it happens, progress bar or not; a picture by the index its file would carry.
void receive_skip(const char* member_path, int picture_number, const char* reason) {
    say(skip_text(member_path, picture_number, reason));
}

// The pictures decoded by the job in hand, each shown once (on any worker): what `view` takes.
std::atomic<int> pictures_shown{0};

void count_picture_shown() {
    pictures_shown++;
}

const char* problem_of(int result) {
    switch (result) {
    case JOB_NOT_TARGET: return "not one of the game's disc images: the AFS archive is missing";
    case JOB_CONVERT_FAILED: return "a file could not be written";
    case JOB_READ_FAILED: return "the disc image could not be read";
    case JOB_STOPPED:
        return standard_streams_failed()
                   ? "stopped: its messages or listing could not be written; the files written so far stay, none is left in part"
                   : "stopped by an interrupt; the files written so far stay, none is left in part";
    case EXIT_NO_MEMORY: return "not enough memory to go on (for the job's names, files in hand, reports or facts); the files written so far stay, none is left in part";
    default: return nullptr;
    }
}

// Whether the job that ran to its end took a member: something came out of it or was skipped. raw
// and list take every member they read; view decodes pictures and writes nothing.
bool took_a_member(ConversionMode mode, bool listing) {
    if (workspace.members_skipped > 0)
        return true;
    if (listing || mode.raw)
        return workspace.members_read > 0;
    if (mode.view_only)
        return pictures_shown > 0;
    return workspace.files_written > 0;
}

std::string joined_patterns(const std::vector<std::string>& patterns) {
    std::string text;
    for (const std::string& pattern : patterns)
        text += (text.empty() ? "" : " or ") + pattern;
    return text;
}

// Why a job took no member: nothing matched --only, or nothing it read is what its mode converts. When
// the image holds what the other mode converts, it says which command would.
void say_why_nothing_taken(const ImageFile& image, DiscKind kind, ConversionMode mode, const CommandLine& line) {
    const ModeHint hint = mode_hint(kind, mode);
    const bool sounds_wanted = mode == MODE_SOUNDS;
    const bool pictures_wanted = mode.pictures && !mode.sounds;
    // kind 3 is not walked for pictures: no pattern was tried there.
    const bool walked = !(pictures_wanted && kind == 3);
    if (workspace.members_read == 0 && !line.only.empty() && walked) {
        say(image.path + ": no member's path on the disc matches --only " + joined_patterns(line.only) +
            ": nothing taken");
        const std::string hint = only_pattern_hint(kind, mode, line.only);
        if (!hint.empty())
            say(image.path + ": " + hint);
    } else if (hint == ModeHint::SOUND_IMAGE)
        say(image.path + ": this is a sound image: use `vessaryn-convert sounds` or `all`");
    else if (hint == ModeHint::PICTURE_IMAGE)
        say(image.path + ": this is a picture image: use `vessaryn-convert pictures` or `all`");
    else if (workspace.members_read == 0)
        say(image.path + ": the disc holds no member: nothing taken");
    else
        say(image.path + ": no member" + (line.only.empty() ? "" : " that --only chose") + " holds " +
            (sounds_wanted ? "a sound stream" : pictures_wanted ? "a picture" : "a picture or a sound stream") +
            ": nothing taken");
}

// The folders the walk cannot reach, said once: how many, and the first of them by name.
void note_folders_past(const ImageFile& image, DiscKind kind) {
    const std::vector<std::string>& folders = workspace.folders_past_directory;
    if (folders.empty())
        return;
    constexpr size_t NAMED = 5;
    std::string names;
    for (size_t i = 0; i < folders.size() && i < NAMED; i++)
        names += (i == 0 ? "" : ", ") + folders[i];
    if (folders.size() > NAMED)
        names += ", …";
    say(image.path + ": " + thousands(folders.size()) + (folders.size() == 1 ? " folder lies" : " folders lie") +
        " past the " + thousands(DIRECTORY_LENGTHS[kind]) + " directory bytes read for disc kind " +
        std::to_string(kind) + ", so " + (folders.size() == 1 ? "its" : "their") + " members are never seen: " + names);
}

// The gallery page (with --gallery) and the playlist (with --playlist) of a job that ran to its end and
// took a member; the job's status when one cannot be written.
int finish_gallery(const CommandLine& line, int result, bool took_nothing, RunTotals& totals) {
    if (result != JOB_DONE || took_nothing || workspace.stop_requested) {
        set_written_file_receiver(nullptr);  // no page for a job that ended early, was stopped or took nothing
        return result == JOB_DONE && workspace.stop_requested ? JOB_STOPPED : result;
    }
    GalleryLink link;
    const std::string problem = gallery_finish_files(&link, line.gallery, line.playlist);
    if (problem.empty()) {
        if (line.gallery)
            totals.gallery_pages.push_back(link);
        return result;
    }
    if (workspace.stop_requested)
        return JOB_STOPPED;  // asked while the page was written: none
    say(std::string(workspace.program_directory) + problem);
    return JOB_CONVERT_FAILED;
}

// The job's manifest into its folder: the files written and, when it was written, the gallery page.
// The job's result, or JOB_CONVERT_FAILED when the manifest cannot be written.
int finish_manifest(int result, const ManifestRecorder& recorder, bool page_written) {
    if (result == JOB_STOPPED || result == EXIT_NO_MEMORY)
        return result;
    const int written = write_job_manifest(recorder, page_written ? GALLERY_PAGE_NAME : nullptr);
    if (workspace.stop_requested)
        return JOB_STOPPED;  // asked while the manifest was made: none is written, and that is no failure
    if (written == 0)
        return result;
    say(std::string(workspace.program_directory) + MANIFEST_NAME + ": cannot be written: " + output_failure());
    return result == JOB_DONE ? JOB_CONVERT_FAILED : result;
}

// The image's file name: after the last separator ("/" included, as Windows takes both).
std::string image_file_name(const std::string& path) {
    size_t name = path.size();
    while (name > 0 && path[name - 1] != '/' && !platform_is_separator(path[name - 1]))
        name--;
    return path.substr(name);
}

}  // namespace

int job_workers(const CommandLine& line) {
    if (line.jobs > 0)
        return line.jobs;
    return platform_processor_count();
}

bool loops_counted(const CommandLine& line) {
    return line.loop_settings.render || line.loop_settings.parts;
}

int set_output_folder(const std::string& folder, bool make) {
    std::string path = folder.empty() ? "." : folder;
    if (!platform_is_separator(path.back()))
        path += platform_is_separator('\\') ? '\\' : '/';
    if (path.size() >= sizeof workspace.program_directory) {
        say("the output folder's path is too long: " + folder);
        return EXIT_USAGE;
    }
    // Every file is first written under a temporary name in the folder: there must be room for one.
    if (path.size() + TEMPORARY_NAME_CAPACITY > sizeof workspace.program_directory) {
        say("the output folder's path is too long: " + folder + ": a file in it would have a path longer than " +
            thousands(sizeof workspace.program_directory - 1) + " bytes");
        return EXIT_USAGE;
    }
    std::error_code error;
    const std::filesystem::path where = utf8_path(folder.empty() ? std::string(".") : folder);
    if (!make && std::filesystem::exists(where, error) && !std::filesystem::is_directory(where, error)) {
        say("the output folder " + folder + " is not a folder");
        return EXIT_USAGE;
    }
    if (make && output_make_folders(path.c_str(), 0) < 0) {
        char reason[256];
        platform_error_text(reason, sizeof reason);
        say("cannot make the output folder " + folder + ": " + reason);
        return EXIT_USAGE;
    }
    strcpy(workspace.program_directory, path.c_str());
    return 0;
}

std::string summary_text(uint64_t members_read, uint64_t files_written, uint64_t members_skipped, int looped) {
    std::string text = std::to_string(members_read) + " member" + (members_read == 1 ? "" : "s") + " read, " +
                       std::to_string(files_written) + " file" + (files_written == 1 ? "" : "s") + " written, " +
                       std::to_string(members_skipped) + " skipped";
    if (looped >= 0)
        text += "; " + std::to_string(looped) + (looped == 1 ? " stream" : " streams") + " had a loop";
    return text;
}

std::string variants_left_text(int tables, int levels) {
    const auto hold = [](int count, bool first) {
        return std::to_string(count) + (first ? (count == 1 ? " picture holds" : " pictures hold") : (count == 1 ? " holds" : " hold"));
    };
    std::string text;
    if (tables > 0)
        text = hold(tables, true) + " further colour tables (--palettes all writes them)";
    if (levels > 0)
        text += (text.empty() ? hold(levels, true) : ", " + hold(levels, false)) + " mipmap levels (--mipmaps writes them)";
    return text;
}

int run_image_job(const ImageFile& image, OpenImage& open, ConversionMode mode, const CommandLine& line, const std::string& label,
                  const std::string& progress_label, WorkerPool& workers, RunTotals& totals) {
    const bool listing = line.command == Command::LIST;
    workspace.conversion_mode = mode;
    workspace.output_format = line.format;
    workspace.background_colour = line.background;
    workspace.only_patterns = line.only;
    workspace.keep_folders = line.folders || mode.raw;
    workspace.write_loops = line.loops;
    workspace.audio_format = line.audio_format;
    workspace.png_compression = line.png_compression;
    workspace.flac_level = line.flac_level;
    workspace.ogg_quality_hundredths = line.ogg_quality_hundredths;
    workspace.loop_settings = line.loop_settings;
    workspace.image_name = image_file_name(image.path);
    workspace.write_palettes = line.palettes;
    workspace.write_mipmaps = line.mipmaps;
    workspace.describe_members = listing;
    workspace.source_file = open.file;

    set_picture_shown_receiver(count_picture_shown);
    set_progress_receiver(progress_bar_update);
    set_skip_receiver(listing ? nullptr : receive_skip);
    // An image with a label has a folder of its own, and the run's top page above it.
    const std::string top_page = label.empty() ? std::string() : std::string("../") + GALLERY_PAGE_NAME;
    if (line.gallery || line.playlist)
        gallery_collect(image.path, receive_skip, top_page);
    pictures_shown = 0;
    // Every job that writes files records them for the folder's manifest.
    ManifestRecorder manifest;
    const bool manifest_wanted = !line.no_manifest && !listing && !mode.view_only;
    if (manifest_wanted) {
        manifest.begin(workspace.image_name, static_cast<uint64_t>(std::max<int64_t>(platform_file_size(open.file), 0)));
        manifest_record_into(&manifest);
    }
    progress_bar_start(line.quiet || listing, progress_label);
    int result = JOB_DONE;
    try {
        result = workers.run_job();
    } catch (const std::bad_alloc&) {
        // The job's own memory (names, held files, reports, facts) ran out: it ends here, its file in
        // hand removed; the files written so far stay.
        output_abandon(main_worker);
        result = EXIT_NO_MEMORY;
    }
    manifest_record_into(nullptr);
    if (result == JOB_DONE)
        progress_bar_complete();
    progress_bar_finish();
    note_folders_past(image, open.kind);
    const bool took_nothing = result == JOB_DONE && !took_a_member(mode, listing);
    const size_t pages_before = totals.gallery_pages.size();
    if (line.gallery || line.playlist)
        result = finish_gallery(line, result, took_nothing, totals);
    if (manifest_wanted) {
        try {
            result = finish_manifest(result, manifest, totals.gallery_pages.size() > pages_before);
        } catch (const std::bad_alloc&) {
            result = EXIT_NO_MEMORY;
        }
    }

    // Said without taking memory: there may be none.
    if (result == EXIT_NO_MEMORY)
        say_without_memory(image.path.c_str(), problem_of(result));
    else if (const char* problem = problem_of(result)) {
        const std::string detail = result == JOB_CONVERT_FAILED && output_failure()[0] != '\0'
                                       ? std::string(": ") + output_failure()
                                       : std::string();
        say(image.path + ": " + problem + detail);
    }
    if (!line.quiet && !listing)
        fprintf(stderr, "%s%s\n", printable_text(label).c_str(),
                summary_text(workspace.members_read, workspace.files_written, workspace.members_skipped,
                             loops_counted(line) ? workspace.streams_looped : -1)
                    .c_str());
    if (!line.quiet && !listing && workspace.pictures_tables_left + workspace.pictures_levels_left > 0)
        fprintf(stderr, "%s%s\n", printable_text(label).c_str(),
                variants_left_text(workspace.pictures_tables_left, workspace.pictures_levels_left).c_str());
    if (took_nothing && result == JOB_DONE) {
        say_why_nothing_taken(image, open.kind, mode, line);
        totals.images_took_nothing++;
    }
    totals.images++;
    totals.members_read += workspace.members_read;
    totals.files_written += workspace.files_written;
    totals.streams_looped += workspace.streams_looped;
    totals.members_skipped += workspace.members_skipped;
    // A job that ran to its end but left something out says so in its status.
    if (result == JOB_DONE && workspace.members_skipped > 0 && !listing)
        result = EXIT_SKIPPED;
    if (result == JOB_STOPPED)
        result = EXIT_INTERRUPTED;

    platform_close_file(open.file);
    open.file = INVALID_FILE;
    workspace.source_file = INVALID_FILE;
    return result;
}
