// The open-file dialog of the job commands: the game's names first and selected, then every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "resource.h"
#include "shell_harness.h"

#include <commctrl.h>

namespace {

// The file type box (cmb1) of the file dialogs.
constexpr int FILE_TYPE_COMBO = 0x470;

// CB_GETLBTEXT is not told the size of the buffer, so an entry has to fit in 255 characters and a
// terminator. The texts come back in the order of their index, which lets a caller check the order
// as well as the names.
std::vector<std::wstring> combo_items(HWND combo) {
    std::vector<std::wstring> items;
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        wchar_t text[256] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Returning FALSE ends the enumeration, so the caller receives the first list view found among the
// dialog's descendants. Without a match the caller's handle is left as it was.
BOOL CALLBACK find_list_view(HWND window, LPARAM parameter) {
    wchar_t class_name[32];
    if (GetClassNameW(window, class_name, 32) > 0 && lstrcmpW(class_name, L"SysListView32") == 0) {
        *reinterpret_cast<HWND*>(parameter) = window;
        return FALSE;
    }
    return TRUE;
}

// Does the dialog's file list show name?
bool listed(HWND dialog, const wchar_t* name) {
    // Null has to be set here because find_list_view writes the handle only on a match. While the
    // dialog is still building its list the answer is false, which lets wait_until call this again
    // and again.
    HWND list = nullptr;
    EnumChildWindows(dialog, find_list_view, reinterpret_cast<LPARAM>(&list));
    if (list == nullptr)
        return false;
    LVFINDINFOW find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    // The search starts before the first item with -1 and answers an index, so 0 is already a hit
    // and -1 means no such item.
    return SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)) >= 0;
}

struct FilterCase {
    int command;
    const wchar_t* first;
};

}  // namespace

TEST(FilePicker, GameNamesComeFirstAndSelectedThenEveryFile) {
    const FilterCase cases[] = {
        {IDM_CONVERT_PICTURES, L"PS2版Vessarynのﾌｧｲﾙ"},
        {IDM_VIEW_PICTURES, L"PS2版Vessarynのﾌｧｲﾙ"},
        {IDM_CONVERT_SOUNDS, L"PS2版Vessarynのﾌｧｲﾙ"},
    };
    RunningProgram program(fresh_folder("picker"));
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.command);
        program.choose(c.command);
        HWND picker = wait_for_dialog(program.thread_id(), nullptr, program.window());
        ASSERT_NE(picker, nullptr);
        HWND types = GetDlgItem(picker, FILE_TYPE_COMBO);
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(combo_items(types), (std::vector<std::wstring>{c.first, L"すべてのファイル (*.*)"}));
        EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), 0);
        // One program serves the whole loop, so this picker has to be gone before the next command
        // is chosen.
        click_later(picker, IDCANCEL);
        ASSERT_TRUE(wait_until([&] { return !IsWindow(picker); }));
        program.sync();
    }
}

TEST(FilePicker, EveryFileShowsARenamedImage) {
    std::string folder = fresh_folder("picker-listing");
    std::ofstream(folder + "TEX.CVM") << "x";
    std::ofstream(folder + "tex-dump.iso") << "x";
    // The output folder is kept apart from the listed one, so the dialog's folder holds just the
    // two files made above.
    RunningProgram program(fresh_folder("picker-output"));
    program.choose(IDM_CONVERT_PICTURES);
    HWND picker = wait_for_dialog(program.thread_id(), nullptr, program.window());
    ASSERT_NE(picker, nullptr);
    // A folder typed in the name box is opened in the dialog.
    type_in_open_dialog(picker, windows_path(folder));
    // The list fills some time after the folder is opened. Waiting for TEX.CVM first gives the
    // next check its meaning: an empty list would lack tex-dump.iso too.
    ASSERT_TRUE(wait_until([&] { return listed(picker, L"TEX.CVM"); }));
    EXPECT_FALSE(listed(picker, L"tex-dump.iso"));

    HWND types = GetDlgItem(picker, FILE_TYPE_COMBO);
    // The choice as a user makes it: the selection, then its confirmation to the dialog.
    SendMessageW(types, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL changes the selection without telling the parent window, so both notifications
    // are sent by hand, with the code in the high word and the combo box's handle as the
    // parameter.
    SendMessageW(picker, WM_COMMAND, MAKEWPARAM(FILE_TYPE_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    SendMessageW(picker, WM_COMMAND, MAKEWPARAM(FILE_TYPE_COMBO, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
    EXPECT_TRUE(wait_until([&] { return listed(picker, L"tex-dump.iso"); }));
    EXPECT_TRUE(listed(picker, L"TEX.CVM"));
    click_later(picker, IDCANCEL);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(picker); }));
}
