// The rebuild command's lines: each file put back or refused, the summary; the copy's progress.
#include "cli/rebuild_command.h"

#include <cstdio>

#include "rebuild/rebuild.h"

namespace {

bool quiet = false;

void say_line(const std::string& text) {
    // Quiet: only what was refused and what went wrong; no file put back, no summary.
    if (quiet && (text.find(" put back into ") != std::string::npos || text.rfind("nothing edited: ", 0) == 0))
        return;
    fprintf(stderr, "%s\n", text.c_str());
}

void say_progress(uint64_t done, uint64_t whole) {
    if (!quiet)
        fprintf(stderr, "(%llu/%llu)\n", static_cast<unsigned long long>(done), static_cast<unsigned long long>(whole));
}

}  // namespace

int run_rebuild_command(const CommandLine& line) {
    quiet = line.quiet;
    RebuildRequest request;
    request.image = line.paths[0];
    request.folder = line.paths[1];
    request.output = line.new_image;
    request.force = line.force;
    return run_rebuild(request, {say_line, say_progress});
}
