// Runs the program's interface on a thread of its own and drives its real windows from the test's thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "disc_builder.h"
#include "test_files.h"

// The interface as WinMain runs it (run_program), on its own thread, with its outputs going to a
// scratch folder of the test's.
class RunningProgram {
public:
    explicit RunningProgram(const std::string& output_folder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    HWND window() const { return window_; }
    HMENU menu() const { return GetMenu(window_); }
    DWORD thread_id() const { return thread_id_; }
    // Waits until the interface thread has handled everything sent before.
    void sync() const;
    // Posts a menu command, as choosing it does.
    void choose(int command) const;
    // Waits for the interface thread to end; its exit code.
    int join();

private:
    std::thread thread_;
    HWND window_ = nullptr;
    DWORD thread_id_ = 0;
    int exit_code_ = -1;
    bool joined_ = false;
};

// Polls until ready() holds, for at most 20 seconds; false when it never did.
bool wait_until(const std::function<bool()>& ready);

// A dialog of the thread (of any thread when 0): the first visible "#32770" window whose caption is
// caption (any caption when null) and, when owner is given, that is owned by it; nullptr when none.
HWND find_dialog(DWORD thread, const wchar_t* caption, HWND owner = nullptr);
HWND wait_for_dialog(DWORD thread, const wchar_t* caption, HWND owner = nullptr);
// A message box of the thread (of any thread when 0) showing text; nullptr when none comes.
HWND find_message_box(DWORD thread, const wchar_t* text);
// A message box of the thread (of any thread when 0) whose text begins with beginning; its whole text in *text.
HWND find_message_box_beginning(DWORD thread, const std::wstring& beginning, std::wstring* text = nullptr);
// Presses a message box's OK and waits until it has gone; false when it stays.
bool close_message_box(HWND box);
// Whether the box has the keyboard of its thread: it is the thread's active window, with the focus
// on one of its controls.
bool has_keyboard(HWND box);
// A key pressed and let go as the keyboard's messages reach the window that has the focus (with Alt
// held, as a menu's key); posted, so another program's window on the display takes nothing of it.
void press_key(HWND window, WORD key, bool alt);
// Presses Enter on the box's control that has the focus and waits until the box has gone.
bool answer_with_enter(HWND box);
std::wstring window_text(HWND window);
std::wstring control_text(HWND dialog, int id);
// The texts of a dialog's static controls (a message box's text is one of them).
std::vector<std::wstring> static_texts(HWND dialog);
bool menu_item_grey(HMENU menu, int command);
// Clicks a dialog's button without waiting for what the click starts (a modal dialog, say).
void click_later(HWND dialog, int id);

// Drives the real open-file dialog that the job commands show: types path, presses Open.
void pick_in_open_dialog(const RunningProgram& program, const std::wstring& path);
// Types path in the dialog's name box and presses Open, without waiting: a folder opens in the dialog.
void type_in_open_dialog(HWND dialog, const std::wstring& path);
// Types folder in the real folder dialog that the program shows (出力先..., すべて変換...) and presses
// its open button; waits until the dialog has gone.
void pick_in_folder_dialog(const RunningProgram& program, const std::wstring& folder);
// Chooses a job command and picks the file in the real dialog.
void start_job_on(const RunningProgram& program, int command, const std::string& file);
// Drops files on the main window as the shell does: a WM_DROPFILES with an HDROP of their paths.
void drop_files(const RunningProgram& program, const std::vector<std::string>& files);

// Holds the worker before it sends the progress message of chosen members, and records what it
// sends: a hook on the worker's messages that passes each on with SendMessage, as the program would.
class WorkerGate {
public:
    explicit WorkerGate(std::set<uint32_t> pause_before);
    // Also holds the first MSG_SHOW_SCREEN just before it is sent, past the check for a stop: the
    // moment when the worker is about to wait for the interface thread.
    static constexpr uint32_t SHOW_SCREEN = 0x10000;
    WorkerGate(std::set<uint32_t> pause_before, bool hold_show_screen);
    ~WorkerGate();
    // Waits until the worker is held before member's progress message (or SHOW_SCREEN).
    bool wait_held(uint32_t member);
    void release(uint32_t member);
    // Waits until the worker has sent its first message, then until its thread has ended.
    bool wait_worker_ended();
    // Messages passed on to the windows, as (message, parameter).
    std::vector<std::pair<unsigned, uint32_t>> passed();
};

// Runs vessaryn-convert.exe of this build with the arguments, its standard error into error_file when
// given; its exit status (0xFFFFFFFF when it cannot be started).
DWORD run_command_line(const std::wstring& arguments, const std::string& error_file = "");
// The lines of a text file, without their line ends.
std::vector<std::string> text_lines(const std::string& file);
// UTF-8 to UTF-16, for comparing what the windows show.
std::wstring wide(const std::string& utf8);
std::string utf8_of(const std::wstring& text);

// A full path of the scratch root; the folder, made fresh and empty, ends in its separator.
std::string scratch_path(const std::string& name);
std::string fresh_folder(const std::string& name);
std::wstring windows_path(const std::string& path);
// Every file under folder, by its path relative to it ("/" between folders), with its bytes; and
// every folder under it, as "NAME/": what diff -r compares.
std::map<std::string, std::vector<uint8_t>> tree_of(const std::string& folder);

// A disc image of count TIM2 members "PICn.TM2", each one picture of 8 x 8 pixels filled with
// picture_colour(n); of kind 1 unless another size position is given; written to the scratch root as file.
COLORREF picture_colour(int n);
std::string write_picture_disc(const std::string& file, int count, int size_position = 1);
