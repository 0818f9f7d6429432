// The shared screen: the one picture area a window shows, which the worker that draws the screen
// composes each picture into, and the notice of each picture composed, to the front end, which shows
// the screen (the Windows program) or counts the pictures decoded (the command line's `view`).
#pragma once

#include <cstddef>
#include <cstdint>

// 640 x 448 pixels of blue, green, red, rows of SCREEN_ROW_BYTES, top row first; black (zero) at
// start. Written only by a worker that draws the screen (Worker::draws_screen, while
// workspace.show_preview is set) as it composes; read by the window when told a picture is shown.
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 448;
constexpr size_t SCREEN_ROW_BYTES = 3 * SCREEN_WIDTH;
constexpr size_t SCREEN_BUFFER_BYTES = 1015808;
extern uint8_t screen_buffer[SCREEN_BUFFER_BYTES];

// Said on the composing worker's thread, synchronously, after each picture is composed and before
// it is written, whether or not its worker drew it on the screen; nothing once a stop is requested.
// None: nobody is told.
using PictureShownReceiver = void (*)();
void set_picture_shown_receiver(PictureShownReceiver receiver);
void report_picture_shown();
