// The shared screen, and its notice to the front end.
#include "picture/screen.h"

#include "common/workspace.h"

uint8_t screen_buffer[SCREEN_BUFFER_BYTES] = {};

namespace {

PictureShownReceiver picture_shown_receiver = nullptr;

}  // namespace

void set_picture_shown_receiver(PictureShownReceiver receiver) {
    picture_shown_receiver = receiver;
}

void report_picture_shown() {
    if (picture_shown_receiver != nullptr && !workspace.stop_requested)
        picture_shown_receiver();
}
