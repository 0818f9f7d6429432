// Files that came out whole, each said to the front end as it is closed, with what it holds as its
// writer said it: what a gallery of the job lists.
#pragma once

#include <cstdint>

#include "common/content_hash.h"

// How a picture's file shows its colours: its own palette, blended against the background, or with alpha.
enum PictureColours : int { COLOURS_PALETTE = 0, COLOURS_BLENDED = 1, COLOURS_ALPHA = 2 };

// A picture file as written: its size, the depth the TIM2 file stores it in, how its colours came out.
struct WrittenPicture {
    int width = 0;
    int height = 0;
    int depth = 0;    // bits per pixel as stored: 4 or 8 (indexed), 16, 24 or 32 (direct)
    int colours = COLOURS_PALETTE;  // PictureColours
    int palette = 0;  // the colour table it shows, 0 for the picture's first
    int level = 0;    // the mipmap level, 0 for the picture itself
    int index = -1;   // the picture's index in its member as its name carries it (-1: the member's only one)
};

// A sound file as written: its rate and channels, its samples per channel, and the one loop it marks
// (a WAV file's smpl chunk, a FLAC file's LOOPSTART and LOOPLENGTH), first and last sample.
struct WrittenSound {
    uint32_t rate = 0;
    int channels = 0;
    uint64_t samples = 0;
    bool looped = false;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
};

// What a file holds, as its writer hands it over with the file: a picture, a sound, or neither (a
// member written as it is).
struct WrittenFacts {
    enum Kind { OTHER, PICTURE, SOUND } kind = OTHER;
    WrittenPicture picture = {};  // PICTURE
    WrittenSound sound = {};      // SOUND
};

// What a written file is to the round trip (rebuild): whether and how it can go back into its member.
enum class FileRole : uint8_t {
    PICTURE,      // a picture of a TIM2 file, a pack or an OOCH pack
    SOUND,        // a whole stream, once
    RAW,          // a member's bytes as they stand
    UNPACKED,     // an OOCH member's decompressed bytes
    LOOP_RENDER,  // a looping stream rendered with its loop played: cannot go back
    LOOP_PART,    // a looping stream's intro, loop or outro: cannot go back
    PAGE,         // a gallery page: cannot go back
};

// The written bytes and their member, as the file's manifest entry states them (common/file_manifest.h).
struct WrittenBytes {
    FileRole role = FileRole::PICTURE;
    uint64_t bytes = 0;
    ContentHash hash;         // of the bytes written
    ContentHash member_hash;  // of the member's bytes as read from the image
};

// path: the file as written (the output folder and its name), UTF-8; member_path: the member it came
// from, as a skip report names it; facts: what it holds.
using WrittenFileReceiver = void (*)(const char* path, const char* member_path, const WrittenFacts& facts);
void set_written_file_receiver(WrittenFileReceiver receiver);

// Said by the commit once a file of the member at member_path has its name.
void deliver_written_file(const char* path, const char* member_path, const WrittenFacts& facts);
