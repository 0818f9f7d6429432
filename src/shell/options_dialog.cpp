// The output settings dialog OPTBOX: the picture format and, through the colour chooser, the background.
#include "shell/shell.h"

#include <commdlg.h>

#include "common/workspace.h"
#include "resource.h"

INT_PTR CALLBACK options_dialog_proc(HWND dialog, UINT message, WPARAM first, LPARAM /*second*/) {
    switch (message) {
    case WM_INITDIALOG:
        CheckRadioButton(dialog, IDC_FORMAT_BMP, IDC_FORMAT_PNG, IDC_FORMAT_BMP + workspace.output_format);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(first)) {
        case IDC_FORMAT_BMP:
        case IDC_FORMAT_PNG:
            CheckRadioButton(dialog, IDC_FORMAT_BMP, IDC_FORMAT_PNG, LOWORD(first));
            break;
        case IDC_BACKGROUND_COLOUR:
            choose_background_colour(dialog);
            break;
        case IDOK:
            workspace.output_format = IsDlgButtonChecked(dialog, IDC_FORMAT_BMP) == BST_CHECKED ? FORMAT_BMP : FORMAT_PNG;
            EndDialog(dialog, 1);
            break;
        case IDCANCEL:
            // The format stays; a colour chosen meanwhile was stored when it was chosen.
            EndDialog(dialog, 2);
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

void choose_background_colour(HWND owner) {
    const BackgroundColour colour = workspace.background_colour.load();
    // The custom colours start white, like the chooser's first colour, and last for this one call.
    COLORREF custom_colours[16];
    for (COLORREF& custom : custom_colours)
        custom = RGB(255, 255, 255);
    CHOOSECOLORW chooser = {};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner;
    chooser.rgbResult = RGB(colour.red, colour.green, colour.blue);
    chooser.lpCustColors = custom_colours;
    chooser.Flags = CC_RGBINIT | CC_FULLOPEN | CC_PREVENTFULLOPEN;
    if (!ChooseColorW(&chooser))
        return;
    // Stored whole: a worker may be reading it.
    workspace.background_colour =
        BackgroundColour{GetRValue(chooser.rgbResult), GetGValue(chooser.rgbResult), GetBValue(chooser.rgbResult)};
}
