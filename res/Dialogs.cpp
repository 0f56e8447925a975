// The dialog templates: the main dialog (102), the first-run notice (129) and the About
// box (100). Positions and sizes are in dialog units; the order is the tab order.
#include "res/Resources.h"
#include "res/resource.h"

namespace res {

namespace {

using platform::ui::DialogItemTemplate;
using platform::ui::DialogTemplate;
using platform::ui::kButtonClass;
using platform::ui::kEditClass;
using platform::ui::kProgressClass;
using platform::ui::kStaticClass;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

DialogItemTemplate PushButton(int id, const char* text, int x, int y, int cx, int cy) {
    return {kButtonClass, id, text, 0, x, y, cx, cy, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0};
}

DialogItemTemplate DefPushButton(int id, const char* text, int x, int y, int cx, int cy) {
    return {kButtonClass, id, text, 0, x, y, cx, cy, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0};
}

DialogItemTemplate GroupBox(const char* text, int x, int y, int cx, int cy) {
    return {kButtonClass, IDC_STATIC, text, 0, x, y, cx, cy, kChild | BS_GROUPBOX, 0};
}

DialogItemTemplate AutoRadio(int id, const char* text, int x, int y, int cx, int cy,
                             DWORD extra = 0) {
    return {kButtonClass, id, text, 0, x, y, cx, cy, kChild | BS_AUTORADIOBUTTON | extra, 0};
}

DialogItemTemplate EditText(int id, int x, int y, int cx, int cy) {
    return {kEditClass, id, "",
            0,          x,  y,
            cx,         cy, kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL,
            0};
}

DialogItemTemplate LText(int id, const char* text, int x, int y, int cx, int cy, DWORD extra = 0) {
    return {kStaticClass, id, text, 0, x, y, cx, cy, kChild | SS_LEFT | extra, 0};
}

DialogItemTemplate Picture(int bitmap, int x, int y, int cx, int cy, DWORD extra = 0) {
    return {kStaticClass,       IDC_STATIC, "", bitmap, x, y, cx, cy, kChild | SS_BITMAP | extra,
            WS_EX_DLGMODALFRAME};
}

DialogTemplate MainDialog() {
    DialogTemplate t;
    t.id = IDD_TARVIK_DIALOG;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.exStyle = WS_EX_APPWINDOW;
    t.caption = "tarvik";
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    t.cx = 209;
    t.cy = 168;
    t.items = {
        PushButton(IDC_BUTTON_ERASE, "Erase", 18, 18, 50, 14),
        PushButton(IDC_BUTTON_BLANK, "Blank", 17, 37, 50, 14),
        PushButton(IDC_BUTTON_PROGRAM, "Program", 17, 58, 50, 14),
        PushButton(IDC_BUTTON_VERIFY, "Verify", 17, 78, 50, 14),
        GroupBox("Flash Memory", 8, 4, 70, 125),
        AutoRadio(IDC_RADIO_LPT1, "Lpt1", 162, 20, 30, 10, WS_GROUP),
        AutoRadio(IDC_RADIO_LPT2, "Lpt2", 162, 30, 30, 10),
        AutoRadio(IDC_RADIO_LPT3, "Lpt3", 162, 40, 30, 10),
        GroupBox("Lpt Port", 154, 4, 48, 52),
        PushButton(IDC_BUTTON_AUTO, "Auto", 18, 110, 50, 14),
        GroupBox("Static", 154, 60, 48, 70),
        EditText(IDC_EDIT_BIT, 162, 84, 32, 14),
        EditText(IDC_EDIT_BYTE, 162, 111, 32, 14),
        LText(IDC_STATIC_BIT, "Bit", 163, 74, 9, 8, WS_GROUP),
        LText(IDC_STATIC_BYTE, "Byte", 162, 102, 15, 8, WS_GROUP),
        PushButton(IDC_BUTTON_OPEN_HEX_FILE, "Open Hex File", 91, 110, 50, 14),
        {kProgressClass, IDC_PROGRESS, "Progress1", 0, 5, 148, 189, 14, kChild | WS_BORDER, 0},
        GroupBox("Security", 83, 4, 64, 64),
        PushButton(IDC_BUTTON_LOCK_BIT, "Lock Bit", 91, 48, 50, 14),
        AutoRadio(IDC_RADIO_LOCK1, "Lock 1 Bit", 93, 20, 48, 10, WS_GROUP),
        AutoRadio(IDC_RADIO_LOCK2, "Lock 2 Bit", 93, 31, 48, 10),
        Picture(IDB_BITMAP1, 95, 74, 41, 26, SS_CENTERIMAGE),
    };
    return t;
}

DialogTemplate LptDialog() {
    DialogTemplate t;
    t.id = IDD_LPT_DIALOG;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "First Run TARVIK";
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    t.cx = 205;
    t.cy = 77;
    t.items = {
        DefPushButton(1, "OK", 149, 59, 50, 14),
        LText(IDC_STATIC, "In the first time on tarvik,you must select LPT PORT   ", 3, 5, 175, 8),
        LText(IDC_STATIC, "LPT1 , LPT2 or LPT3 ", 4, 15, 70, 8),
        LText(IDC_STATIC, "After you seleted LPT PORT,pc will be recognition LPT  PORT", 4, 24, 197,
              8),
        LText(IDC_STATIC, "Until, you change or reinstall OS", 3, 33, 115, 8),
        Picture(IDB_BITMAP1, 5, 47, 41, 26),
    };
    return t;
}

DialogTemplate AboutDialog() {
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "About tarvik";
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    t.cx = 235;
    t.cy = 55;
    t.items = {
        Picture(IDB_BITMAP1, 7, 9, 41, 26),
        LText(IDC_STATIC, "tarvik Version 4.0", 51, 7, 119, 8, SS_NOPREFIX),
        LText(IDC_STATIC, "For Wondow 95,98 && ME", 52, 15, 118, 8),
        DefPushButton(1, "OK", 178, 7, 50, 14),
    };
    return t;
}

} // namespace

const DialogTemplate* FindDialog(int id) {
    static const DialogTemplate main = MainDialog();
    static const DialogTemplate lpt = LptDialog();
    static const DialogTemplate about = AboutDialog();
    switch (id) {
    case IDD_TARVIK_DIALOG:
        return &main;
    case IDD_LPT_DIALOG:
        return &lpt;
    case IDD_ABOUTBOX:
        return &about;
    default:
        return nullptr;
    }
}

const DialogTemplate& Dialog(int id) {
    const DialogTemplate* found = FindDialog(id);
    return found != nullptr ? *found : *FindDialog(IDD_TARVIK_DIALOG);
}

std::string LoadString(int id) {
    switch (id) {
    case IDS_ABOUTBOX:
        return "&About tarvik...";
    case IDS_READ_CHIP:
        return "&Read Chip to File...";
    case IDS_CHIP_INFORMATION:
        return "Chip &Information...";
    default:
        return {};
    }
}

platform::ui::DialogResources DialogResources() {
    return {&LoadBitmap};
}

} // namespace res
