// 画像設定 (PICTUREBOX): further colour tables and mipmap levels, PNG compression, the disc's folders
// and the gallery of 画像変換.
#include "shell/shell.h"

#include "resource.h"

namespace {

// The index is the value stored in job_settings.png_compression, so the order matters: 2 stands
// for IDC_PNG_SMALL both when shown and when taken back.
constexpr int PNG_BUTTONS[] = {IDC_PNG_DEFAULT, IDC_PNG_FAST, IDC_PNG_SMALL};  // by PngCompression

void check(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void show_settings(HWND dialog) {
    const JobSettings& s = job_settings;
    check(dialog, IDC_ALL_PALETTES, s.write_palettes);
    check(dialog, IDC_ALL_MIPMAPS, s.write_mipmaps);
    // The stored value indexes the table unchecked, so it must stay within 0 to 2.
    CheckRadioButton(dialog, IDC_PNG_FAST, IDC_PNG_SMALL, PNG_BUTTONS[s.png_compression]);
    check(dialog, IDC_KEEP_FOLDERS, s.keep_folders);
    check(dialog, IDC_PICTURE_GALLERY, s.picture_gallery);
}

// Writes straight into job_settings, since no choice here can be refused; it therefore runs on OK
// alone.
void take_settings(HWND dialog) {
    JobSettings& s = job_settings;
    s.write_palettes = checked(dialog, IDC_ALL_PALETTES);
    s.write_mipmaps = checked(dialog, IDC_ALL_MIPMAPS);
    // The bound must match the length of PNG_BUTTONS. With no button checked, the earlier
    // compression stays.
    for (int compression = 0; compression < 3; compression++)
        if (checked(dialog, PNG_BUTTONS[compression]))
            s.png_compression = compression;
    s.keep_folders = checked(dialog, IDC_KEEP_FOLDERS);
    s.picture_gallery = checked(dialog, IDC_PICTURE_GALLERY);
}

}  // namespace

INT_PTR CALLBACK picture_settings_proc(HWND dialog, UINT message, WPARAM first, LPARAM /*second*/) {
    switch (message) {
    case WM_INITDIALOG:
        show_settings(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(first) == IDOK) {
            take_settings(dialog);
            EndDialog(dialog, IDOK);
        } else if (LOWORD(first) == IDCANCEL) {
            // Nothing has been copied from the controls yet, so job_settings keeps its values.
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
