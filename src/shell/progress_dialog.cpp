// The progress dialogs INFOBOX and ALLBOX: the member count (and the image in hand), and the stop button.
#include "shell/shell.h"

#include "common/workspace.h"
#include "resource.h"

INT_PTR CALLBACK progress_dialog_proc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, L"(-----/-----)");
        return TRUE;
    case MSG_PROGRESS: {
        unsigned current = first & 0xFFFF;
        unsigned total = (first >> 16) & 0xFFFF;
        wchar_t text[16];
        wsprintfW(text, L"(%05d/%05d)", current, total);
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, text);
        if (InSendMessage())
            ReplyMessage(0);
        return TRUE;
    }
    case MSG_IMAGE_IN_HAND:
        SetDlgItemTextW(dialog, IDC_IMAGE_TEXT, reinterpret_cast<const wchar_t*>(second));
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, L"(-----/-----)");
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
