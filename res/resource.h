// Ids shared by the resource script and the shell. Plain macros: the resource compiler reads this too.
#pragma once

// Commands of the menu "MyApp".
#define IDM_CONVERT_PICTURES 101
#define IDM_CONVERT_SOUNDS 102
#define IDM_VIEW_PICTURES 103
#define IDM_EXIT 104
#define IDM_CONVERT_ALL 105
#define IDM_REBUILD 106
#define IDM_OUTPUT_SETTINGS 900
#define IDM_VERSION 901
#define IDM_OUTPUT_FOLDER 902
#define IDM_SOUND_SETTINGS 903
#define IDM_PICTURE_SETTINGS 904

// INFOBOX: the member count; its stop button is IDCANCEL (2). ALLBOX: the image in hand too.
#define IDC_PROGRESS_TEXT 450
#define IDC_IMAGE_TEXT 451

// OPTBOX: the format pair and the background colour button; Ok and Cancel are IDOK and IDCANCEL.
#define IDC_FORMAT_BMP 501
#define IDC_FORMAT_PNG 502
#define IDC_BACKGROUND_COLOUR 503

// SOUNDBOX: the sound files, the loop mark, how looping streams are written, and the gallery of 音声変換.
#define IDC_AUDIO_WAV 601
#define IDC_AUDIO_FLAC 602
#define IDC_FLAC_LEVEL 603
#define IDC_WRITE_LOOPS 604
#define IDC_LOOP_ONCE 605
#define IDC_LOOP_RENDER 606
#define IDC_LOOP_PARTS 607
#define IDC_LOOP_COUNT 608
#define IDC_FADE 609
#define IDC_FADE_DELAY 610
#define IDC_PLAY_TO_END 611
#define IDC_SOUND_GALLERY 612
#define IDC_AUDIO_OGG 613
#define IDC_OGG_QUALITY 614

// PICTUREBOX: further colour tables and mipmap levels, PNG compression, the disc's folders, the gallery
// of 画像変換.
#define IDC_ALL_PALETTES 701
#define IDC_ALL_MIPMAPS 702
#define IDC_PNG_FAST 703
#define IDC_PNG_DEFAULT 704
#define IDC_PNG_SMALL 705
#define IDC_KEEP_FOLDERS 706
#define IDC_PICTURE_GALLERY 707
