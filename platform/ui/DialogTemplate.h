// Dialog templates as data: a dialog's style, caption, font and size, and its controls in
// template order (which is also the tab order), with positions and sizes in dialog units.
// The builder (DialogBuilder.h) turns a template into Qt widgets.
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <vector>

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u; // same bit as WS_GROUP, on a top window
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u; // same bit as WS_TABSTOP, on a top window
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001u;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x00000040u;
inline constexpr DWORD DS_MODALFRAME = 0x00000080u;

// Button styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1u;
inline constexpr DWORD BS_GROUPBOX = 0x7u;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9u;
inline constexpr DWORD BS_TYPEMASK = 0xFu;

// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;

// Static styles.
inline constexpr DWORD SS_LEFT = 0x00u;
inline constexpr DWORD SS_BITMAP = 0x0Eu;
inline constexpr DWORD SS_TYPEMASK = 0x1Fu;
inline constexpr DWORD SS_NOPREFIX = 0x80u;
inline constexpr DWORD SS_CENTERIMAGE = 0x200u;

// The id of controls that nothing refers to.
inline constexpr int IDC_STATIC = -1;

namespace platform::ui {

// Window classes of the controls.
inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kProgressClass = "msctls_progress32";

struct DialogItemTemplate {
    std::string windowClass; // one of the classes above
    int id = IDC_STATIC;
    std::string text; // as in the template: '&' marks a mnemonic, "&&" is one '&'
    int imageId = 0;  // the bitmap of a picture (SS_BITMAP); 0 otherwise
    int x = 0, y = 0; // dialog units
    int cx = 0, cy = 0;
    DWORD style = 0; // WS_CHILD | WS_VISIBLE | ... | the class's own style
    DWORD exStyle = 0;
};

struct DialogTemplate {
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string caption;
    std::string fontName; // the font the template names; a sans-serif font stands in for it
    int pointSize = 8;
    int x = 0, y = 0; // dialog units; 0, 0 lets the dialog be centred
    int cx = 0, cy = 0;
    std::vector<DialogItemTemplate> items;

    const DialogItemTemplate* Item(int itemId) const {
        for (const DialogItemTemplate& item : items)
            if (item.id == itemId)
                return &item;
        return nullptr;
    }
};

} // namespace platform::ui
