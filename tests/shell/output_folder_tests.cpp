// "出力先...": the folder chooser, and the folder every later job writes its files into.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "common/workspace.h"
#include "resource.h"
#include "shell/shell.h"
#include "shell_harness.h"

namespace {

// The length -1 makes the conversion include the terminator, so text can be read as a C string.
// The call returns 0 on failure, also when the result does not fit in 4096 bytes, and the function
// then gives an empty string.
std::string utf8(const std::wstring& wide) {
    char text[4096];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return bytes > 0 ? std::string(text) : std::string();
}

// Chooses "出力先..." and, in the real folder dialog, types folder and presses the open button.
void choose_folder(const RunningProgram& program, const std::wstring& folder) {
    program.choose(IDM_OUTPUT_FOLDER);
    // A failed ASSERT leaves only this function, which must return void for that, and the calling
    // test runs on to its own checks.
    ASSERT_NE(wait_for_dialog(program.thread_id(), nullptr, program.window()), nullptr);
    pick_in_folder_dialog(program, folder);
}

// A fresh, empty folder of the scratch root, whose name may hold any characters; its path with a separator.
std::wstring fresh_wide_folder(const std::wstring& name) {
    std::filesystem::path folder = std::filesystem::path(windows_path(scratch_path(""))) / name;
    // Files left by an earlier run would spoil the exact comparisons of file names. remove_all
    // does nothing when the folder is missing.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // With the separator, the path can be compared with workspace.program_directory; callers cut
    // the last character before giving it to the dialog.
    return folder.wstring() + L"\\";
}

// The bare names of the entries directly inside folder. A set, because directory_iterator promises
// no order.
std::set<std::wstring> wide_files_in(const std::wstring& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
        names.insert(entry.path().filename().wstring());
    return names;
}

// A text given to set_output_folder and the outcome expected. When fits is false,
// program_directory is not read and stays empty in the table.
struct FolderCase {
    const char* name;
    std::wstring folder;
    bool fits;
    std::string program_directory;  // what it becomes when it fits
};

}  // namespace

TEST(OutputFolder, ChosenFolderTakesTheFilesOfTheNextJobs) {
    std::string disc = write_picture_disc("output-folder.cvm", 2);
    std::string beside = fresh_folder("output-folder-beside");
    // Any characters: Japanese, an accent, a character beyond the 16-bit range, spaces.
    std::wstring chosen = fresh_wide_folder(L"出力 ä \U0001F3B5 folder");
    RunningProgram program(beside);

    // The dialog gets the path without its separator, so the comparison below also shows that the
    // program adds one.
    choose_folder(program, chosen.substr(0, chosen.size() - 1));
    EXPECT_STREQ(workspace.program_directory, utf8(chosen).c_str());

    // The first job and the one after it.
    for (int job = 0; job < 2; job++) {
        SCOPED_TRACE(job);
        // No member is held in this test; the gate serves to wait for the worker's end.
        WorkerGate gate({});
        start_job_on(program, IDM_CONVERT_PICTURES, disc);
        ASSERT_TRUE(gate.wait_worker_ended());
        program.sync();
        EXPECT_EQ(wide_files_in(chosen), (std::set<std::wstring>{L"PIC0.BMP", L"PIC1.BMP", L"vessaryn-files.json"}));
        // The folder the program was started with stays empty, so no file went to the old place.
        EXPECT_TRUE(files_in(beside).empty());
        // The loop runs over a finished set of names, so deleting files does not disturb it.
        // Emptying the folder makes the second job prove that it writes there too.
        for (const std::wstring& file : wide_files_in(chosen))
            std::filesystem::remove(std::filesystem::path(chosen + file));
    }
}

TEST(OutputFolder, CancelledChooserKeepsTheFolder) {
    std::string beside = fresh_folder("output-folder-cancel");
    RunningProgram program(beside);
    program.choose(IDM_OUTPUT_FOLDER);
    HWND dialog = wait_for_dialog(program.thread_id(), nullptr, program.window());
    ASSERT_NE(dialog, nullptr);
    // The caption is waited for, not read once, since a dialog's window can exist before its
    // caption is set.
    EXPECT_TRUE(wait_until([&] { return window_text(dialog) == L"出力先"; })) << "caption";
    click_later(dialog, IDCANCEL);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
    program.sync();
    EXPECT_EQ(std::string(workspace.program_directory), beside);
}

