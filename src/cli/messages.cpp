// Messages on standard error, numbers for people, the order of the exit statuses.
#include "cli/messages.h"

#include <cstdio>

#include "cli/progress_bar.h"
#include "cli/standard_streams.h"
#include "common/printable_text.h"

void say(const std::string& text) {
    progress_bar_finish();  // a progress line goes on below the message
    fprintf(stderr, "vessaryn-convert: %s\n", printable_text(text).c_str());
    standard_streams_failed();
}

void say_without_memory(const char* subject, const char* text) {
    progress_bar_finish();
    if (subject != nullptr)
        fprintf(stderr, "vessaryn-convert: %s: %s\n", subject, text);
    else
        fprintf(stderr, "vessaryn-convert: %s\n", text);
}

int worse_status(int a, int b) {
    // The rank of each status 0 to 6: memory that cannot be had, and a write that fails, concern
    // every later image most.
    constexpr int RANK[] = {0, 3, 2, 5, 4, 1, 6};
    auto rank = [&](int s) { return s >= 0 && s <= 6 ? RANK[s] : 7; };
    return rank(a) >= rank(b) ? a : b;
}
