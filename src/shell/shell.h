// The Windows program's interface: start-up, the main window, job control and the dialogs.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/job_progress.h"
#include "common/workspace.h"

// The main window's caption, and the caption of the program's own message boxes.
inline constexpr wchar_t PROGRAM_TITLE[] = L"PS2版VessarynConverter";

// The program's handles, written by the interface thread (the worker sends its messages to
// main_window and progress_dialog).
struct ShellHandles {
    HINSTANCE instance = nullptr;
    HWND main_window = nullptr;
    HMENU main_menu = nullptr;
    HBITMAP screen_bitmap = nullptr;
    HWND progress_dialog = nullptr;
    HANDLE worker_thread = nullptr;
    bool window_created = false;  // the first creation message has set up the picture area
    std::string source_path;      // the picked or dropped disc image (UTF-8), for its gallery page and tags
};
extern ShellHandles shell;

// The worker's synchronous messages to the windows (WM_USER + 1, + 16, + 99): a picture is on the
// screen (main_window, answered with 4), a member's count (progress_dialog: low 16 bits done, high
// 16 bits total), and the job's end (progress_dialog).
constexpr UINT MSG_SHOW_SCREEN = 1025;
constexpr UINT MSG_PROGRESS = 1040;
constexpr UINT MSG_JOB_FINISHED = 1123;
// Sends one of them with SendMessage; nothing once a stop is requested, nor to no window. A hook
// installed in their way (the tests') gets them instead and sends them itself.
void send_worker_message(HWND window, UINT message, uint32_t param);
using WorkerMessageHook = void (*)(HWND window, UINT message, uint32_t param);
void set_worker_message_hook(WorkerMessageHook hook);
// The core's receivers of a job on the worker (a picture shown, the progress) as those messages.
void receive_job_reports();

// Everything WinMain does: registration, the workspace, the main window, the message loop, the
// release. Returns the quit message's exit code, or 0 when the class or the window cannot be made.
int run_program(HINSTANCE instance, int show_state);
ATOM register_class_with_small_icon(const WNDCLASSW& description);

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM first, LPARAM second);
void on_create(HWND window);
void on_command(HWND window, int command);
void on_paint(HWND window);
void on_destroy(HWND window);
void on_drop_files(HWND window, HDROP drop);

// The 640 x 448 picture area: shell.screen_bitmap and its device-independent copy screen_buffer.
void init_screen(HWND window);
void create_screen_bitmap(HDC context, int width, int height);
void refresh_screen(const uint8_t* pixels);
// Copies screen_bitmap to the picture area at (0, 0) of the given window context.
void draw_screen_bitmap(HDC context);

// Characters of a picked or dropped path; its UTF-8 form must also fit PATH_CAPACITY bytes.
constexpr DWORD SOURCE_PATH_CHARS = 520;

// A job: the picker, the progress dialog INFOBOX and one worker thread. With a path (a dropped file)
// that file is opened instead of picking one, and a disc image's kind sets the mode.
void start_job(HWND window, const wchar_t* path = nullptr);
// 0 with the file open in source_file; 1 when the user cancelled; -1 when it cannot be read (said).
int pick_source_file(HWND owner);
int open_source_file(HWND owner, const wchar_t* path);
DWORD WINAPI job_thread(void* parameter);
// Whether the job about to run collects its gallery page (start_job sets it before the worker starts).
extern bool job_gallery;
// The progress dialog dialog_name (INFOBOX, ALLBOX) and a worker thread running body; the commands grey
// until it ends. False, and nothing runs, when either cannot be made.
bool start_worker(HWND window, const wchar_t* dialog_name, LPTHREAD_START_ROUTINE body);
// To the progress dialog from the worker: the image in hand is the text at the second parameter.
constexpr UINT MSG_IMAGE_IN_HAND = WM_APP + 1;
// To the progress dialog from the worker: the member in hand has come to the thousandths at the first
// parameter with its own pictures or stream; answered early with 0, as MSG_PROGRESS.
constexpr UINT MSG_MEMBER_PART = WM_APP + 2;
// The progress dialog's bar, made with the dialog: the members done and the part of the one in hand.
constexpr int IDC_PROGRESS_BAR = 460;
INT_PTR CALLBACK progress_dialog_proc(HWND dialog, UINT message, WPARAM first, LPARAM second);
// The stop: the worker ends at its next safe point; the dialog goes and the commands come back at once.
void stop_job();
// Waits until a worker has ended, answering its messages meanwhile; closing: its result box is closed
// (worker_wait.cpp, apart from job control, so choosing a folder, which waits, calls nothing back).
void wait_for_worker(bool closing);
// The worker's thread id, set as it starts, to find a result box it shows while the main window closes.
extern DWORD worker_thread_id;
void enable_job_commands(bool enabled);

