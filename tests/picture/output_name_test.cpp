// Output names: the index text and member names that try to leave the output folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/worker.h"
#include "common/workspace.h"
#include "common/output_name.h"

namespace {

std::string output_path(const char* base_name, int index, const char* extension = ".BMP") {
    char path[PATH_CAPACITY];
    EXPECT_EQ(make_output_path(main_worker, base_name, index, extension, path, sizeof path), 0);
    return path;
}

void set_folder(const char* folder) {
    strcpy(workspace.program_directory, folder);
}

}  // namespace

struct IndexCase {
    int index;
    const char* text;
};
constexpr IndexCase INDEX_CASES[] = {{-1, ""},      {0, "000"},     {7, "007"},     {12, "012"},
                                     {123, "123"},  {999, "999"},   {1000, "A00"},  {1234, "C34"},
                                     {3599, "Z99"}, {3600, "3600"}, {3700, "3700"}, {65535, "65535"}};

TEST(OutputPath, IndexTextsAreDigitsThenCapitalsThenPlainNumbers) {
    set_folder("out/");
    for (const IndexCase& c : INDEX_CASES) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(output_path("TITLE", c.index), std::string("out/TITLE") + c.text + ".BMP");
    }
}

TEST(OutputPath, PlainNamesStayAsTheyAre) {
    set_folder("");
    EXPECT_EQ(output_path("TITLE", -1, ".WAV"), "TITLE.WAV");
    EXPECT_EQ(output_path("BG_01-a", 5, ".PNG"), "BG_01-a005.PNG");
    EXPECT_EQ(output_path("", -1, ".WAV"), ".WAV");
}

struct HostileName {
    const char* member;
    const char* file;  // what lands in the output folder
};
constexpr HostileName HOSTILE_NAMES[] = {
    {"..\\..\\X", ".._.._X.BMP"},
    {"../../X", ".._.._X.BMP"},
    {"/tmp/X", "_tmp_X.BMP"},
    {"C:X", "C_X.BMP"},
    {"A*B?C\"D<E>F|G", "A_B_C_D_E_F_G.BMP"},
    {"TAB\tNL\n", "TAB_NL_.BMP"},
    {"\x81\x40KANA", "\u3000KANA.BMP"},
    {"CON", "CON_.BMP"},
    {"con", "con_.BMP"},
    {"NUL ", "NUL _.BMP"},
    {"COM1", "COM1_.BMP"},
    {"LPT9", "LPT9_.BMP"},
    {"CONSOLE", "CONSOLE.BMP"},
    {"COM10", "COM10.BMP"},
};

TEST(OutputPath, HostileNamesStayInTheOutputFolder) {
    set_folder("out/");
    for (const HostileName& c : HOSTILE_NAMES) {
        SCOPED_TRACE(c.member);
        std::string path = output_path(c.member, -1);
        EXPECT_EQ(path, std::string("out/") + c.file);
        std::string name = path.substr(4);
        EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos);
    }
    // With an index a device name is a plain name.
    EXPECT_EQ(output_path("AUX", 0), "out/AUX000.BMP");
    EXPECT_EQ(output_path("LPT", 1), "out/LPT001.BMP");
}

TEST(OutputPath, PathsThatDoNotFitAreRefused) {
    set_folder("out/");
    char path[32];
    // "out/" + 21 + ".BMP" + terminator is 30: fits, with room kept for a device name's "_".
    EXPECT_EQ(make_output_path(main_worker, "ABCDEFGHIJKLMNOPQRSTU", -1, ".BMP", path, sizeof path), 0);
    EXPECT_STREQ(path, "out/ABCDEFGHIJKLMNOPQRSTU.BMP");
    EXPECT_EQ(make_output_path(main_worker, "ABCDEFGHIJKLMNOPQRSTUVW", -1, ".BMP", path, sizeof path), -1);
    EXPECT_EQ(make_output_path(main_worker, "ABCDEFGHIJKLMNOPQRST", 0, ".BMP", path, sizeof path), -1);
}

// The disc's folders under the output folder, and raw members' own names: nothing leaves the output
// folder, nothing that Windows would cut short or open as a device.
struct FolderCase {
    const char* folder;   // main_worker.member.folder, as the walk decodes it
    const char* file;     // a raw member's name
    const char* path;
};
constexpr FolderCase FOLDER_CASES[] = {
    {"", "TITLE.TM2", "out/TITLE.TM2"},
    {"BG/SUB/", "FACE.TM2", "out/BG/SUB/FACE.TM2"},
    {"../", "X.TM2", "out/__/X.TM2"},
    {"./A/", "..", "out/_/A/__"},
    {"CON/", "AUX.TM2", "out/CON_/AUX_.TM2"},
    {"A B./", "NAME.", "out/A B_/NAME_"},
    {"AFS/", "12", "out/AFS/12"},
    {"D/", ".HIDDEN", "out/D/.HIDDEN"},
    {"D/", "A.B.C", "out/D/A.B.C"},
};

TEST(OutputPath, FoldersAndRawNamesStayInTheOutputFolder) {
    set_folder("out/");
    workspace.keep_folders = true;
    for (const FolderCase& c : FOLDER_CASES) {
        SCOPED_TRACE(c.folder);
        output_names_clear();
        strcpy(main_worker.member.folder, c.folder);
        char path[PATH_CAPACITY];
        ASSERT_EQ(claim_raw_output_path(main_worker, c.file, "", path, sizeof path), 0);
        EXPECT_STREQ(path, c.path);
    }
    // The no-overwrite rule goes by the whole path: one name in two folders is two files.
    output_names_clear();
    char path[PATH_CAPACITY];
    strcpy(main_worker.member.folder, "D1/");
    ASSERT_EQ(claim_output_path(main_worker, "TITLE", -1, ".BMP", path, sizeof path), 0);
    EXPECT_STREQ(path, "out/D1/TITLE.BMP");
    strcpy(main_worker.member.folder, "d1/");
    ASSERT_EQ(claim_output_path(main_worker, "TITLE", -1, ".BMP", path, sizeof path), 0);
    EXPECT_STREQ(path, "out/d1/TITLE~2.BMP");
    strcpy(main_worker.member.folder, "D2/");
    ASSERT_EQ(claim_raw_output_path(main_worker, "TITLE.TM2", ".unpacked", path, sizeof path), 0);
    EXPECT_STREQ(path, "out/D2/TITLE.TM2.unpacked");
    workspace.keep_folders = false;
    main_worker.member.folder[0] = '\0';
    output_names_clear();
}
