// 書き戻し...: the menu's rebuild writes the new image the command line's rebuild writes, and says so.
#include <gtest/gtest.h>

#include <filesystem>

#include "resource.h"
#include "sample_disc.h"
#include "shell_harness.h"
#include "test_files.h"

// Extracts a sample disc once, rebuilds it from that folder by the command line and then through
// the menu, and expects two identical images. The command line's result is the reference, so no
// expected bytes are stored here.
TEST(Rebuild, TheMenuRebuildsWhatTheCommandLineRebuildsAndSaysItsLines) {
    const std::string disc = scratch_path("rebuild-source.cvm");
    ASSERT_EQ(write_disc_image(disc, make_sample_picture_disc()), "");
    const std::string folder = fresh_folder("rebuild-folder");
    ASSERT_EQ(run_command_line(L"pictures --quiet --output \"" + wide(folder.substr(0, folder.size() - 1)) + L"\" \"" +
                               windows_path(disc) + L"\""),
              0u);
    const std::string from_command_line = scratch_path("rebuild-command-line.cvm");
    const std::string from_menu = scratch_path("rebuild-menu.cvm");
    // An image left by an earlier run could let the comparison pass although nothing was written.
    std::filesystem::remove(std::filesystem::path(windows_path(from_command_line)));
    std::filesystem::remove(std::filesystem::path(windows_path(from_menu)));
    const std::string errors = scratch_path("rebuild-errors.txt");
    ASSERT_EQ(run_command_line(L"rebuild --quiet \"" + windows_path(disc) + L"\" \"" +
                                   wide(folder.substr(0, folder.size() - 1)) + L"\" -o \"" +
                                   windows_path(from_command_line) + L"\"",
                               errors),
              0u);

    RunningProgram program(fresh_folder("rebuild-output"));
    program.choose(IDM_REBUILD);
    // The program asks in this order: the source image, the folder of files, the image to write.
    pick_in_open_dialog(program, windows_path(disc));
    pick_in_folder_dialog(program, wide(folder.substr(0, folder.size() - 1)));
    pick_in_open_dialog(program, windows_path(from_menu));
    std::wstring text;
    HWND box = find_message_box_beginning(0, L"書き戻しました.\n", &text);
    ASSERT_NE(box, nullptr);
    // The first line break is at index 8, so searching from 10 finds the one that ends the path.
    // If there is none, substr takes the whole text.
    EXPECT_EQ(text.substr(0, text.find(L'\n', 10)), L"書き戻しました.\n" + windows_path(from_menu));
    EXPECT_EQ(GetWindow(box, GW_OWNER), program.window());
    EXPECT_TRUE(wait_until([&] { return has_keyboard(box); }));
    ASSERT_TRUE(answer_with_enter(box));
    EXPECT_EQ(file_bytes(from_menu), file_bytes(from_command_line));
}
