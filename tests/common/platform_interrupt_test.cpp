// The command line's interrupt: a second one removes every file registered, however many are held.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "common/workspace.h"

extern char** environ;

namespace {

constexpr int HELD = 3000;      // as many as 15 workers hold for one member of thousands of pictures
constexpr int FORGOTTEN = 100;  // given their final names before the interrupt: they stay

// Run in a process of its own (a fork of the test process would start threads after a multi-threaded
// fork, which ThreadSanitizer refuses): files registered by several threads at once, some of them
// forgotten again once renamed; then two interrupts. Exits 1 if it survives them.
[[noreturn]] void hold_files_and_interrupt(const std::string& folder) {
    workspace.stop_requested = false;
    platform_catch_interrupt();
    std::atomic<bool> failed = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int i = t; i < HELD + FORGOTTEN; i += 4) {
                const std::string path = folder + "/held-" + std::to_string(i);
                int slot = -1;
                const PlatformFile file = platform_create_removed_on_interrupt(path.c_str(), &slot);
                if (file == INVALID_FILE || slot < 0) {
                    failed = true;
                    continue;
                }
                platform_finish_file(file);
                if (i >= HELD) {
                    platform_replace_file(path.c_str(), (folder + "/final-" + std::to_string(i)).c_str());
                    platform_forget_on_interrupt(slot);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    if (failed)
        _exit(2);
    kill(getpid(), SIGINT);
    // Signals of one kind do not queue: the second goes once the first has asked the job to stop.
    for (int waited = 0; !workspace.stop_requested && waited < 5000; waited++)
        usleep(1000);
    kill(getpid(), SIGINT);
    sleep(10);
    _exit(1);
}

constexpr char CHILD_FOLDER[] = "VESSARYN_INTERRUPT_TEST_FOLDER";

}  // namespace

// The child's part; skipped unless the test below runs it.
TEST(PlatformInterrupt, HeldFilesOfAnInterruptedProcess) {
    const char* folder = getenv(CHILD_FOLDER);
    if (folder == nullptr)
        GTEST_SKIP() << "run by ASecondInterruptRemovesEveryHeldFile, in a process of its own";
    hold_files_and_interrupt(folder);
}

TEST(PlatformInterrupt, ASecondInterruptRemovesEveryHeldFile) {
    const std::string folder = std::string(VESSARYN_TEST_ROOT) + "/interrupt";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    char program[PATH_CAPACITY];
    ASSERT_TRUE(platform_executable_path(program, sizeof program));
    std::string filter = "--gtest_filter=PlatformInterrupt.HeldFilesOfAnInterruptedProcess";
    char* arguments[] = {program, filter.data(), nullptr};
    setenv(CHILD_FOLDER, folder.c_str(), 1);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, nullptr, nullptr, arguments, environ);
    unsetenv(CHILD_FOLDER);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    int held = 0, final = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        (entry.path().filename().string().rfind("held-", 0) == 0 ? held : final)++;
    EXPECT_EQ(held, 0);
    EXPECT_EQ(final, FORGOTTEN);
}

#endif
