// The state all workers share: the settings of the job and the job's counts. What one
// worker owns while it converts a member is its Worker (common/worker.h); what the job may still
// write and read, its JobLedger (common/job_limits.h).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/platform.h"

// What a job converts: one of the modes below, chosen by the front end; the core asks the mode what
// it converts, never which one it is.
struct ConversionMode {
    bool pictures;   // TIM2, pack and OOCH members become pictures
    bool sounds;     // ADX and AHX streams become sound files
    bool raw;        // each member is written as it stands on the disc, nothing converted
    bool view_only;  // the pictures are shown on the screen, and no file is written
    // Pictures and sounds alike: each member by what it holds.
    constexpr bool by_content() const { return pictures && sounds; }
    constexpr bool operator==(const ConversionMode&) const = default;
};
constexpr ConversionMode MODE_PICTURES = {true, false, false, false};
constexpr ConversionMode MODE_VIEW = {true, false, false, true};
constexpr ConversionMode MODE_SOUNDS = {false, true, false, false};
constexpr ConversionMode MODE_RAW = {false, false, true, false};
constexpr ConversionMode MODE_EVERYTHING = {true, true, false, false};

enum OutputFormat : int { FORMAT_BMP = 0, FORMAT_PNG = 1 };

// The sound files: WAV, or FLAC (the command line's --audio).
enum AudioFormat : int { AUDIO_WAV = 0, AUDIO_FLAC = 1, AUDIO_OGG = 2 };
// libFLAC's compression levels (the command line's --flac-level): 0 the fastest, 8 the smallest.
constexpr int FLAC_LEVEL_DEFAULT = 5;
constexpr int FLAC_LEVEL_MOST = 8;
// libvorbis's quality of the Ogg Vorbis files, -1 to 10 as oggenc's -q, in hundredths.
constexpr int OGG_QUALITY_DEFAULT = 600;
constexpr int OGG_QUALITY_LEAST = -100;
constexpr int OGG_QUALITY_MOST = 1000;
// How hard PNG files are compressed: libpng's defaults, or a quicker or a smaller setting.
enum PngCompression : int { PNG_COMPRESSION_DEFAULT = 0, PNG_COMPRESSION_FAST = 1, PNG_COMPRESSION_SMALL = 2 };

// How an ADX stream whose header marks a loop is written (the command line's --loop-count, --fade,
// --fade-delay, --play-to-end and --loop-parts); counts and seconds in millionths, so every build
// computes the same lengths. Neither render nor parts: once, as the stream is.
struct LoopSettings {
    bool render = false;            // the intro, the loop count_millionths / 10^6 times, then the tail
    uint64_t count_millionths = 0;  // more than 0
    uint64_t fade_millionths = 0;   // seconds of fade to silence at the end
    uint64_t delay_millionths = 0;  // seconds the loop goes on before the fade
    bool play_to_end = false;       // the rest of the stream after the loop, unfaded, instead of a fade
    bool parts = false;             // the intro, one pass of the loop and the outro, as files apart
};

struct BackgroundColour {
    int red;
    int green;
    int blue;
};

// The background colour as the worker shares it with the interface: one word, red in bits 0-7,
// green 8-15, blue 16-23, so that it is stored and read whole and never seen half changed.
class SharedColour {
public:
    constexpr SharedColour(BackgroundColour colour) : packed_(pack(colour)) {}
    SharedColour& operator=(BackgroundColour colour) {
        packed_.store(pack(colour));
        return *this;
    }
    BackgroundColour load() const {
        const uint32_t v = packed_.load();
        return {static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF)};
    }
    operator BackgroundColour() const { return load(); }

private:
    static constexpr uint32_t pack(BackgroundColour c) {
        return static_cast<uint32_t>(c.red & 0xFF) | static_cast<uint32_t>(c.green & 0xFF) << 8 |
               static_cast<uint32_t>(c.blue & 0xFF) << 16;
    }
    std::atomic<uint32_t> packed_;
};

// Room for a full path, terminator included. Longer output paths are refused rather than cut.
constexpr size_t PATH_CAPACITY = 1024;

// Who writes what: the front end's thread (the interface, or the command line) writes the settings
// before a job, and only those said so while one runs; the committing side writes the counts (the
// worker of a job on one worker; the walking thread of a parallel job, common/job_commit.h). A
// worker's own state is its Worker (common/worker.h).
struct Workspace {
    // Settings.
    ConversionMode conversion_mode = MODE_PICTURES;  // front end, before a job
    // OutputFormat and BackgroundColour may change while a job runs: the interface thread stores each
    // whole, a worker reads each whole where it takes it.
    std::atomic<int> output_format = FORMAT_BMP;                       // front end, any time
    SharedColour background_colour = BackgroundColour{255, 255, 255};  // front end, any time
    // Whether a window shows the shared screen (picture/screen.h); a front end without one (the
    // command line) clears it, and composition then draws no preview.
    bool show_preview = true;  // front end, before a job
    // The command line's settings; the Windows program leaves them as they start. Front end, before a job.
    std::vector<std::string> only_patterns;  // members whose path matches one of these; none: all
    bool keep_folders = false;     // files go under the member's folders on the disc
    bool write_loops = false;      // an ADX stream's loop becomes a smpl chunk of its WAV file
    int audio_format = AUDIO_WAV;  // AudioFormat of the sound files
    int png_compression = PNG_COMPRESSION_DEFAULT;  // PngCompression of the PNG files
    int flac_level = FLAC_LEVEL_DEFAULT;  // libFLAC's compression level of the FLAC files
    int ogg_quality_hundredths = OGG_QUALITY_DEFAULT;  // libvorbis's quality of the Ogg Vorbis files
    LoopSettings loop_settings;    // looping streams rendered or in parts
    std::string image_name;        // the disc image's file name: a FLAC file's ALBUM
    bool describe_members = false; // each member is described to the facts receiver; nothing is written
    bool write_palettes = false;   // a picture's further colour tables each give a file of their own
    bool write_mipmaps = false;    // and so do its further mipmap levels
    // Where every output file goes, with its trailing separator (UTF-8); empty: the current folder.
    char program_directory[PATH_CAPACITY] = {};  // front end, before a job
    // The disc image of the job, opened by the front end before it.
    PlatformFile source_file = INVALID_FILE;
    // Set by the interface (or the interrupt) to stop a job; the worker honours it before each
    // member, write and message.
    std::atomic<bool> stop_requested = false;  // front end, any time

    // The job's counts, which a front end reports at its end: the committing side's, each set to 0
    // as the job starts.
    uint64_t members_read = 0;
    uint64_t files_written = 0;
    uint64_t members_skipped = 0;  // members, or pictures of a member, that did not come out, said or counted
    int members_other_mode = 0;  // members that look like what the other mode converts (sounds or pictures)
    int streams_looped = 0;      // streams whose loop was written rendered or in parts
    int pictures_tables_left = 0;  // pictures whose further colour tables the job leaves out
    int pictures_levels_left = 0;  // pictures whose further mipmap levels it leaves out
    // Folders whose records lie past the directory bytes the walk reads, so their members go unseen:
    // their paths on the disc ("MOVIE/"), in the order their records lie.
    std::vector<std::string> folders_past_directory;
};

extern Workspace workspace;

// Start values, main_worker's buffers and program_directory; false when a buffer cannot be had.
bool workspace_setup();
void workspace_release();

// program_directory from the executable's path: everything up to its last separator.
void compute_program_directory();

// The directory part of a path, separator kept: "\" and ":" on Windows, "/" elsewhere.
void directory_of_path(const char* path, char* directory, size_t capacity);
