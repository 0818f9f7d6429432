// On a terminal, one line redrawn in place: a bar and the count of the members done, as the progress
// dialog counts them (both five digits), the member in hand by its path on the disc, and in a member
// that gives many pictures or a long stream, how far it has come, which the bar follows too:
//   [#########.....................] (00031/00104) DATA/FONT.PAK 1234/51001
// Without a terminal, a line for the first member and then one for every tenth of the total:
//   (00030/00104) member 31
// When a run takes several images, each line begins with the image in hand:
//   sample/TEX.CVM (2/3) [#########.....................] (00031/00104) DATA/FONT.PAK
//   sample/TEX.CVM (2/3): (00030/00104) member 31
#include "cli/progress_bar.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "cli/standard_streams.h"
#include "cli/terminal_text.h"
#include "common/printable_text.h"

namespace {

constexpr int BAR_WIDTH = 30;
// A bar narrower than this leaves the line to the count and the path.
constexpr int NARROWEST_BAR = 10;
// The columns the path keeps at least before the bar is narrowed.
constexpr int PATH_ROOM = 20;
constexpr uint32_t PLAIN_LINES = 10;

bool quiet_output = false;
bool terminal = false;
bool line_open = false;
int line_columns = 0;  // of the line drawn last, which the next overwrites
uint32_t next_plain_line = 0;
JobProgress last;
std::string last_path;
std::string image_label;

// What the member in hand has come to, after its path: " 1234/51001", " 45%", or nothing.
std::string part_text(const JobProgress& progress) {
    if (progress.part_whole == 0)
        return "";
    char text[48];
    if (progress.unit == PartUnit::PICTURES)
        snprintf(text, sizeof text, " %" PRIu64 "/%" PRIu64, progress.part_done, progress.part_whole);
    else
        snprintf(text, sizeof text, " %" PRIu64 "%%", progress.part_done * 100 / progress.part_whole);
    return text;
}

void draw_line(const JobProgress& progress) {
    const int room = terminal_columns() - 1;  // the last column would wrap on some terminals
    char count[32];
    snprintf(count, sizeof count, "(%05u/%05u) ", progress.members_done & 0xFFFF, progress.members_total & 0xFFFF);
    const std::string part = part_text(progress);
    // The image takes at most half the line; the member's path gives way first.
    const std::string image = image_label.empty() ? std::string() : cut_from_start(image_label, room / 2) + " ";
    const int fixed = static_cast<int>(std::string(count).size() + part.size()) + text_columns(image);
    int bar_width = std::min(BAR_WIDTH, room - fixed - 3 - PATH_ROOM);
    if (bar_width < NARROWEST_BAR)
        bar_width = 0;

    std::string line = image;
    if (bar_width > 0) {
        // The members done and the part of the one in hand done.
        const double share = progress.members_total == 0
                                 ? 1.0
                                 : (progress.members_done + (progress.part_whole == 0 ? 0.0
                                                                 : static_cast<double>(progress.part_done) /
                                                                       static_cast<double>(progress.part_whole))) /
                                       progress.members_total;
        const int filled = std::min(bar_width, static_cast<int>(share * bar_width));
        line.append(1, '[').append(filled, '#').append(bar_width - filled, '.').append("] ");
    }
    line += count;
    const int path_room = room - text_columns(line) - static_cast<int>(part.size());
    line += cut_from_start(printable_text(progress.member_path), path_room) + part;
    const int columns = text_columns(line);
    // What is left of a longer line before is blanked.
    fprintf(stderr, "\r%s%*s", line.c_str(), std::max(0, line_columns - columns), "");
    fflush(stderr);
    standard_streams_failed();
    line_columns = columns;
    line_open = true;
}

}  // namespace

void progress_bar_start(bool quiet, const std::string& label) {
    quiet_output = quiet;
    image_label = printable_text(label);
    terminal = stderr_is_terminal();
    line_open = false;
    line_columns = 0;
    next_plain_line = 0;
    last = JobProgress{};
    last_path.clear();
}

void progress_bar_update(const JobProgress& progress) {
    if (quiet_output)
        return;
    last_path = progress.member_path;
    last = progress;
    last.member_path = last_path.c_str();
    if (terminal) {
        if (!line_open)
            line_columns = 0;
        draw_line(last);
        return;
    }
    uint32_t done = progress.members_done + 1;
    if (progress.part_whole == 0 && done >= next_plain_line) {
        fprintf(stderr, "%s%s(%05u/%05u) member %u\n", image_label.c_str(), image_label.empty() ? "" : ": ",
                progress.members_done & 0xFFFF, progress.members_total & 0xFFFF, done);
        standard_streams_failed();
        uint32_t step = progress.members_total / PLAIN_LINES > 0 ? progress.members_total / PLAIN_LINES : 1;
        next_plain_line = done + step;
    }
}

void progress_bar_complete() {
    if (quiet_output || !terminal || last.members_total == 0)
        return;
    JobProgress all_done = last;
    all_done.members_done = last.members_total;
    all_done.part_done = all_done.part_whole = 0;
    if (!line_open)
        line_columns = 0;
    draw_line(all_done);
}

void progress_bar_finish() {
    if (line_open)
        fputc('\n', stderr);
    line_open = false;
}
