// The source image: only a regular file opens, at once, and a refusal says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

TEST(PlatformSource, OnlyARegularFileOpensAndARefusalSaysWhy) {
    const std::string folder = std::string(VESSARYN_TEST_ROOT) + "/source/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "folder");
    std::ofstream(folder + "image.cvm") << "CVMH";
    struct Case {
        std::string path;
        const char* reason;  // nullptr: opens
    };
    std::vector<Case> cases = {{folder + "image.cvm", nullptr},
                               {folder + "missing.cvm", "No such file or directory"},  // the system's words
                               {folder + "folder", "is a folder"}};
#ifndef _WIN32
    // A FIFO without a writer would block an ordinary open for ever.
    ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
    cases.push_back({folder + "fifo", "is not a regular file"});
    cases.push_back({"/dev/null", "is not a regular file"});
    std::filesystem::create_symlink(folder + "image.cvm", folder + "link.cvm");
    cases.push_back({folder + "link.cvm", nullptr});  // a link to a regular file is that file
#else
    cases.push_back({"NUL", "is not a regular file"});
#endif
    for (const Case& c : cases) {
        const char* reason = "unset";
        PlatformFile file = platform_open_source(c.path.c_str(), &reason);
        if (c.reason == nullptr) {
            EXPECT_NE(file, INVALID_FILE) << c.path;
            EXPECT_EQ(reason, nullptr) << c.path;
            EXPECT_EQ(platform_file_size(file), 4) << c.path;
            platform_close_file(file);
        } else {
            EXPECT_EQ(file, INVALID_FILE) << c.path;
            EXPECT_STREQ(reason, c.reason) << c.path;
        }
    }
}

// An injected allocation failure comes once, as exhausted memory would.
TEST(PlatformSource, AnInjectedAllocationFailureComesOnce) {
    platform_inject_fault(FAULT_ALLOC, 1);
    void* first = platform_alloc(16);
    void* second = platform_alloc_zeroed(16);
    void* third = platform_alloc(16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    platform_free(first);
    platform_free(third);
    platform_clear_faults();
}

// A read at an offset takes the bytes there, in any order; one that runs past the end fails.
TEST(PlatformSource, AReadAtAnOffsetTakesTheBytesThere) {
    const std::string file_path = std::string(VESSARYN_TEST_ROOT) + "/source-read-at.bin";
    std::ofstream(file_path, std::ios::binary) << "0123456789";
    PlatformFile file = platform_open_source(file_path.c_str());
    ASSERT_NE(file, INVALID_FILE);
    char bytes[5] = {};
    ASSERT_EQ(platform_read_at(file, 6, bytes, 4), 0);
    EXPECT_STREQ(bytes, "6789");
    ASSERT_EQ(platform_read_at(file, 0, bytes, 3), 0);
    EXPECT_EQ(std::string(bytes, 3), "012");
    EXPECT_EQ(platform_read_at(file, 8, bytes, 3), -1);
    EXPECT_EQ(platform_read_at(file, 10, bytes, 1), -1);
    platform_close_file(file);
}
