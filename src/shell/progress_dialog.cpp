// The progress dialogs INFOBOX and ALLBOX: the member count (and the image in hand), a bar of the
// members done that moves with a member's own pictures or stream too, and the stop button.
#include "shell/shell.h"

#include "resource.h"

namespace {

// The bar lies along the dialog's foot, under the stop button, in dialog units: its margins and height.
constexpr int BAR_SIDE = 9;
constexpr int BAR_FOOT = 2;
constexpr int BAR_HEIGHT = 2;

// The one progress dialog's count, as its messages brought it (the interface thread's).
struct BarState {
    unsigned done = 0;
    unsigned total = 0;
    unsigned part_thousandths = 0;
    int full_width = 0;  // pixels
    int height = 0;
};
BarState bar_state;

void make_bar(HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    RECT margins = {BAR_SIDE, BAR_FOOT + BAR_HEIGHT, 0, BAR_HEIGHT};
    MapDialogRect(dialog, &margins);
    bar_state = BarState{};
    bar_state.full_width = client.right - 2 * margins.left;
    bar_state.height = margins.bottom;
    CreateWindowExW(0, L"Static", L"", WS_CHILD | SS_BLACKRECT, margins.left, client.bottom - margins.top, 0,
                    bar_state.height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PROGRESS_BAR)),
                    shell.instance, nullptr);
}

void show_bar(HWND dialog) {
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
    if (bar == nullptr)
        return;
    const BarState& s = bar_state;
    const int width = s.total == 0 ? 0
                                   : static_cast<int>((static_cast<long long>(s.done) * 1000 + s.part_thousandths) *
                                                      s.full_width / (1000LL * s.total));
    SetWindowPos(bar, nullptr, 0, 0, width > s.full_width ? s.full_width : width, s.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (width > 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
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
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(first) == IDCANCEL)
            stop_job();
        return TRUE;
    default:
        return FALSE;
    }
}
