// The tests' entry point: a scratch folder for files they write, then every test.
#include <gtest/gtest.h>

#include <filesystem>

int main(int argc, char** argv) {
    std::filesystem::create_directories(VESSARYN_TEST_ROOT);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
