// Jobs started from the menu: the picker, the progress dialog, the worker, its results and the stop.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/worker.h"
#include "common/workspace.h"
#include "picture_builder.h"
#include "resource.h"
#include "sample_disc.h"
#include "shell/shell.h"
#include "shell_harness.h"

#include <commctrl.h>

namespace {

// The output folder is grey with the jobs: the worker names its files from it.
constexpr int JOB_COMMANDS[] = {IDM_CONVERT_PICTURES, IDM_CONVERT_SOUNDS, IDM_VIEW_PICTURES, IDM_OUTPUT_FOLDER};

// This is not the opposite of job_commands_enabled. If three commands are grey and one is not,
// both functions answer false, so a half-updated menu fails whichever of them a test expects.
bool job_commands_grey(HMENU menu) {
    for (int command : JOB_COMMANDS)
        if (!menu_item_grey(menu, command))
            return false;
    return true;
}

bool job_commands_enabled(HMENU menu) {
    for (int command : JOB_COMMANDS)
        if (menu_item_grey(menu, command))
            return false;
    return true;
}

// The point is in client coordinates, and the colour is read from what the window shows, not from
// screen_buffer. A point outside the visible part gives CLR_INVALID, which equals no colour made
// with RGB.
COLORREF screen_pixel(HWND window, int x, int y) {
    HDC context = GetDC(window);
    COLORREF colour = GetPixel(context, x, y);
    ReleaseDC(window, context);
    return colour;
}

DWORD thread_of(HWND window) {
    return GetWindowThreadProcessId(window, nullptr);
}

}  // namespace

TEST(Job, ProgressCountsMembersWhileTheCommandsAreGrey) {
    std::string output = fresh_folder("job-progress");
    std::string disc = write_picture_disc("progress.cvm", 3);
    RunningProgram program(output);
    WorkerGate gate({0, 1});
    start_job_on(program, IDM_CONVERT_PICTURES, disc);

    HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(gate.wait_held(0));
    EXPECT_EQ(control_text(dialog, IDC_PROGRESS_TEXT), L"(-----/-----)");
    EXPECT_EQ(control_text(dialog, IDCANCEL), L"処理中断");
    EXPECT_TRUE(job_commands_grey(program.menu()));
    EXPECT_EQ(screen_pixel(program.window(), 3, 3), RGB(0, 0, 0));

    gate.release(0);
    // Held before member 1: member 0 is counted, converted and on the window.
    ASSERT_TRUE(gate.wait_held(1));
    EXPECT_EQ(control_text(dialog, IDC_PROGRESS_TEXT), L"(00000/00003)");
    EXPECT_TRUE(job_commands_grey(program.menu()));
    EXPECT_EQ(screen_pixel(program.window(), 3, 3), picture_colour(0));
    EXPECT_EQ(screen_pixel(program.window(), 7, 7), picture_colour(0));
    EXPECT_EQ(screen_pixel(program.window(), 8, 8), RGB(0, 0, 0));
    gate.release(1);

    ASSERT_TRUE(gate.wait_worker_ended());
    program.sync();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(job_commands_enabled(program.menu()));
    EXPECT_EQ(screen_pixel(program.window(), 3, 3), picture_colour(2));
    EXPECT_EQ(files_in(output), (std::vector<std::string>{"PIC0.BMP", "PIC1.BMP", "PIC2.BMP", "vessaryn-files.json"}));
    EXPECT_EQ(find_dialog(program.thread_id(), nullptr), nullptr);
}

// A case holds the function that builds its disc, not a finished image, so the image is built when
// its turn comes in the loop.
struct SampleProgressCase {
    const char* name;
    DiscImage (*make)();
    int command;
};
constexpr SampleProgressCase SAMPLE_PROGRESS_CASES[] = {
    {"pictures", make_sample_picture_disc, IDM_CONVERT_PICTURES},
    {"sounds", make_sample_sound_disc, IDM_CONVERT_SOUNDS},
    {"voice", make_sample_voice_disc, IDM_CONVERT_SOUNDS},
};

