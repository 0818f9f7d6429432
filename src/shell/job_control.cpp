// Job control: starting a job on a worker thread, its result, and the stop that the worker honours.
#include "shell/shell.h"

#include <algorithm>

#include "common/file_manifest.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/mode_hint.h"
#include "gallery/gallery.h"
#include "gallery/gallery_job.h"
#include "resource.h"

namespace {

// Grey while a job runs: the three jobs, and the output folder, which the worker names its files from.
constexpr int JOB_COMMANDS[] = {IDM_CONVERT_PICTURES, IDM_CONVERT_SOUNDS, IDM_VIEW_PICTURES, IDM_CONVERT_ALL,
                                IDM_REBUILD, IDM_OUTPUT_FOLDER};

const wchar_t* job_result_text(int result) {
    switch (result) {
    case JOB_NOT_TARGET: return L"このファイルは変換対象外です.";
    case JOB_CONVERT_FAILED: return L"ファイルが書けません.";
    case JOB_READ_FAILED: return L"ファイルが読めません.";
    default: return nullptr;  // done, or stopped by the user: nothing to say
    }
}

const wchar_t* mode_hint_text(ModeHint hint) {
    switch (hint) {
    case ModeHint::SOUND_IMAGE: return L"音声のディスクイメージです. 音声変換で変換してください.";
    case ModeHint::PICTURE_IMAGE: return L"画像のディスクイメージです. 画像変換で変換してください.";
    case ModeHint::NONE: break;
    }
    return nullptr;
}

// Why a picture or sound job that ran to its end took nothing (wrote no file, skipped nothing), as the
// command line says it: the disc holds what the other converts, nothing of this kind, or no member.
const wchar_t* nothing_taken_text(ConversionMode mode) {
    if (workspace.files_written > 0 || workspace.members_skipped > 0)
        return nullptr;
    const DiscKind kind = disc_kind_of_size(platform_file_size(workspace.source_file));
    if (const wchar_t* hint = mode_hint_text(mode_hint(kind, mode)))
        return hint;
    if (workspace.members_read == 0)
        return L"このディスクイメージには何も入っていません.";
    return mode == MODE_SOUNDS ? L"このディスクイメージには音声がありません." : L"このディスクイメージには画像がありません.";
}

// What the end of a job that was not stopped tells besides its result: the skips (their log file is
// written here, whatever the result; 画像を見る writes nothing, so its box names them alone), or why a
// picture or sound job took nothing. Empty: nothing.
std::wstring job_end_text(int result) {
    const ConversionMode mode = workspace.conversion_mode;
    if (skips_kept() > 0) {
        if (mode == MODE_VIEW)
            return result == JOB_DONE ? skip_box_text(workspace.members_skipped) : std::wstring();
        std::string where;
        const bool written = write_skip_log(where);
        return result == JOB_DONE ? skip_box_text(workspace.members_skipped, written, where) : std::wstring();
    }
    if (result == JOB_DONE && (mode == MODE_PICTURES || mode == MODE_SOUNDS))
        if (const wchar_t* why = nothing_taken_text(mode))
            return why;
    return {};
}

// The page of a job that writes one: written once it ran to its end and took a member, as the command
// line writes it; the page's path, or why it is missing, is told at the end. Empty: no page.
std::wstring finish_job_gallery(int result, bool& written) {
    written = false;
    if (result != JOB_DONE || (workspace.files_written == 0 && workspace.members_skipped == 0)) {
        set_written_file_receiver(nullptr);
        set_skip_receiver(keep_skip);
        return {};
    }
    const std::string page = std::string(workspace.program_directory) + GALLERY_PAGE_NAME;
    const std::string problem = gallery_finish();
    written = problem.empty();
    return wide_text(written ? page : page + ": " + problem);
}

}  // namespace

// Set by start_job before the worker starts: the job collects its gallery page.
bool job_gallery = false;

