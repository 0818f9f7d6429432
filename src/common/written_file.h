// Files that came out whole, each said to the front end as it is closed, with what it holds as its
// writer said it: what a gallery of the job lists.
#pragma once

#include <cstdint>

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

// path: the file as written (the output folder and its name), UTF-8; member_path: the member it came
// from, as a skip report names it; facts: what it holds.
using WrittenFileReceiver = void (*)(const char* path, const char* member_path, const WrittenFacts& facts);
void set_written_file_receiver(WrittenFileReceiver receiver);

// Said by the commit once a file of the member at member_path has its name.
void deliver_written_file(const char* path, const char* member_path, const WrittenFacts& facts);
