// Draws the member count as the progress dialog does: current/total, both five digits.
#include "cli/progress_bar.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define stderr_is_terminal() (_isatty(_fileno(stderr)) != 0)
#else
#include <unistd.h>
#define stderr_is_terminal() (isatty(STDERR_FILENO) != 0)
#endif

namespace {

constexpr int BAR_WIDTH = 30;
// Without a terminal, a line for the first member and then one for every tenth of the total.
constexpr uint32_t PLAIN_LINES = 10;

bool quiet_output = false;
bool terminal = false;
bool line_open = false;
uint32_t next_plain_line = 0;

}  // namespace

void progress_bar_start(bool quiet) {
    quiet_output = quiet;
    terminal = stderr_is_terminal();
    line_open = false;
    next_plain_line = 0;
}

void progress_bar_update(uint32_t current, uint32_t total) {
    if (quiet_output)
        return;
    uint32_t done = current + 1;
    if (terminal) {
        int filled = total == 0 ? BAR_WIDTH : static_cast<int>((uint64_t)BAR_WIDTH * (done > total ? total : done) / total);
        char bar[BAR_WIDTH + 1];
        for (int i = 0; i < BAR_WIDTH; i++)
            bar[i] = i < filled ? '#' : '.';
        bar[BAR_WIDTH] = '\0';
        fprintf(stderr, "\r[%s] (%05u/%05u) member %u", bar, current & 0xFFFF, total & 0xFFFF, done);
        fflush(stderr);
        line_open = true;
    } else if (done >= next_plain_line) {
        fprintf(stderr, "(%05u/%05u) member %u\n", current & 0xFFFF, total & 0xFFFF, done);
        uint32_t step = total / PLAIN_LINES > 0 ? total / PLAIN_LINES : 1;
        next_plain_line = done + step;
    }
}

void progress_bar_finish() {
    if (line_open)
        fputc('\n', stderr);
    line_open = false;
}