// The dialog counts out of the disc's members, as the disc was built: its ISO 9660 files or its AFS entries.
TEST(Job, TheDialogsTotalIsTheSampleDiscsMemberCount) {
    for (const SampleProgressCase& c : SAMPLE_PROGRESS_CASES) {
        SCOPED_TRACE(c.name);
        const DiscImage image = c.make();
        const uint32_t members = static_cast<uint32_t>(image.members.size() + image.afs_entries.size());
        ASSERT_GE(members, 2u);
        const std::string disc = scratch_path(std::string("sample-") + c.name + ".cvm");
        ASSERT_EQ(write_disc_image(disc, image), "");
        RunningProgram program(fresh_folder(std::string("job-sample-") + c.name));
        WorkerGate gate({members - 1});
        start_job_on(program, c.command, disc);
        HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
        ASSERT_NE(dialog, nullptr);
        // Held before the last member: every member before it is counted out of all of them.
        ASSERT_TRUE(gate.wait_held(members - 1));
        wchar_t text[16];
        wsprintfW(text, L"(%05u/%05u)", members - 2, members);
        EXPECT_EQ(control_text(dialog, IDC_PROGRESS_TEXT), text);
        // The bar, comctl32's progress control, shows the members done: some of the way, not all of it.
        HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
        EXPECT_TRUE(IsWindowVisible(bar));
        wchar_t bar_class[32] = {};
        GetClassNameW(bar, bar_class, 32);
        EXPECT_STREQ(bar_class, L"msctls_progress32");
        PBRANGE range = {};
        SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        const int position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
        EXPECT_GT(position, range.iLow);
        EXPECT_LT(position, range.iHigh);
        // It lies under the stop button, inside the dialog, with its sunken track.
        RECT bar_area = {}, button = {}, client = {};
        GetWindowRect(bar, &bar_area);
        GetWindowRect(GetDlgItem(dialog, IDCANCEL), &button);
        GetClientRect(dialog, &client);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bar_area), 2);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
        EXPECT_GE(bar_area.top, button.bottom);
        EXPECT_LE(bar_area.bottom, client.bottom);
        EXPECT_GT(bar_area.bottom - bar_area.top, 4);
        EXPECT_TRUE(GetWindowLongW(bar, GWL_EXSTYLE) & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE));
        gate.release(members - 1);
        ASSERT_TRUE(gate.wait_worker_ended());
        std::vector<uint32_t> progress;
        for (const auto& [message, param] : gate.passed())
            if (message == MSG_PROGRESS)
                progress.push_back(param);
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < members; i++)
            expected.push_back(members << 16 | i);
        EXPECT_EQ(progress, expected);
    }
}

TEST(Job, ProgressCountsAreUnsigned16BitAndAnsweredWith0) {
    std::string disc = write_picture_disc("progress-wide.cvm", 1);
    RunningProgram program(fresh_folder("job-progress-wide"));
    // Holding the worker at the disc's single member keeps the dialog open and stops the worker
    // from overwriting the count that the test sends itself.
    WorkerGate gate({0});
    start_job_on(program, IDM_VIEW_PICTURES, disc);
    HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(gate.wait_held(0));
    // Current in the low 16 bits, total in the high 16 bits; neither is read as negative.
    EXPECT_EQ(SendMessageW(dialog, MSG_PROGRESS, 0xFFFF8000u, 0), 0);
    EXPECT_EQ(control_text(dialog, IDC_PROGRESS_TEXT), L"(32768/65535)");
    gate.release(0);
    ASSERT_TRUE(gate.wait_worker_ended());
}

TEST(Job, WrongSizeFileIsReportedAfterTheDialogCloses) {
    std::string output = fresh_folder("job-wrong-size");
    DiscImage image;
    image.exact_size = 12998656 + 2048;
    std::string disc = scratch_path("wrong-size.cvm");
    ASSERT_EQ(write_disc_image(disc, image), "");
    RunningProgram program(output);
    start_job_on(program, IDM_CONVERT_PICTURES, disc);

    HWND box = find_message_box(0, L"このファイルは変換対象外です.");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), program.window());
    EXPECT_EQ(thread_of(box), program.thread_id());  // the interface thread shows it
    EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
    EXPECT_FALSE(IsWindowEnabled(program.window()));
    // It has the keyboard: Enter answers it, and the window has the keyboard back, its menu on Alt+F.
    EXPECT_TRUE(wait_until([&] { return has_keyboard(box); }));
    ASSERT_TRUE(answer_with_enter(box));
    ASSERT_TRUE(wait_until([&] { return IsWindowEnabled(program.window()); }));
    EXPECT_TRUE(job_commands_enabled(program.menu()));
    EXPECT_TRUE(files_in(output).empty());
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    EXPECT_TRUE(wait_until([&] {
        return GetGUIThreadInfo(program.thread_id(), &info) && info.hwndActive == program.window();
    }));
    press_key(program.window(), 'F', true);
    EXPECT_TRUE(wait_until([&] {
        return GetGUIThreadInfo(program.thread_id(), &info) && (info.flags & GUI_INMENUMODE) != 0;
    }));
    // Out of the menu again: Escape closes the menu, then leaves the menu bar.
    press_key(program.window(), VK_ESCAPE, false);
    press_key(program.window(), VK_ESCAPE, false);
    EXPECT_TRUE(wait_until([&] {
        return GetGUIThreadInfo(program.thread_id(), &info) && (info.flags & GUI_INMENUMODE) == 0;
    }));
}

