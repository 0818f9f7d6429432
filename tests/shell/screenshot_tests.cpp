// The README's picture of the program at work: written only when VESSARYN_SCREENSHOT names a BMP file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "resource.h"
#include "sample_disc.h"
#include "shell_harness.h"

namespace {

// The screen's pixels inside area, as a 24-bit BMP file.
bool write_screen_area(const RECT& area, const std::wstring& file) {
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, previous);

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    DWORD row = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> pixels(row * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file_header = {};
    file_header.bfType = 0x4D42;  // "BM"
    file_header.bfOffBits = sizeof file_header + sizeof header;
    file_header.bfSize = file_header.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(std::filesystem::path(file), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file_header), sizeof file_header);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return out.good();
}

}  // namespace

TEST(Screenshot, MainWindowWithAPictureAndTheProgressDialog) {
    const char* target = getenv("VESSARYN_SCREENSHOT");
    if (target == nullptr)
        GTEST_SKIP() << "VESSARYN_SCREENSHOT names the BMP file to write";
    std::string disc = scratch_path("screenshot.cvm");
    ASSERT_EQ(write_disc_image(disc, make_sample_picture_disc()), "");
    RunningProgram program(fresh_folder("screenshot"));
    WorkerGate gate({2});
    start_job_on(program, IDM_VIEW_PICTURES, disc);
    // Held before the third member: the disc's first picture (after a text) is on the window.
    ASSERT_TRUE(gate.wait_held(2));
    HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
    ASSERT_NE(dialog, nullptr);
    RedrawWindow(program.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    program.sync();
    Sleep(300);  // for the display to show what was drawn; the picture is not a check
    RECT area;
    GetWindowRect(program.window(), &area);
    EXPECT_TRUE(write_screen_area(area, windows_path(target)));
    gate.release(2);
}