void enable_job_commands(bool enabled) {
    HMENU menu = shell.main_menu;
    if (menu == nullptr)
        return;
    for (int command : JOB_COMMANDS)
        EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void start_job(HWND window, const wchar_t* path) {
    // A stopped job's worker may still be on its way out; the source file is its until it has gone.
    wait_for_worker(false);
    if ((path == nullptr ? pick_source_file(window) : open_source_file(window, path)) != 0)
        return;
    if (path != nullptr) {
        // Pictures from the picture images (kinds 0 and 1), sounds from the sound images (2 and 3).
        // Any other file goes to the job as it is, which says it is no conversion target.
        DiscKind kind = disc_kind_of_size(platform_file_size(workspace.source_file));
        if (kind >= 0)
            workspace.conversion_mode = kind < 2 ? MODE_PICTURES : MODE_SOUNDS;
    }

    // Nothing to write in view, so no folder to ask about.
    if (workspace.conversion_mode != MODE_VIEW && !output_folder_ready(window))
        return;
    // A stop leaves the file being written as far as it got.
    output_keep_partial_on_stop(true);
    apply_job_settings();
    skips_begin();
    job_gallery = job_writes_gallery(workspace.conversion_mode);
    if (job_gallery)
        gallery_collect(shell.source_path, keep_skip);
    start_worker(window, L"INFOBOX", job_thread);
}

bool start_worker(HWND window, const wchar_t* dialog_name, LPTHREAD_START_ROUTINE body) {
    workspace.stop_requested = false;
    // A box left by a job that was stopped before it could be shown is not this job's.
    clear_job_end_box();
    enable_job_commands(false);
    HWND dialog = CreateDialogParamW(shell.instance, dialog_name, window, progress_dialog_proc, 0);
    shell.progress_dialog = dialog;
    receive_job_reports();
    HANDLE worker = dialog == nullptr ? nullptr : CreateThread(nullptr, 0, body, window, 0, &worker_thread_id);
    if (worker == nullptr) {
        // Without its dialog or its thread no job can run or be stopped: back to idle.
        if (dialog != nullptr)
            DestroyWindow(dialog);
        enable_job_commands(true);
        return false;
    }
    shell.worker_thread = worker;
    SetThreadPriority(worker, THREAD_PRIORITY_BELOW_NORMAL);
    return true;
}

DWORD WINAPI job_thread(void* /*main_window*/) {
    // The manifest as the command line writes it for the same job.
    ManifestRecorder manifest;
    manifest.begin(workspace.image_name, static_cast<uint64_t>(std::max<int64_t>(platform_file_size(workspace.source_file), 0)));
    manifest_record_into(&manifest);
    int result = run_conversion_job();
    manifest_record_into(nullptr);
    if (workspace.stop_requested) {
        // Stopped: whatever a writer had open is closed as far as written; nothing more is said.
        output_abandon(main_worker);
        return JOB_STOPPED;
    }
    // Said before the dialog goes: the commands stay grey while the page, the manifest (which names
    // the page) and the log file are written. The box is shown by the interface thread once the
    // dialog has gone.
    bool page_written = false;
    const std::wstring page = job_gallery ? finish_job_gallery(result, page_written) : std::wstring();
    if (write_job_manifest(manifest, page_written ? GALLERY_PAGE_NAME : nullptr) < 0 && result == JOB_DONE)
        result = JOB_CONVERT_FAILED;
    const std::wstring told = job_end_text(result);
    if (const wchar_t* text = job_result_text(result)) {
        set_job_end_box({text, nullptr, MB_OK | MB_ICONWARNING, {}});
    } else if (page_written) {
        // The page is asked for, so it is offered, after what the job skipped.
        const std::wstring text = (told.empty() ? std::wstring() : told + L"\n\n") + L"ギャラリーを開きますか?\n" + page;
        set_job_end_box({text, PROGRAM_TITLE, MB_YESNO | MB_ICONQUESTION, page});
    } else if (!page.empty()) {
        const std::wstring text = (told.empty() ? std::wstring() : told + L"\n\n") + L"ギャラリーが書けません: " + page;
        set_job_end_box({text, PROGRAM_TITLE, MB_OK | MB_ICONWARNING, {}});
    } else if (!told.empty()) {
        set_job_end_box({told, PROGRAM_TITLE, MB_OK | MB_ICONINFORMATION, {}});
    }
    send_worker_message(shell.progress_dialog, MSG_JOB_FINISHED, 0);
    return 0;
}

void stop_job() {
    // From here the worker reads, converts, writes and sends nothing more: it checks the flag before
    // each member, each write and each message, and closes what it had open on its way out.
    workspace.stop_requested = true;
    HWND dialog = shell.progress_dialog;
    if (dialog != nullptr && IsWindow(dialog))
        DestroyWindow(dialog);
    enable_job_commands(true);
}
