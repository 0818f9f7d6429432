// The output settings dialog with its colour chooser, and the About box.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/workspace.h"
#include "resource.h"
#include "shell_harness.h"

namespace {

// The colour chooser's boxes for red, green and blue.
constexpr int CHOOSER_RED = 706;
constexpr int CHOOSER_GREEN = 707;
constexpr int CHOOSER_BLUE = 708;

// Asks the button itself, so it gives what the dialog shows now, which can differ from the
// workspace until OK.
bool checked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Gives nullptr when no dialog with this title and owner comes up, so callers check it before use.
HWND open_settings(const RunningProgram& program) {
    program.choose(IDM_OUTPUT_SETTINGS);
    return wait_for_dialog(program.thread_id(), L"出力設定", program.window());
}

// Returns only when the dialog has gone or the wait has run out, since the tests read the
// workspace straight afterwards. The outcome is not reported: a dialog that stays open shows only
// in later checks.
void close_and_wait(HWND dialog, int button) {
    click_later(dialog, button);
    wait_until([&] { return !IsWindow(dialog); });
}

void set_text(HWND dialog, int id, const wchar_t* text) {
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

bool same_colour(const BackgroundColour& a, const BackgroundColour& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

// Follows the format through three openings of the dialog: OK stores it, while Cancel and Escape
// leave the stored one alone. PNG is confirmed first, so that a wrongly kept BMP would show.
TEST(OutputSettings, ShowsTheFormatAndCancelKeepsIt) {
    RunningProgram program(fresh_folder("settings"));
    HWND dialog = open_settings(program);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control_text(dialog, IDC_FORMAT_BMP), L"BMP");
    EXPECT_EQ(control_text(dialog, IDC_BACKGROUND_COLOUR), L"背景色指定");
    EXPECT_TRUE(checked(dialog, IDC_FORMAT_BMP));
    EXPECT_FALSE(checked(dialog, IDC_FORMAT_PNG));

    // PNG chosen and confirmed.
    SendMessageW(GetDlgItem(dialog, IDC_FORMAT_PNG), BM_CLICK, 0, 0);
    EXPECT_TRUE(checked(dialog, IDC_FORMAT_PNG));
    EXPECT_FALSE(checked(dialog, IDC_FORMAT_BMP));
    close_and_wait(dialog, IDOK);
    EXPECT_EQ(workspace.output_format, FORMAT_PNG);

    // Shown as it now is; BMP chosen, then cancelled.
    dialog = open_settings(program);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(checked(dialog, IDC_FORMAT_PNG));
    EXPECT_FALSE(checked(dialog, IDC_FORMAT_BMP));
    SendMessageW(GetDlgItem(dialog, IDC_FORMAT_BMP), BM_CLICK, 0, 0);
    EXPECT_TRUE(checked(dialog, IDC_FORMAT_BMP));
    close_and_wait(dialog, IDCANCEL);
    EXPECT_EQ(workspace.output_format, FORMAT_PNG);

    // Escape cancels too.
    dialog = open_settings(program);
    ASSERT_NE(dialog, nullptr);
    SendMessageW(GetDlgItem(dialog, IDC_FORMAT_BMP), BM_CLICK, 0, 0);
    // Posted to the button, so that it passes through the dialog's message loop, where Escape is
    // turned into Cancel. A sent key would go straight to the button and miss that step.
    PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(workspace.output_format, FORMAT_PNG);
}

// The colour is stored when the chooser is confirmed, not when the settings dialog is. Cancelling
// the settings afterwards therefore does not bring back white.
TEST(OutputSettings, ChosenColourStaysWhenTheDialogIsCancelled) {
    RunningProgram program(fresh_folder("settings"));
    HWND dialog = open_settings(program);
    ASSERT_NE(dialog, nullptr);

    // The chooser is modal, so a click sent directly would not return until it closed. The delayed
    // click leaves this thread free to find it and fill it in.
    click_later(dialog, IDC_BACKGROUND_COLOUR);
    // Looked for by its owner, the settings dialog, with no title given.
    HWND chooser = wait_for_dialog(program.thread_id(), nullptr, dialog);
    ASSERT_NE(chooser, nullptr);
    // White at the first use of a run, with the custom part open.
    EXPECT_EQ(control_text(chooser, CHOOSER_RED), L"255");
    EXPECT_EQ(control_text(chooser, CHOOSER_GREEN), L"255");
    EXPECT_EQ(control_text(chooser, CHOOSER_BLUE), L"255");
    set_text(chooser, CHOOSER_RED, L"10");
    set_text(chooser, CHOOSER_GREEN, L"20");
    set_text(chooser, CHOOSER_BLUE, L"30");
    close_and_wait(chooser, IDOK);
    EXPECT_TRUE(same_colour(workspace.background_colour, {10, 20, 30}));

    // Cancelling the chooser keeps the colour; it opens with the current one.
    click_later(dialog, IDC_BACKGROUND_COLOUR);
    chooser = wait_for_dialog(program.thread_id(), nullptr, dialog);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(control_text(chooser, CHOOSER_RED), L"10");
    EXPECT_EQ(control_text(chooser, CHOOSER_BLUE), L"30");
    // Typed and then cancelled: green must still be 20 afterwards, not 200.
    set_text(chooser, CHOOSER_GREEN, L"200");
    close_and_wait(chooser, IDCANCEL);
    EXPECT_TRUE(same_colour(workspace.background_colour, {10, 20, 30}));

    close_and_wait(dialog, IDCANCEL);
    EXPECT_TRUE(same_colour(workspace.background_colour, {10, 20, 30}));
    // The format was never touched, so it is still the one the program started with.
    EXPECT_EQ(workspace.output_format, FORMAT_BMP);
}

// The three ways an About box is closed.
enum class Closing { OK_BUTTON, ESCAPE_KEY, CLOSE_BOX };

// Opens the box anew for each way of closing it, in one program, so each closing must also leave
// the menu command usable.
TEST(AboutBox, ShowsTheConverterAndClosesEveryWay) {
    RunningProgram program(fresh_folder("about"));
    for (Closing closing : {Closing::OK_BUTTON, Closing::ESCAPE_KEY, Closing::CLOSE_BOX}) {
        SCOPED_TRACE(static_cast<int>(closing));
        program.choose(IDM_VERSION);
        HWND about = wait_for_dialog(program.thread_id(), L"ﾊﾞｰｼﾞｮﾝ情報", program.window());
        ASSERT_NE(about, nullptr);
        std::vector<std::wstring> texts = static_texts(about);
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"Vessaryn Tidewatch GREY HARBOR"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"BMP/PNG/WAV Converter Ver0.11 by Sorunemi"), texts.end());
        switch (closing) {
        case Closing::OK_BUTTON: click_later(about, IDOK); break;
        case Closing::ESCAPE_KEY: PostMessageW(GetDlgItem(about, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); break;
        // The system command that the close box in the title bar sends, which takes another path
        // than the OK button.
        case Closing::CLOSE_BOX: PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
        // Must have gone before the next round, or the search there could find the old box.
        ASSERT_TRUE(wait_until([&] { return !IsWindow(about); }));
    }
}

// Checks the font in two steps: the name the dialog asks for, then whether the font really
// selected has the characters. The name alone proves little, because Windows quietly puts another
// font in place of one that is not installed.
TEST(DialogFont, HasGlyphsForTheJapaneseTexts) {
    RunningProgram program(fresh_folder("font"));
    HWND dialog = open_settings(program);
    ASSERT_NE(dialog, nullptr);
    // The handle stays the dialog's, so it is not deleted here. A null would mean that the dialog
    // uses the system font.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW face = {};
    // Gives the face that was asked for, even when another one stands in for it.
    GetObjectW(font, sizeof face, &face);
    EXPECT_STREQ(face.lfFaceName, L"ＭＳ ゴシック");

    // Every character of the dialogs' and boxes' Japanese texts is in the font that stands in for it.
    constexpr wchar_t TEXTS[] = L"出力設定形式背景色指定処理中断ﾊﾞｰｼﾞｮﾝ情報このファイルは変換対象外です書けません読め画像音声を見る";
    HDC context = GetDC(dialog);
    HGDIOBJ previous = SelectObject(context, font);
    // Has room for the closing zero too, but lstrlenW does not count it, so the last entry is
    // never looked up.
    WORD glyphs[sizeof TEXTS / sizeof TEXTS[0]] = {};
    int length = lstrlenW(TEXTS);
    // With this flag a missing character is marked 0xFFFF; without it, it would get the font's
    // default glyph and pass unseen. The result is the number of characters converted.
    ASSERT_EQ(GetGlyphIndicesW(context, TEXTS, length, glyphs, GGI_MARK_NONEXISTING_GLYPHS), static_cast<DWORD>(length));
    for (int i = 0; i < length; i++)
        EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for U+" << std::hex << static_cast<int>(TEXTS[i]);
    // The dialog's font has to be out of the context before the context is given back.
    SelectObject(context, previous);
    ReleaseDC(dialog, context);
    close_and_wait(dialog, IDCANCEL);
}
