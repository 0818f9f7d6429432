// The test's side of the program: its interface thread, window lookups, the worker gate, fixtures.
#include "shell_harness.h"

#include <shlobj.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/platform.h"
#include "common/workspace.h"
#include "picture_builder.h"
#include "resource.h"
#include "shell/shell.h"

namespace {

// One limit serves the polls, the gate's waits and the message of sync. Each of these returns as
// soon as its condition holds, so a larger value costs time only when something hangs.
constexpr DWORD PATIENCE_MS = 20000;

// Wine's and Windows' file dialogs: the name box is combo box cmb13 or edit box edt1.
constexpr int FILE_NAME_COMBO = 0x47c;
constexpr int FILE_NAME_EDIT = 0x480;
// The folder dialog's name box.
constexpr int FOLDER_NAME_EDIT = 1152;

// The length of -1 makes the conversion write the terminator too, so text can be read as a C
// string. A result over 4,096 bytes with its terminator makes the call return 0 and gives an empty
// string.
std::string utf8(const std::wstring& wide) {
    char text[4096];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return bytes > 0 ? std::string(text) : std::string();
}

// Carries the wanted values into match_dialog and the result out of it, through the enumeration's
// one LPARAM. A null caption or owner matches anything.
struct DialogSearch {
    const wchar_t* caption;
    HWND owner;
    HWND found;
};

// TRUE goes on to the next window and FALSE ends the enumeration, so found holds the first match
// and stays null when there is none.
BOOL CALLBACK match_dialog(HWND window, LPARAM parameter) {
    DialogSearch& search = *reinterpret_cast<DialogSearch*>(parameter);
    wchar_t class_name[16];
    // "#32770" is the system's class for dialogs, message boxes included. A longer class name is
    // cut to 15 characters here and so can't be taken for it.
    if (GetClassNameW(window, class_name, 16) == 0 || lstrcmpW(class_name, L"#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    if (search.owner != nullptr && GetWindow(window, GW_OWNER) != search.owner)
        return TRUE;
    if (search.caption != nullptr && window_text(window) != search.caption)
        return TRUE;
    search.found = window;
    return FALSE;
}

BOOL CALLBACK collect_static(HWND window, LPARAM parameter) {
    wchar_t class_name[16];
    if (GetClassNameW(window, class_name, 16) > 0 && lstrcmpiW(class_name, L"Static") == 0)
        reinterpret_cast<std::vector<std::wstring>*>(parameter)->push_back(window_text(window));
    return TRUE;
}

// The gate's state, shared with its receiver on the worker thread.
struct GateState {
    // Guards every other field below. The interface thread must never be waited for while it is
    // held.
    std::mutex lock;
    // Signals both ways: the worker tells that it is held, the test tells that a member is
    // released. Each waiter therefore checks its own condition.
    std::condition_variable changed;
    std::set<uint32_t> pause_before;
    bool hold_show_screen = false;
    // Entries stay after the release, so a member is held only at its first progress message, and
    // a late wait_held still finds it.
    std::set<uint32_t> held;
    // Entries stay here too: a member released before the worker reaches it goes through without a
    // stop.
    std::set<uint32_t> released;
    std::vector<std::pair<unsigned, uint32_t>> passed;
    // A handle to the thread that sent the first message since the gate was set up. It is not
    // replaced by a later worker's, so one gate follows one job. The gate's destructor closes it.
    HANDLE worker = nullptr;
};
// The hook is a plain function without a context argument, so the state is global and only one
// WorkerGate may exist at a time.
GateState gate;

// Runs on the worker's thread for each message it would send. It may hold the worker twice: before
// the check for a stop (chosen members) and after it (MSG_SHOW_SCREEN).
void gate_receiver(HWND window, UINT message, uint32_t param) {
    // The member is the low half of the parameter: 0x00020003 gives 3. It can't exceed 0xFFFF, so
    // WorkerGate::SHOW_SCREEN, 0x10000, never equals a member.
    uint32_t member = param & 0xFFFF;
    {
        std::unique_lock<std::mutex> hold(gate.lock);
        // GetCurrentThread would give a pseudo-handle that means whichever thread uses it, so a
        // real handle is opened for the test's thread to wait on.
        if (gate.worker == nullptr)
            gate.worker = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
        if (message == MSG_PROGRESS && gate.pause_before.count(member) && !gate.held.count(member)) {
            gate.held.insert(member);
            gate.changed.notify_all();
            // The wait gives up the lock while it blocks, which lets the test call wait_held and
            // release in the meantime.
            gate.changed.wait(hold, [&] { return gate.released.count(member) > 0; });
        }
    }
    // The platform's own rule: nothing is sent once a stop has been asked for.
    if (workspace.stop_requested)
        return;
    {
        // A stop asked for during the first hold drops the message, neither recorded nor sent. One
        // asked for during this second hold comes too late, and the message still goes out.
        std::unique_lock<std::mutex> hold(gate.lock);
        if (message == MSG_SHOW_SCREEN && gate.hold_show_screen && !gate.held.count(WorkerGate::SHOW_SCREEN)) {
            gate.held.insert(WorkerGate::SHOW_SCREEN);
            gate.changed.notify_all();
            gate.changed.wait(hold, [&] { return gate.released.count(WorkerGate::SHOW_SCREEN) > 0; });
        }
        // Recorded before it is sent, so passed() can list a message that the window is still
        // handling.
        gate.passed.emplace_back(message, param);
    }
    // Sent with the lock given up: SendMessage returns only when the window has handled the
    // message, and the test must be able to use the gate until then.
    SendMessageW(window, message, param, 0);
}

// Under Wine without a window manager, X11 "managed" windows wait two seconds for a manager that never
// answers each time they hide. This program's windows are left unmanaged: Wine draws their frames
// itself and hides them at once. Wine's display driver reads the setting when the process starts, so
// the first run that sets it runs the program again.
struct UnmanagedUnderWine {
    // Runs while the process initialises its globals, before main, so the run that only starts the
    // second one creates no window and runs no test.
    UnmanagedUnderWine() {
        // Only Wine's ntdll.dll exports this function; on Windows the constructor ends here.
        if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr)
            return;
        wchar_t exe[MAX_PATH];
        DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
        const wchar_t* name = exe + length;
        // Steps back from the end to the last separator: C:\build\tests.exe leaves tests.exe, the
        // name under which Wine keeps settings for one program.
        while (name > exe && name[-1] != L'\\' && name[-1] != L'/')
            name--;
        std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + name + L"\\X11 Driver";
        wchar_t value[8] = {};
        DWORD bytes = sizeof value;
        // The second run finds "N" here and goes on to the tests. Without this check each run
        // would start another.
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Managed", RRF_RT_REG_SZ, nullptr, value, &bytes) ==
                ERROR_SUCCESS &&
            lstrcmpW(value, L"N") == 0)
            return;
        // The size is in bytes and counts the terminator: two characters of 2 bytes, 4 in all.
        // When the write fails, the tests run with managed windows.
        if (RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Managed", REG_SZ, L"N", 2 * sizeof(wchar_t)) !=
            ERROR_SUCCESS)
            return;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION again = {};
        // The same command line keeps the test filters, and inherited handles keep redirected
        // output going to the same place.
        if (!CreateProcessW(exe, GetCommandLineW(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &again))
            return;
        WaitForSingleObject(again.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(again.hProcess, &code);
        // The second run's exit code becomes this one's, so whoever started the tests sees their
        // real result. It is 1 if the code can't be read.
        ExitProcess(code);
    }
};
UnmanagedUnderWine unmanaged_under_wine;

}  // namespace

RunningProgram::RunningProgram(const std::string& output_folder) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // exit_code_ is written on the interface thread and read only after join, so it needs no lock.
    thread_ = std::thread([this, instance] { exit_code_ = run_program(instance, SW_SHOWNORMAL); });
    wait_until([this] {
        window_ = FindWindowW(L"MyApp", nullptr);
        return window_ != nullptr && IsWindowVisible(window_);
    });
    if (window_ != nullptr) {
        thread_id_ = GetWindowThreadProcessId(window_, nullptr);
        // The window answers only once its thread is handling messages, so the folder is replaced
        // after the start-up work that comes before that.
        sync();
        // The program puts its files beside itself; here they go to the test's folder.
        snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", output_folder.c_str());
    }
}

// A test may leave at a failed assertion with the program still running. Closing the window ends
// its thread, which must be joined before thread_ is destroyed.
RunningProgram::~RunningProgram() {
    if (!joined_ && window_ != nullptr && IsWindow(window_))
        PostMessageW(window_, WM_CLOSE, 0, 0);
    join();
}

// WM_NULL does nothing, but its answer shows that the interface thread is taking messages. Sent
// messages are delivered ahead of posted ones, so a command from choose may still be in the queue
// afterwards.
void RunningProgram::sync() const {
    DWORD_PTR unused;
    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, PATIENCE_MS, &unused);
}

