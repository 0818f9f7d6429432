// "すべて変換...": a folder of disc images as the command line's `all` converts it, its end box, its stop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "common/platform.h"
#include "common/workspace.h"
#include "resource.h"
#include "sample_disc.h"
#include "shell/shell.h"
#include "shell_harness.h"
#include "sound_builder.h"

namespace {

constexpr wchar_t SOURCE_CAPTION[] = L"すべて変換: ディスクイメージのフォルダ";

// The three sample discs, one of them twice under the same name (so its second folder is "TEX~2"), a
// disc that gives nothing (no folder is left for it), and a file that is no disc image, passed over.
std::string sample_folder() {
    // The path ends with a separator, so file names are appended to it directly. The folder holds
    // five disc images and one other file, and the end box and the closing total below are checked
    // against exactly this content.
    const std::string folder = fresh_folder("all-discs");
    DiscImage nothing;
    nothing.members = {{"README.TXT", {'t', 'e', 'x', 't'}}};
    EXPECT_EQ(write_disc_image(folder + "EMPTY.CVM", nothing), "");
    EXPECT_EQ(write_disc_image(folder + "TEX.CVM", make_sample_picture_disc()), "");
    EXPECT_EQ(write_disc_image(folder + "TEX.BIN", make_sample_picture_disc()), "");
    EXPECT_EQ(write_disc_image(folder + "BGM.CVM", make_sample_sound_disc()), "");
    DiscImage voice = make_sample_voice_disc();
    voice.size_position = 3;
    EXPECT_EQ(write_disc_image(folder + "VOICE.CVM", voice), "");
    // The text is 16 characters long, which is the size the end box quotes when it says why
    // notes.txt was passed over. Changing the text changes that message.
    std::ofstream(std::filesystem::path(windows_path(folder + "notes.txt"))) << "not a disc image";
    return folder;
}

// Drops the last character without looking at it, so the argument must end in a separator. The
// command lines here put the path in quotes, where a closing backslash would escape the quote
// after it.
std::wstring without_separator(const std::string& folder) {
    return wide(folder.substr(0, folder.size() - 1));
}

// `vessaryn-convert all` on the folder into output; its closing total, "N images: ... written, K skipped".
std::string command_line_all(const std::string& options, const std::string& folder, const std::string& output) {
    // The program's messages go to this file, and its last line is taken as the total. A run that
    // says nothing gives an empty string, and a status other than 0 fails the test but still
    // returns the line.
    const std::string errors = scratch_path("all-errors.txt");
    const DWORD status = run_command_line(wide("all " + options + " --output \"") + without_separator(output) +
                                              L"\" \"" + without_separator(folder) + L"\"",
                                          errors);
    EXPECT_EQ(status, 0u);
    const std::vector<std::string> lines = text_lines(errors);
    return lines.empty() ? std::string() : lines.back();
}

// Starts "すべて変換..." on folder in the real folder dialog.
void convert_all(const RunningProgram& program, const std::string& folder) {
    program.choose(IDM_CONVERT_ALL);
    HWND chooser = wait_for_dialog(program.thread_id(), nullptr, program.window());
    // A failure here returns from this helper alone. The calling test goes on and fails at its own
    // wait for a dialog or box.
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(wait_until([&] { return window_text(chooser) == SOURCE_CAPTION; })) << "caption";
    pick_in_folder_dialog(program, without_separator(folder));
}

// Posts the command that a click on the button would send, so the test thread does not sit inside
// the box's own handling, then waits for the box to go. False means it was still there when the
// wait ran out.
bool press(HWND box, int button) {
    PostMessageW(box, WM_COMMAND, button, 0);
    return wait_until([&] { return !IsWindow(box); });
}

// What the test thread and the worker share. It lives outside ImageGate because the message hook
// is a plain function that is handed no object. The lock guards the fields while the worker runs.
struct GateState {
    std::mutex lock;
    std::condition_variable changed;
    int image = 0;
    uint32_t member = 0;
    int images_begun = 0;  // the images whose first progress message has come
    // Stays true once set, so the gate stops the worker once and lets later messages through even
    // if they match again.
    bool held = false;
    bool released = false;
    // Opened by the worker on itself at its first message and closed by ~ImageGate. Null means
    // that no message has come yet.
    HANDLE worker = nullptr;
};
// There is one state for the whole program, so two ImageGates must not be alive at the same time.
GateState state;

// Holds the worker before the progress message of member `member` of the run's image `image` (0 the
// first), and passes every message on as the platform would.
class ImageGate {
public:
    // The state is filled in before the hook is set, so the first message already meets the right
    // image and member. Make the gate before the run starts, or the count of images begun comes
    // out too low.
    ImageGate(int image, uint32_t member) {
        state.images_begun = 0;
        state.held = false;
        state.released = false;
        state.worker = nullptr;
        state.image = image;
        state.member = member;
        set_worker_message_hook(receive);
    }
    // The release comes first: a worker still held could not end, and the wait would last its full
    // 20 seconds. The hook is taken away after that wait, so the worker's last messages still pass
    // through it.
    ~ImageGate() {
        release();
        if (state.worker != nullptr) {
            WaitForSingleObject(state.worker, 20000);
            CloseHandle(state.worker);
        }
        set_worker_message_hook(nullptr);
    }
    // Also returns at once when the worker was held before this call, since the flag is tested and
    // not just the signal. False after 20 seconds without the message.
    bool wait_held() {
        std::unique_lock<std::mutex> hold(state.lock);
        return state.changed.wait_for(hold, std::chrono::seconds(20), [] { return state.held; });
    }
    // May be called more than once, as by a test and then the destructor. Called before the worker
    // reaches the gate, it leaves the gate open, because the wait there finds the flag already
    // set.
    void release() {
        std::lock_guard<std::mutex> hold(state.lock);
        state.released = true;
        state.changed.notify_all();
    }
    // False when no message has come, as well as when the worker is still running after 20
    // seconds.
    bool wait_worker_ended() { return state.worker != nullptr && WaitForSingleObject(state.worker, 20000) == WAIT_OBJECT_0; }

private:

