// Scratch memory that is not zero-filled: whole blocks, each its own until freed.
#include <gtest/gtest.h>

#include <cstring>

#include "common/platform.h"

TEST(PlatformAlloc, BlocksHoldTheirBytesUntilFreed) {
    // The largest scratch a picture asks for: 4 + 3 bytes for each pixel of 640 x 448.
    constexpr size_t BYTES = 7 * 640 * 448;
    uint8_t* first = static_cast<uint8_t*>(platform_alloc(BYTES));
    uint8_t* second = static_cast<uint8_t*>(platform_alloc(BYTES));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    memset(first, 0xA5, BYTES);
    memset(second, 0x5A, BYTES);
    for (size_t i = 0; i < BYTES; i += 4093) {
        ASSERT_EQ(first[i], 0xA5) << i;
        ASSERT_EQ(second[i], 0x5A) << i;
    }
    EXPECT_EQ(first[BYTES - 1], 0xA5);
    EXPECT_EQ(second[BYTES - 1], 0x5A);
    platform_free(second);
    platform_free(first);
    platform_free(nullptr);  // freeing nothing is allowed, as after a failed allocation
}
