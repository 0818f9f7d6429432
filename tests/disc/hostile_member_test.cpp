// Members whose names try to leave the output folder write their files inside it.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/workspace.h"
#include "disc/job_fixture.h"
#include "picture_builder.h"


struct HostileMember {
    const char* built;     // the name the builder lays out
    const char* on_disc;   // the identifier it is patched into, of the same length
    const char* written;   // the file that appears in the output folder
};
constexpr HostileMember HOSTILE_MEMBERS[] = {
    {"ABCDEF.TM2", "/tmp/X.TM2", "_tmp_X.BMP"},
    {"ABCDEFG.TM2", "..\\..\\X.TM2", ".BMP"},  // the name ends at its first "."
    {"ABCDEFG.TM2", "A\\B/C:D.TM2", "A_B_C_D.BMP"},
    {"ABC.TM2", "CON.TM2", "CON_.BMP"},
};

TEST(HostileMember, ANameThatTriesToLeaveTheOutputFolderWritesInsideIt) {
    std::vector<uint8_t> tim2 = build_tim2({make_direct_picture(5, 3, 3, 7, false)});
    for (const HostileMember& c : HOSTILE_MEMBERS) {
        SCOPED_TRACE(c.on_disc);
        DiscImage image;
        image.members = {{c.built, tim2}};
        std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "hostile.cvm").string();
        ASSERT_EQ(write_disc_image(file, image), "");
        // The first member's identifier begins 33 bytes into the record after "." and "..".
        std::string identifier = std::string(c.on_disc) + ";1";
        patch_file(file, 47104 + 68 + 33, std::vector<uint8_t>(identifier.begin(), identifier.end()));

        std::string outside = scratch_folder("hostile");
        std::string output = scratch_folder("hostile/a/b/out");
        JobRun run = run_job_on_image(file, MODE_PICTURES, output);
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_EQ(run.files_written, 1);
        EXPECT_EQ(files_in(output), std::vector<std::string>{c.written});
        EXPECT_EQ(files_in(outside), std::vector<std::string>{"a"});
        EXPECT_FALSE(std::filesystem::exists("/tmp/X.BMP"));
    }
}

TEST(HostileMember, ANameLongerThanTheNameFieldIsCutTo31Characters) {
    DiscImage image;
    std::string long_name(40, 'Y');
    long_name.replace(36, 4, ".TM2");
    image.members = {{long_name, build_tim2({make_direct_picture(4, 2, 2, 3, false)})}};
    std::string output = scratch_folder("long-name");
    JobRun run = run_job(image, "long-name.cvm", MODE_PICTURES, output);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(files_in(output), std::vector<std::string>{std::string(31, 'Y') + ".BMP"});
}