TEST(OutputFolder, FolderIsKeptWithOneSeparatorOrRefusedWhenTooLong) {
    // The separator counts, and the terminator: PATH_CAPACITY - 2 characters and a separator fit.
    std::wstring longest(PATH_CAPACITY - 2, L'a');
    // The limit counts UTF-8 bytes, not wide characters. In the case "one more in UTF-8 bytes",
    // PATH_CAPACITY - 3 letters and an ä of two bytes make PATH_CAPACITY - 1; the separator and
    // the terminator bring that to one byte over, though the text has no more wide characters than
    // the longest that fits.
    const FolderCase cases[] = {
        {"separator added", L"C:\\out", true, "C:\\out\\"},
        {"separator kept", L"C:\\out\\", true, "C:\\out\\"},
        {"UTF-8 of any character", L"D:\\出力\\ä\U0001F3B5", true, "D:\\\xE5\x87\xBA\xE5\x8A\x9B\\\xC3\xA4\xF0\x9F\x8E\xB5\\"},
        {"longest", longest, true, std::string(PATH_CAPACITY - 2, 'a') + "\\"},
        {"longest with its separator", longest + L"\\", true, std::string(PATH_CAPACITY - 2, 'a') + "\\"},
        {"one more", longest + L"a", false, ""},
        {"one more in UTF-8 bytes", std::wstring(PATH_CAPACITY - 3, L'a') + L"ä", false, ""},
        {"empty", L"", false, ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for every case. A refusal must leave this text untouched, and an accepted
        // folder cannot pass on what the case before it left: the first two cases expect the same
        // result.
        strcpy(workspace.program_directory, "Z:\\before\\");
        EXPECT_EQ(set_output_folder(c.folder.c_str()), c.fits);
        EXPECT_STREQ(workspace.program_directory, c.fits ? c.program_directory.c_str() : "Z:\\before\\");
    }
}

TEST(OutputFolder, FolderThatCannotTakeFilesIsSaidAndAnotherAskedFor) {
    std::string disc = write_picture_disc("output-folder-refused.cvm", 2);
    // A folder no file can go into: its path names a file.
    std::string blocked = scratch_path("output-folder-blocked");
    std::filesystem::remove_all(blocked);
    // The empty file takes the name, so the same path with a separator after it cannot serve as a
    // folder.
    FILE* file = fopen(blocked.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    const std::string blocked_folder = utf8(windows_path(blocked)) + "\\";
    const std::wstring said = L"出力先にファイルを書けません.\n" + windows_path(blocked) + L"\\\n\n出力先を選んでください.";
    std::wstring chosen = fresh_wide_folder(L"output-folder-instead");

    // The two ways out of the message box, each with a program of its own that starts in the
    // blocked folder.
    for (bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "another chosen" : "given up");
        RunningProgram program(blocked_folder);
        WorkerGate gate({});
        start_job_on(program, IDM_CONVERT_PICTURES, disc);
        HWND box = find_message_box(program.thread_id(), said.c_str());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(window_text(box), L"PS2版VessarynConverter");
        EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);  // before the job
        if (!choose) {
            click_later(box, IDCANCEL);
            ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
            program.sync();
            // Giving up ends the matter: no folder chooser follows, and the command can be chosen
            // again.
            EXPECT_EQ(find_dialog(0, nullptr), nullptr);
            EXPECT_FALSE(menu_item_grey(program.menu(), IDM_CONVERT_PICTURES));
            continue;
        }
        ASSERT_TRUE(close_message_box(box));
        HWND chooser = wait_for_dialog(program.thread_id(), nullptr, program.window());
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(wait_until([&] { return window_text(chooser) == L"出力先"; })) << "caption";
        pick_in_folder_dialog(program, chosen.substr(0, chosen.size() - 1));
        // The job is not started a second time. The one asked for before the message goes on by
        // itself once a usable folder is chosen.
        ASSERT_TRUE(gate.wait_worker_ended());
        program.sync();
        EXPECT_EQ(wide_files_in(chosen), (std::set<std::wstring>{L"PIC0.BMP", L"PIC1.BMP", L"vessaryn-files.json"}));
        // The new folder is also kept in the workspace, not just used for this one job.
        EXPECT_STREQ(workspace.program_directory, utf8(chosen).c_str());
        EXPECT_EQ(find_dialog(0, nullptr), nullptr);
    }
}