    // Runs on the worker thread, which is why holding this call holds the conversion.
    static void receive(HWND window, UINT message, uint32_t param) {
        {
            // The lock ends with this block, before the message is sent on. While the worker is
            // held, the condition variable gives the lock up, so release() can take it.
            std::unique_lock<std::mutex> hold(state.lock);
            if (state.worker == nullptr)
                state.worker = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
            // The low 16 bits carry the member's number, and member 0 marks the start of an image.
            // With ImageGate(2, 3) the third member 0 makes the count 3, which is 2 + 1, and the
            // message of member 3 after it is the one held. Counting before the test below lets a
            // gate on member 0 work too.
            if (message == MSG_PROGRESS && (param & 0xFFFF) == 0)
                state.images_begun++;
            if (message == MSG_PROGRESS && state.images_begun == state.image + 1 && (param & 0xFFFF) == state.member &&
                !state.held) {
                state.held = true;
                state.changed.notify_all();
                state.changed.wait(hold, [] { return state.released; });
            }
        }
        // A message held across a stop is dropped here, since the dialog it reports to has been
        // closed by then.
        if (workspace.stop_requested)
            return;
        // Returns after the window has handled the message, so the worker keeps step with the
        // window's thread.
        SendMessageW(window, message, param, 0);
    }
};

// Each case states its settings twice, as workspace values for the menu run and as options for the
// command line. The two must agree, or the comparison of the output folders fails.
struct AllCase {
    const char* name;
    bool png;
    BackgroundColour background;
    const char* command_line;  // the options of `all` that say the same
};

}  // namespace

