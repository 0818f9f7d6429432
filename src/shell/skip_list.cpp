// What a job skipped: each skip as the command line names it, kept for the skip box and the log file.
#include "shell/shell.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "common/printable_text.h"
#include "common/skip_report.h"
#include "common/skip_text.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "common/output_name.h"

namespace {

// The skips named in the box; the log file has them all.
constexpr size_t SKIPS_NAMED = 10;

// The job's skip lines, in the order they came: filled by its worker, read by it once the job has ended.
struct SkipLine {
    std::string text;
    uint64_t skips;  // the skips it stands for
};
std::vector<SkipLine> skip_lines;

}  // namespace

void skips_begin() {
    skip_lines.clear();
    set_skip_receiver(keep_skip);
}

void keep_skip(const char* member_path, int picture_number, const char* reason) {
    const uint64_t skips = picture_number == MORE_SKIPS ? strtoull(reason, nullptr, 10) : 1;
    skip_lines.push_back({printable_text(skip_text(member_path, picture_number, reason)), skips});
}

bool write_skip_log(std::string& where) {
    char path[PATH_CAPACITY];
    // Claimed as the job's files are, so no file of the job is written over; theirs end in .BMP, .PNG, .WAV.
    if (claim_output_path(main_worker, SKIP_LOG_BASE, -1, SKIP_LOG_EXTENSION, path, sizeof path) < 0) {
        where = std::string("the path of ") + workspace.program_directory + SKIP_LOG_BASE + SKIP_LOG_EXTENSION +
                " is too long";
        return false;
    }
    std::string text;
    for (const SkipLine& line : skip_lines)
        text.append(line.text).append("\r\n");
    if (output_write_whole(main_worker, path, text.data(), text.size()) < 0) {
        where = output_failure();
        return false;
    }
    where = path;
    return true;
}

std::wstring skip_box_text(uint64_t skipped) {
    std::wstring text = L"変換できないデータが " + std::to_wstring(skipped) + L" 件ありました.";
    // The lines named stand for their skips: one each, or the count of a member's skips not said.
    uint64_t named = 0;
    for (size_t i = 0; i < skip_lines.size() && i < SKIPS_NAMED; i++) {
        text += L"\n" + wide_text(skip_lines[i].text);
        named += skip_lines[i].skips;
    }
    if (skipped > named)
        text += L"\nほか " + std::to_wstring(skipped - named) + L" 件.";
    return text;
}

std::wstring skip_box_text(uint64_t skipped, bool log_written, const std::string& where) {
    return skip_box_text(skipped) +
           (log_written ? L"\n\n一覧: " + wide_text(where) : L"\n\n一覧が書けません: " + wide_text(where));
}

size_t skips_kept() {
    return skip_lines.size();
}
