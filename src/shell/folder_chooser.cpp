// The folder chooser: "出力先..." (the files of every later job go to the folder chosen), and the folder
// of disc images that "すべて変換..." converts.
#include "shell/shell.h"

#include <shobjidl.h>

#include <cstring>

#include "common/workspace.h"

namespace {

// The folder now in use, as the chooser's starting point; empty when it has none, or it is no folder.
void current_folder(wchar_t* folder, int capacity) {
    if (MultiByteToWideChar(CP_UTF8, 0, workspace.program_directory, -1, folder, capacity) == 0)
        folder[0] = L'\0';
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        folder[0] = L'\0';
}

// The folder dialog; the folder's full path (to be freed with CoTaskMemFree), or nullptr when cancelled.
wchar_t* show_folder_dialog(HWND owner, const wchar_t* title) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
        return nullptr;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(title);
    wchar_t start[PATH_CAPACITY];
    current_folder(start, PATH_CAPACITY);
    IShellItem* start_item = nullptr;
    if (start[0] != L'\0' && SUCCEEDED(SHCreateItemFromParsingName(start, nullptr, IID_PPV_ARGS(&start_item)))) {
        dialog->SetFolder(start_item);
        start_item->Release();
    }
    wchar_t* chosen = nullptr;
    IShellItem* result = nullptr;
    if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&result))) {
        if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &chosen)))
            chosen = nullptr;
        result->Release();
    }
    dialog->Release();
    return chosen;
}

}  // namespace

bool set_output_folder(const wchar_t* folder) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, folder, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return false;
    // bytes counts the terminator; a separator is added unless the path ends in one.
    size_t length = static_cast<size_t>(bytes) - 1;
    wchar_t last = folder[lstrlenW(folder) - 1];
    bool add_separator = last != L'\\' && last != L'/';
    if (length + (add_separator ? 1 : 0) >= PATH_CAPACITY)
        return false;
    char utf8[PATH_CAPACITY];
    WideCharToMultiByte(CP_UTF8, 0, folder, -1, utf8, PATH_CAPACITY, nullptr, nullptr);
    if (add_separator) {
        utf8[length] = '\\';
        utf8[length + 1] = '\0';
    }
    memcpy(workspace.program_directory, utf8, length + (add_separator ? 2 : 1));
    return true;
}

bool choose_folder(HWND owner, const wchar_t* title, std::wstring& folder) {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    wchar_t* chosen = show_folder_dialog(owner, title);
    if (chosen != nullptr) {
        folder = chosen;
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return chosen != nullptr;
}

bool choose_output_folder(HWND owner) {
    std::wstring chosen;
    if (!choose_folder(owner, L"出力先", chosen))
        return false;
    // A stopped job's worker may still be on its way out; it names its files from the folder.
    wait_for_worker(false);
    if (set_output_folder(chosen.c_str()))
        return true;
    MessageBoxW(owner, L"出力先のパスが長すぎます.", chosen.c_str(), MB_OK | MB_ICONWARNING);
    return false;
}
