// Written-file reports: each file that came out whole, once, with its member and what it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/workspace.h"
#include "common/written_file.h"
#include "disc/job_fixture.h"
#include "sample_disc.h"
#include "test_files.h"

namespace {

// One receiver call kept for later: the paths arrive as C pointers and are stored as strings, so
// the tests can check them after the job has returned.
struct Report {
    std::string file;  // the name within the output folder
    std::string member_path;
    WrittenFacts facts;
};
// Appended to in the order of the calls. Both tests share it and compare by index, so each run of
// checks begins with a clear.
std::vector<Report> reports;

// The folder's length is read at each call, so one receiver serves two jobs in a row with
// different folders. Only the length is used: the path must begin with
// workspace.program_directory, and a path shorter than that makes substr throw.
void record_report(const char* path, const char* member_path, const WrittenFacts& facts) {
    const std::string full = path;
    const std::string name = full.substr(strlen(workspace.program_directory));
    reports.push_back({name, member_path, facts});
}

// Lowest byte first: 44 AC 00 00 (hex) gives 68 + 172 * 256 = 44100. The top byte is cast before
// its shift because it would otherwise be promoted to a signed int, which cannot hold 128 or more
// shifted by 24. The caller makes sure that at + 3 is within the bytes.
uint32_t le32_at(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The file name has no extension, since the test adds the one of the format it runs. The expected
// colours depend on the format too: TITLE is COLOURS_BLENDED as BMP but COLOURS_ALPHA as PNG,
// while ICONS000 is COLOURS_PALETTE in both. Rows stand in the order the reports must come.
struct PictureCase {
    const char* file;
    const char* member_path;
    int width, height, depth, bmp_colours, png_colours;
};
// The sample disc's pictures: each depth, an opaque and a translucent palette, 32-bit with alpha.
constexpr PictureCase SAMPLE_PICTURES[] = {
    {"TITLE", "TITLE.TM2", 320, 224, 32, COLOURS_BLENDED, COLOURS_ALPHA},
    {"SKY", "DATA/SKY.TM2", 256, 128, 24, COLOURS_BLENDED, COLOURS_ALPHA},
    {"ICONS000", "DATA/ICONS.TM2", 128, 96, 8, COLOURS_PALETTE, COLOURS_PALETTE},
    {"ICONS001", "DATA/ICONS.TM2", 45, 30, 4, COLOURS_PALETTE, COLOURS_PALETTE},
    {"ICONS002", "DATA/ICONS.TM2", 64, 64, 8, COLOURS_BLENDED, COLOURS_ALPHA},
    {"MENU000", "DATA/MENU.PAK", 96, 32, 4, COLOURS_PALETTE, COLOURS_PALETTE},
    {"MENU001", "DATA/MENU.PAK", 40, 40, 16, COLOURS_BLENDED, COLOURS_ALPHA},
    {"MENU002", "DATA/MENU.PAK", 200, 60, 32, COLOURS_BLENDED, COLOURS_ALPHA},
    {"FONT000", "DATA/FONT.OCH", 160, 80, 8, COLOURS_PALETTE, COLOURS_PALETTE},
    {"FONT001", "DATA/FONT.OCH", 33, 17, 4, COLOURS_BLENDED, COLOURS_ALPHA},
};

}  // namespace

TEST(WrittenFile, EveryPictureIsReportedOnceWithItsFacts) {
    for (int format : {FORMAT_BMP, FORMAT_PNG}) {
        SCOPED_TRACE(format);
        workspace.output_format = format;
        reports.clear();
        set_written_file_receiver(record_report);
        JobRun run = run_job(make_sample_picture_disc(), "written-pictures.cvm", MODE_PICTURES,
                             scratch_folder(format == FORMAT_BMP ? "written-bmp" : "written-png"));
        // Taken off before the first ASSERT, which returns from the test on failure and would
        // leave the receiver set for later tests.
        set_written_file_receiver(nullptr);
        EXPECT_EQ(run.result, JOB_DONE);
        // An ASSERT, because the loop below indexes the table by report: one report too many would
        // read past its end.
        ASSERT_EQ(reports.size(), std::size(SAMPLE_PICTURES));
        ASSERT_EQ(static_cast<int>(reports.size()), run.files_written);
        for (size_t i = 0; i < reports.size(); i++) {
            const PictureCase& c = SAMPLE_PICTURES[i];
            SCOPED_TRACE(c.file);
            EXPECT_EQ(reports[i].file, std::string(c.file) + (format == FORMAT_BMP ? ".BMP" : ".PNG"));
            EXPECT_EQ(reports[i].member_path, c.member_path);
            ASSERT_EQ(reports[i].facts.kind, WrittenFacts::PICTURE);
            const WrittenPicture& picture = reports[i].facts.picture;
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
            EXPECT_EQ(picture.depth, c.depth);
            EXPECT_EQ(picture.colours, format == FORMAT_BMP ? c.bmp_colours : c.png_colours);
        }
    }
    workspace.output_format = FORMAT_BMP;
}

TEST(WrittenFile, SoundsAndNothingSkippedOrLeftOut) {
    reports.clear();
    set_written_file_receiver(record_report);
    const std::string sound_folder = scratch_folder("written-sounds");
    JobRun sounds = run_job(make_sample_sound_disc(), "written-sounds.cvm", MODE_SOUNDS, sound_folder);
    // A skipped picture is no file: the names disc reports the eleven files it writes, no more.
    JobRun names = run_job(make_sample_names_disc(), "written-names.cvm", MODE_PICTURES);
    set_written_file_receiver(nullptr);
    EXPECT_EQ(sounds.result, JOB_DONE);
    // The receiver stayed set over both jobs, so reports 0 and 1 are the sounds and 2 to 12 the
    // pictures.
    ASSERT_EQ(reports.size(), 2u + 11u);
    EXPECT_EQ(reports[0].file, "TITLE.WAV");
    EXPECT_EQ(reports[0].member_path, "BGM/TITLE.ADX");
    EXPECT_EQ(reports[1].file, "V0001.WAV");
    // A sound's facts are those its file's header states.
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(reports[i].file);
        ASSERT_EQ(reports[i].facts.kind, WrittenFacts::SOUND);
        const WrittenSound& sound = reports[i].facts.sound;
        const std::vector<uint8_t> wav = file_bytes(sound_folder + reports[i].file);
        // The furthest byte read below is 43, the last of the length at 40.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(sound.channels, wav[22]);
        EXPECT_EQ(sound.rate, le32_at(wav, 24));
        // The data length in bytes over two bytes for each channel's sample: 400 bytes in stereo
        // make 100 samples.
        EXPECT_EQ(sound.samples, le32_at(wav, 40) / (2u * wav[22]));
        EXPECT_GT(sound.samples, 0u);
        EXPECT_FALSE(sound.looped);
    }
    EXPECT_EQ(names.members_skipped, 1);
    EXPECT_EQ(names.files_written, 11);
    for (size_t i = 2; i < reports.size(); i++)
        EXPECT_NE(reports[i].member_path, "D1/BROKEN.TM2");
}
