// Waiting for the worker thread to end, from the interface thread: its messages answered meanwhile.
#include "shell/shell.h"

DWORD worker_thread_id = 0;

namespace {

BOOL CALLBACK close_result_box(HWND window, LPARAM /*unused*/) {
    wchar_t class_name[8];
    if (GetClassNameW(window, class_name, 8) > 0 && lstrcmpW(class_name, L"#32770") == 0)
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

}  // namespace

void wait_for_worker(bool closing) {
    HANDLE worker = shell.worker_thread;
    if (worker == nullptr)
        return;
    // The worker may be waiting in a synchronous message to this thread: those are answered while
    // waiting, so it always reaches its end. Closing, a result box it shows is closed too.
    for (;;) {
        DWORD woken = MsgWaitForMultipleObjects(1, &worker, FALSE, closing ? 50 : INFINITE, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED)
            break;
        if (woken == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else if (closing) {
            EnumThreadWindows(worker_thread_id, close_result_box, 0);
        }
    }
    CloseHandle(worker);
    shell.worker_thread = nullptr;
}
