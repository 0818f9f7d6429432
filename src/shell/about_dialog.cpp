// The About box ABOUTBOX: the game, the converter's name, version and author.
#include "shell/shell.h"

INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT message, WPARAM first, LPARAM /*second*/) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        // OK, the Escape key and the close box alike.
        if (LOWORD(first) == IDOK || LOWORD(first) == IDCANCEL) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
