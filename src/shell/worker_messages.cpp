// The worker's synchronous messages to the windows, and the core's reports of a job turned into them.
#include "shell/shell.h"

#include "common/job_progress.h"
#include "common/workspace.h"
#include "picture/screen.h"

namespace {

WorkerMessageHook worker_message_hook = nullptr;

void show_screen() {
    send_worker_message(shell.main_window, MSG_SHOW_SCREEN, 0);
}

// A member's count to the progress dialog's text and bar; its own progress to the bar.
void pass_progress(const JobProgress& progress) {
    if (progress.part_whole == 0) {
        send_worker_message(shell.progress_dialog, MSG_PROGRESS,
                            (progress.members_total & 0xFFFF) << 16 | (progress.members_done & 0xFFFF));
        return;
    }
    const WPARAM thousandths = static_cast<WPARAM>(progress.part_done * 1000 / progress.part_whole);
    SendMessageW(shell.progress_dialog, MSG_MEMBER_PART, thousandths, 0);
}

}  // namespace

void send_worker_message(HWND window, UINT message, uint32_t param) {
    if (workspace.stop_requested)
        return;
    if (worker_message_hook != nullptr)
        worker_message_hook(window, message, param);
    else if (window != nullptr)
        SendMessageW(window, message, param, 0);
}

void set_worker_message_hook(WorkerMessageHook hook) {
    worker_message_hook = hook;
}

void receive_job_reports() {
    set_picture_shown_receiver(show_screen);
    set_progress_receiver(pass_progress);
}
