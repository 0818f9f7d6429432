// The shared screen's notice: each picture composed is said to the front end, which shows the
// screen (the Windows program) or counts the pictures decoded (the command line's `view`).
#pragma once

// Said on the composing worker's thread, synchronously, after each picture is composed and before
// it is written, whether or not its worker drew it on the screen; nothing once a stop is requested.
// None: nobody is told.
using PictureShownReceiver = void (*)();
void set_picture_shown_receiver(PictureShownReceiver receiver);
void report_picture_shown();
