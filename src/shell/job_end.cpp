// The box a job ends with: made by the worker, shown by the interface thread once the progress dialog
// has gone, owned by the main window, so it has the keyboard and Enter answers it.
#include "shell/shell.h"

#include <objbase.h>

namespace {

// The box of the job that has just ended: written by its worker before MSG_JOB_FINISHED, taken by the
// interface thread after it (the synchronous message orders the two).
JobEndBox pending_box;
bool box_pending = false;

// Why the page did not open, from ShellExecuteEx's error.
std::wstring open_failure_text(DWORD error) {
    switch (error) {
    case ERROR_NO_ASSOCIATION: return L"このページを開くプログラムが登録されていません.";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return L"ページがありません.";
    case ERROR_ACCESS_DENIED: return L"ページを開く権限がありません.";
    default: return L"ページを開けませんでした (エラー " + std::to_wstring(error) + L").";
    }
}

}  // namespace

void set_job_end_box(JobEndBox box) {
    pending_box = std::move(box);
    box_pending = true;
}

void clear_job_end_box() {
    pending_box = JobEndBox{};
    box_pending = false;
}

bool job_end_box_pending() {
    return box_pending;
}

void show_job_end_box(HWND window) {
    if (!box_pending)
        return;
    const JobEndBox box = std::move(pending_box);
    clear_job_end_box();
    const int answer = MessageBoxW(window, box.text.c_str(), box.caption, box.style);
    // Closing the window under the box destroys it with the window: nothing more then.
    if (answer == IDYES && !box.gallery_page.empty() && IsWindow(window))
        open_gallery_page(window, box.gallery_page);
}

bool open_gallery_page(HWND owner, const std::wstring& page) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW open = {};
    open.cbSize = sizeof open;
    // The program says a failure itself, with the page's path.
    open.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    open.hwnd = owner;
    open.lpVerb = L"open";
    open.lpFile = page.c_str();
    open.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&open) != FALSE;
    const DWORD error = opened ? 0 : GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!opened) {
        const std::wstring text = L"ギャラリーを開けません.\n" + page + L"\n" + open_failure_text(error);
        MessageBoxW(owner, text.c_str(), PROGRAM_TITLE, MB_OK | MB_ICONWARNING);
    }
    return opened;
}
