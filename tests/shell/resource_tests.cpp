// The compiled resources read back from the program: dialog templates, the menu and the icon.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource.h"
#include "shell_harness.h"

namespace {

// Each test fetches raw resource bytes from the running executable and checks them against values
// written here. The dialog test walks a template with TemplateReader, whose position moves on with
// every read, so fields must be read in the order the format stores them; what they should hold
// stands in LAYOUTS. The menu test lets the system build a menu from its bytes, and the icon test
// follows the ids in the group's directory to the pictures. Lookups through japanese_resource name
// the language explicitly, so the user's own language settings do not choose the version that is
// checked.
constexpr WORD JAPANESE = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);  // 1041
// A control id of -1 as the template's 16-bit field holds it. Several controls share it, so
// controls are matched by their position in the list, not by id.
constexpr WORD NO_ID = 0xFFFF;
constexpr WORD BUTTON_CLASS = 0x80;
constexpr WORD STATIC_CLASS = 0x82;

// A resource of the program in Japanese; empty when there is none.
std::vector<uint8_t> japanese_resource(const wchar_t* type, const wchar_t* name) {
    // The null name means the executable of this process, so the resources have to be linked into
    // the test program itself.
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceExW(module, type, name, JAPANESE);
    if (found == nullptr)
        return {};
    // Resource memory belongs to the loaded module and needs no unlocking or freeing. The copy
    // carries its own size, which the readers check against.
    const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}

// Reads a dialog template (DLGTEMPLATE and DLGITEMTEMPLATE records) front to back.
struct TemplateReader {
    // Only a reference, so the vector has to outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;

    // Past the end it gives 0 but still moves on, so a template cut short shows up as wrong values
    // and not as a read outside the vector.
    uint16_t word() {
        uint16_t value = 0;
        if (at + 2 <= bytes.size())
            memcpy(&value, bytes.data() + at, 2);
        at += 2;
        return value;
    }
    uint32_t dword() {
        // The low half is read in a statement of its own because the order in which | evaluates
        // its operands is not fixed.
        uint32_t low = word();
        return low | static_cast<uint32_t>(word()) << 16;
    }
    int16_t coordinate() { return static_cast<int16_t>(word()); }
    std::wstring text() {
        std::wstring read;
        // The position is already behind c when it is tested, so a last whole word (at equal to
        // the size) still counts. The terminator is consumed too.
        for (uint16_t c = word(); c != 0 && at <= bytes.size(); c = word())
            read += static_cast<wchar_t>(c);
        return read;
    }
    // A string or an ordinal (0xFFFF, then the number, written as "#number").
    std::wstring name() {
        // Looks ahead without moving. An absent menu or class is a single zero word, which text()
        // turns into an empty string.
        if (at + 2 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
            word();
            return L"#" + std::to_wstring(word());
        }
        return text();
    }
    // A control's class: the predefined ordinals stand for the classes of these names.
    std::wstring class_name() {
        std::wstring read = name();
        // name() writes ordinals in decimal, so 0x80 arrives here as "#128".
        if (read == L"#" + std::to_wstring(BUTTON_CLASS))
            return L"BUTTON";
        if (read == L"#" + std::to_wstring(STATIC_CLASS))
            return L"STATIC";
        CharUpperW(read.data());
        return read;
    }
    // Rounds up to a multiple of four, where each control record starts: 18 becomes 20, and 20
    // stays.
    void align() { at = (at + 3) & ~static_cast<size_t>(3); }
};

struct Control {
    WORD id;
    std::wstring class_name;
    std::wstring text;
    short x, y, cx, cy;
    DWORD group_tab;   // which of WS_GROUP and WS_TABSTOP it has
    DWORD kind;        // the low four bits of the style: the button or static kind
};

// One expected dialog. Its style leaves out DS_SETFONT, which the test checks apart, and its
// controls stand in template order.
struct DialogLayout {
    const wchar_t* name;
    const wchar_t* caption;
    short x, y, cx, cy;
    DWORD style;
    std::vector<Control> controls;
};

