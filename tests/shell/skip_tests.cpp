// What a job skipped, and why a job took nothing (the disc is of the other kind, or holds nothing it
// converts): the boxes and the log file say what the command line says for the same disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/workspace.h"
#include "picture_builder.h"
#include "resource.h"
#include "sample_disc.h"
#include "shell_harness.h"

namespace {

constexpr char PROGRAM_PREFIX[] = "vessaryn-convert: ";

// What vessaryn-convert says on standard error for `COMMAND --quiet` on the disc, each line without the
// program's name; the files go to output.
std::vector<std::string> command_line_says(const std::string& command, const std::string& disc,
                                           const std::string& output) {
    const std::string errors = scratch_path("command-line-errors.txt");
    const std::wstring arguments = wide(command) + L" --quiet --output \"" +
                                   wide(output.substr(0, output.size() - 1)) + L"\" \"" + windows_path(disc) + L"\"";
    EXPECT_NE(run_command_line(arguments, errors), 0xFFFFFFFFu);
    std::vector<std::string> lines;
    for (std::string line : text_lines(errors))
        lines.push_back(line.compare(0, sizeof PROGRAM_PREFIX - 1, PROGRAM_PREFIX) == 0
                            ? line.substr(sizeof PROGRAM_PREFIX - 1)
                            : line);
    return lines;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// One member of count pictures of 0 x 0 pixels, each a skip.
DiscImage member_of_skips(int count) {
    DiscImage image;
    image.members.push_back({"EMPTY.TM2", build_tim2(std::vector<Tim2Picture>(count, make_direct_picture(0, 0, 3, 0, false)))});
    return image;
}

// A good picture, then count members that do not come out in several ways (the last of them in a
// folder with a Japanese name, one picture of two cut short), then a good one.
DiscImage disc_of_skips(int count) {
    const std::vector<uint8_t> good = build_tim2({make_direct_picture(4, 4, 3, 1, false)});
    const std::vector<uint8_t> two = build_tim2({make_direct_picture(4, 4, 2, 2, false), make_direct_picture(8, 8, 3, 3, false)});
    DiscImage image;
    image.members.push_back({"FIRST.TM2", good});
    for (int n = 0; n < count; n++) {
        std::string name = "BAD" + std::to_string(10 + n) + ".TM2";
        switch (n % 3) {
        case 0: image.members.push_back({name, cut(good, good.size() - 1)}); break;
        case 1: image.members.push_back({name, cut(good, 5)}); break;
        default: image.members.push_back({"\x95\x5C\x8E\xA6/" + name, cut(two, two.size() - 7)}); break;  // 表示
        }
    }
    image.members.push_back({"LAST.TM2", good});
    return image;
}

struct SkipCase {
    const char* name;
    int skipped;
    int named;  // the skips the box names
    int lines;  // the lines the command line says (a member's skips past 1,000 are one line)
    bool one_member = false;  // the skips are pictures of one member
};

struct HintCase {
    const char* name;
    std::function<DiscImage()> disc;
    int size_position;
    bool dropped;     // dropped on the window (the kind sets the mode), or picked for command
    int command;
    const char* command_line;
    const wchar_t* hint;
    const char* said;  // what the command line says after the disc's path
};

}  // namespace

TEST(Skips, BoxNamesTheFirstTenAndTheLogFileListsEveryOneAsTheCommandLineDoes) {
    const SkipCase cases[] = {
        {"two skips, both named", 2, 2, 2},
        {"thirteen skips, ten named", 13, 10, 13},
        {"a member of 1,005 skips: 1,000 said and the count of the rest", 1005, 10, 1001, true},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disc = scratch_path("skips.cvm");
        ASSERT_EQ(write_disc_image(disc, c.one_member ? member_of_skips(c.skipped) : disc_of_skips(c.skipped)), "");
        const std::string from_menu = fresh_folder("skips-menu");
        const std::string from_command_line = fresh_folder("skips-command-line");
        const std::vector<std::string> said = command_line_says("pictures", disc, from_command_line);
        ASSERT_EQ(said.size(), static_cast<size_t>(c.lines));
        if (c.one_member) {
            EXPECT_EQ(said.back(), "… and 5 more skips in EMPTY.TM2");
        }

        RunningProgram program(from_menu);
        start_job_on(program, IDM_CONVERT_PICTURES, disc);
        std::wstring text;
        HWND box = find_message_box_beginning(0, L"変換できないデータが", &text);
        ASSERT_NE(box, nullptr);
        std::wstring expected = L"変換できないデータが " + std::to_wstring(c.skipped) + L" 件ありました.";
        for (int i = 0; i < c.named; i++)
            expected += L"\n" + wide(said[i]);
        if (c.skipped > c.named)
            expected += L"\nほか " + std::to_wstring(c.skipped - c.named) + L" 件.";
        expected += L"\n\n一覧: " + wide(from_menu) + L"SKIPPED.TXT";
        EXPECT_EQ(text, expected);
        EXPECT_EQ(window_text(box), L"PS2版VessarynConverter");
        EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
        ASSERT_TRUE(close_message_box(box));

        EXPECT_EQ(text_lines(from_menu + "SKIPPED.TXT"), said);
        std::vector<std::string> files = files_in(from_command_line);
        files.push_back("SKIPPED.TXT");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files_in(from_menu), files);
    }
}