// The box a job ends with (job_end.cpp). The worker sets it before MSG_JOB_FINISHED; the progress
// dialog, going, posts MSG_SHOW_JOB_END to the main window, which shows it from the interface thread.
struct JobEndBox {
    std::wstring text;
    const wchar_t* caption = nullptr;  // null: the platform's default title
    UINT style = MB_OK;
    std::wstring gallery_page;  // a page to open when the box is answered Yes
};
constexpr UINT MSG_SHOW_JOB_END = WM_APP + 3;
// To the main window from itself: it has come forward; its progress dialog goes back above it.
constexpr UINT MSG_RAISE_PROGRESS = WM_APP + 4;
void set_job_end_box(JobEndBox box);
void clear_job_end_box();
bool job_end_box_pending();
void show_job_end_box(HWND window);
// Opens the page in the program the system has for it; a failure is said in a box with the page's path.
bool open_gallery_page(HWND owner, const std::wstring& page);

// The settings of 音声設定 and 画像設定: the command line's options for what it converts, held by the
// interface thread for the session (nothing is saved) and handed to each job as its worker starts.
struct JobSettings {
    int audio_format = AUDIO_WAV;
    int flac_level = FLAC_LEVEL_DEFAULT;
    int ogg_quality_hundredths = OGG_QUALITY_DEFAULT;
    bool write_loops = false;
    LoopSettings loop_settings;
    bool write_palettes = false;
    bool write_mipmaps = false;
    int png_compression = PNG_COMPRESSION_DEFAULT;
    bool keep_folders = false;
    bool picture_gallery = false;  // 画像変換 writes index.html too
    bool sound_gallery = false;    // and 音声変換
};
extern JobSettings job_settings;
// The settings onto the workspace, for the job about to start.
void apply_job_settings();
// Whether the job about to run in mode writes a gallery page (すべて変換... always does).
bool job_writes_gallery(ConversionMode mode);
INT_PTR CALLBACK sound_settings_proc(HWND dialog, UINT message, WPARAM first, LPARAM second);
INT_PTR CALLBACK picture_settings_proc(HWND dialog, UINT message, WPARAM first, LPARAM second);

INT_PTR CALLBACK options_dialog_proc(HWND dialog, UINT message, WPARAM first, LPARAM second);
void choose_background_colour(HWND owner);
// The folder dialog, captioned title, starting in the output folder; false when cancelled.
bool choose_folder(HWND owner, const wchar_t* title, std::wstring& folder);
// "出力先...": the folder every output file goes to for the rest of the session; false when none was set.
bool choose_output_folder(HWND owner);
// Whether the output folder can take files; when not, says so and asks for another with the chooser
// of "出力先...", until one can or the user gives up (false).
bool output_folder_ready(HWND owner);
// "すべて変換...": the folder of disc images, then the run on a worker (convert_all.cpp).
void start_convert_all(HWND window);
// "書き戻し...": the image, the folder and the new image's name, then the rebuild on a worker.
void start_rebuild(HWND window);
// program_directory from a folder's path, separator added; false (nothing changed) when too long.
bool set_output_folder(const wchar_t* folder);
INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT message, WPARAM first, LPARAM second);

// What a job skipped, each as the command line's line ("PATH: skipped: REASON"), kept on its worker.
// skips_begin: the skip reports from here on go to keep_skip (before the worker starts).
void skips_begin();
void keep_skip(const char* member_path, int picture_number, const char* reason);
size_t skips_kept();
// The log file of a job that skipped something: SKIPPED.TXT in the output folder, UTF-8, one skip a
// line (CRLF), written whole through a temporary file like every output. where: its path, or why not.
inline constexpr char SKIP_LOG_BASE[] = "SKIPPED";
inline constexpr char SKIP_LOG_EXTENSION[] = ".TXT";
bool write_skip_log(std::string& where);
// The skip box: the count, the first skips, how many more, and the log file (or why it is missing).
std::wstring skip_box_text(uint64_t skipped, bool log_written, const std::string& where);
// The skip box of a job that writes nothing (画像を見る): the count and the first skips, no log file.
std::wstring skip_box_text(uint64_t skipped);

std::wstring wide_text(const std::string& utf8);
std::string utf8_text(const wchar_t* wide);
