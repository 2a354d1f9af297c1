// The program's colours: 32-bit values 00BBGGRR (red in the low byte); negative values
// are system colours (the high byte set, the system colour index in the low byte),
// resolved only when drawn; clNone means "not drawn", clDefault "the control's own".
#pragma once

#include <windows.h>

#include <cstdint>

namespace vr::ui {

constexpr int32_t clNone = 0x1FFFFFFF;
constexpr int32_t clDefault = 0x20000000;
constexpr int32_t SystemColor(int index) { return static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(index)); }

// Named colours of the program's windows.
constexpr int32_t clBlack = 0x000000, clWhite = 0xFFFFFF, clNavy = 0x800000, clGreen = 0x008000, clRed = 0x0000FF,
                  clBlue = 0xFF0000, clPurple = 0x800080, clSilver = 0xC0C0C0, clMoneyGreen = 0xC0DCC0,
                  clSkyBlue = 0xF0CAA6;
constexpr int32_t clBtnFace = SystemColor(COLOR_BTNFACE), clWindow = SystemColor(COLOR_WINDOW),
                  clWindowText = SystemColor(COLOR_WINDOWTEXT), clMenuBar = SystemColor(COLOR_MENUBAR),
                  clInfoBk = SystemColor(COLOR_INFOBK), clInfoText = SystemColor(COLOR_INFOTEXT);

constexpr bool IsSystemColor(int32_t color) { return color < 0; }

// The RGB value to draw with. clNone and clDefault give `fallback`.
COLORREF ResolveColor(int32_t color, COLORREF fallback = 0);
// A solid brush of the colour, kept for the program's life (never delete it): safe as a
// window class's background and as the answer to WM_CTLCOLOR* messages.
HBRUSH SolidBrush(COLORREF color);
// The brush of a program colour; system colours give the system's own brush.
HBRUSH ColorBrush(int32_t color);
// Each RGB channel moved `percent` of its distance towards 255.
COLORREF Lighten(COLORREF color, int percent);

}  // namespace vr::ui
