/*
 * Answers DPI questions through the per-monitor functions of user32 where they exist, and through
 * the older system-wide calls otherwise. Each function pointer is looked up once, on first use,
 * and kept in a static local.
 */
#include "platform/win/ui/dpi.hpp"

namespace vr::ui {

namespace {

// Bound at run time: the per-monitor functions exist from Windows 10 1607 on.
template <class Fn>
Fn User32(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using MetricForDpiFn = int(WINAPI*)(int, UINT);

}  // namespace

UINT SystemDpi() {
  static const auto fn = User32<GetDpiForSystemFn>("GetDpiForSystem");
  if (fn) return fn();
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT DpiOf(HWND hwnd) {
  static const auto fn = User32<GetDpiForWindowFn>("GetDpiForWindow");
  // A null window, a missing function or a DPI of 0 (an invalid handle) all end at the system's
  // DPI.
  if (hwnd && fn) {
    const UINT dpi = fn(hwnd);
    if (dpi) return dpi;
  }
  return SystemDpi();
}

SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
  static const auto fn = User32<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  RECT r{0, 0, clientWidth, clientHeight};
  // The fallback cannot take `dpi` into account: its frame has the size the system-wide metrics
  // give.
  if (!fn || !fn(&r, style, menu, exStyle, dpi)) AdjustWindowRectEx(&r, style, menu, exStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int SystemMetric(int index, UINT dpi) {
  static const auto fn = User32<MetricForDpiFn>("GetSystemMetricsForDpi");
  // Without the function the metric is scaled from the system's DPI: 17 pixels at 96 become 26 at
  // 144 (25.5 rounded up).
  return fn ? fn(index, dpi) : MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

}  // namespace vr::ui
