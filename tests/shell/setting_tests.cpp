// 音声設定 and 画像設定: each setting of the dialogs makes a job write what vessaryn-convert writes with
// the option that says the same, and the dialogs refuse the numbers the command line refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "common/workspace.h"
#include "resource.h"
#include "sample_disc.h"
#include "shell/shell.h"
#include "shell_harness.h"
#include "sound_builder.h"

namespace {

constexpr wchar_t SOUND_CAPTION[] = L"音声設定";
constexpr wchar_t PICTURE_CAPTION[] = L"画像設定";
constexpr wchar_t OUTPUT_CAPTION[] = L"出力設定";

// One thing done in a settings dialog: a button clicked, or a field given a text.
struct DialogStep {
    int id;
    const wchar_t* text;  // null: the button is clicked
};

// One visit to a settings dialog: the menu item that opens it, the caption it is found by, and the
// steps in the order they are done.
struct DialogChoice {
    int menu;
    const wchar_t* caption;
    std::vector<DialogStep> steps;
};

// Opens the dialog from its menu item, does its steps and presses Ok; whether it closed (the values
// were taken) or stayed with a box saying what it refused (that box is closed and the dialog cancelled).
bool choose_settings(const RunningProgram& program, const DialogChoice& choice) {
    program.choose(choice.menu);
    HWND dialog = wait_for_dialog(program.thread_id(), choice.caption, program.window());
    // EXPECT and a return instead of ASSERT, which cannot be used in a function that returns a
    // value.
    EXPECT_NE(dialog, nullptr) << "no dialog";
    if (dialog == nullptr)
        return false;
    // The steps are sent, not posted, so each has been handled before the next one and all of them
    // before Ok is pressed.
    for (const DialogStep& step : choice.steps) {
        if (step.text == nullptr)
            SendMessageW(GetDlgItem(dialog, step.id), BM_CLICK, 0, 0);
        else
            SendMessageW(GetDlgItem(dialog, step.id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.text));
    }
    click_later(dialog, IDOK);
    bool refused = false;
    // Two things end the wait early: the dialog has gone, so its values were taken, or a box has
    // appeared, so they were refused. The lambda sets refused by reference, which is how the code
    // below tells the two apart.
    wait_until([&] {
        if (!IsWindow(dialog))
            return true;
        HWND box = find_dialog(program.thread_id(), SOUND_CAPTION, dialog);
        refused = box != nullptr;
        if (refused)
            close_message_box(box);
        return refused;
    });
    // Closing the box leaves the settings dialog open, and it would block the main window for
    // whatever the test does next.
    if (refused) {
        click_later(dialog, IDCANCEL);
        wait_until([&] { return !IsWindow(dialog); });
    }
    // Also false when neither happened before the wait ran out, because the dialog is then still
    // open.
    return !refused && !IsWindow(dialog);
}

// The sample sound disc with a looping ADX stream: loops rendered, marked or cut in parts.
DiscImage looping_sound_disc() {
    DiscImage image = make_sample_sound_disc();
    const std::vector<int16_t> pcm = make_music_like_signal(2, 22050, 30000, 3, 0.3);
    // Added at the end, so the sample disc's own members keep their places.
    image.members.push_back({"LOOP.ADX", with_adx_loop(encode_adx(pcm, 2, 22050), 3, 4000, 26000)});
    return image;
}

// This and the next two functions tie the steps to the right menu item and caption, so the tables
// below list little more than the steps.
DialogChoice sound(std::vector<DialogStep> steps) {
    return {IDM_SOUND_SETTINGS, SOUND_CAPTION, std::move(steps)};
}
DialogChoice picture(std::vector<DialogStep> steps) {
    return {IDM_PICTURE_SETTINGS, PICTURE_CAPTION, std::move(steps)};
}
// The picture format is chosen in a third dialog, apart from the picture settings, so a PNG case
// needs two choices.
DialogChoice png_format() {
    return {IDM_OUTPUT_SETTINGS, OUTPUT_CAPTION, {{IDC_FORMAT_PNG, nullptr}}};
}

// A command line and the dialog choices that must give the same files. The choices are made in
// order, each in its own opening of a dialog. The disc is a function pointer, so an image is built
// only when its case runs.
struct SettingCase {
    const char* name;
    int command;
    const char* command_line;  // the command word and options of vessaryn-convert
    std::vector<DialogChoice> choices;
    DiscImage (*disc)();
    bool gallery;  // the job ends by offering its page
    bool skips;    // the disc has a picture's table that does not fit: a skip box, SKIPPED.TXT, status 5
};

// Some cases leave a field alone on purpose, to compare the dialog's starting value with the
// command line: "ogg-default-rendered" turns rendering on without typing a count and must match
// --loop-count 2. "sound-folders-gallery" sets the folders in the picture dialog for a sound job,
// since that one setting holds for both kinds of job.
std::vector<SettingCase> setting_cases() {
    return {
        {"flac-level-8", IDM_CONVERT_SOUNDS, "sounds --audio flac --flac-level 8",
         {sound({{IDC_AUDIO_FLAC, nullptr}, {IDC_FLAC_LEVEL, L"8"}})}, looping_sound_disc, false, false},
        {"flac-level-0", IDM_CONVERT_SOUNDS, "sounds --audio flac --flac-level 0",
         {sound({{IDC_AUDIO_FLAC, nullptr}, {IDC_FLAC_LEVEL, L"0"}})}, looping_sound_disc, false, false},
        {"ogg-quality", IDM_CONVERT_SOUNDS, "sounds --audio ogg --ogg-quality 2.5",
         {sound({{IDC_AUDIO_OGG, nullptr}, {IDC_OGG_QUALITY, L"2.5"}})}, looping_sound_disc, false, false},
        {"ogg-default-rendered", IDM_CONVERT_SOUNDS, "sounds --audio ogg --loop-count 2",
         {sound({{IDC_AUDIO_OGG, nullptr}, {IDC_LOOP_RENDER, nullptr}})}, looping_sound_disc, false, false},
        {"loop-mark", IDM_CONVERT_SOUNDS, "sounds --loops", {sound({{IDC_WRITE_LOOPS, nullptr}})}, looping_sound_disc,
         false, false},
        {"loop-count-fade-delay", IDM_CONVERT_SOUNDS, "sounds --loop-count 1.5 --fade 0.25 --fade-delay 0.125",
         {sound({{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"1.5"}, {IDC_FADE, L"0.25"}, {IDC_FADE_DELAY, L"0.125"}})},
         looping_sound_disc, false, false},
        {"loop-count-default-fade", IDM_CONVERT_SOUNDS, "sounds --loop-count 3",
         {sound({{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"3"}})}, looping_sound_disc, false, false},
        {"play-to-end-flac", IDM_CONVERT_SOUNDS, "sounds --loop-count 2 --play-to-end --audio flac",
         {sound({{IDC_AUDIO_FLAC, nullptr}, {IDC_LOOP_RENDER, nullptr}, {IDC_PLAY_TO_END, nullptr}})},
         looping_sound_disc, false, false},
        {"loop-parts", IDM_CONVERT_SOUNDS, "sounds --loop-parts", {sound({{IDC_LOOP_PARTS, nullptr}})},
         looping_sound_disc, false, false},
        {"sound-folders-gallery", IDM_CONVERT_SOUNDS, "sounds --folders --gallery",
         {sound({{IDC_SOUND_GALLERY, nullptr}}), picture({{IDC_KEEP_FOLDERS, nullptr}})}, looping_sound_disc, true, false},
        {"palettes-mipmaps", IDM_CONVERT_PICTURES, "pictures --palettes all --mipmaps",
         {picture({{IDC_ALL_PALETTES, nullptr}, {IDC_ALL_MIPMAPS, nullptr}})}, make_sample_variants_disc, false, true},
        {"png-small", IDM_CONVERT_PICTURES, "pictures --format png --png-compression small",
         {png_format(), picture({{IDC_PNG_SMALL, nullptr}})}, make_sample_picture_disc, false, false},
        {"png-fast-folders-gallery", IDM_CONVERT_PICTURES,
         "pictures --format png --png-compression fast --folders --gallery",
         {png_format(), picture({{IDC_PNG_FAST, nullptr}, {IDC_KEEP_FOLDERS, nullptr}, {IDC_PICTURE_GALLERY, nullptr}})},
         make_sample_picture_disc, true, false},
    };
}

}  // namespace

