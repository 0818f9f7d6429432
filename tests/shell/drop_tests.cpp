// A disc image dropped on the main window starts the job its kind calls for, as if picked.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/workspace.h"
#include "resource.h"
#include "sample_disc.h"
#include "shell_harness.h"

namespace {

// The image comes in by value, so setting size_position here changes a copy and not the caller's
// disc.
std::string write_disc(const std::string& file, DiscImage image, int size_position) {
    image.size_position = size_position;
    std::string path = scratch_path(file);
    write_disc_image(path, image);
    return path;
}

// The sample's sound streams in the root, where the short directory of a kind-2 image reaches.
DiscImage root_sound_disc() {
    DiscImage image = make_sample_sound_disc();
    // Cuts each path after its first slash, so "DIR/A.BIN" becomes "A.BIN". A path with no slash
    // stays whole: find gives npos, and npos + 1 wraps to 0.
    for (DiscMember& member : image.members)
        member.path = member.path.substr(member.path.find('/') + 1);
    return image;
}

struct DropCase {
    const char* name;
    // A function rather than a list, so a case's discs are written when its turn comes and not
    // while the table is built.
    std::function<std::vector<std::string>()> files;  // what is dropped, the disc image first
    ConversionMode mode;                              // the job's mode
    // Compared in order with the whole output folder; the manifest is left out here because the
    // test appends it.
    std::vector<std::string> written;
};

}  // namespace

TEST(Drop, DiscImageStartsTheJobOfItsKind) {
    const DropCase cases[] = {
        {"kind 0 pictures", [] { return std::vector<std::string>{write_picture_disc("drop-kind0.bin", 2, 0)}; },
         MODE_PICTURES, {"PIC0.BMP", "PIC1.BMP"}},
        {"kind 1 pictures, any name", [] { return std::vector<std::string>{write_picture_disc("renamed dump.iso", 1)}; },
         MODE_PICTURES, {"PIC0.BMP"}},
        {"kind 2 sounds", [] { return std::vector<std::string>{write_disc("drop-kind2.cvm", root_sound_disc(), 2)}; },
         MODE_SOUNDS, {"TITLE.WAV", "V0001.WAV"}},
        {"kind 3 sounds of the AFS archive",
         [] { return std::vector<std::string>{write_disc("drop-kind3.cvm", make_sample_voice_disc(), 3)}; }, MODE_SOUNDS,
         {"V_0001.WAV", "V_0002.WAV"}},
        {"the first of several files",
         [] {
             // The two images call for different modes, so MODE_PICTURES with PIC0.BMP alone shows
             // that the second file was not used.
             return std::vector<std::string>{write_picture_disc("drop-first.cvm", 1),
                                             write_disc("drop-second.cvm", make_sample_voice_disc(), 3)};
         },
         MODE_PICTURES, {"PIC0.BMP"}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> files = c.files();
        std::string output = fresh_folder("drop-job");
        RunningProgram program(output);
        // The mode of the last menu job does not matter: view writes nothing.
        workspace.conversion_mode = MODE_VIEW;
        // Holds the worker at no member; it is here for wait_worker_ended, and so must exist
        // before the drop starts the job.
        WorkerGate gate({});
        drop_files(program, files);
        ASSERT_TRUE(gate.wait_worker_ended());
        program.sync();
        // No case expects MODE_VIEW, which was set above, so a match can only come from the drop.
        EXPECT_EQ(workspace.conversion_mode, c.mode);
        // A job that writes files lists them in its manifest.
        std::vector<std::string> written = c.written;
        // The manifest goes last, since the comparison depends on order and its lower-case name
        // follows the upper-case ones.
        if (!written.empty())
            written.push_back("vessaryn-files.json");
        EXPECT_EQ(files_in(output), written);
        EXPECT_EQ(find_dialog(0, nullptr), nullptr);  // no result box
        EXPECT_FALSE(menu_item_grey(program.menu(), IDM_CONVERT_PICTURES));
    }
}

TEST(Drop, FileThatIsNoDiscImageIsNoConversionTarget) {
    std::string file = scratch_path("notes.txt");
    std::filesystem::remove(file);
    FILE* notes = fopen(file.c_str(), "wb");
    ASSERT_NE(notes, nullptr);
    // The text is 38 bytes long, so its first four letters alone must not make it a target.
    fputs("CVMH, but not the size of a disc image", notes);
    fclose(notes);
    std::string output = fresh_folder("drop-not-target");
    RunningProgram program(output);
    drop_files(program, {file});
    HWND box = find_message_box(0, L"このファイルは変換対象外です.");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), program.window());
    ASSERT_TRUE(close_message_box(box));
    // The interface thread enables the commands in its own time once the box is closed, hence a
    // wait and not a single look.
    ASSERT_TRUE(wait_until([&] { return !menu_item_grey(program.menu(), IDM_CONVERT_PICTURES); }));
    EXPECT_TRUE(files_in(output).empty());
}

TEST(Drop, MissingFileCannotBeRead) {
    std::string missing = scratch_path("dropped-and-gone.cvm");
    // A file left by an earlier run would make the drop readable.
    std::filesystem::remove(missing);
    RunningProgram program(fresh_folder("drop-missing"));
    drop_files(program, {missing});
    HWND box = find_message_box(program.thread_id(), L"ファイルが読めません.");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window_text(box), windows_path(missing));
    // Looked for while the error box is still open: the failed read must not have brought up the
    // progress dialog.
    EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
    ASSERT_TRUE(close_message_box(box));
}

TEST(Drop, IgnoredWhileAJobRuns) {
    std::string pictures = write_picture_disc("drop-busy.cvm", 3);
    // Sounds against the running pictures job, so a drop that was taken would show in both the
    // mode and the files.
    std::string sounds = write_disc("drop-busy-sounds.cvm", make_sample_voice_disc(), 3);
    std::string output = fresh_folder("drop-busy");
    RunningProgram program(output);
    WorkerGate gate({1});
    start_job_on(program, IDM_CONVERT_PICTURES, pictures);
    // With the worker held at member 1 of 3, the job is certain to be unfinished when the drop
    // arrives.
    ASSERT_TRUE(gate.wait_held(1));

    drop_files(program, {sounds});
    // Without this the mode could be read before the window has handled the drop, and the check
    // would pass for nothing.
    program.sync();
    EXPECT_EQ(workspace.conversion_mode, MODE_PICTURES);
    gate.release(1);
    ASSERT_TRUE(gate.wait_worker_ended());
    program.sync();
    // All three pictures and no sound file: the drop neither cut the job short nor queued another
    // one behind it.
    EXPECT_EQ(files_in(output), (std::vector<std::string>{"PIC0.BMP", "PIC1.BMP", "PIC2.BMP", "vessaryn-files.json"}));
    EXPECT_EQ(find_dialog(program.thread_id(), L"Process..."), nullptr);
}