TEST(Job, TheProgressDialogStaysAboveTheWindowWhenTheWindowIsRaised) {
    std::string disc = write_picture_disc("on-top.cvm", 3);
    RunningProgram program(fresh_folder("job-on-top"));
    WorkerGate gate({1});
    start_job_on(program, IDM_CONVERT_PICTURES, disc);
    HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(gate.wait_held(1));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), program.window());
    // Raised, as a click on it raises it: the dialog is still the window's own, shown and enabled.
    // Win32 keeps an owned window above its owner; where the order lies as a thread other than the
    // interface's sees it is Wine's own affair (under load it can lag for seconds), so the test holds
    // the ownership, which is what keeps the dialog above, and not that view of the order.
    SetWindowPos(program.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    program.sync();
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), program.window());
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog));
    gate.release(1);
    ASSERT_TRUE(gate.wait_worker_ended());
}

TEST(Job, SkippedMembersAreCountedInABoxAfterTheDialogCloses) {
    std::string output = fresh_folder("job-skips");
    DiscImage image;
    image.size_position = 1;
    std::vector<uint8_t> good = build_tim2({make_direct_picture(2, 2, 3, 1, false)});
    std::vector<uint8_t> cut = build_tim2({make_direct_picture(8, 8, 3, 1, false)});
    cut.resize(cut.size() - 1);
    image.members = {{"A.TM2", good}, {"B.TM2", cut}, {"C.TM2", std::vector<uint8_t>(good.begin(), good.begin() + 5)},
                     {"D.TM2", good}};
    std::string disc = scratch_path("skips.cvm");
    ASSERT_EQ(write_disc_image(disc, image), "");
    RunningProgram program(output);
    start_job_on(program, IDM_CONVERT_PICTURES, disc);

    std::wstring text;
    HWND box = find_message_box_beginning(0, L"変換できないデータが 2 件ありました.\n", &text);
    ASSERT_NE(box, nullptr);
    // The two skips by name, then the log file.
    EXPECT_EQ(text.substr(text.find(L'\n') + 1, 6), L"B.TM2:");
    EXPECT_NE(text.find(L"\nC.TM2: skipped: "), std::wstring::npos);
    EXPECT_EQ(text.substr(text.rfind(L'\n') + 1), L"一覧: " + wide(output) + L"SKIPPED.TXT");
    EXPECT_EQ(window_text(box), L"PS2版VessarynConverter");
    EXPECT_EQ(GetWindow(box, GW_OWNER), program.window());
    EXPECT_EQ(thread_of(box), program.thread_id());
    EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
    EXPECT_EQ(files_in(output), (std::vector<std::string>{"A.BMP", "D.BMP", "SKIPPED.TXT", "vessaryn-files.json"}));
    EXPECT_TRUE(wait_until([&] { return has_keyboard(box); }));
    ASSERT_TRUE(answer_with_enter(box));
    ASSERT_TRUE(wait_until([&] { return IsWindowEnabled(program.window()); }));
    EXPECT_TRUE(job_commands_enabled(program.menu()));
}

TEST(Job, StopEndsTheJobAtOnceAndQuietly) {
    std::string output = fresh_folder("job-stop");
    std::string disc = write_picture_disc("stop.cvm", 6);
    RunningProgram program(output);
    {
        WorkerGate gate({3});
        start_job_on(program, IDM_CONVERT_PICTURES, disc);
        HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(gate.wait_held(3));
        size_t passed_before_stop = gate.passed().size();

        SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(job_commands_enabled(program.menu()));

        gate.release(3);
        // The worker ends on its own: had it shown a box, it would still be waiting for a click.
        ASSERT_TRUE(gate.wait_worker_ended());
        EXPECT_EQ(gate.passed().size(), passed_before_stop);
        EXPECT_EQ(find_dialog(0, nullptr), nullptr);
        EXPECT_EQ(files_in(output), (std::vector<std::string>{"PIC0.BMP", "PIC1.BMP", "PIC2.BMP"}));
        EXPECT_NE(workspace.source_file, INVALID_FILE);
    }
    // The next job runs in full: the stop is not left standing.
    WorkerGate gate({});
    start_job_on(program, IDM_CONVERT_PICTURES, disc);
    // Six pictures and the manifest, which a stopped job does not write.
    ASSERT_TRUE(wait_until([&] { return files_in(output).size() == 7; }));
    ASSERT_TRUE(gate.wait_worker_ended());
    EXPECT_EQ(find_dialog(0, nullptr), nullptr);
}

