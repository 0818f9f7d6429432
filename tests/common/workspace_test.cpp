// The workspace's start values and the output folder taken from the executable's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "picture/screen.h"

TEST(Workspace, SetUpGivesTheStartValuesAndZeroedBuffers) {
    ASSERT_TRUE(workspace_setup());
    EXPECT_EQ(workspace.conversion_mode, MODE_PICTURES);
    EXPECT_EQ(workspace.output_format, FORMAT_BMP);
    EXPECT_EQ(workspace.background_colour.load().red, 255);
    EXPECT_EQ(workspace.background_colour.load().green, 255);
    EXPECT_EQ(workspace.background_colour.load().blue, 255);
    EXPECT_EQ(main_worker.output_file, INVALID_FILE);
    EXPECT_EQ(workspace.source_file, INVALID_FILE);
    // Sizes are written out as numbers, so a buffer made smaller has to be changed here too, or
    // the check reads past its end.
    const struct {
        uint8_t* buffer;
        size_t bytes;
    } buffers[] = {{screen_buffer, 1015808}, {main_worker.work_buffer, 19797248}, {main_worker.member_buffer, 5568000},
                   {directory_buffer, 825632}};
    for (const auto& b : buffers) {
        // Ends the test before all_of would read through a null pointer.
        ASSERT_NE(b.buffer, nullptr);
        // The last byte is there and everything is zero.
        EXPECT_TRUE(std::all_of(b.buffer, b.buffer + b.bytes, [](uint8_t v) { return v == 0; }));
    }
    // The executable lives in a folder, so outputs go there, separator kept.
    size_t length = strlen(workspace.program_directory);
    // With an empty directory, length - 1 would wrap round to the largest size_t.
    ASSERT_GT(length, 0u);
    EXPECT_TRUE(platform_is_separator(workspace.program_directory[length - 1]));
    workspace_release();
    // ProgressCountsTheMembersOnlyChooses takes a null member_buffer as the sign that
    // workspace_setup has to be called.
    EXPECT_EQ(main_worker.member_buffer, nullptr);
}

struct PathCase {
    const char* path;
    const char* directory;
};
#ifdef _WIN32
// A drive's colon ends the directory as a separator does: "C:CONVERTER.EXE" leaves "C:".
constexpr PathCase PATH_CASES[] = {
    {"CONVERTER.EXE", ""},
    {"C:\\GAMES\\CONVERTER.EXE", "C:\\GAMES\\"},
    {"C:CONVERTER.EXE", "C:"},
    {"\\\\SERVER\\SHARE\\X.EXE", "\\\\SERVER\\SHARE\\"},
};
#else
// Here a colon is an ordinary character, so "a:b/c" is cut after its slash.
constexpr PathCase PATH_CASES[] = {
    {"vessaryn-convert", ""},
    {"/usr/bin/vessaryn-convert", "/usr/bin/"},
    {"/vessaryn-convert", "/"},
    {"a:b/c", "a:b/"},
};
#endif

TEST(Workspace, TheDirectoryOfAPathKeepsItsLastSeparator) {
    for (const PathCase& c : PATH_CASES) {
        SCOPED_TRACE(c.path);
        char directory[PATH_CAPACITY];
        directory_of_path(c.path, directory, sizeof directory);
        EXPECT_STREQ(directory, c.directory);
    }
}

TEST(Workspace, ADirectoryThatDoesNotFitIsTheCurrentFolder) {
    // Once index 299 is the separator, the directory is 300 characters and its terminator, too
    // long for the 259 bytes of small. The result is empty, not cut short, since a cut path would
    // name a different folder.
    std::string path(300, 'd');
    path[299] = platform_is_separator('/') ? '/' : '\\';
    path += "x";
    char small[259];
    directory_of_path(path.c_str(), small, sizeof small);
    EXPECT_STREQ(small, "");
}
