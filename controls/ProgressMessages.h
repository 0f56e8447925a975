// The progress control's message interface: message numbers, the range structure, the
// vertical style bit and the helpers that pack two 16-bit halves into a parameter.
#pragma once

#include "base/WinTypes.h"

inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
inline constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
inline constexpr UINT PBM_SETBKCOLOR = 0x2001;

// The text progress control's own messages.
inline constexpr UINT TPCM_SETTEXTCOLOR = WM_USER + 100;
inline constexpr UINT TPCM_SETSHOWTEXT = WM_USER + 101;

// Window style: the bar grows from the bottom instead of from the left.
inline constexpr DWORD PBS_VERTICAL = 0x04;

// Filled in by PBM_GETRANGE.
struct PBRANGE {
    int iLow;
    int iHigh;
};

constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
    return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16)));
}
constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFFu);
}
constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFFu);
}