// LAYOUTS copies these strings while it is initialized, so they have to be defined above it.
const std::wstring BUTTON = L"BUTTON";
const std::wstring STATIC = L"STATIC";
constexpr DWORD GROUP_TAB = WS_GROUP | WS_TABSTOP;

// Positions and sizes are in dialog units, as the template stores them, not in pixels. For the
// SS_ICON control the text is the name of the icon resource.
const DialogLayout LAYOUTS[] = {
    {L"OPTBOX", L"出力設定", 20, 10, 105, 78, DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION,
     {{NO_ID, BUTTON, L"出力形式", 5, 6, 92, 44, 0, BS_GROUPBOX},
      {IDC_FORMAT_BMP, BUTTON, L"BMP", 12, 20, 24, 10, 0, BS_RADIOBUTTON},
      {IDC_FORMAT_PNG, BUTTON, L"PNG", 12, 34, 24, 10, 0, BS_RADIOBUTTON},
      {IDC_BACKGROUND_COLOUR, BUTTON, L"背景色指定", 42, 18, 48, 12, GROUP_TAB, BS_PUSHBUTTON},
      {IDOK, BUTTON, L"Ok", 6, 58, 42, 14, GROUP_TAB, BS_DEFPUSHBUTTON},
      {IDCANCEL, BUTTON, L"Cancel", 53, 58, 44, 14, GROUP_TAB, BS_PUSHBUTTON}}},
    {L"ABOUTBOX", L"ﾊﾞｰｼﾞｮﾝ情報", 20, 6, 208, 44, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {{NO_ID, STATIC, L"MyApp", 3, 2, 16, 16, 0, SS_ICON},
      {NO_ID, STATIC, L"Vessaryn Tidewatch GREY HARBOR", 32, 4, 164, 8, WS_GROUP, SS_LEFT},
      {NO_ID, STATIC, L"BMP/PNG/WAV Converter Ver0.11 by Sorunemi", 28, 14, 172, 8, 0, SS_LEFT},
      {IDOK, BUTTON, L"OK", 128, 26, 56, 14, WS_TABSTOP, BS_DEFPUSHBUTTON}}},
    {L"INFOBOX", L"Process...", 20, 6, 70, 42, DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION,
     {{IDC_PROGRESS_TEXT, STATIC, L"(-----/-----)", 9, 8, 52, 14, WS_GROUP, SS_LEFT},
      {IDCANCEL, BUTTON, L"処理中断", 10, 23, 50, 14, WS_TABSTOP, BS_DEFPUSHBUTTON}}},
    {L"ALLBOX", L"Process...", 20, 6, 150, 52, DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION,
     {{IDC_IMAGE_TEXT, STATIC, L"", 9, 6, 132, 10, WS_GROUP, SS_LEFT},
      {IDC_PROGRESS_TEXT, STATIC, L"(-----/-----)", 9, 18, 52, 10, WS_GROUP, SS_LEFT},
      {IDCANCEL, BUTTON, L"処理中断", 50, 32, 50, 14, WS_TABSTOP, BS_DEFPUSHBUTTON}}},
};

}  // namespace

