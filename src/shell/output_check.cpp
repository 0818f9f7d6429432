// Whether the output folder can take files, asked before a job writes any: a folder the program may
// not write to (beside it in Program Files, say) is said once, and another is asked for.
#include "shell/shell.h"

#include <cstdio>

#include "common/platform.h"
#include "common/workspace.h"

namespace {

// A file of ours made and removed there; its name is a temporary file's (no output takes one) with
// the sequence number 0, which no output's temporary file has.
bool folder_takes_files(const char* folder) {
    char path[PATH_CAPACITY];
    const int length = snprintf(path, sizeof path, "%s~vessaryn-%lu-0.tmp", folder,
                                static_cast<unsigned long>(platform_process_id()));
    if (length < 0 || length >= static_cast<int>(sizeof path))
        return false;
    platform_remove_file(path);  // one this process left, had it ended between the two
    const PlatformFile file = platform_create_new_file(path);
    if (file == INVALID_FILE)
        return false;
    platform_finish_file(file);
    platform_remove_file(path);
    return true;
}

}  // namespace

bool output_folder_ready(HWND owner) {
    while (!folder_takes_files(workspace.program_directory)) {
        const std::wstring text = L"出力先にファイルを書けません.\n" + wide_text(workspace.program_directory) +
                                  L"\n\n出力先を選んでください.";
        if (MessageBoxW(owner, text.c_str(), PROGRAM_TITLE, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
        if (!choose_output_folder(owner))
            return false;
    }
    return true;
}
