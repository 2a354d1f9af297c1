// Display scale: the DPI a window is shown at and design pixels (laid out at 96 DPI)
// turned into the pixels of that DPI. The program is per-monitor DPI aware (its
// manifest): a window's DPI is the DPI of the monitor it stands on.
#pragma once

#include <windows.h>

namespace vr::ui {

constexpr UINT kDesignDpi = 96;

// The system's DPI (the primary monitor's; LogPixels under Wine).
UINT SystemDpi();
// The DPI of the monitor the window is on; the system's for no window.
UINT DpiOf(HWND hwnd);
// Design pixels (96 DPI) at dpi, rounded as MulDiv rounds.
inline int Scale(int designPixels, UINT dpi) { return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi); }
// The outer size of a window whose client area is clientWidth x clientHeight at dpi.
SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, UINT dpi);
// A system metric (SM_CXVSCROLL, ...) at dpi.
int SystemMetric(int index, UINT dpi);

}  // namespace vr::ui