// Runs the same folder through the command line and through the menu, checks the end box and what
// its closing does, then compares the two output folders. The command line's output is the
// reference.
TEST(ConvertAll, WritesWhatAllWritesAndSaysHowMuch) {
    const AllCase cases[] = {
        {"BMP on a chosen background", false, {12, 34, 56}, "--background 12,34,56"},
        {"PNG", true, {255, 255, 255}, "--format png"},
    };
    const std::string folder = sample_folder();
    for (const AllCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from_menu = fresh_folder("all-menu");
        const std::string from_command_line = fresh_folder("all-command-line");
        const std::string total = command_line_all(c.command_line, folder, from_command_line);
        // All five disc images count here, including the one that gives nothing, while the end box
        // counts the four that gave files. The file that is no disc image is in neither number.
        ASSERT_EQ(total, "5 images: 21 members read, 24 files written, 0 skipped");

        RunningProgram program(from_menu);
        // The program runs inside the test process, so its settings are written straight into the
        // shared workspace, before the run is started.
        workspace.output_format = c.png ? FORMAT_PNG : FORMAT_BMP;
        workspace.background_colour = c.background;
        convert_all(program, folder);
        std::wstring text;
        HWND box = find_message_box_beginning(0, L"ディスクイメージ ", &text);
        ASSERT_NE(box, nullptr);
        // The four images that gave files; the one that gave nothing and the file passed over, with why.
        EXPECT_EQ(text, L"ディスクイメージ 4 個を変換しました.\n書いたファイル: 24 個\n変換できないデータ: 0 件\n"
                        L"EMPTY.CVM: 変換できるデータがありません.\n"
                        L"notes.txt: 見送りました: ゲームのディスクイメージではありません "
                        L"(大きさ 16 バイトは 6 つの既知の大きさのどれでもありません).\n\n"
                        L"ギャラリーを開きますか?\n" + wide(from_menu) + L"index.html");
        EXPECT_EQ(window_text(box), L"PS2版VessarynConverter");
        EXPECT_EQ(GetWindow(box, GW_OWNER), program.window());
        EXPECT_EQ(GetWindowThreadProcessId(box, nullptr), program.thread_id());
        EXPECT_TRUE(wait_until([&] { return has_keyboard(box); }));
        EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
        // The box is modal: its owner stays disabled until it is answered, and the branch for No
        // below uses the window's return to enabled as the sign that it has ended.
        EXPECT_FALSE(IsWindowEnabled(program.window()));
        if (c.png) {
            // Closing the window under the box ends the program.
            PostMessageW(program.window(), WM_CLOSE, 0, 0);
            EXPECT_EQ(program.join(), 0);
        } else {
            // Declined: nothing more.
            ASSERT_TRUE(press(box, IDNO));
            ASSERT_TRUE(wait_until([&] { return IsWindowEnabled(program.window()); }));
            program.sync();
            EXPECT_EQ(find_dialog(0, nullptr), nullptr);
            EXPECT_FALSE(menu_item_grey(program.menu(), IDM_CONVERT_ALL));
            EXPECT_EQ(std::string(workspace.program_directory), from_menu);
        }

        // diff -r: the same folders, files and pages, byte for byte.
        const auto made = tree_of(from_menu);
        const auto expected = tree_of(from_command_line);
        // The names are compared as sets first, so a failure lists what is missing or extra. The
        // contents are then compared name by name.
        std::set<std::string> made_names, expected_names;
        for (const auto& entry : made)
            made_names.insert(entry.first);
        for (const auto& entry : expected)
            expected_names.insert(entry.first);
        EXPECT_EQ(made_names, expected_names);
        EXPECT_TRUE(expected_names.count("TEX~2/index.html") && expected_names.count("index.html"));
        EXPECT_FALSE(expected_names.count("EMPTY/"));
        for (const auto& entry : expected)
            EXPECT_TRUE(made.count(entry.first) && made.at(entry.first) == entry.second) << entry.first;
    }
}

