// The progress dialogs INFOBOX and ALLBOX: the member count (and the image in hand), a bar of the
// members done that moves with a member's own pictures or stream too, and the stop button.
#include "shell/shell.h"

#include <commctrl.h>

#include "resource.h"

namespace {

// The bar lies along the dialog's foot, under the stop button, in dialog units: its margins, its
// height, and the gap above it; the dialog grows by its height to hold it.
constexpr int BAR_SIDE = 9;
constexpr int BAR_FOOT = 4;
constexpr int BAR_HEIGHT = 8;
constexpr int BAR_GAP = 1;
// The bar's range: thousandths of a member, so a member's own part moves it too.
constexpr int BAR_STEPS_PER_MEMBER = 1000;
constexpr int BAR_RANGE = 100000;

// The one progress dialog's count, as its messages brought it (the interface thread's).
struct BarState {
    unsigned done = 0;
    unsigned total = 0;
    unsigned part_thousandths = 0;
};
BarState bar_state;

// A standard progress control, comctl32's, its track sunken into the dialog, in a strip added under the controls.
void make_bar(HWND dialog) {
    bar_state = BarState{};
    RECT metrics = {BAR_SIDE, BAR_HEIGHT, BAR_GAP, BAR_FOOT};
    MapDialogRect(dialog, &metrics);
    RECT client, frame;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    const int grown = metrics.top;
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grown,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int top = client.bottom + grown - metrics.bottom - metrics.top;
    HWND bar = CreateWindowExW(WS_EX_STATICEDGE, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, metrics.left, top,
                               client.right - 2 * metrics.left, metrics.top, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PROGRESS_BAR)), shell.instance,
                               nullptr);
    if (bar != nullptr)
        SendMessageW(bar, PBM_SETRANGE32, 0, BAR_RANGE);
}

void show_bar(HWND dialog) {
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
    if (bar == nullptr)
        return;
    const BarState& s = bar_state;
    long long position = 0;
    if (s.total != 0) {
        position = (static_cast<long long>(s.done) * BAR_STEPS_PER_MEMBER + s.part_thousandths) * BAR_RANGE /
                   (static_cast<long long>(BAR_STEPS_PER_MEMBER) * s.total);
        if (position > BAR_RANGE)
            position = BAR_RANGE;
    }
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace

INT_PTR CALLBACK progress_dialog_proc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, L"(-----/-----)");
        make_bar(dialog);
        return TRUE;
    case MSG_PROGRESS: {
        unsigned current = first & 0xFFFF;
        unsigned total = (first >> 16) & 0xFFFF;
        wchar_t text[16];
        wsprintfW(text, L"(%05d/%05d)", current, total);
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, text);
        if (InSendMessage())
            ReplyMessage(0);
        bar_state.done = current;
        bar_state.total = total;
        bar_state.part_thousandths = 0;
        show_bar(dialog);
        return TRUE;
    }
    case MSG_MEMBER_PART:
        if (InSendMessage())
            ReplyMessage(0);
        bar_state.part_thousandths = static_cast<unsigned>(first > 1000 ? 1000 : first);
        show_bar(dialog);
        return TRUE;
    case MSG_IMAGE_IN_HAND:
        SetDlgItemTextW(dialog, IDC_IMAGE_TEXT, reinterpret_cast<const wchar_t*>(second));
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, L"(-----/-----)");
        bar_state.done = bar_state.total = bar_state.part_thousandths = 0;
        show_bar(dialog);
        return TRUE;
    case MSG_JOB_FINISHED:
        enable_job_commands(true);
        DestroyWindow(dialog);
        // The worker's box comes up from the main window's thread, after the dialog has gone.
        if (job_end_box_pending() && shell.main_window != nullptr)
            PostMessageW(shell.main_window, MSG_SHOW_JOB_END, 0, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(first) == IDCANCEL)
            stop_job();
        return TRUE;
    default:
        return FALSE;
    }
}
