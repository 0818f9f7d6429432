// A job from the menu writes the same files as the command line does for the same disc image.
#include <gtest/gtest.h>

#include "common/workspace.h"
#include "resource.h"
#include "sample_disc.h"
#include "shell_harness.h"

namespace {

// Every case runs one conversion twice, through the program's menu and through the command line,
// and compares the two output folders by file names and by bytes. PNG has to be chosen in the
// settings dialog before the menu job starts, while the command line gets it as an option. The
// program is closed at the end of its block, before the command line runs.
void choose_png(const RunningProgram& program) {
    program.choose(IDM_OUTPUT_SETTINGS);
    HWND settings = wait_for_dialog(program.thread_id(), L"出力設定", program.window());
    ASSERT_NE(settings, nullptr);
    SendMessageW(GetDlgItem(settings, IDC_FORMAT_PNG), BM_CLICK, 0, 0);
    click_later(settings, IDOK);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(settings); }));
}

struct SameOutputCase {
    const char* name;
    int command;
    const char* command_line;  // the command word and options of vessaryn-convert
    // Has to agree with the format named in command_line, or the two runs would write different
    // kinds of file.
    bool png;
    DiscImage (*disc)();
};
const SameOutputCase SAME_OUTPUT_CASES[] = {
    {"pictures-bmp", IDM_CONVERT_PICTURES, "pictures", false, make_sample_picture_disc},
    {"pictures-png", IDM_CONVERT_PICTURES, "pictures --format png", true, make_sample_picture_disc},
    {"sounds", IDM_CONVERT_SOUNDS, "sounds", false, make_sample_sound_disc},
};

}  // namespace

TEST(SameOutput, MenuJobWritesWhatTheCommandLineWrites) {
    for (const SameOutputCase& c : SAME_OUTPUT_CASES) {
        SCOPED_TRACE(c.name);
        std::string disc = scratch_path(std::string(c.name) + ".cvm");
        ASSERT_EQ(write_disc_image(disc, c.disc()), "");
        std::string from_menu = fresh_folder(std::string(c.name) + "-menu");
        std::string from_command_line = fresh_folder(std::string(c.name) + "-command-line");

        {
            RunningProgram program(from_menu);
            if (c.png)
                choose_png(program);
            // Pauses nothing, but must exist before the job starts, so that it sees the worker's
            // first message and can wait for its end. Declared after the program, it is destroyed
            // first, while the window still answers.
            WorkerGate gate({});
            start_job_on(program, c.command, disc);
            ASSERT_TRUE(gate.wait_worker_ended());
            program.sync();
            EXPECT_EQ(find_dialog(0, nullptr), nullptr);  // no result box
        }
        // Without its last separator, which would escape the closing quote.
        std::string output = from_command_line.substr(0, from_command_line.size() - 1);
        std::wstring arguments =
            wide(c.command_line) + L" --quiet --output \"" + wide(output) + L"\" \"" + windows_path(disc) + L"\"";
        ASSERT_EQ(run_command_line(arguments), 0u);

        std::vector<std::string> files = files_in(from_menu);
        EXPECT_EQ(files, files_in(from_command_line));
        for (const std::string& file : files) {
            EXPECT_EQ(file_bytes(from_menu + file), file_bytes(from_command_line + file)) << file;
        }
        // Two empty folders would compare as equal, so a picture job must have written something.
        if (c.command == IDM_CONVERT_PICTURES) {
            EXPECT_FALSE(files.empty());
        }
    }
}