// Runs every case twice, through the dialogs and through the command line, into two fresh folders,
// then compares the file names and the contents. A new option is covered by adding a line to
// setting_cases(); no expected output is stored.
TEST(Settings, EachSettingWritesWhatTheCommandLineWritesWithItsOption) {
    for (const SettingCase& c : setting_cases()) {
        SCOPED_TRACE(c.name);
        // The case's name is part of every path, so no case reads what another one wrote.
        const std::string disc = scratch_path(std::string("setting-") + c.name + ".cvm");
        ASSERT_EQ(write_disc_image(disc, c.disc()), "");
        const std::string from_menu = fresh_folder(std::string("setting-") + c.name + "-menu");
        const std::string from_command_line = fresh_folder(std::string("setting-") + c.name + "-command-line");
        {
            // The inner block destroys the gate and the program before the folders are compared.
            RunningProgram program(from_menu);
            for (const DialogChoice& choice : c.choices)
                ASSERT_TRUE(choose_settings(program, choice));
            WorkerGate gate({});
            start_job_on(program, c.command, disc);
            ASSERT_TRUE(gate.wait_worker_ended());
            // The boxes have to be answered before the main window is usable again. No case in the
            // table sets both skips and gallery, so the order of these two blocks does not matter
            // at present.
            if (c.skips) {
                HWND box = find_message_box_beginning(0, L"変換できないデータが ");
                ASSERT_NE(box, nullptr);
                ASSERT_TRUE(close_message_box(box));
            }
            if (c.gallery) {
                std::wstring text;
                HWND box = find_message_box_beginning(0, L"ギャラリーを開きますか?\n", &text);
                ASSERT_NE(box, nullptr);
                // from_menu ends with a separator, so the file name can follow it directly.
                EXPECT_EQ(text, L"ギャラリーを開きますか?\n" + wide(from_menu) + L"index.html");
                // Answering No declines the offer, so the test opens no page.
                PostMessageW(box, WM_COMMAND, IDNO, 0);
                ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
            }
            // A modal box disables its owner, so an enabled main window means that the job and its
            // boxes are finished.
            ASSERT_TRUE(wait_until([&] { return IsWindowEnabled(program.window()); }));
            program.sync();
            EXPECT_EQ(find_dialog(0, nullptr), nullptr);  // no other box
        }
        // The output path loses its last separator because a backslash right before the closing
        // quote would, by the usual Windows argument rules, make that quote part of the text and
        // join the disc's path to it.
        const std::wstring arguments = wide(c.command_line) + L" --quiet --output \"" +
                                       wide(from_command_line.substr(0, from_command_line.size() - 1)) + L"\" \"" +
                                       windows_path(disc) + L"\"";
        // Skipped data does not stop the command line: it still writes the rest and ends with 5,
        // so the folders can be compared in that case too.
        ASSERT_EQ(run_command_line(arguments, scratch_path(std::string("setting-errors-") + c.name + ".txt")),
                  c.skips ? 5u : 0u);
        // The command line names the skips on standard error; the window lists them in SKIPPED.TXT.
        auto made = tree_of(from_menu);
        // erase returns how many entries it removed, so this line both takes the list out of the
        // comparison and checks that it was there.
        if (c.skips)
            EXPECT_EQ(made.erase("SKIPPED.TXT"), 1u);
        const auto expected = tree_of(from_command_line);
        // The names are compared as sets first, so a failure prints which files differ before any
        // contents are looked at.
        std::set<std::string> made_names, expected_names;
        for (const auto& entry : made)
            made_names.insert(entry.first);
        for (const auto& entry : expected)
            expected_names.insert(entry.first);
        EXPECT_EQ(made_names, expected_names);
        // Two empty folders would be equal as well, so the reference must hold at least two files.
        EXPECT_GT(expected_names.size(), 1u);
        // count is tested before at, which throws for a missing name; a missing file then fails
        // its own line and the loop goes on.
        for (const auto& entry : expected)
            EXPECT_TRUE(made.count(entry.first) && made.at(entry.first) == entry.second) << entry.first;
    }
}

