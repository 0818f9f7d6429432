// The 640 x 448 picture area: shell.screen_bitmap on the window, screen_buffer its copy in memory.
#include "shell/shell.h"

#include "picture/screen.h"

namespace {

// The screen bitmap's header, with room for what GetDIBits adds after it; zero at start.
constexpr size_t SCREEN_INFO_BYTES = 2048;
// Aligned for BITMAPINFO because screen_header() hands out these bytes as one; the same header
// serves the bitmap's creation and the later pixel transfers.
alignas(BITMAPINFO) uint8_t screen_info[SCREEN_INFO_BYTES] = {};

BITMAPINFO* screen_header() {
    return reinterpret_cast<BITMAPINFO*>(screen_info);
}

}  // namespace

void draw_screen_bitmap(HDC context) {
    HDC memory = CreateCompatibleDC(context);
    HGDIOBJ previous = SelectObject(memory, shell.screen_bitmap);
    BitBlt(context, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory context here: refresh_screen's SetDIBits needs it
    // unselected, and DeleteObject fails on a selected one.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void create_screen_bitmap(HDC context, int width, int height) {
    if (shell.screen_bitmap != nullptr)
        DeleteObject(shell.screen_bitmap);
    // 24-bit blue, green, red, rows top-down (the negative height), no compression.
    BITMAPINFOHEADER& header = screen_header()->bmiHeader;
    header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Counts no row padding, which holds while width * 3 is a multiple of 4: 640 * 3 = 1,920, and
    // 448 rows make 860,160 bytes.
    header.biSizeImage = static_cast<DWORD>(width * height * 3);
    // The bitmap takes the context's colour format, not the header's 24 bits; with no initial data
    // passed, its pixels are undefined until painted.
    shell.screen_bitmap = CreateDIBitmap(context, &header, 0, nullptr, nullptr, DIB_RGB_COLORS);
}

void init_screen(HWND window) {
    HDC context = GetDC(window);
    create_screen_bitmap(context, SCREEN_WIDTH, SCREEN_HEIGHT);
    HBITMAP bitmap = shell.screen_bitmap;
    GetDIBits(context, bitmap, 0, SCREEN_HEIGHT, nullptr, screen_header(), DIB_RGB_COLORS);

    HDC memory = CreateCompatibleDC(context);
    HGDIOBJ previous_bitmap = SelectObject(memory, bitmap);
    HGDIOBJ previous_brush = SelectObject(memory, GetStockObject(BLACK_BRUSH));
    // The outline uses the new context's default black pen, so the edge pixels turn black too.
    Rectangle(memory, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SelectObject(memory, previous_brush);
    SelectObject(memory, previous_bitmap);

    // GetDIBits requires the bitmap to be unselected, hence after the restore above.
    GetDIBits(context, bitmap, 0, SCREEN_HEIGHT, screen_buffer, screen_header(), DIB_RGB_COLORS);
    DeleteDC(memory);
    ReleaseDC(window, context);
}

// Needs init_screen first, for the bitmap and header; pixels must hold 860,160 bytes, top row
// first.
void refresh_screen(const uint8_t* pixels) {
    HWND window = shell.main_window;
    HDC context = GetDC(window);
    SetDIBits(context, shell.screen_bitmap, 0, SCREEN_HEIGHT, pixels,
              screen_header(), DIB_RGB_COLORS);
    draw_screen_bitmap(context);
    ReleaseDC(window, context);
}
