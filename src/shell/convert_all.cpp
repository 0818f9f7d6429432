// "すべて変換...": every disc image of a folder, as the command line's `all` converts it: each into a
// folder of its name under the output folder, each member by what it holds, each image's gallery page
// and the top page that links them. One progress dialog for the run; the stop ends the run.
#include "shell/shell.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/file_manifest.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "common/written_file.h"
#include "disc/disc.h"
#include "disc/image_folders.h"
#include "gallery/gallery.h"
#include "gallery/gallery_job.h"
#include "resource.h"

namespace {

// The images that did not come out whole named in the end box, as the skip box names skips.
constexpr size_t PROBLEMS_NAMED = 10;

// The run: set by the interface thread before its worker starts, then the worker's until it ends.
struct ConvertAllRun {
    std::string source;  // the folder of disc images (UTF-8)
    std::string output;  // the output folder when the run began, with its separator
    std::vector<std::string> images;  // the folder's disc images of the game, in the order of their names
    std::vector<std::wstring> problems;  // each image that did not come out whole, with why
    std::vector<std::wstring> passed_over;  // each file of the folder that is no disc image, with why
    int images_done = 0;  // images that gave files
    uint64_t files_written = 0;
    uint64_t members_skipped = 0;
    std::vector<GalleryLink> pages;
    bool stopped = false;
};
ConvertAllRun run;

std::wstring file_name_of(const std::string& path) {
    size_t name = path.size();
    while (name > 0 && !platform_is_separator(path[name - 1]) && path[name - 1] != '/')
        name--;
    return wide_text(path.substr(name));
}

void note_problem(const std::string& image, const std::wstring& what) {
    run.problems.push_back(file_name_of(image) + L": " + what);
}

// A count of bytes with its thousands grouped, as the command line writes it.
std::wstring grouped(int64_t value) {
    std::wstring digits = std::to_wstring(value);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, L",");
    return digits;
}

// Why the command line's `all` passes over a file of the folder: its size or its first bytes.
void note_passed_over(const std::string& file, int check, int64_t size) {
    const std::wstring why = check == DISC_SIZE_UNKNOWN
                                 ? L"大きさ " + grouped(size) + L" バイトは 6 つの既知の大きさのどれでもありません"
                                 : std::wstring(L"CVMH で始まっていません");
    run.passed_over.push_back(file_name_of(file) + L": 見送りました: ゲームのディスクイメージではありません (" + why +
                              L").");
}

// A file of the folder that is no regular file (a FIFO, a device, a link that leads nowhere).
void note_special_file(const PassedOverFile& file) {
    const wchar_t* what = L"通常のファイルではありません";
    switch (file.kind) {
    case SpecialFile::LINK_TO_NOTHING: what = L"リンク先がありません"; break;
    case SpecialFile::FIFO: what = L"FIFO です"; break;
    case SpecialFile::DEVICE: what = L"デバイスです"; break;
    case SpecialFile::SOCKET: what = L"ソケットです"; break;
    case SpecialFile::OTHER: break;
    }
    run.passed_over.push_back(file_name_of(file.path) + L": 見送りました: " + what + L".");
}

// The files of the folder that are disc images of the game (by size and signature, whatever their
// names); the others are passed over, as the command line passes them over.
void find_images() {
    std::string problem;
    std::vector<PassedOverFile> others;
    for (const std::string& file : files_of_folder(run.source, problem, &others)) {
        const PlatformFile open = platform_open_source(file.c_str());
        if (open == INVALID_FILE) {
            note_problem(file, L"ファイルが読めません.");
            continue;
        }
        DiscKind kind = 0;
        int64_t size = 0;
        const int check = recognise_disc(open, kind, size);
        platform_close_file(open);
        if (check == DISC_IMAGE)
            run.images.push_back(file);
        else if (check == DISC_UNREADABLE)
            note_problem(file, L"ファイルが読めません.");
        else
            note_passed_over(file, check, size);
    }
    for (const PassedOverFile& other : others)
        note_special_file(other);
    if (!problem.empty())
        run.problems.push_back(wide_text(run.source) + L": フォルダが読めません (" + wide_text(problem) + L").");
}

