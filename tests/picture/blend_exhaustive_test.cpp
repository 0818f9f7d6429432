// Blending checked against the plain formula (c x a + (255 - a) x background) / 255, truncated, for
// every channel value, alpha and background value there is.
#include <gtest/gtest.h>

#include <vector>

#include "common/worker.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture/screen.h"

namespace {

constexpr int SIDE = 256;

// Row a holds alpha a; the channel values of column x are x, 255 - x and x ^ 0x5A (every value in
// each channel). Row a is turned by a columns, so a value meets every position in a group of pixels.
int value_column(int value, int alpha) {
    return (value + alpha) % SIDE;
}

}  // namespace

TEST(Blend, EveryValueAlphaAndBackgroundGivesTheTruncatedQuotient) {
    picture_setup("blend-exhaustive", MODE_VIEW);
    picture_in_hand.width = SIDE;
    picture_in_hand.height = SIDE;
    std::vector<uint8_t> rgba(4 * SIDE * SIDE);
    for (int a = 0; a < SIDE; a++)
        for (int v = 0; v < SIDE; v++) {
            uint8_t* p = &rgba[4 * (SIDE * a + value_column(v, a))];
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(255 - v);
            p[2] = static_cast<uint8_t>(v ^ 0x5A);
            p[3] = static_cast<uint8_t>(a);
        }
    long wrong = 0;
    for (int b = 0; b < SIDE; b++) {
        // Each channel meets every background value over the runs.
        const int background[3] = {b, 255 - b, b ^ 0xA5};
        workspace.background_colour = {background[0], background[1], background[2]};
        std::vector<uint8_t> pixels = rgba;  // the picture's own copy, as the reader hands it over
        ASSERT_EQ(compose_picture(main_worker, picture_in_hand, pixels.data(), pixels.size(), "X", -1, PIXELS_DIRECT, palette_in_hand), 0);
        for (int a = 0; a < SIDE; a++)
            for (int v = 0; v < SIDE; v++) {
                const int values[3] = {v, 255 - v, v ^ 0x5A};
                const uint8_t* screen = screen_buffer + a * SCREEN_ROW_BYTES + 3 * value_column(v, a);
                for (int channel = 0; channel < 3; channel++) {
                    const int expected = (values[channel] * a + (255 - a) * background[channel]) / 255;
                    if (screen[2 - channel] != expected && wrong++ < 10)
                        ADD_FAILURE() << "channel " << channel << " value " << values[channel] << " alpha " << a
                                      << " background " << background[channel] << ": " << int(screen[2 - channel])
                                      << " instead of " << expected;
                }
            }
    }
    EXPECT_EQ(wrong, 0);
}