TEST(Skips, JobThatTookNothingSaysWhyAsTheCommandLineDoes) {
    const HintCase cases[] = {
        {"sounds on a disc of a picture disc's size, dropped", make_sample_sound_disc, 1, true, 0, "pictures",
         L"音声のディスクイメージです. 音声変換で変換してください.", ": this is a sound image: use `vessaryn-convert sounds` or `all`"},
        {"the AFS sound disc, for pictures", make_sample_voice_disc, 3, false, IDM_CONVERT_PICTURES, "pictures",
         L"音声のディスクイメージです. 音声変換で変換してください.", ": this is a sound image: use `vessaryn-convert sounds` or `all`"},
        {"the picture disc, for sounds", make_sample_picture_disc, 1, false, IDM_CONVERT_SOUNDS, "sounds",
         L"画像のディスクイメージです. 画像変換で変換してください.", ": this is a picture image: use `vessaryn-convert pictures` or `all`"},
        {"a disc of a text only, for pictures", [] { return DiscImage{1, 0, true, {{"README.TXT", {'t', 'x', 't'}}}, {}}; },
         1, false, IDM_CONVERT_PICTURES, "pictures", L"このディスクイメージには画像がありません.",
         ": no member holds a picture: nothing taken"},
        {"a disc of nothing, for sounds", [] { return DiscImage{}; }, 1, false, IDM_CONVERT_SOUNDS, "sounds",
         L"このディスクイメージには何も入っていません.", ": the disc holds no member: nothing taken"},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiscImage image = c.disc();
        image.size_position = c.size_position;
        const std::string disc = scratch_path("other-kind.cvm");
        ASSERT_EQ(write_disc_image(disc, image), "");
        const std::vector<std::string> said = command_line_says(c.command_line, disc, fresh_folder("other-kind-cli"));
        EXPECT_EQ(said, std::vector<std::string>{utf8_of(windows_path(disc)) + c.said});

        const std::string output = fresh_folder("other-kind-menu");
        RunningProgram program(output);
        if (c.dropped)
            drop_files(program, {disc});
        else
            start_job_on(program, c.command, disc);
        HWND box = find_message_box(0, c.hint);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(window_text(box), L"PS2版VessarynConverter");
        ASSERT_TRUE(close_message_box(box));
        EXPECT_TRUE(files_in(output).empty());
    }
}

TEST(Skips, ViewingWritesNothingAndItsBoxNamesTheSkipsAlone) {
    const std::string disc = scratch_path("view-skips.cvm");
    ASSERT_EQ(write_disc_image(disc, disc_of_skips(2)), "");
    const std::vector<std::string> said = command_line_says("pictures", disc, fresh_folder("view-skips-cli"));
    ASSERT_EQ(said.size(), 2u);
    // An output folder that is not there: viewing neither makes it nor writes in it.
    const std::string output = scratch_path("view-skips-not-there") + "\\";
    std::filesystem::remove_all(std::filesystem::path(windows_path(output)));
    RunningProgram program(output);
    start_job_on(program, IDM_VIEW_PICTURES, disc);
    std::wstring text;
    HWND box = find_message_box_beginning(0, L"変換できないデータが", &text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text, L"変換できないデータが 2 件ありました.\n" + wide(said[0]) + L"\n" + wide(said[1]));
    EXPECT_TRUE(wait_until([&] { return has_keyboard(box); }));
    ASSERT_TRUE(answer_with_enter(box));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(windows_path(output))));
}
