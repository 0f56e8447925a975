// Resource ids: dialog templates, strings, pictures, controls and commands.
#pragma once

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_TARVIK_DIALOG = 102;
inline constexpr int IDD_LPT_DIALOG = 129;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDS_READ_CHIP = 102;
inline constexpr int IDS_CHIP_INFORMATION = 103;

// Pictures.
inline constexpr int IDR_MAINFRAME = 130; // the program's icon
inline constexpr int IDB_BITMAP1 = 131;   // the chip on its adapter

// Controls of the main dialog.
inline constexpr int IDC_BUTTON_ERASE = 1000;
inline constexpr int IDC_BUTTON_BLANK = 1001;
inline constexpr int IDC_BUTTON_PROGRAM = 1002;
inline constexpr int IDC_BUTTON_VERIFY = 1003;
inline constexpr int IDC_RADIO_LPT1 = 1004;
inline constexpr int IDC_RADIO_LPT2 = 1005;
inline constexpr int IDC_RADIO_LPT3 = 1006;
inline constexpr int IDC_BUTTON_AUTO = 1007;
inline constexpr int IDC_EDIT_BIT = 1008;
inline constexpr int IDC_EDIT_BYTE = 1009;
inline constexpr int IDC_STATIC_BIT = 1010;
inline constexpr int IDC_STATIC_BYTE = 1011;
inline constexpr int IDC_BUTTON_OPEN_HEX_FILE = 1012;
inline constexpr int IDC_PROGRESS = 1013;
inline constexpr int IDC_BUTTON_LOCK_BIT = 1014;
inline constexpr int IDC_RADIO_LOCK1 = 1015;
inline constexpr int IDC_RADIO_LOCK2 = 1016;

// The system-menu commands of the window's own entries: multiples of 16 below 0xF000, as
// the system menu keeps the low four bits and the ids from 0xF000 up for itself.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned IDM_READ_CHIP = 0x0020;
inline constexpr unsigned IDM_CHIP_INFORMATION = 0x0030;
static_assert(IDM_ABOUTBOX % 16 == 0 && IDM_READ_CHIP % 16 == 0 && IDM_CHIP_INFORMATION % 16 == 0);
static_assert(IDM_ABOUTBOX < 0xF000 && IDM_READ_CHIP < 0xF000 && IDM_CHIP_INFORMATION < 0xF000);