// The expected answer is not in the table but comes from the command line: each number is first
// given to a real run, and the dialog must take it when that run ends with 0 and refuse it when it
// ends with 1. If a limit changes on one side only, this test fails.
TEST(Settings, TheSoundDialogRefusesTheNumbersTheCommandLineRefuses) {
    struct NumberCase {
        const char* option;  // of vessaryn-convert sounds, with its value
        std::vector<DialogStep> steps;
    };
    // Many entries stand in pairs around a limit, such as 3600 and 3600.5 or 10 and 10.01; others
    // try how finely a number may be given. The loop count is held in millionths, so 1.0000001
    // would be 1000000.1 of them, which is no whole number.
    const NumberCase cases[] = {
        {"--loop-count 0", {{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"0"}}},
        {"--loop-count 1000", {{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"1000"}}},
        {"--loop-count 1000.000001", {{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"1000.000001"}}},
        {"--loop-count 0.000001", {{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"0.000001"}}},
        {"--loop-count 1.0000001", {{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"1.0000001"}}},
        {"--loop-count 2. ", {{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"2."}}},
        {"--loop-count 2 --fade 3600", {{IDC_LOOP_RENDER, nullptr}, {IDC_FADE, L"3600"}}},
        {"--loop-count 2 --fade 3600.5", {{IDC_LOOP_RENDER, nullptr}, {IDC_FADE, L"3600.5"}}},
        {"--loop-count 2 --fade-delay 0", {{IDC_LOOP_RENDER, nullptr}, {IDC_FADE_DELAY, L"0"}}},
        {"--loop-count 2 --fade-delay -1", {{IDC_LOOP_RENDER, nullptr}, {IDC_FADE_DELAY, L"-1"}}},
        {"--loop-count 1.5 --play-to-end",
         {{IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"1.5"}, {IDC_PLAY_TO_END, nullptr}}},
        {"--audio flac --flac-level 8", {{IDC_AUDIO_FLAC, nullptr}, {IDC_FLAC_LEVEL, L"8"}}},
        {"--audio flac --flac-level 9", {{IDC_AUDIO_FLAC, nullptr}, {IDC_FLAC_LEVEL, L"9"}}},
        {"--audio ogg --ogg-quality 10", {{IDC_AUDIO_OGG, nullptr}, {IDC_OGG_QUALITY, L"10"}}},
        {"--audio ogg --ogg-quality -1", {{IDC_AUDIO_OGG, nullptr}, {IDC_OGG_QUALITY, L"-1"}}},
        {"--audio ogg --ogg-quality 10.01", {{IDC_AUDIO_OGG, nullptr}, {IDC_OGG_QUALITY, L"10.01"}}},
        {"--audio ogg --ogg-quality -1.01", {{IDC_AUDIO_OGG, nullptr}, {IDC_OGG_QUALITY, L"-1.01"}}},
        {"--audio ogg --ogg-quality 4.555", {{IDC_AUDIO_OGG, nullptr}, {IDC_OGG_QUALITY, L"4.555"}}},
    };
    // One disc serves all cases, since they differ only in their options.
    const std::string disc = scratch_path("setting-numbers.cvm");
    ASSERT_EQ(write_disc_image(disc, looping_sound_disc()), "");
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string output = fresh_folder("setting-numbers-command-line");
        const DWORD status = run_command_line(wide(std::string("sounds --quiet ") + c.option) + L" --output \"" +
                                              wide(output.substr(0, output.size() - 1)) + L"\" \"" +
                                              windows_path(disc) + L"\"",
                                              scratch_path("setting-numbers-errors.txt"));
        // Any other status would mean that the run ended for a reason unrelated to the number, and
        // comparing it with the dialog would say nothing.
        ASSERT_TRUE(status == 0 || status == 1) << status;
        RunningProgram program(fresh_folder("setting-numbers-menu"));
        // No job is started here: whether a number is taken shows as soon as Ok is pressed.
        EXPECT_EQ(choose_settings(program, sound(c.steps)), status == 0);
    }
}

