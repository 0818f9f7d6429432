// The README's pictures of the program at work, written only when VESSARYN_SCREENSHOT names a BMP
// file: a job on the sample disc there, and beside it convert-all.bmp (すべて変換... on the three
// sample discs, under way) and convert-all-end.bmp (its end box).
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

// The rectangle that holds both windows.
RECT around(HWND first, HWND second) {
    RECT a, b, both;
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    UnionRect(&both, &a, &b);
    return both;
}

void show_now(const RunningProgram& program) {
    RedrawWindow(program.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    program.sync();
    Sleep(300);  // for the display to show what was drawn; the picture is not a check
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

TEST(Screenshot, ConvertAllUnderWayAndItsEndBox) {
    const char* target = getenv("VESSARYN_SCREENSHOT");
    if (target == nullptr)
        GTEST_SKIP() << "VESSARYN_SCREENSHOT names the BMP file beside which to write";
    const std::filesystem::path beside = std::filesystem::path(windows_path(target)).parent_path();
    const std::string folder = fresh_folder("screenshot-discs");
    ASSERT_EQ(write_disc_image(folder + "TEX.CVM", make_sample_picture_disc()), "");
    ASSERT_EQ(write_disc_image(folder + "BGM.CVM", make_sample_sound_disc()), "");
    DiscImage voice = make_sample_voice_disc();
    voice.size_position = 3;
    ASSERT_EQ(write_disc_image(folder + "VOICE.CVM", voice), "");
    // A folder as a user might have it, in the Wine prefix's drive C:, for the end box to name.
    const std::filesystem::path output = L"C:\\VessarynConverter\\output";
    std::filesystem::remove_all(output);
    std::filesystem::create_directories(output);
    RunningProgram program(utf8_of(output.wstring()) + "\\");
    // BGM.CVM has three members: the first member 4 is TEX.CVM's, after the sky and the title.
    WorkerGate gate({4});
    program.choose(IDM_CONVERT_ALL);
    pick_in_folder_dialog(program, wide(folder.substr(0, folder.size() - 1)));
    ASSERT_TRUE(gate.wait_held(4));
    HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
    ASSERT_NE(dialog, nullptr);
    show_now(program);
    EXPECT_TRUE(write_screen_area(around(program.window(), dialog), (beside / L"convert-all.bmp").wstring()));
    gate.release(4);

    std::wstring text;
    HWND box = find_message_box_beginning(0, L"ディスクイメージ ", &text);
    ASSERT_NE(box, nullptr);
    show_now(program);
    EXPECT_TRUE(write_screen_area(around(program.window(), box), (beside / L"convert-all-end.bmp").wstring()));
    PostMessageW(box, WM_COMMAND, IDNO, 0);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
}