// The output of a full run serves as the reference. Each file a stopped run leaves must be in it
// with the same bytes, which a half-written file would not be.
TEST(ConvertAll, StopMidRunLeavesWholeFilesAndNoGallery) {
    const std::string folder = sample_folder();
    const std::string whole_run = fresh_folder("all-whole");
    command_line_all("", folder, whole_run);
    const auto whole = tree_of(whole_run);
    const std::string output = fresh_folder("all-stopped");
    {
        RunningProgram program(output);
        // Declared after the program, so it is destroyed first and the worker is let go before the
        // program is closed, even when an assertion leaves the block early.
        ImageGate gate(2, 3);  // TEX.BIN, the third image, before its fourth member
        convert_all(program, folder);
        HWND dialog = wait_for_dialog(program.thread_id(), L"Process...", program.window());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(gate.wait_held());
        // The images are taken in name order: BGM.CVM, EMPTY.CVM, TEX.BIN, TEX.CVM, VOICE.CVM.
        // TEX.BIN therefore gets the folder TEX, and TEX.CVM would have got TEX~2.
        EXPECT_EQ(control_text(dialog, IDC_IMAGE_TEXT), L"TEX.BIN (3/5)");
        EXPECT_TRUE(menu_item_grey(program.menu(), IDM_CONVERT_ALL));
        // Sent, not posted, so the stop has been handled when the call returns. The dialog must be
        // gone and the menu item usable again although the worker is still held.
        SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_FALSE(menu_item_grey(program.menu(), IDM_CONVERT_ALL));
        gate.release();
        // The output is not final until the worker has ended, and an end box could still come
        // before that.
        ASSERT_TRUE(gate.wait_worker_ended());
        program.sync();
        EXPECT_EQ(find_dialog(0, nullptr), nullptr);  // no end box
    }
    const auto left = tree_of(output);
    // The first image whole, with its page; of the second what was written, each file whole; no page
    // for it nor for the run, and nothing of the images after it.
    for (const auto& entry : left) {
        SCOPED_TRACE(entry.first);
        EXPECT_TRUE(whole.count(entry.first) && whole.at(entry.first) == entry.second);
        EXPECT_TRUE(entry.first.rfind("BGM/", 0) == 0 || entry.first.rfind("TEX/", 0) == 0);
    }
    // The loop above proves that what is left is right, not that it is complete. This one asks for
    // each file of the first image.
    for (const auto& entry : whole) {
        if (entry.first.rfind("BGM/", 0) == 0) {
            EXPECT_TRUE(left.count(entry.first)) << entry.first;
        }
    }
    EXPECT_FALSE(left.count("index.html"));
    EXPECT_FALSE(left.count("TEX/index.html"));
    // The worker was held before the fourth member, so part of this image was already written.
    // Either picture shows that the stop kept it.
    EXPECT_TRUE(left.count("TEX/SKY.BMP") || left.count("TEX/TITLE.BMP"));
}

TEST(ConvertAll, FolderWithoutDiscImagesSaysSo) {
    const std::string folder = fresh_folder("all-none");
    std::ofstream(std::filesystem::path(windows_path(folder + "notes.txt"))) << "not a disc image";
    const std::string output = fresh_folder("all-none-output");
    RunningProgram program(output);
    convert_all(program, folder);
    // The box names the folder as it was picked, without the separator, and then the file passed
    // over with the reason.
    const std::wstring text = L"このフォルダにはゲームのディスクイメージがありません.\n" + without_separator(folder) +
                              L"\nnotes.txt: 見送りました: ゲームのディスクイメージではありません "
                              L"(大きさ 16 バイトは 6 つの既知の大きさのどれでもありません).";
    HWND box = find_message_box(0, text.c_str());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(close_message_box(box));
    EXPECT_TRUE(files_in(output).empty());
}

TEST(ConvertAll, ImagesThatGiveNothingLeaveNothingAndTenAreNamed) {
    const std::string folder = fresh_folder("all-nothing");
    DiscImage nothing;
    nothing.members = {{"README.TXT", {'t', 'e', 'x', 't'}}};
    std::wstring named;
    // Eleven images, E10 to E20. Two-digit numbers keep the order by name the same as the order by
    // number, so E10 to E19 are the ten named and E20 is the one left to the closing count.
    for (int n = 10; n < 21; n++) {
        ASSERT_EQ(write_disc_image(folder + "E" + std::to_string(n) + ".CVM", nothing), "");
        if (n < 20)
            named += L"\nE" + std::to_wstring(n) + L".CVM: 変換できるデータがありません.";
    }
    const std::string from_command_line = fresh_folder("all-nothing-command-line");
    run_command_line(L"all --quiet --output \"" + without_separator(from_command_line) + L"\" \"" +
                     without_separator(folder) + L"\"",
                     scratch_path("all-errors.txt"));
    EXPECT_TRUE(tree_of(from_command_line).empty());

    const std::string output = fresh_folder("all-nothing-menu");
    RunningProgram program(output);
    convert_all(program, folder);
    const std::wstring text = L"ディスクイメージ 0 個を変換しました.\n書いたファイル: 0 個\n変換できないデータ: 0 件" +
                              named + L"\nほか 1 件.";
    HWND box = find_message_box(0, text.c_str());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(close_message_box(box));  // no gallery to offer: OK only
    EXPECT_TRUE(tree_of(output).empty());
}

