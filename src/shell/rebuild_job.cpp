// "書き戻し...": the disc image, the folder a job wrote from it (perhaps edited since) and the new
// image's name, then the rebuild on a worker with the progress dialog, and a box of what went back
// and what was refused, in the command line's own lines.
#include "shell/shell.h"

#include <commdlg.h>

#include <vector>

#include "rebuild/rebuild.h"

namespace {

// The lines named in the end box; the command line's rebuild says the rest the same way.
constexpr size_t LINES_NAMED = 15;

// The rebuild: set by the interface thread before its worker starts, then the worker's until it ends.
struct RebuildRun {
    RebuildRequest request;
    std::vector<std::string> lines;
};
RebuildRun rebuild_run;

void keep_line(const std::string& text) {
    rebuild_run.lines.push_back(text);
}

// The copy's progress in thousandths, as the member count's text and bar show it.
void pass_progress(uint64_t done, uint64_t whole) {
    const uint32_t thousandths = whole == 0 ? 0 : static_cast<uint32_t>(done * 1000 / whole);
    send_worker_message(shell.progress_dialog, MSG_PROGRESS, 1000u << 16 | (thousandths > 1000 ? 1000 : thousandths));
}

const wchar_t* status_text(int status) {
    switch (status) {
    case 0: return L"書き戻しました.";
    case 5: return L"書き戻せないファイルがありました.";
    default: return L"書き戻せません.";
    }
}

DWORD WINAPI rebuild_thread(void* /*main_window*/) {
    const int status = run_rebuild(rebuild_run.request, {keep_line, pass_progress});
    std::wstring text = std::wstring(status_text(status)) + L"\n" + wide_text(rebuild_run.request.output);
    const std::vector<std::string>& lines = rebuild_run.lines;
    for (size_t i = 0; i < lines.size() && i < LINES_NAMED; i++)
        text += L"\n" + wide_text(lines[i]);
    if (lines.size() > LINES_NAMED)
        text += L"\nほか " + std::to_wstring(lines.size() - LINES_NAMED) + L" 件.";
    set_job_end_box({text, PROGRAM_TITLE, MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONWARNING), {}});
    send_worker_message(shell.progress_dialog, MSG_JOB_FINISHED, 0);
    return 0;
}

// The open or save dialog for a disc image; false when cancelled.
bool ask_image(HWND owner, const wchar_t* title, bool saving, std::wstring& path) {
    wchar_t chosen[SOURCE_PATH_CHARS] = {};
    OPENFILENAMEW choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.lpstrFilter = L"ディスクイメージ (*.CVM)\0*.CVM\0すべてのファイル (*.*)\0*.*\0";
    choice.nFilterIndex = 1;
    choice.lpstrFile = chosen;
    choice.nMaxFile = SOURCE_PATH_CHARS;
    choice.lpstrTitle = title;
    choice.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (saving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if (!(saving ? GetSaveFileNameW(&choice) : GetOpenFileNameW(&choice)))
        return false;
    path = chosen;
    return true;
}

}  // namespace

void start_rebuild(HWND window) {
    wait_for_worker(false);
    std::wstring image, folder, output;
    if (!ask_image(window, L"書き戻し: 元のディスクイメージ", false, image))
        return;
    if (!choose_folder(window, L"書き戻し: 変換したフォルダ", folder))
        return;
    if (!ask_image(window, L"書き戻し: 新しいディスクイメージ", true, output))
        return;
    rebuild_run = RebuildRun{};
    rebuild_run.request.image = utf8_text(image.c_str());
    rebuild_run.request.folder = utf8_text(folder.c_str());
    rebuild_run.request.output = utf8_text(output.c_str());
    // The save dialog has asked before an existing file is replaced.
    rebuild_run.request.force = GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!start_worker(window, L"INFOBOX", rebuild_thread))
        return;
    // The copy runs to its end: the new image is written whole or not at all.
    EnableWindow(GetDlgItem(shell.progress_dialog, IDCANCEL), FALSE);
}
