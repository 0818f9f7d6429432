// The settings changed from another thread while a job runs, as the interface thread does: each
// picture takes one format and one whole colour. The ThreadSanitizer build checks that no access races.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "common/worker.h"
#include "common/workspace.h"
#include "disc/job_fixture.h"
#include "picture_builder.h"

namespace {

constexpr int PICTURES = 120;
constexpr int SIDE = 4;

// The two colours the other thread switches between: every channel differs, so a colour read half
// old and half new shows.
constexpr BackgroundColour COLOURS[2] = {{10, 20, 30}, {250, 240, 230}};

// A TIM2 file of fully transparent 32-bit pictures: written as BMP, each shows the background alone.
std::vector<uint8_t> transparent_pictures() {
    std::vector<Tim2Picture> pictures;
    for (int k = 0; k < PICTURES; k++) {
        Tim2Picture p;
        p.width = SIDE;
        p.height = SIDE;
        p.image_type = 3;
        for (int i = 0; i < SIDE * SIDE; i++)
            p.image.insert(p.image.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(i), 99, 0});
        pictures.push_back(p);
    }
    return build_tim2(pictures);
}

}  // namespace

TEST(SettingsDuringAJob, EachPictureTakesOneFormatAndOneWholeColour) {
    DiscImage image;
    image.size_position = 1;
    image.members.push_back({"TEX/CLEAR.TM2", transparent_pictures()});
    std::string out = scratch_folder("settings-during-job");
    if (main_worker.member_buffer == nullptr) {
        ASSERT_TRUE(workspace_setup());
    }
    workspace.output_format = FORMAT_BMP;
    workspace.background_colour = COLOURS[0];

    // The interface's part: the user keeps changing both settings until the job is over.
    std::atomic<bool> done = false;
    std::atomic<int> changes = 0;
    std::thread interface([&] {
        for (int i = 0; !done; i++) {
            workspace.output_format = i % 3 == 0 ? FORMAT_PNG : FORMAT_BMP;
            workspace.background_colour = COLOURS[i % 2];
            changes++;
            std::this_thread::yield();
        }
    });
    while (changes < 2)  // the job begins once the changes have
        std::this_thread::yield();
    JobRun run = run_job(image, "settings-during-job.cvm", MODE_PICTURES, out);
    done = true;
    interface.join();
    workspace.output_format = FORMAT_BMP;
    workspace.background_colour = BackgroundColour{255, 255, 255};

    EXPECT_EQ(run.result, JOB_DONE);
    // One file for each picture, in one format or the other.
    std::vector<std::string> names = files_in(out);
    ASSERT_EQ(names.size(), static_cast<size_t>(PICTURES));
    std::set<std::string> stems;
    for (const std::string& name : names)
        stems.insert(name.substr(0, name.size() - 4));
    EXPECT_EQ(stems.size(), static_cast<size_t>(PICTURES));
    // Every BMP file is one of the two colours throughout: read once per picture, and whole.
    for (const std::string& name : names) {
        if (name.substr(name.size() - 4) != ".BMP")
            continue;
        SCOPED_TRACE(name);
        std::vector<uint8_t> bmp = file_bytes(out + name);
        ASSERT_EQ(bmp.size(), 54u + 3 * SIDE * SIDE);
        const uint8_t* first = bmp.data() + 54;
        bool known = false;
        for (const BackgroundColour& c : COLOURS)
            known = known || (first[0] == c.blue && first[1] == c.green && first[2] == c.red);
        EXPECT_TRUE(known) << int(first[2]) << "," << int(first[1]) << "," << int(first[0]);
        for (int i = 1; i < SIDE * SIDE; i++)
            ASSERT_TRUE(std::equal(first, first + 3, bmp.data() + 54 + 3 * i)) << i;
    }
}
