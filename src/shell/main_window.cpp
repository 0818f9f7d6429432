// The main window: its menu commands, a dropped disc image, the picture area and the worker's MSG_SHOW_SCREEN.
#include "shell/shell.h"

#include "common/output_file.h"
#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/screen.h"
#include "resource.h"

namespace {

bool command_enabled(int command) {
    return (GetMenuState(shell.main_menu, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
}

void keep_progress_dialog_on_top() {
    HWND dialog = shell.progress_dialog;
    if (dialog != nullptr && IsWindow(dialog) && IsWindowVisible(dialog))
        SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

void on_create(HWND window) {
    // A second creation message (a window made of the class later) leaves the screen alone.
    if (shell.window_created)
        return;
    shell.window_created = true;
    init_screen(window);
    DragAcceptFiles(window, TRUE);
}

void on_command(HWND window, int command) {
    ConversionMode mode = MODE_PICTURES;
    switch (command) {
    case IDM_CONVERT_PICTURES: mode = MODE_PICTURES; break;
    case IDM_CONVERT_SOUNDS: mode = MODE_SOUNDS; break;
    case IDM_VIEW_PICTURES: mode = MODE_VIEW; break;
    case IDM_EXIT:
        DestroyWindow(window);
        return;
    case IDM_OUTPUT_SETTINGS:
        DialogBoxParamW(shell.instance, L"OPTBOX", window, options_dialog_proc, 0);
        return;
    case IDM_SOUND_SETTINGS:
        DialogBoxParamW(shell.instance, L"SOUNDBOX", window, sound_settings_proc, 0);
        return;
    case IDM_PICTURE_SETTINGS:
        DialogBoxParamW(shell.instance, L"PICTUREBOX", window, picture_settings_proc, 0);
        return;
    case IDM_VERSION:
        DialogBoxParamW(shell.instance, L"ABOUTBOX", window, about_dialog_proc, 0);
        return;
    case IDM_OUTPUT_FOLDER:
        if (command_enabled(command))
            choose_output_folder(window);
        return;
    case IDM_CONVERT_ALL:
        if (command_enabled(command))
            start_convert_all(window);
        return;
    case IDM_REBUILD:
        if (command_enabled(command))
            start_rebuild(window);
        return;
    default:
        return;
    }
    // The job commands act only while enabled, however the command arrives: one job at a time.
    if (!command_enabled(command))
        return;
    workspace.conversion_mode = mode;
    start_job(window);
}

void on_drop_files(HWND window, HDROP drop) {
    // The first file of the drop, when its path fits.
    wchar_t path[SOURCE_PATH_CHARS] = {};
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length < SOURCE_PATH_CHARS)
        DragQueryFileW(drop, 0, path, SOURCE_PATH_CHARS);
    DragFinish(drop);
    // One job at a time: while one runs (the job commands grey) a drop is ignored.
    if (!command_enabled(IDM_CONVERT_PICTURES))
        return;
    if (length == 0 || length >= SOURCE_PATH_CHARS) {
        MessageBoxW(window, L"ファイルが読めません.", path, MB_OK | MB_ICONWARNING);
        return;
    }
    start_job(window, path);
}

void on_paint(HWND window) {
    PAINTSTRUCT paint;
    HDC context = BeginPaint(window, &paint);
    // The whole picture area, whatever part is invalid.
    draw_screen_bitmap(context);
    EndPaint(window, &paint);
}

void on_destroy(HWND /*window*/) {
    // A running job is stopped and its worker has ended before any file is closed; the buffers
    // are released after the message loop.
    stop_job();
    wait_for_worker(true);
    output_abandon(main_worker);
    if (workspace.source_file != INVALID_FILE) {
        platform_close_file(workspace.source_file);
        workspace.source_file = INVALID_FILE;
    }
    PostQuitMessage(0);
}

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
    case WM_CREATE:
        on_create(window);
        return 0;
    case WM_PAINT:
        on_paint(window);
        return 0;
    case WM_COMMAND:
        on_command(window, LOWORD(first));
        return 0;
    case WM_DROPFILES:
        on_drop_files(window, reinterpret_cast<HDROP>(first));
        return 0;
    case MSG_SHOW_SCREEN:
        refresh_screen(screen_buffer);
        // The worker waits for this reply, so the picture is on the window before it draws the next.
        if (InSendMessage())
            ReplyMessage(4);
        return 0;
    case MSG_SHOW_JOB_END:
        show_job_end_box(window);
        return 0;
    case WM_WINDOWPOSCHANGED:
        // Brought forward while a job runs (activated, clicked, raised by the window manager), the
        // window keeps its progress dialog, and with it the stop button, above it: once what brought it
        // forward has ended, so nothing of that puts it back under.
        if ((reinterpret_cast<const WINDOWPOS*>(second)->flags & SWP_NOZORDER) == 0 && shell.progress_dialog != nullptr)
            PostMessageW(window, MSG_RAISE_PROGRESS, 0, 0);
        return DefWindowProcW(window, message, first, second);
    case WM_ACTIVATE:
        if (LOWORD(first) != WA_INACTIVE && shell.progress_dialog != nullptr)
            PostMessageW(window, MSG_RAISE_PROGRESS, 0, 0);
        return DefWindowProcW(window, message, first, second);
    case MSG_RAISE_PROGRESS:
        keep_progress_dialog_on_top();
        return 0;
    case WM_DESTROY:
        on_destroy(window);
        return 0;
    default:
        return DefWindowProcW(window, message, first, second);
    }
}