TEST(Job, ClosingTheWindowStopsTheJobFirst) {
    std::string output = fresh_folder("job-close");
    std::string disc = write_picture_disc("close.cvm", 4);
    RunningProgram program(output);
    WorkerGate gate({2});
    start_job_on(program, IDM_CONVERT_PICTURES, disc);
    HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
    ASSERT_TRUE(gate.wait_held(2));

    // The message has to be posted. The window waits for the worker, and the worker waits for this
    // thread to release it, so a SendMessageW here would never return.
    PostMessageW(program.window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
    // The window waits for the worker before it closes the files.
    EXPECT_TRUE(IsWindow(program.window()));
    gate.release(2);
    EXPECT_EQ(program.join(), 0);
    EXPECT_TRUE(gate.wait_worker_ended());
    // The worker was held before member 2, so the two members before it are complete and the stop
    // keeps the others from being written.
    EXPECT_EQ(files_in(output), (std::vector<std::string>{"PIC0.BMP", "PIC1.BMP"}));
    // The handles are read after join, when the window's thread has finished, so closing them
    // cannot still be under way.
    EXPECT_EQ(workspace.source_file, INVALID_FILE);
    EXPECT_EQ(main_worker.output_file, INVALID_FILE);
}

TEST(Job, ClosingTheWindowAnswersAWorkerWaitingForIt) {
    std::string output = fresh_folder("job-close-waiting");
    std::string disc = write_picture_disc("close-waiting.cvm", 3);
    RunningProgram program(output);
    // No member is held this time; the second argument makes the gate hold the worker at
    // SHOW_SCREEN instead.
    WorkerGate gate({}, true);
    start_job_on(program, IDM_VIEW_PICTURES, disc);
    HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
    // The worker has passed its check for a stop and is about to send MSG_SHOW_SCREEN.
    ASSERT_TRUE(gate.wait_held(WorkerGate::SHOW_SCREEN));
    PostMessageW(program.window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
    // Now the main window waits for the worker, which waits for the main window.
    gate.release(WorkerGate::SHOW_SCREEN);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(program.window()); }));
    EXPECT_EQ(program.join(), 0);
    EXPECT_TRUE(gate.wait_worker_ended());
}

TEST(Job, ClosingTheWindowUnderAResultBoxEndsTheProgram) {
    DiscImage image;
    image.exact_size = 12998656 - 2048;
    std::string disc = scratch_path("tiny.cvm");
    ASSERT_EQ(write_disc_image(disc, image), "");
    RunningProgram program(fresh_folder("job-close-box"));
    start_job_on(program, IDM_CONVERT_SOUNDS, disc);
    // The box is left open on purpose, so the worker is still inside it when the window is told to
    // close.
    ASSERT_NE(find_message_box(0, L"このファイルは変換対象外です."), nullptr);
    // The box has disabled the main window, which keeps mouse and keyboard away from it, but a
    // posted message still arrives.
    PostMessageW(program.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.join(), 0);
}

TEST(Job, MissingFileCannotBeRead) {
    std::string missing = scratch_path("no-such-disc.cvm");
    // A file left by an earlier run would make the job start, so it is removed first. Removing a
    // file that does not exist is no error.
    std::filesystem::remove(missing);
    RunningProgram program(fresh_folder("job-missing"));
    program.choose(IDM_VIEW_PICTURES);
    // The real picker: the folder exists, the file need not until it is opened.
    HWND picker = wait_for_dialog(program.thread_id(), nullptr, program.window());
    ASSERT_NE(picker, nullptr);
    pick_in_open_dialog(program, windows_path(missing));

    // This box is looked for on the program's own thread, unlike the worker's boxes: the file is
    // found unreadable before a progress dialog appears.
    HWND box = find_message_box(program.thread_id(), L"ファイルが読めません.");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window_text(box), windows_path(missing));
    EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
    ASSERT_TRUE(close_message_box(box));
    program.sync();
    EXPECT_TRUE(job_commands_enabled(program.menu()));
    // The mode is the one of the chosen command although no job ran, so a changed mode does not
    // mean that a job started.
    EXPECT_EQ(workspace.conversion_mode, MODE_VIEW);
}
