// vessaryn-convert: the command-line front end, running the same conversion job on this thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/progress_bar.h"
#include "cli/utf8_arguments.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/version.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "gallery/gallery_job.h"
#include "sound/sound.h"

namespace {

constexpr const char* USAGE =
    "usage: vessaryn-convert pictures|sounds|view [--output DIR] [--format bmp|png]\n"
    "                        [--background R,G,B] [--gallery] [--quiet] IMAGE\n"
    "       vessaryn-convert --version\n"
    "\n"
    "Takes the pictures (as BMP or PNG) or the sounds (as WAV) out of a CVM disc image of\n"
    "PS2 Vessaryn. view decodes the pictures without writing files.\n"
    "\n"
    "  --output DIR        where the files go (default: the current folder; made if missing)\n"
    "  --format bmp|png    picture files (default bmp)\n"
    "  --background R,G,B  what semi-transparent pixels are blended against (default 255,255,255)\n"
    "  --gallery           also index.html: a page to browse the pictures and play the sounds\n"
    "  --quiet             no progress, no summary\n"
    "  --version           the version, and nothing else\n"
    "\n"
    "exit status: 0 done; 1 bad usage or IMAGE cannot be opened; 2 not a conversion target;\n"
    "3 a file could not be written; 4 the image could not be read; 5 the job ran to its end\n"
    "but skipped something (each skip is named on standard error)\n";

constexpr int EXIT_USAGE = 1;
constexpr int EXIT_SKIPPED = 5;

struct Options {
    int mode = -1;
    int format = FORMAT_BMP;
    BackgroundColour background = {255, 255, 255};
    bool quiet = false;
    bool gallery = false;
    std::string output = ".";
    std::string image;
};

void print_version() {
    printf("vessaryn-convert %s\n", VESSARYN_VERSION);
}

int usage_error(const char* problem) {
    fprintf(stderr, "vessaryn-convert: %s\n%s", problem, USAGE);
    return EXIT_USAGE;
}

bool parse_background(const char* text, BackgroundColour& colour) {
    int values[3];
    char* end = nullptr;
    const char* at = text;
    for (int i = 0; i < 3; i++) {
        long v = strtol(at, &end, 10);
        if (end == at || v < 0 || v > 255 || *end != (i < 2 ? ',' : '\0'))
            return false;
        values[i] = static_cast<int>(v);
        at = end + 1;
    }
    colour = {values[0], values[1], values[2]};
    return true;
}

// Returns -1 when the arguments are good, otherwise the exit status.
int parse_arguments(const std::vector<std::string>& argv, Options& options) {
    const size_t argc = argv.size();
    for (size_t i = 1; i < argc; i++) {
        const char* arg = argv[i].c_str();
        const char* value = i + 1 < argc ? argv[i + 1].c_str() : nullptr;
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            print_version();
            fputs(USAGE, stdout);
            return 0;
        } else if (strcmp(arg, "--version") == 0) {
            print_version();
            return 0;
        } else if (strcmp(arg, "--quiet") == 0 || strcmp(arg, "-q") == 0) {
            options.quiet = true;
        } else if (strcmp(arg, "--gallery") == 0) {
            options.gallery = true;
        } else if (strcmp(arg, "--output") == 0 || strcmp(arg, "--format") == 0 || strcmp(arg, "--background") == 0) {
            if (value == nullptr)
                return usage_error((std::string(arg) + " needs a value").c_str());
            i++;
            if (strcmp(arg, "--output") == 0) {
                options.output = value;
            } else if (strcmp(arg, "--format") == 0) {
                if (strcmp(value, "bmp") != 0 && strcmp(value, "png") != 0)
                    return usage_error("--format is bmp or png");
                options.format = strcmp(value, "png") == 0 ? FORMAT_PNG : FORMAT_BMP;
            } else if (!parse_background(value, options.background)) {
                return usage_error("--background is R,G,B with each from 0 to 255");
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return usage_error((std::string("unknown option ") + arg).c_str());
        } else if (options.mode < 0) {
            if (strcmp(arg, "pictures") == 0)
                options.mode = MODE_PICTURES;
            else if (strcmp(arg, "sounds") == 0)
                options.mode = MODE_SOUNDS;
            else if (strcmp(arg, "view") == 0)
                options.mode = MODE_VIEW;
            else
                return usage_error((std::string("unknown command ") + arg).c_str());
        } else if (options.image.empty()) {
            options.image = arg;
        } else {
            return usage_error("only one IMAGE at a time");
        }
    }
    if (options.mode < 0)
        return usage_error("say pictures, sounds or view");
    if (options.image.empty())
        return usage_error("no IMAGE given");
    if (options.gallery && options.mode == MODE_VIEW)
        return usage_error("--gallery is for pictures and sounds");
    return -1;
}

// Each skip is said as it happens, progress bar or not.
void receive_skip(const char* member_path, int picture_number, const char* reason) {
    progress_bar_finish();  // the bar goes on below the line
    if (picture_number > 0)
        fprintf(stderr, "vessaryn-convert: %s: picture %d skipped: %s\n", member_path, picture_number, reason);
    else
        fprintf(stderr, "vessaryn-convert: %s: skipped: %s\n", member_path, reason);
}

void receive_message(void* /*window*/, unsigned message, uint32_t param) {
    if (message == MSG_PROGRESS)
        progress_bar_update(param & 0xFFFF, param >> 16);
}

// program_directory: the output folder with its trailing separator, made when missing.
bool set_output_folder(const std::string& output) {
    std::error_code error;
    // The folder's name is UTF-8, whatever the system's code page.
    const std::filesystem::path folder_path(std::u8string(output.begin(), output.end()));
    std::filesystem::create_directories(folder_path, error);
    if (!std::filesystem::is_directory(folder_path, error)) {
        fprintf(stderr, "vessaryn-convert: %s is not a folder that can be made\n", output.c_str());
        return false;
    }
    std::string folder = output;
    if (!platform_is_separator(folder.back()))
        folder += std::filesystem::path::preferred_separator == '\\' ? '\\' : '/';
    if (folder.size() >= sizeof workspace.program_directory) {
        fprintf(stderr, "vessaryn-convert: the output folder's path is too long\n");
        return false;
    }
    strcpy(workspace.program_directory, folder.c_str());
    return true;
}

const char* describe(int result) {
    switch (result) {
    case JOB_NOT_TARGET: return "not a conversion target: not one of the game's disc images";
    case JOB_CONVERT_FAILED: return "a file could not be written";
    case JOB_READ_FAILED: return "the disc image could not be read";
    default: return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int status = parse_arguments(utf8_arguments(argc, argv), options);
    if (status >= 0)
        return status;

    if (!workspace_setup(nullptr)) {
        fprintf(stderr, "vessaryn-convert: not enough memory for the conversion buffers\n");
        return EXIT_USAGE;
    }
    init_ahx_tables();
    if (!set_output_folder(options.output)) {
        workspace_release();
        return EXIT_USAGE;
    }
    workspace.conversion_mode = options.mode;
    workspace.output_format = options.format;
    workspace.background_colour = options.background;
    workspace.show_preview = false;  // no window shows the screen
    const char* problem = nullptr;
    workspace.source_file = platform_open_source(options.image.c_str(), &problem);
    if (workspace.source_file == INVALID_FILE) {
        fprintf(stderr, "vessaryn-convert: cannot open %s: %s\n", options.image.c_str(),
                problem != nullptr ? problem : "cannot be opened");
        workspace_release();
        return EXIT_USAGE;
    }

    // An interrupted job leaves no file in part: the one being written goes (the next job in the
    // folder removes it, where the system cannot say).
    output_keep_partial_on_stop(false);
    platform_catch_interrupt();
    platform_set_message_receiver(receive_message);
    set_skip_receiver(receive_skip);
    if (options.gallery)
        gallery_collect(options.image, receive_skip);
    progress_bar_start(options.quiet);
    int result = run_conversion_job(workspace.member_buffer, workspace.work_buffer, workspace.directory_buffer);
    progress_bar_finish();
    if (options.gallery && result == JOB_DONE) {
        const std::string problem = gallery_finish();
        if (!problem.empty()) {
            fprintf(stderr, "vessaryn-convert: %sindex.html: %s\n", workspace.program_directory, problem.c_str());
            result = JOB_CONVERT_FAILED;
        }
    }

    if (const char* problem = describe(result))
        fprintf(stderr, "vessaryn-convert: %s: %s\n", options.image.c_str(), problem);
    if (!options.quiet)
        fprintf(stderr, "%d member%s read, %d file%s written, %d skipped\n", workspace.members_read,
                workspace.members_read == 1 ? "" : "s", workspace.files_written,
                workspace.files_written == 1 ? "" : "s", workspace.members_skipped);
    // A job that ran to its end but left something out says so in its status.
    if (result == JOB_DONE && workspace.members_skipped > 0)
        result = EXIT_SKIPPED;

    platform_close_file(workspace.source_file);
    workspace.source_file = INVALID_FILE;
    workspace_release();
    return result;
}
