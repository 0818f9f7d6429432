// What every fuzz target shares: a scratch folder of the worker's own, limits small enough to be
// reached, and a failure chosen by the input's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "common/output_name.h"

// The worker's folder, removed with the image beside it when the worker ends: the workers of -fork
// end every few seconds, each leaving a folder and an image of up to 2 MiB otherwise.
inline std::string& fuzz_folder_to_remove() {
    static std::string folder;
    return folder;
}

inline void fuzz_remove_worker_folder() {
    std::error_code error;
    std::filesystem::remove_all(fuzz_folder_to_remove(), error);
    std::filesystem::remove(fuzz_folder_to_remove() + "-image.cvm", error);
}

// A folder for this worker's files (parallel workers each have their own), as program_directory: in
// the run's scratch folder (the environment's VESSARYN_FUZZ_SCRATCH, which scripts/fuzz.sh makes for
// each run), else in the build's. A target's image lies beside it, as the folder's name + "-image.cvm".
inline std::string fuzz_worker_folder(const char* target) {
    const char* run_scratch = std::getenv("VESSARYN_FUZZ_SCRATCH");
    const std::filesystem::path scratch =
        run_scratch != nullptr && run_scratch[0] != '\0' ? run_scratch : VESSARYN_FUZZ_SCRATCH;
    const std::filesystem::path folder = scratch / (std::string(target) + "-" + std::to_string(platform_process_id()));
    std::filesystem::create_directories(folder);
    fuzz_folder_to_remove() = folder.string();
    std::atexit(fuzz_remove_worker_folder);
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

// Limits a small input can reach, and soon: 16 files a member, 2 MiB a member (a whole picture of
// 640 x 448 at 32 bits), 8 MiB a job.
inline void fuzz_small_limits() {
    output_set_limits({16, 8, uint64_t{2} << 20, 2, uint64_t{8} << 20});
}

// selector 1 to 5: the write-side call (create, write, close, rename) or the allocation that fails
// after `successes` good ones; anything else: none.
inline void fuzz_arm_fault(unsigned selector, unsigned successes) {
    platform_clear_faults();
    constexpr PlatformFault KINDS[] = {FAULT_CREATE, FAULT_WRITE, FAULT_FINISH, FAULT_REPLACE, FAULT_ALLOC};
    if (selector >= 1 && selector <= 5)
        platform_inject_fault(KINDS[selector - 1], static_cast<int>(successes));
}
