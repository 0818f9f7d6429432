// What every fuzz target shares: a scratch folder of the worker's own, limits small enough to be
// reached, and a failure chosen by the input's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "picture/output_path.h"

// A folder for this worker's files (parallel workers each have their own), as program_directory.
inline std::string fuzz_worker_folder(const char* target) {
    std::filesystem::path folder =
        std::filesystem::path(VESSARYN_FUZZ_SCRATCH) / (std::string(target) + "-" + std::to_string(platform_process_id()));
    std::filesystem::create_directories(folder);
    std::string text = folder.string() + "/";
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", text.c_str());
    return text;
}

// Files written are cleared away so that a long run does not fill the disc, and the names they took
// are forgotten.
inline void fuzz_clear_folder(const std::string& folder) {
    output_names_clear();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(entry.path(), error);  // the disc's folders too
}

// Limits a small input can reach: 64 files a member, and 64 MiB a member or a job.
inline void fuzz_small_limits() {
    output_set_limits({64, 1024, uint64_t{64} << 20, 4, uint64_t{64} << 20});
}

// selector 1 to 5: the write-side call (create, write, close, rename) or the allocation that fails
// after `successes` good ones; anything else: none.
inline void fuzz_arm_fault(unsigned selector, unsigned successes) {
    platform_clear_faults();
    constexpr PlatformFault KINDS[] = {FAULT_CREATE, FAULT_WRITE, FAULT_FINISH, FAULT_REPLACE, FAULT_ALLOC};
    if (selector >= 1 && selector <= 5)
        platform_inject_fault(KINDS[selector - 1], static_cast<int>(successes));
}