void show_image_in_hand(size_t index) {
    const std::wstring text = file_name_of(run.images[index]) + L" (" + std::to_wstring(index + 1) + L"/" +
                              std::to_wstring(run.images.size()) + L")";
    if (!workspace.stop_requested)
        SendMessageW(shell.progress_dialog, MSG_IMAGE_IN_HAND, 0,
                     reinterpret_cast<LPARAM>(text.c_str()));
}

const wchar_t* result_problem(int result) {
    switch (result) {
    case JOB_NOT_TARGET: return L"このファイルは変換対象外です.";
    case JOB_CONVERT_FAILED: return L"ファイルが書けません.";
    case JOB_READ_FAILED: return L"ファイルが読めません.";
    default: return nullptr;
    }
}

// One image into folder_name under the output folder, as `all` converts it. False once stopped.
bool convert_image(const std::string& image, const std::string& folder_name) {
    if (workspace.stop_requested)
        return false;
    const std::string folder = run.output + folder_name + "\\";
    if (folder.size() >= PATH_CAPACITY) {
        note_problem(image, L"出力先のパスが長すぎます.");
        return true;
    }
    // Made here, it goes again when the image gives nothing, as the command line leaves no empty folder.
    const std::wstring wide_folder = wide_text(folder);
    const bool folder_was_there = GetFileAttributesW(wide_folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (output_make_folders(folder.c_str(), 0) < 0) {
        note_problem(image, L"フォルダが作れません: " + wide_text(output_failure()));
        return true;
    }
    workspace.source_file = platform_open_source(image.c_str());
    if (workspace.source_file == INVALID_FILE) {
        note_problem(image, L"ファイルが読めません.");
        return true;
    }
    memcpy(workspace.program_directory, folder.c_str(), folder.size() + 1);
    workspace.conversion_mode = MODE_EVERYTHING;
    skips_begin();
    // Each image's page links the run's top page, in the folder above.
    gallery_collect(image, keep_skip, std::string("../") + GALLERY_PAGE_NAME);
    workspace.image_name = manifest_image_name(image);
    ManifestRecorder manifest;
    manifest.begin(workspace.image_name, static_cast<uint64_t>(std::max<int64_t>(platform_file_size(workspace.source_file), 0)));
    manifest_record_into(&manifest);
    const int result = run_conversion_job();
    manifest_record_into(nullptr);
    platform_close_file(workspace.source_file);
    workspace.source_file = INVALID_FILE;
    if (workspace.stop_requested) {
        // No page for the image in hand, nor for the run.
        set_written_file_receiver(nullptr);
        set_skip_receiver(keep_skip);
        return false;
    }
    if (workspace.files_written > 0)
        run.images_done++;
    run.files_written += workspace.files_written;
    run.members_skipped += workspace.members_skipped;
    if (result == JOB_DONE && workspace.files_written == 0 && workspace.members_skipped == 0) {
        // No page for an image that gave nothing.
        set_written_file_receiver(nullptr);
        set_skip_receiver(keep_skip);
        if (!folder_was_there)
            RemoveDirectoryW(wide_folder.c_str());
        note_problem(image, workspace.members_read == 0 ? L"何も入っていません." : L"変換できるデータがありません.");
    } else if (result == JOB_DONE) {
        if (workspace.files_written == 0)
            note_problem(image, L"書けたファイルはありません (変換できないデータ " +
                                    std::to_wstring(workspace.members_skipped) + L" 件).");
        GalleryLink link;
        const std::string problem = gallery_finish(&link);
        if (problem.empty()) {
            link.page = folder_name + "/" + GALLERY_PAGE_NAME;
            run.pages.push_back(link);
        } else {
            note_problem(image, L"ギャラリーが書けません: " + wide_text(folder + GALLERY_PAGE_NAME + ": " + problem));
        }
        if (write_job_manifest(manifest, problem.empty() ? GALLERY_PAGE_NAME : nullptr) < 0)
            note_problem(image, L"一覧が書けません: " + wide_text(folder + MANIFEST_NAME + ": " + output_failure()));
    } else {
        set_written_file_receiver(nullptr);  // a job that ended early has no page
        set_skip_receiver(keep_skip);
        note_problem(image, result_problem(result));
    }
    std::string where;
    if (skips_kept() > 0 && !write_skip_log(where))
        note_problem(image, L"一覧が書けません: " + wide_text(where));
    return !workspace.stop_requested;
}

// The images that gave nothing or not all, then the files passed over, the first PROBLEMS_NAMED of them.
std::wstring named_problems() {
    std::vector<std::wstring> lines = run.problems;
    lines.insert(lines.end(), run.passed_over.begin(), run.passed_over.end());
    std::wstring text;
    for (size_t i = 0; i < lines.size() && i < PROBLEMS_NAMED; i++)
        text += L"\n" + lines[i];
    if (lines.size() > PROBLEMS_NAMED)
        text += L"\nほか " + std::to_wstring(lines.size() - PROBLEMS_NAMED) + L" 件.";
    return text;
}

std::wstring end_text(bool top_page) {
    if (run.images.empty() && run.problems.empty())
        return L"このフォルダにはゲームのディスクイメージがありません.\n" + wide_text(run.source) + named_problems();
    std::wstring text = L"ディスクイメージ " + std::to_wstring(run.images_done) + L" 個を変換しました.\n" +
                        L"書いたファイル: " + std::to_wstring(run.files_written) + L" 個\n" +
                        L"変換できないデータ: " + std::to_wstring(run.members_skipped) + L" 件";
    if (run.members_skipped > 0)
        text += L" (一覧はそれぞれのフォルダの " + wide_text(std::string(SKIP_LOG_BASE) + SKIP_LOG_EXTENSION) + L")";
    text += named_problems();
    if (top_page)
        text += L"\n\nギャラリーを開きますか?\n" + wide_text(run.output + GALLERY_PAGE_NAME);
    return text;
}

DWORD WINAPI convert_all_thread(void* /*main_window*/) {
    find_images();
    ImageFolderNames names;
    for (size_t i = 0; i < run.images.size() && !run.stopped && !workspace.stop_requested; i++) {
        show_image_in_hand(i);
        run.stopped = !convert_image(run.images[i], names.next(path_stem(run.images[i])));
    }
    memcpy(workspace.program_directory, run.output.c_str(), run.output.size() + 1);
    if (run.stopped || workspace.stop_requested) {
        output_abandon(main_worker);
        return JOB_STOPPED;
    }
    bool top_page = false;
    if (!run.pages.empty()) {
        const std::string problem = gallery_write_page(run.output, gallery_top_page(GALLERY_TOP_TITLE, run.pages));
        top_page = problem.empty();
        if (!top_page)
            run.problems.push_back(L"ギャラリーが書けません: " + wide_text(run.output + GALLERY_PAGE_NAME + ": " + problem));
    }
    // Shown by the interface thread once the dialog has gone; Yes there opens the top page.
    JobEndBox box;
    box.text = end_text(top_page);
    box.caption = PROGRAM_TITLE;
    box.style = top_page ? MB_YESNO | MB_ICONQUESTION : MB_OK | (run.images_done > 0 ? MB_ICONINFORMATION : MB_ICONWARNING);
    if (top_page)
        box.gallery_page = wide_text(run.output + GALLERY_PAGE_NAME);
    set_job_end_box(std::move(box));
    send_worker_message(shell.progress_dialog, MSG_JOB_FINISHED, 0);
    return 0;
}

}  // namespace

void start_convert_all(HWND window) {
    wait_for_worker(false);
    std::wstring source;
    if (!choose_folder(window, L"すべて変換: ディスクイメージのフォルダ", source))
        return;
    if (!output_folder_ready(window))
        return;
    // The image of an earlier job is its own no more: each image of the run is opened in its turn.
    if (workspace.source_file != INVALID_FILE) {
        platform_close_file(workspace.source_file);
        workspace.source_file = INVALID_FILE;
    }
    run = ConvertAllRun{};
    run.source = utf8_text(source.c_str());
    run.output = workspace.program_directory;
    apply_job_settings();
    // A stop removes the file being written, so the folders hold only whole files.
    output_keep_partial_on_stop(false);
    start_worker(window, L"ALLBOX", convert_all_thread);
}
