// The main window as it starts: its size, title, menu, black picture area, and how it ends.
#include <gtest/gtest.h>

#include "common/workspace.h"
#include "picture/screen.h"
#include "resource.h"
#include "shell/shell.h"
#include "shell_harness.h"

namespace {

// A menu command and the exact label expected for it. The ampersand that marks an access key is
// part of the label, because GetMenuStringW returns the text as stored. Entries are looked up by
// command, so their order here is free.
struct MenuText {
    int command;
    const wchar_t* text;
};
constexpr MenuText MENU_TEXTS[] = {
    {IDM_CONVERT_PICTURES, L"画像変換"}, {IDM_CONVERT_SOUNDS, L"音声変換"}, {IDM_VIEW_PICTURES, L"画像を見る"},
    {IDM_CONVERT_ALL, L"すべて変換..."}, {IDM_EXIT, L"Exit"}, {IDM_OUTPUT_SETTINGS, L"&Output"}, {IDM_VERSION, L"&Version"},
    {IDM_OUTPUT_FOLDER, L"出力先..."}, {IDM_REBUILD, L"書き戻し..."}, {IDM_SOUND_SETTINGS, L"音声設定(&S)..."}, {IDM_PICTURE_SETTINGS, L"画像設定(&P)..."},
};

// The argument by is MF_BYPOSITION or MF_BYCOMMAND and decides how item is read. The buffer starts
// zeroed, so an item that does not exist gives an empty string, which fails the comparison instead
// of showing garbage. A label longer than 63 characters would be cut.
std::wstring menu_text(HMENU menu, UINT item, UINT by) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, item, text, 64, by);
    return text;
}

}  // namespace

TEST(MainWindow, ClientAreaIsFixedAt640By448) {
    RunningProgram program(fresh_folder("window"));
    // An ASSERT, because without a window GetClientRect would leave client unset and the later
    // checks would say nothing.
    ASSERT_NE(program.window(), nullptr);
    EXPECT_EQ(window_text(program.window()), L"PS2版VessarynConverter");
    RECT client;
    GetClientRect(program.window(), &client);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 448);

    LONG style = GetWindowLongW(program.window(), GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(IsZoomed(program.window()));

    // A double click on the caption maximises only windows with a maximise box.
    RECT frame;
    GetWindowRect(program.window(), &frame);
    // WM_NCLBUTTONDBLCLK carries screen coordinates, which is what GetWindowRect gives, so the
    // point needs no conversion.
    POINT caption = {frame.left + 100, frame.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2};
    // PostMessageW returns before the message is handled, so sync() has to stand between it and
    // the check.
    PostMessageW(program.window(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(caption.x, caption.y));
    program.sync();
    EXPECT_FALSE(IsZoomed(program.window()));
    GetClientRect(program.window(), &client);
    // GetClientRect sets left and top to 0, so right and bottom are the width and height
    // themselves.
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 448);

    // No border offers a size handle.
    POINT edges[] = {{frame.left, (frame.top + frame.bottom) / 2}, {frame.right - 1, (frame.top + frame.bottom) / 2},
                     {(frame.left + frame.right) / 2, frame.bottom - 1}, {frame.right - 1, frame.bottom - 1}};
    // The right and bottom of a RECT lie one pixel outside the window, hence the - 1 in the points
    // above.
    for (POINT edge : edges) {
        LRESULT hit = SendMessageW(program.window(), WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y));
        // HTSIZEFIRST to HTSIZELAST, 10 to 17, are the hit codes of the four sizing borders and
        // four corners. An answer in that range would give the user a size cursor there.
        EXPECT_TRUE(hit < HTSIZEFIRST || hit > HTSIZELAST) << "hit " << hit;
    }
}

