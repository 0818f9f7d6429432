// 音声設定 (SOUNDBOX): the sound files and their FLAC level or Ogg quality, the loop mark, how a looping stream is
// written (once, rendered with its count, fade and delay or to its end, or in parts), and the gallery
// of 音声変換. The numbers are checked as the command line checks them, with its limits.
#include "shell/shell.h"

#include "resource.h"
#include "sound/loop_numbers.h"
#include "sound/ogg_quality.h"

namespace {

constexpr int LOOP_FIELDS[] = {IDC_LOOP_COUNT, IDC_PLAY_TO_END, IDC_FADE, IDC_FADE_DELAY};

// Millionths as the shortest decimal text that reads back to them ("1.5", "10").
std::wstring millionths_text(uint64_t millionths) {
    std::wstring text = std::to_wstring(millionths / 1000000);
    uint64_t fraction = millionths % 1000000;
    if (fraction == 0)
        return text;
    std::wstring digits = std::to_wstring(fraction);
    digits.insert(0, 6 - digits.size(), L'0');
    while (digits.back() == L'0')
        digits.pop_back();
    return text + L"." + digits;
}

// Hundredths as the shortest decimal text that reads back to them ("6", "-0.5", "4.25").
std::wstring hundredths_text(int hundredths) {
    const int size = hundredths < 0 ? -hundredths : hundredths;
    std::wstring text = (hundredths < 0 ? L"-" : L"") + std::to_wstring(size / 100);
    const int fraction = size % 100;
    if (fraction != 0)
        text += fraction % 10 == 0 ? L"." + std::to_wstring(fraction / 10)
                                   : (fraction < 10 ? L".0" : L".") + std::to_wstring(fraction);
    return text;
}

std::string field_text(HWND dialog, int id) {
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return utf8_text(text);
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The fields that go with the choices made: the level with FLAC, the numbers with a rendered loop,
// the fade and its delay unless the loop plays to the end.
void enable_fields(HWND dialog) {
    EnableWindow(GetDlgItem(dialog, IDC_FLAC_LEVEL), checked(dialog, IDC_AUDIO_FLAC));
    EnableWindow(GetDlgItem(dialog, IDC_OGG_QUALITY), checked(dialog, IDC_AUDIO_OGG));
    const bool render = checked(dialog, IDC_LOOP_RENDER);
    for (int id : LOOP_FIELDS)
        EnableWindow(GetDlgItem(dialog, id), render);
    const bool fade = render && !checked(dialog, IDC_PLAY_TO_END);
    EnableWindow(GetDlgItem(dialog, IDC_FADE), fade);
    EnableWindow(GetDlgItem(dialog, IDC_FADE_DELAY), fade);
}

void show_settings(HWND dialog) {
    const JobSettings& s = job_settings;
    CheckRadioButton(dialog, IDC_AUDIO_WAV, IDC_AUDIO_OGG,
                     s.audio_format == AUDIO_FLAC ? IDC_AUDIO_FLAC : s.audio_format == AUDIO_OGG ? IDC_AUDIO_OGG : IDC_AUDIO_WAV);
    SetDlgItemTextW(dialog, IDC_OGG_QUALITY, hundredths_text(s.ogg_quality_hundredths).c_str());
    SetDlgItemInt(dialog, IDC_FLAC_LEVEL, static_cast<UINT>(s.flac_level), FALSE);
    SendDlgItemMessageW(dialog, IDC_FLAC_LEVEL, EM_LIMITTEXT, 1, 0);
    CheckDlgButton(dialog, IDC_WRITE_LOOPS, s.write_loops ? BST_CHECKED : BST_UNCHECKED);
    const LoopSettings& loop = s.loop_settings;
    CheckRadioButton(dialog, IDC_LOOP_ONCE, IDC_LOOP_PARTS,
                     loop.render ? IDC_LOOP_RENDER : loop.parts ? IDC_LOOP_PARTS : IDC_LOOP_ONCE);
    // A loop not rendered yet offers the command line's defaults: two passes, a fade of 10 seconds.
    SetDlgItemTextW(dialog, IDC_LOOP_COUNT, loop.render ? millionths_text(loop.count_millionths).c_str() : L"2");
    CheckDlgButton(dialog, IDC_PLAY_TO_END, loop.render && loop.play_to_end ? BST_CHECKED : BST_UNCHECKED);
    const bool faded = loop.render && !loop.play_to_end;
    SetDlgItemTextW(dialog, IDC_FADE, millionths_text(faded ? loop.fade_millionths : DEFAULT_FADE_MILLIONTHS).c_str());
    SetDlgItemTextW(dialog, IDC_FADE_DELAY, millionths_text(faded ? loop.delay_millionths : 0).c_str());
    CheckDlgButton(dialog, IDC_SOUND_GALLERY, s.sound_gallery ? BST_CHECKED : BST_UNCHECKED);
    enable_fields(dialog);
}

// A number of the dialog refused: said in a box owned by it, and the field given the keyboard.
bool refuse(HWND dialog, int id, const wchar_t* text) {
    MessageBoxW(dialog, text, L"音声設定", MB_OK | MB_ICONWARNING);
    HWND field = GetDlgItem(dialog, id);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    SendMessageW(field, EM_SETSEL, 0, -1);
    return false;
}

// The dialog's choices as settings, checked as the command line checks its options; false (said) when
// a number is refused, and nothing is changed.
bool take_settings(HWND dialog) {
    JobSettings s = job_settings;
    s.audio_format = checked(dialog, IDC_AUDIO_FLAC) ? AUDIO_FLAC : checked(dialog, IDC_AUDIO_OGG) ? AUDIO_OGG : AUDIO_WAV;
    if (s.audio_format == AUDIO_OGG) {
        const int quality = ogg_quality_hundredths(field_text(dialog, IDC_OGG_QUALITY));
        if (quality == OGG_QUALITY_REFUSED)
            return refuse(dialog, IDC_OGG_QUALITY, L"Ogg の品質は -1 から 10 までです (小数は 2 桁まで).");
        s.ogg_quality_hundredths = quality;
    }
    if (s.audio_format == AUDIO_FLAC) {
        const std::string level = field_text(dialog, IDC_FLAC_LEVEL);
        if (level.size() != 1 || level[0] < '0' || level[0] > '0' + FLAC_LEVEL_MOST)
            return refuse(dialog, IDC_FLAC_LEVEL, L"FLAC の圧縮は 0 から 8 までです.");
        s.flac_level = level[0] - '0';
    }
    s.write_loops = checked(dialog, IDC_WRITE_LOOPS);
    LoopSettings loop;
    loop.parts = checked(dialog, IDC_LOOP_PARTS);
    if (checked(dialog, IDC_LOOP_RENDER)) {
        loop.render = true;
        if (!parse_millionths(field_text(dialog, IDC_LOOP_COUNT), LOOP_COUNT_MOST, loop.count_millionths) ||
            loop.count_millionths == 0)
            return refuse(dialog, IDC_LOOP_COUNT,
                          L"回数は 0 より大きく 1000 までの数です (小数は 6 桁まで, 1.5 なら 1 回半).");
        loop.play_to_end = checked(dialog, IDC_PLAY_TO_END);
        if (loop.play_to_end && loop.count_millionths % 1000000 != 0)
            return refuse(dialog, IDC_LOOP_COUNT, L"最後まで再生するときの回数は整数です.");
        if (!loop.play_to_end) {
            if (!parse_millionths(field_text(dialog, IDC_FADE), FADE_SECONDS_MOST, loop.fade_millionths))
                return refuse(dialog, IDC_FADE, L"フェードは 0 から 3600 秒までです (小数は 6 桁まで).");
            if (!parse_millionths(field_text(dialog, IDC_FADE_DELAY), FADE_SECONDS_MOST, loop.delay_millionths))
                return refuse(dialog, IDC_FADE_DELAY, L"フェード前は 0 から 3600 秒までです (小数は 6 桁まで).");
        }
    }
    s.loop_settings = loop;
    s.sound_gallery = checked(dialog, IDC_SOUND_GALLERY);
    job_settings = s;
    return true;
}

}  // namespace

INT_PTR CALLBACK sound_settings_proc(HWND dialog, UINT message, WPARAM first, LPARAM /*second*/) {
    switch (message) {
    case WM_INITDIALOG:
        show_settings(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(first)) {
        case IDOK:
            if (take_settings(dialog))
                EndDialog(dialog, IDOK);
            break;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            break;
        case IDC_AUDIO_WAV:
        case IDC_AUDIO_FLAC:
        case IDC_AUDIO_OGG:
        case IDC_LOOP_ONCE:
        case IDC_LOOP_RENDER:
        case IDC_LOOP_PARTS:
        case IDC_PLAY_TO_END:
            enable_fields(dialog);
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