// Posted, because a command that opens a modal dialog would keep a sent message from returning,
// and the test has to work that dialog.
void RunningProgram::choose(int command) const {
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// May be called again: later calls, the destructor's included, skip the wait and return the stored
// code.
int RunningProgram::join() {
    if (!joined_ && thread_.joinable()) {
        thread_.join();
        // The next test's program registers the class afresh.
        UnregisterClassW(L"MyApp", GetModuleHandleW(nullptr));
    }
    joined_ = true;
    return exit_code_;
}

// The condition is tested before the time, so it is tried at least once. The unsigned difference
// survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
bool wait_until(const std::function<bool()>& ready) {
    DWORD start = GetTickCount();
    while (!ready()) {
        if (GetTickCount() - start > PATIENCE_MS)
            return false;
        Sleep(5);
    }
    return true;
}

HWND find_dialog(DWORD thread, const wchar_t* caption, HWND owner) {
    DialogSearch search = {caption, owner, nullptr};
    if (thread == 0)
        EnumWindows(match_dialog, reinterpret_cast<LPARAM>(&search));
    else
        EnumThreadWindows(thread, match_dialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND wait_for_dialog(DWORD thread, const wchar_t* caption, HWND owner) {
    HWND found = nullptr;
    wait_until([&] { return (found = find_dialog(thread, caption, owner)) != nullptr; });
    return found;
}

// The dialog is looked up and its texts are read afresh at each poll, so another dialog that is
// found first can give way to the awaited box.
HWND find_message_box(DWORD thread, const wchar_t* text) {
    HWND box = nullptr;
    wait_until([&] {
        box = find_dialog(thread, nullptr);
        if (box == nullptr)
            return false;
        for (const std::wstring& shown : static_texts(box))
            if (shown == text)
                return true;
        return false;
    });
    return box;
}

HWND find_message_box_beginning(DWORD thread, const std::wstring& beginning, std::wstring* text) {
    HWND box = nullptr;
    wait_until([&] {
        box = find_dialog(thread, nullptr);
        if (box == nullptr)
            return false;
        for (const std::wstring& shown : static_texts(box))
            if (shown.compare(0, beginning.size(), beginning) == 0) {
                // Written only on a match; otherwise the caller's string keeps its value.
                if (text != nullptr)
                    *text = shown;
                return true;
            }
        return false;
    });
    return box;
}

// A message box treats IDOK as its button pressed. The command is posted, so the wait below is
// what tells that the box has gone.
bool close_message_box(HWND box) {
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return wait_until([&] { return !IsWindow(box); });
}

namespace {

// GetFocus and GetActiveWindow see only the calling thread's windows, so the state of the window's
// own thread is asked for. A failure gives a zeroed structure, which callers read as no active
// window and no focus.
GUITHREADINFO gui_of(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        info = GUITHREADINFO{};
    return info;
}

}  // namespace

bool has_keyboard(HWND box) {
    const GUITHREADINFO info = gui_of(box);
    return info.hwndActive == box && info.hwndFocus != nullptr && IsChild(box, info.hwndFocus);
}

void press_key(HWND window, WORD key, bool alt) {
    // Into the thread's queue as the keyboard puts it there: to the window with the focus.
    const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // The low bits are a repeat count of 1, and bit 29 says that Alt is down: 0x20000001 with Alt,
    // 1 without.
    const LPARAM context = alt ? 1 | 1 << 29 : 1;
    PostMessageW(window, down, key, context);
    // A key let go also has bits 30 and 31 set, for "was down" and "going up": 0xC0000001 without
    // Alt, 0xE0000001 with it.
    PostMessageW(window, alt ? WM_SYSKEYUP : WM_KEYUP, key, context | 3u << 30);
}

// Returns false at once when nothing has the focus, so a test first waits until has_keyboard
// holds.
bool answer_with_enter(HWND box) {
    const GUITHREADINFO info = gui_of(box);
    if (info.hwndFocus == nullptr)
        return false;
    press_key(info.hwndFocus, VK_RETURN, false);
    return wait_until([&] { return !IsWindow(box); });
}

std::wstring window_text(HWND window) {
    wchar_t text[1024];
    // Reads the text without sending the window a message, so it doesn't block while the interface
    // thread is busy. Text past 1,023 characters is cut.
    int length = InternalGetWindowText(window, text, 1024);
    return std::wstring(text, length > 0 ? length : 0);
}

std::wstring control_text(HWND dialog, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

std::vector<std::wstring> static_texts(HWND dialog) {
    std::vector<std::wstring> texts;
    EnumChildWindows(dialog, collect_static, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// For a command that the menu lacks GetMenuState returns -1, with every bit set, so it counts as
// grey.
bool menu_item_grey(HMENU menu, int command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

void click_later(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void type_in_open_dialog(HWND dialog, const std::wstring& path) {
    HWND name = GetDlgItem(dialog, FILE_NAME_COMBO);
    if (name == nullptr)
        name = GetDlgItem(dialog, FILE_NAME_EDIT);
    // Sent, not posted: the name is in place before the click is queued, and path need only live
    // until this call returns.
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    click_later(dialog, IDOK);
}

void pick_in_open_dialog(const RunningProgram& program, const std::wstring& path) {
    HWND dialog = wait_for_dialog(program.thread_id(), nullptr, program.window());
    if (dialog == nullptr)
        return;
    type_in_open_dialog(dialog, path);
    wait_until([&] { return !IsWindow(dialog); });
}

void pick_in_folder_dialog(const RunningProgram& program, const std::wstring& folder) {
    HWND dialog = wait_for_dialog(program.thread_id(), nullptr, program.window());
    if (dialog == nullptr)
        return;
    SendMessageW(GetDlgItem(dialog, FOLDER_NAME_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    click_later(dialog, IDOK);
    wait_until([&] { return !IsWindow(dialog); });
    // The dialog's window is gone before the command that opened it has finished; this waits until
    // the interface thread takes messages again.
    program.sync();
}

void start_job_on(const RunningProgram& program, int command, const std::string& file) {
    program.choose(command);
    pick_in_open_dialog(program, windows_path(file));
}

void drop_files(const RunningProgram& program, const std::vector<std::string>& files) {
    // DROPFILES, then each wide path with its terminator, then one more terminator.
    std::wstring paths;
    // Each path brings its own terminator: C:\a and C:\b take 5 characters each, and the last
    // terminator makes 11.
    for (const std::string& file : files)
        paths += windows_path(file) + L'\0';
    paths += L'\0';
    // GHND gives movable, zero-filled memory, so the header's drop point and its flag for it stay
    // zero.
    HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + paths.size() * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
    // The offset in bytes from the header to the paths, which are copied straight after it.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    memcpy(header + 1, paths.data(), paths.size() * sizeof(wchar_t));
    GlobalUnlock(drop);
    // The window frees it with DragFinish.
    PostMessageW(program.window(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

WorkerGate::WorkerGate(std::set<uint32_t> pause_before) : WorkerGate(std::move(pause_before), false) {}

// Clears what an earlier gate left and installs the hook last, so no message meets half-set state.
// Create the gate before the job whose worker it should catch.
WorkerGate::WorkerGate(std::set<uint32_t> pause_before, bool hold_show_screen) {
    std::lock_guard<std::mutex> hold(gate.lock);
    gate.pause_before = std::move(pause_before);
    gate.hold_show_screen = hold_show_screen;
    // Listing it with the members lets the destructor release it with them. It holds no progress
    // message, since a member has only 16 bits.
    if (hold_show_screen)
        gate.pause_before.insert(WorkerGate::SHOW_SCREEN);
    gate.held.clear();
    gate.released.clear();
    gate.passed.clear();
    gate.worker = nullptr;
    set_worker_message_hook(gate_receiver);
}

// The order matters: release, wait for the worker, remove the hook, close the handle. The lock is
// dropped before the wait because the worker needs it to leave gate_receiver, and the interface
// thread must still answer the worker's messages.
WorkerGate::~WorkerGate() {
    HANDLE worker;
    {
        // Whatever is still held goes on, so no worker stays behind.
        std::lock_guard<std::mutex> hold(gate.lock);
        gate.released = gate.pause_before;
        gate.changed.notify_all();
        worker = gate.worker;
    }
    if (worker != nullptr)
        WaitForSingleObject(worker, PATIENCE_MS);
    set_worker_message_hook(nullptr);
    std::lock_guard<std::mutex> hold(gate.lock);
    // Read again under the lock, since the worker may have sent its first message after the copy
    // above was taken.
    if (gate.worker != nullptr)
        CloseHandle(gate.worker);
    gate.worker = nullptr;
}

bool WorkerGate::wait_held(uint32_t member) {
    std::unique_lock<std::mutex> hold(gate.lock);
    return gate.changed.wait_for(hold, std::chrono::milliseconds(PATIENCE_MS),
                                 [&] { return gate.held.count(member) > 0; });
}

void WorkerGate::release(uint32_t member) {
    std::lock_guard<std::mutex> hold(gate.lock);
    gate.released.insert(member);
    gate.changed.notify_all();
}

bool WorkerGate::wait_worker_ended() {
    HANDLE worker = nullptr;
    // Every job's worker sends at least one message before it ends (its count, or the end itself).
    wait_until([&] {
        std::lock_guard<std::mutex> hold(gate.lock);
        worker = gate.worker;
        return worker != nullptr;
    });
    // Waits on the thread's handle without the gate's lock, which the worker still takes for each
    // message. A member still held keeps the thread alive until the time runs out.
    return worker != nullptr && WaitForSingleObject(worker, PATIENCE_MS) == WAIT_OBJECT_0;
}

std::vector<std::pair<unsigned, uint32_t>> WorkerGate::passed() {
    std::lock_guard<std::mutex> hold(gate.lock);
    return gate.passed;
}

DWORD run_command_line(const std::wstring& arguments, const std::string& error_file) {
    std::wstring command = L"\"" + windows_path(VESSARYN_CLI) + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    HANDLE error = INVALID_HANDLE_VALUE;
    if (!error_file.empty()) {
        // The child can use the file only if its handle is inheritable, which the TRUE here makes
        // it.
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        error = CreateFileW(windows_path(error_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (error == INVALID_HANDLE_VALUE)
            return 0xFFFFFFFF;
        // This flag replaces all three standard handles, so input and output are filled with this
        // process's own.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = error;
    }
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to its command line, hence the writable data(). Handles are
    // inherited only when there is an error file to pass on.
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, error != INVALID_HANDLE_VALUE, 0, nullptr, nullptr,
                       &startup, &process);
    // The child has its own handle by now. Closing this one leaves none open here when the caller
    // reads the file.
    if (error != INVALID_HANDLE_VALUE)
        CloseHandle(error);
    if (!started)
        return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return status;
}

std::vector<std::string> text_lines(const std::string& file) {
    std::ifstream in(std::filesystem::path(windows_path(file)), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Binary mode keeps the carriage return of a Windows line end, so it is taken off here.
        // Empty lines stay in the result.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::wstring wide(const std::string& utf8) {
    wchar_t text[8192];
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text, 8192);
    return units > 0 ? std::wstring(text) : std::wstring();
}

std::string utf8_of(const std::wstring& text) {
    return utf8(text);
}

std::string scratch_path(const std::string& name) {
    std::filesystem::path root = std::filesystem::absolute(std::filesystem::path(VESSARYN_TEST_ROOT) / "shell");
    std::filesystem::create_directories(root);
    return (root / name).string();
}

// Emptied first, so files of an earlier run can't pass for this one's. Callers append file names
// directly to the result, which relies on the separator at its end.
std::string fresh_folder(const std::string& name) {
    std::string folder = scratch_path(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return utf8(windows_path(folder)) + "\\";
}

// Makes the path absolute with backslashes and resolves dots: C:/a/../b becomes C:\b. The file
// need not exist, but the path must fit in 1,024 characters with its terminator.
std::wstring windows_path(const std::string& path) {
    wchar_t wide[1024];
    wchar_t full[1024];
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, 1024);
    GetFullPathNameW(wide, 1024, full, nullptr);
    return full;
}

std::map<std::string, std::vector<uint8_t>> tree_of(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> tree;
    const std::filesystem::path root(windows_path(folder));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string relative = utf8(std::filesystem::relative(entry.path(), root).generic_wstring());
        // The slash keeps a folder apart from a file of the same name, and the entry makes an
        // empty folder count when two trees are compared.
        if (entry.is_directory())
            tree[relative + "/"] = {};
        else
            tree[relative] = file_bytes(utf8(entry.path().wstring()));
    }
    return tree;
}

// Picture 1 gets (180, 55, 115). RGB keeps 8 bits of each part, so values hold up to n = 6, where
// blue is 240; at 7 it would be 265 and wrap to 9.
COLORREF picture_colour(int n) {
    // Distinct red, green and blue, different for every picture.
    return RGB(200 - 20 * n, 40 + 15 * n, 90 + 25 * n);
}

std::string write_picture_disc(const std::string& file, int count, int size_position) {
    DiscImage image;
    image.size_position = size_position;
    for (int n = 0; n < count; n++) {
        Tim2Picture picture;
        picture.width = 8;
        picture.height = 8;
        picture.image_type = 3;
        COLORREF colour = picture_colour(n);
        // 8 x 8 pixels of 4 bytes each make 256 bytes, which must agree with the width, height and
        // image type set above.
        for (int i = 0; i < 64; i++) {
            // 32-bit pixels: red, green, blue, alpha (128 is opaque)
            picture.image.insert(picture.image.end(),
                                 {GetRValue(colour), GetGValue(colour), GetBValue(colour), 0x80});
        }
        image.members.push_back({"PIC" + std::to_string(n) + ".TM2", build_tim2({picture})});
    }
    std::string path = scratch_path(file);
    write_disc_image(path, image);
    return path;
}
