// A settings change while a picture is shown applies to the file written for it.
#include <gtest/gtest.h>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture/screen.h"

namespace {

// The interface thread's part: the user picks PNG while the window shows the picture.
void choose_png_while_shown() {
    workspace.output_format = FORMAT_PNG;
}

}  // namespace

TEST(FormatChange, TheFormatChosenWhileAPictureIsShownWritesIt) {
    for (int kind : {PIXELS_DIRECT, PIXELS_INDEX8}) {
        SCOPED_TRACE(kind);
        std::string folder = picture_setup("format-change", MODE_PICTURES, FORMAT_BMP);
        set_picture_shown_receiver(choose_png_while_shown);
        for (int i = 0; i < 256; i++)
            palette_in_hand[4 * i + 3] = 255;
        set_size(3, 2);
        std::vector<uint8_t> pixels = counting_bytes(kind == PIXELS_DIRECT ? 24 : 6);
        EXPECT_EQ(compose_picture(main_worker, picture_in_hand, pixels.data(), pixels.size(), "F", -1, kind, palette_in_hand), 0);
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"F.PNG"});
        set_picture_shown_receiver(nullptr);
    }
}