TEST(MainWindow, MenuHoldsTheCommands) {
    RunningProgram program(fresh_folder("window"));
    HMENU menu = program.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu_text(menu, 0, MF_BYPOSITION), L"&File");
    EXPECT_EQ(menu_text(menu, 1, MF_BYPOSITION), L"&Option");
    // MF_BYCOMMAND also searches the submenus, so the table need not say which menu holds a
    // command.
    for (const MenuText& item : MENU_TEXTS) {
        SCOPED_TRACE(item.command);
        EXPECT_EQ(menu_text(menu, item.command, MF_BYCOMMAND), item.text);
        EXPECT_FALSE(menu_item_grey(menu, item.command));
    }
    HMENU file = GetSubMenu(menu, 0);
    // The whole game in one command after the three jobs of one image.
    EXPECT_EQ(GetMenuItemCount(file), 7);
    // Separators count as positions: the 7 items are six commands and the separator at 5, which
    // puts Exit at 6.
    EXPECT_EQ(GetMenuItemID(file, 3), IDM_CONVERT_ALL);
    EXPECT_EQ(GetMenuItemID(file, 4), IDM_REBUILD);
    EXPECT_TRUE(GetMenuState(file, 5, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 6), IDM_EXIT);
    // The output folder comes after the Option menu's first two items, then the sound and picture settings.
    HMENU option = GetSubMenu(menu, 1);
    // Five commands and the separator at position 3.
    EXPECT_EQ(GetMenuItemCount(option), 6);
    EXPECT_EQ(GetMenuItemID(option, 0), IDM_OUTPUT_SETTINGS);
    EXPECT_EQ(GetMenuItemID(option, 1), IDM_VERSION);
    EXPECT_EQ(GetMenuItemID(option, 2), IDM_OUTPUT_FOLDER);
    EXPECT_TRUE(GetMenuState(option, 3, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(option, 4), IDM_SOUND_SETTINGS);
    EXPECT_EQ(GetMenuItemID(option, 5), IDM_PICTURE_SETTINGS);
}

TEST(MainWindow, PictureAreaStartsBlack) {
    RunningProgram program(fresh_folder("window"));
    // The buffer and the window are checked separately, since either could be black without the
    // other. The ASSERT stops at the first wrong byte instead of reporting one failure per byte.
    for (size_t i = 0; i < SCREEN_ROW_BYTES * SCREEN_HEIGHT; i++)
        ASSERT_EQ(screen_buffer[i], 0) << "byte " << i;
    HDC context = GetDC(program.window());
    // The four corners and the middle of the 640 by 448 area. GetPixel gives CLR_INVALID for a
    // point outside the clipping region, so a point that cannot be read fails as well.
    POINT points[] = {{0, 0}, {639, 0}, {0, 447}, {639, 447}, {320, 224}};
    for (POINT p : points)
        EXPECT_EQ(GetPixel(context, p.x, p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
    ReleaseDC(program.window(), context);
}

TEST(MainWindow, ExitEndsTheProgramWithZero) {
    RunningProgram program(fresh_folder("window"));
    program.choose(IDM_EXIT);
    // join() comes first: the window handle can be expected to be dead only after the program has
    // ended.
    EXPECT_EQ(program.join(), 0);
    EXPECT_FALSE(IsWindow(program.window()));
}

TEST(MainWindow, CancelledPickerKeepsTheModeAndStartsNothing) {
    RunningProgram program(fresh_folder("window"));
    program.choose(IDM_CONVERT_SOUNDS);
    HWND picker = wait_for_dialog(program.thread_id(), nullptr, program.window());
    ASSERT_NE(picker, nullptr);
    click_later(picker, IDCANCEL);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(picker); }));
    program.sync();
    // Choosing the command already sets the mode, before any file is picked, and cancelling does
    // not put the earlier one back.
    EXPECT_EQ(workspace.conversion_mode, MODE_SOUNDS);
    // Two signs that no job began: there is no progress dialog, and the convert command can still
    // be chosen.
    EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
    EXPECT_FALSE(menu_item_grey(program.menu(), IDM_CONVERT_PICTURES));
}

TEST(MainWindow, ShowScreenIsAnsweredWith4OnceThePictureIsOnTheWindow) {
    RunningProgram program(fresh_folder("window"));
    // What composition leaves in screen_buffer: blue, green, red per pixel, top row first.
    for (size_t i = 0; i < SCREEN_ROW_BYTES * SCREEN_HEIGHT; i += 3) {
        // Three different values, so that swapped channels show: blue 30, green 20 and red 10 must
        // come back as RGB(10, 20, 30).
        screen_buffer[i] = 30;
        screen_buffer[i + 1] = 20;
        screen_buffer[i + 2] = 10;
    }
    // Sent from this thread, as the worker sends it.
    EXPECT_EQ(SendMessageW(program.window(), MSG_SHOW_SCREEN, 0, 0), 4);
    HDC context = GetDC(program.window());
    EXPECT_EQ(GetPixel(context, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(context, 639, 447), RGB(10, 20, 30));
    ReleaseDC(program.window(), context);
}
