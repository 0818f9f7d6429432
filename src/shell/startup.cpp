// Start-up: the window class "MyApp", the workspace, the main window and the message loop.
#include "shell/shell.h"

#include <commctrl.h>

#include "common/workspace.h"
#include "picture/screen.h"
#include "sound/sound.h"

namespace {

constexpr wchar_t CLASS_NAME[] = L"MyApp";
constexpr DWORD WINDOW_STYLE = WS_MAXIMIZE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Windows 95, 98 and Me (bit 31 set, major version 4 or more) know the small icon of the extended
// registration; the NT family and older systems take the plain one.
bool wants_small_icon() {
    if ((GetVersion() & 0x80000000u) == 0)
        return false;
    if ((GetVersion() & 0x80000000u) == 0)
        return true;
    return (GetVersion() & 0xFF) >= 4;
}

}  // namespace

ShellHandles shell;

ATOM register_class_with_small_icon(const WNDCLASSW& description) {
    WNDCLASSEXW extended = {};
    extended.cbSize = sizeof extended;
    extended.style = description.style;
    extended.lpfnWndProc = description.lpfnWndProc;
    extended.cbClsExtra = description.cbClsExtra;
    extended.cbWndExtra = description.cbWndExtra;
    extended.hInstance = description.hInstance;
    extended.hIcon = description.hIcon;
    extended.hCursor = description.hCursor;
    extended.hbrBackground = description.hbrBackground;
    extended.lpszMenuName = description.lpszMenuName;
    extended.lpszClassName = description.lpszClassName;
    extended.hIconSm = static_cast<HICON>(LoadImageW(description.hInstance, CLASS_NAME, IMAGE_ICON, 16, 16,
                                                     LR_DEFAULTCOLOR));
    return RegisterClassExW(&extended);
}

int run_program(HINSTANCE instance, int show_state) {
    WNDCLASSW description = {};
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = main_window_proc;
    description.hInstance = instance;
    description.hIcon = LoadIconW(instance, CLASS_NAME);
    description.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    description.lpszMenuName = CLASS_NAME;
    description.lpszClassName = CLASS_NAME;
    ATOM registered = wants_small_icon() ? register_class_with_small_icon(description) : RegisterClassW(&description);
    if (registered == 0)
        return 0;

    shell.instance = instance;
    shell.window_created = false;
    shell.worker_thread = nullptr;
    shell.main_window = nullptr;
    shell.main_menu = nullptr;
    // The settings of 音声設定 and 画像設定 start afresh with every run, as Option → Output's do.
    job_settings = JobSettings{};
    // Without its buffers the program cannot convert anything: it says so and ends.
    if (!workspace_setup()) {
        workspace_release();
        MessageBoxW(nullptr, L"メモリが足りません.", nullptr, MB_OK | MB_ICONWARNING);
        return 0;
    }
    // The progress dialogs' bar is comctl32's progress control.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // The AHX decoder's tables, computed once before any job can run.
    init_ahx_tables();

    RECT frame = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU, TRUE);
    HWND window = CreateWindowExW(0, CLASS_NAME, PROGRAM_TITLE, WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                  nullptr);
    if (window == nullptr) {
        workspace_release();
        return 0;
    }
    shell.main_window = window;
    shell.main_menu = GetMenu(window);

    // Shown once as asked, then without its maximise box in the normal state: the size stays fixed.
    ShowWindow(window, show_state);
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_MAXIMIZEBOX);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    workspace_release();
    return static_cast<int>(message.wParam);
}
