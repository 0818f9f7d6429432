// Files that came out whole, each said to the front end as it is closed: what a gallery of the job
// lists. The file's own facts stand beside it in its worker while it is written.
#pragma once

struct Worker;

// How a picture's file shows its colours: its own palette, blended against the background, or with alpha.
enum PictureColours : int { COLOURS_PALETTE = 0, COLOURS_BLENDED = 1, COLOURS_ALPHA = 2 };

// A picture file as written: its size, the depth the TIM2 file stores it in, how its colours came out.
struct WrittenPicture {
    int width;
    int height;
    int depth;    // bits per pixel as stored: 4 or 8 (indexed), 16, 24 or 32 (direct)
    int colours;  // PictureColours
    int palette = 0;  // the colour table it shows, 0 for the picture's first
    int level = 0;    // the mipmap level, 0 for the picture itself
};

// path: the file as written (the output folder and its name), UTF-8; member_path: the member it came
// from, as a skip report names it; picture: the picture's facts, nullptr for a sound file.
using WrittenFileReceiver = void (*)(const char* path, const char* member_path, const WrittenPicture* picture);
void set_written_file_receiver(WrittenFileReceiver receiver);

// Said by the commit once a file of the member at member_path has its name; picture: nullptr for a
// sound file.
void deliver_written_file(const char* path, const char* member_path, const WrittenPicture* picture);
// The facts of the worker's picture in hand.
WrittenPicture written_picture_of(const Worker& worker);
