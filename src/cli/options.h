// What the command line asks for, read from the arguments.
#pragma once

#include <string>
#include <vector>

#include "common/workspace.h"

enum class Command { ALL, PICTURES, SOUNDS, VIEW, LIST, RAW, REBUILD };

struct CommandLine {
    Command command = Command::ALL;
    std::vector<std::string> paths;  // images, and for `all` also folders to search
    std::string output = ".";
    int format = FORMAT_BMP;
    BackgroundColour background = {255, 255, 255};
    bool background_given = false;  // --background
    std::vector<std::string> only;
    bool folders = false;
    bool loops = false;
    int audio_format = AUDIO_WAV;  // --audio
    int png_compression = PNG_COMPRESSION_DEFAULT;  // --png-compression
    bool png_compression_given = false;
    int flac_level = FLAC_LEVEL_DEFAULT;  // --flac-level
    bool flac_level_given = false;
    int ogg_quality_hundredths = OGG_QUALITY_DEFAULT;  // --ogg-quality
    bool ogg_quality_given = false;
    LoopSettings loop_settings;    // --loop-count, --fade, --fade-delay, --play-to-end, --loop-parts
    bool palettes = false;  // --palettes all: every colour table of a picture, each a file
    bool mipmaps = false;   // --mipmaps: every mipmap level, each a file
    bool json = false;
    bool gallery = false;          // on for all unless --no-gallery, otherwise with --gallery
    bool gallery_asked = false;    // --gallery
    bool gallery_refused = false;  // --no-gallery
    bool playlist = false;         // --playlist: playlist.m3u8 of the sound files
    bool quiet = false;
    bool no_manifest = false;  // --no-manifest
    std::string new_image;     // rebuild's -o
    bool force = false;        // rebuild's --force
    int jobs = 0;  // members converted at once; 0: one for each core
};

// Reads the arguments (UTF-8, the program's name first). Returns -1 when a command is to be run,
// otherwise the exit status: 0 after --help, --version or help, 1 after a usage error (said on
// standard error with the way to the help).
int parse_command_line(const std::vector<std::string>& arguments, CommandLine& line);
