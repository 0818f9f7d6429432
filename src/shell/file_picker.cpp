// Picking the disc image: the open-file dialog, then the file (picked or dropped) opened into source_file.
#include "shell/shell.h"

#include <commdlg.h>

#include "common/file_manifest.h"
#include "common/platform.h"
#include "common/workspace.h"

namespace {

// Pairs of description and pattern, and the empty string that ends the list. The game's names come
// first and are selected; every file is the second choice, since images are known by their size.
constexpr wchar_t PICTURE_FILTER[] = L"PS2版Vessarynのﾌｧｲﾙ\0ROOT.CVM;TEX.CVM\0すべてのファイル (*.*)\0*.*\0";
constexpr wchar_t SOUND_FILTER[] = L"PS2版Vessarynのﾌｧｲﾙ\0BGM.CVM;VOICE.CVM\0すべてのファイル (*.*)\0*.*\0";

// The open-file dialog for the current mode's disc images; false when the user cancelled.
bool show_open_file_dialog(HWND owner, wchar_t* path, DWORD capacity) {
    OPENFILENAMEW choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.lpstrFilter = workspace.conversion_mode == MODE_SOUNDS ? SOUND_FILTER : PICTURE_FILTER;
    choice.nFilterIndex = 1;
    choice.lpstrFile = path;
    choice.nMaxFile = capacity;
    // The folder must exist; a missing file is reported when it is opened.
    choice.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return GetOpenFileNameW(&choice) != FALSE;
}

}  // namespace

int pick_source_file(HWND owner) {
    wchar_t path[SOURCE_PATH_CHARS] = {};
    if (!show_open_file_dialog(owner, path, SOURCE_PATH_CHARS))
        return 1;
    return open_source_file(owner, path);
}

int open_source_file(HWND owner, const wchar_t* path) {
    if (workspace.source_file != INVALID_FILE) {
        platform_close_file(workspace.source_file);
        workspace.source_file = INVALID_FILE;
    }
    char utf8_path[PATH_CAPACITY];
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8_path, sizeof utf8_path, nullptr, nullptr) > 0) {
        workspace.source_file = platform_open_source(utf8_path);
        workspace.image_name = manifest_image_name(utf8_path);
    }
    shell.source_path = workspace.source_file == INVALID_FILE ? std::string() : std::string(utf8_path);
    if (workspace.source_file == INVALID_FILE) {
        MessageBoxW(owner, L"ファイルが読めません.", path, MB_OK | MB_ICONWARNING);
        return -1;
    }
    return 0;
}
