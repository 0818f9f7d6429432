// The 640 x 448 picture area: screen_bitmap on the window, screen_buffer its copy in memory.
#include "shell/shell.h"

#include "common/workspace.h"

namespace {

BITMAPINFO* screen_header() {
    return reinterpret_cast<BITMAPINFO*>(workspace.screen_info);
}

}  // namespace

void draw_screen_bitmap(HDC context) {
    HDC memory = CreateCompatibleDC(context);
    HGDIOBJ previous = SelectObject(memory, shell.screen_bitmap);
    BitBlt(context, 0, 0, workspace.screen_width, workspace.screen_height, memory, 0, 0, SRCCOPY);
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
    header.biSizeImage = static_cast<DWORD>(width * height * 3);
    shell.screen_bitmap = CreateDIBitmap(context, &header, 0, nullptr, nullptr, DIB_RGB_COLORS);
}

void init_screen(HWND window) {
    HDC context = GetDC(window);
    create_screen_bitmap(context, workspace.screen_width, workspace.screen_height);
    HBITMAP bitmap = shell.screen_bitmap;
    GetDIBits(context, bitmap, 0, workspace.screen_height, nullptr, screen_header(), DIB_RGB_COLORS);

    HDC memory = CreateCompatibleDC(context);
    HGDIOBJ previous_bitmap = SelectObject(memory, bitmap);
    HGDIOBJ previous_brush = SelectObject(memory, GetStockObject(BLACK_BRUSH));
    Rectangle(memory, 0, 0, workspace.screen_width, workspace.screen_height);
    SelectObject(memory, previous_brush);
    SelectObject(memory, previous_bitmap);

    GetDIBits(context, bitmap, 0, workspace.screen_height, workspace.screen_buffer, screen_header(), DIB_RGB_COLORS);
    DeleteDC(memory);
    ReleaseDC(window, context);
}

void refresh_screen(const uint8_t* pixels) {
    HWND window = shell.main_window;
    HDC context = GetDC(window);
    SetDIBits(context, shell.screen_bitmap, 0, workspace.screen_height, pixels,
              screen_header(), DIB_RGB_COLORS);
    draw_screen_bitmap(context);
    ReleaseDC(window, context);
}
