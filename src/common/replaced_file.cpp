// The held files that whole files replace, counted so that they stay far below any system's limit of
// open files.
#include "common/replaced_file.h"

#include <atomic>

#include "common/platform.h"

namespace {

constexpr int REPLACED_HELD_MOST = 256;

std::atomic<int> replaced_held = 0;

}  // namespace

PlatformFile hold_replaced_file(PlatformFile writing, const char* path) {
    if (replaced_held++ >= REPLACED_HELD_MOST) {
        replaced_held--;
        return INVALID_FILE;
    }
    const PlatformFile replaced = platform_prepare_replace(writing, path);
    if (replaced == INVALID_FILE)
        replaced_held--;
    return replaced;
}

void close_replaced_file(PlatformFile replaced) {
    if (replaced == INVALID_FILE)
        return;
    platform_close_file(replaced);
    replaced_held--;
}