// Takes settings with Ok, opens each dialog again to see them shown, changes them there and
// cancels. The last checks read job_settings itself, so they do not depend on what a dialog
// displays.
TEST(Settings, TheDialogsShowWhatHoldsAndCancelKeepsIt) {
    RunningProgram program(fresh_folder("setting-hold"));
    ASSERT_TRUE(choose_settings(program, sound({{IDC_AUDIO_FLAC, nullptr}, {IDC_FLAC_LEVEL, L"3"},
                                                {IDC_LOOP_RENDER, nullptr}, {IDC_LOOP_COUNT, L"1.50"}})));
    ASSERT_TRUE(choose_settings(program, picture({{IDC_ALL_MIPMAPS, nullptr}, {IDC_PNG_SMALL, nullptr}})));
    program.choose(IDM_SOUND_SETTINGS);
    HWND dialog = wait_for_dialog(program.thread_id(), SOUND_CAPTION, program.window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_AUDIO_FLAC), BST_CHECKED);
    EXPECT_EQ(control_text(dialog, IDC_FLAC_LEVEL), L"3");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOOP_RENDER), BST_CHECKED);
    // The text typed was 1.50. The field is filled from the number held, 1500000 millionths, so
    // the last zero is gone.
    EXPECT_EQ(control_text(dialog, IDC_LOOP_COUNT), L"1.5");
    EXPECT_EQ(control_text(dialog, IDC_FADE), L"10");  // the command line's fade
    EXPECT_EQ(control_text(dialog, IDC_FADE_DELAY), L"0");
    // The fade has to be usable at first, or the greying checked below would prove nothing.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_FADE)));
    // To the end: the fade and its delay grey; the loop once: the numbers grey; WAV: the level greys.
    SendMessageW(GetDlgItem(dialog, IDC_PLAY_TO_END), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FADE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FADE_DELAY)));
    // The count stays open because playing to the end still needs the number of rounds.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOOP_COUNT)));
    SendMessageW(GetDlgItem(dialog, IDC_LOOP_ONCE), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOOP_COUNT)));
    SendMessageW(GetDlgItem(dialog, IDC_AUDIO_WAV), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FLAC_LEVEL)));
    // The three clicks above changed the end, the loop choice and the format in the dialog alone.
    // Cancel must drop all of them, so the values from the earlier Ok are expected below.
    click_later(dialog, IDCANCEL);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(job_settings.audio_format, AUDIO_FLAC);
    EXPECT_TRUE(job_settings.loop_settings.render);
    // 1.5 times 1000000.
    EXPECT_EQ(job_settings.loop_settings.count_millionths, 1500000u);
    EXPECT_FALSE(job_settings.loop_settings.play_to_end);

    program.choose(IDM_PICTURE_SETTINGS);
    // The same variable now holds another window; the sound dialog it named before is gone.
    dialog = wait_for_dialog(program.thread_id(), PICTURE_CAPTION, program.window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ALL_MIPMAPS), BST_CHECKED);
    // This box was not clicked before Ok, so it must come back clear beside the two that were.
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ALL_PALETTES), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_PNG_SMALL), BST_CHECKED);
    // Turned on and then cancelled, so write_palettes must still be false at the end.
    SendMessageW(GetDlgItem(dialog, IDC_ALL_PALETTES), BM_CLICK, 0, 0);
    click_later(dialog, IDCANCEL);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
    EXPECT_FALSE(job_settings.write_palettes);
}