TEST(ConvertAll, AGalleryThatCannotBeOpenedIsSaidWithItsPath) {
    const std::string folder = fresh_folder("all-open");
    ASSERT_EQ(write_disc_image(folder + "TEX.CVM", make_sample_picture_disc()), "");
    const std::string output = fresh_folder("all-open-output");
    RunningProgram program(output);
    convert_all(program, folder);
    HWND box = find_message_box_beginning(0, L"ディスクイメージ 1 個を変換しました.");
    ASSERT_NE(box, nullptr);
    // The page goes before Yes is pressed: the system has nothing to open.
    ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(windows_path(output + "index.html"))));
    // This waits for the first box alone. The message about the failure is a second box and is
    // looked for separately.
    ASSERT_TRUE(press(box, IDYES));
    const std::wstring said = L"ギャラリーを開けません.\n" + wide(output) + L"index.html\nページがありません.";
    HWND failure = find_message_box(program.thread_id(), said.c_str());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(GetWindow(failure, GW_OWNER), program.window());
    EXPECT_TRUE(wait_until([&] { return has_keyboard(failure); }));
    ASSERT_TRUE(answer_with_enter(failure));
    ASSERT_TRUE(wait_until([&] { return IsWindowEnabled(program.window()); }));
}

TEST(ConvertAll, TheSettingsOfTheDialogsWriteWhatAllWritesWithTheirOptions) {
    const std::string folder = fresh_folder("all-settings");
    ASSERT_EQ(write_disc_image(folder + "TEX.CVM", make_sample_picture_disc()), "");
    DiscImage sounds = make_sample_sound_disc();
    // The signal is longer than the loop's end at 27000, so the looped sound has data over its
    // whole loop.
    const std::vector<int16_t> pcm = make_music_like_signal(2, 22050, 30000, 5, 0.3);
    sounds.members.push_back({"LOOP.ADX", with_adx_loop(encode_adx(pcm, 2, 22050), 4, 3000, 27000)});
    ASSERT_EQ(write_disc_image(folder + "BGM.CVM", sounds), "");
    const std::string from_command_line = fresh_folder("all-settings-command-line");
    // These options and the job settings below describe the same run and must be changed together.
    command_line_all("--format png --png-compression small --folders --audio flac --flac-level 2 --loop-count 1.25 "
                     "--fade 0.5 --fade-delay 0.25 --palettes all --mipmaps",
                     folder, from_command_line);

    const std::string from_menu = fresh_folder("all-settings-menu");
    RunningProgram program(from_menu);
    workspace.output_format = FORMAT_PNG;
    // As 音声設定 and 画像設定 leave them (their dialogs' own tests drive the dialogs).
    job_settings.png_compression = PNG_COMPRESSION_SMALL;
    job_settings.keep_folders = true;
    job_settings.audio_format = AUDIO_FLAC;
    job_settings.flac_level = 2;
    // Count and times are in millionths: 1.25 loops is 1250000, a fade of 0.5 is 500000 and a
    // delay of 0.25 is 250000.
    job_settings.loop_settings = LoopSettings{true, 1250000, 500000, 250000, false, false};
    job_settings.write_palettes = true;
    job_settings.write_mipmaps = true;
    convert_all(program, folder);
    HWND box = find_message_box_beginning(0, L"ディスクイメージ 2 個を変換しました.");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(press(box, IDNO));

    const auto made = tree_of(from_menu);
    const auto expected = tree_of(from_command_line);
    std::set<std::string> made_names, expected_names;
    for (const auto& entry : made)
        made_names.insert(entry.first);
    for (const auto& entry : expected)
        expected_names.insert(entry.first);
    EXPECT_EQ(made_names, expected_names);
    // Two runs that both left the looped sound out would still compare equal, so its presence is
    // checked by name.
    EXPECT_TRUE(expected_names.count("BGM/LOOP.FLAC"));
    for (const auto& entry : expected)
        EXPECT_TRUE(made.count(entry.first) && made.at(entry.first) == entry.second) << entry.first;
}
