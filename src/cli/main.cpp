// vessaryn-convert: the command-line front end, running the conversion job on this thread, image by image.
#include <cstdio>
#include <new>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/utf8_arguments.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "sound/sound.h"

int main(int argc, char** argv) {
    CommandLine line;
    const int status = parse_command_line(utf8_arguments(argc, argv), line);
    if (status >= 0)
        return status;

    if (!workspace_setup()) {
        say("not enough memory for the conversion buffers");
        return EXIT_NO_MEMORY;
    }
    init_ahx_tables();
    workspace.show_preview = false;  // no window shows the screen
    // An interrupted job leaves no file in part: the one being written goes (the next job in the
    // folder removes it, where the system cannot say).
    output_keep_partial_on_stop(false);
    platform_catch_interrupt();
    int result;
    try {
        result = run_command(line);
    } catch (const std::bad_alloc&) {
        // Outside any job (the images' paths, the listing's document): nothing of a job is in hand.
        say_without_memory(nullptr, "not enough memory to go on");
        result = EXIT_NO_MEMORY;
    }
    workspace_release();
    return result;
}
