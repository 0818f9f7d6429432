// Ids shared by the resource script and the shell. Plain macros: the resource compiler reads this too.
#pragma once

// Commands of the menu "MyApp".
#define IDM_CONVERT_PICTURES 101
#define IDM_CONVERT_SOUNDS 102
#define IDM_VIEW_PICTURES 103
#define IDM_EXIT 104
#define IDM_CONVERT_ALL 105
#define IDM_OUTPUT_SETTINGS 900
#define IDM_VERSION 901
#define IDM_OUTPUT_FOLDER 902

// INFOBOX: the member count; its stop button is IDCANCEL (2). ALLBOX: the image in hand too.
#define IDC_PROGRESS_TEXT 450
#define IDC_IMAGE_TEXT 451

// OPTBOX: the format pair and the background colour button; Ok and Cancel are IDOK and IDCANCEL.
#define IDC_FORMAT_BMP 501
#define IDC_FORMAT_PNG 502
#define IDC_BACKGROUND_COLOUR 503