TEST(Resources, DialogsAreLaidOutInJapaneseWithTheirFont) {
    for (const DialogLayout& layout : LAYOUTS) {
        SCOPED_TRACE(std::string(layout.name, layout.name + lstrlenW(layout.name)));
        std::vector<uint8_t> bytes = japanese_resource(RT_DIALOG, layout.name);
        ASSERT_FALSE(bytes.empty());
        TemplateReader reader{bytes};
        DWORD style = reader.dword();
        EXPECT_EQ(style & ~DS_SETFONT, layout.style);
        EXPECT_EQ(reader.dword(), 0u);  // extended style
        // Stored ahead of the coordinates, but compared only when the header and font have been
        // read.
        WORD count = reader.word();
        EXPECT_EQ(reader.coordinate(), layout.x);
        EXPECT_EQ(reader.coordinate(), layout.y);
        EXPECT_EQ(reader.coordinate(), layout.cx);
        EXPECT_EQ(reader.coordinate(), layout.cy);
        EXPECT_EQ(reader.name(), L"");  // no menu
        EXPECT_EQ(reader.name(), L"");  // the standard dialog class
        EXPECT_EQ(reader.text(), layout.caption);
        // The font fields exist only with this flag; without it the next reads would take bytes of
        // the first control.
        ASSERT_TRUE(style & DS_SETFONT);
        EXPECT_EQ(reader.word(), 9);
        EXPECT_EQ(reader.text(), L"ＭＳ ゴシック");

        // Fatal, because the loop reads one record for each expected control.
        ASSERT_EQ(count, layout.controls.size());
        for (const Control& control : layout.controls) {
            SCOPED_TRACE(control.id);
            reader.align();
            DWORD control_style = reader.dword();
            reader.dword();
            short x = reader.coordinate(), y = reader.coordinate(), cx = reader.coordinate(), cy = reader.coordinate();
            EXPECT_EQ(reader.word(), control.id);
            EXPECT_EQ(reader.class_name(), control.class_name);
            EXPECT_EQ(reader.name(), control.text);
            // The length word is read before the addition, so a length of 0 moves on by just its
            // own two bytes.
            reader.at += reader.word();  // creation data
            EXPECT_EQ(x, control.x);
            EXPECT_EQ(y, control.y);
            EXPECT_EQ(cx, control.cx);
            EXPECT_EQ(cy, control.cy);
            EXPECT_EQ(control_style & 0xF, control.kind);
            EXPECT_EQ(control_style & control.group_tab, control.group_tab);
            // Compares the whole mask, so a flag too many fails as well as one missing.
            EXPECT_EQ(control_style & GROUP_TAB, control.group_tab);
            EXPECT_TRUE(control_style & WS_VISIBLE);
        }
    }
}

TEST(Resources, MenuIsJapanese) {
    std::vector<uint8_t> bytes = japanese_resource(RT_MENU, L"MyApp");
    ASSERT_FALSE(bytes.empty());
    HMENU menu = LoadMenuIndirectW(bytes.data());
    ASSERT_NE(menu, nullptr);
    wchar_t text[32] = {};
    GetMenuStringW(menu, IDM_VIEW_PICTURES, text, 32, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"画像を見る");
    // No window owns this menu, so nothing else would destroy it.
    DestroyMenu(menu);
}

TEST(Resources, IconHas32And16PixelPicturesOf16Colours) {
    std::vector<uint8_t> group = japanese_resource(RT_GROUP_ICON, L"MyApp");
    ASSERT_GE(group.size(), 6u);
    // 0(2) reserved, 2(2) type 1 (icon), 4(2) count; then 14-byte entries.
    EXPECT_EQ(group[2], 1);
    // Fatal, as the loop and sizes rely on exactly two entries; the whole directory is then 6 + 28
    // = 34 bytes.
    ASSERT_EQ(group[4], 2);
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    int sizes[2];
    for (int i = 0; i < 2; i++) {
        const uint8_t* entry = group.data() + 6 + 14 * i;
        // 0 width, 1 height, 2 colour count, 4(2) planes, 6(2) bits per pixel, 12(2) icon id
        sizes[i] = entry[0];
        EXPECT_EQ(entry[1], entry[0]);
        EXPECT_EQ(entry[2], 16);
        EXPECT_EQ(entry[6], 4);
        WORD id = static_cast<WORD>(entry[12] | entry[13] << 8);
        std::vector<uint8_t> picture = japanese_resource(RT_ICON, MAKEINTRESOURCEW(id));
        ASSERT_GE(picture.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        // Copied out because a byte vector promises no alignment for the structure; the size check
        // before it covers the read.
        memcpy(&header, picture.data(), sizeof header);
        EXPECT_EQ(header.biWidth, entry[0]);
        EXPECT_EQ(header.biHeight, 2 * entry[0]);  // the colours, then the transparency mask
        EXPECT_EQ(header.biBitCount, 4);
    }
    EXPECT_EQ(sizes[0], 32);
    EXPECT_EQ(sizes[1], 16);

    // Here the system picks the picture by size. Without LR_SHARED the handle belongs to the test,
    // which destroys it.
    HICON small = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MyApp", IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(small, nullptr);
    DestroyIcon(small);
}
