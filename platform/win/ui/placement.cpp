/*
 * Turns a wanted client size into an outer window size and finds where the window goes. OuterSize
 * reads the styles, menu and DPI from the live window, so these must be set before a size is asked
 * for. PlaceCentred and Centre take the area from WorkAreaFor and leave the arithmetic to
 * CentredIn.
 */
#include "platform/win/ui/placement.hpp"

#include "platform/win/ui/dpi.hpp"

namespace vr::ui {

namespace {
SIZE OuterSize(HWND hwnd, int clientWidth, int clientHeight) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  // A child window keeps its control id where other windows keep the menu, so GetMenu is not asked
  // for one.
  const bool menu = !(style & WS_CHILD) && GetMenu(hwnd) != nullptr;
  return OuterSizeForClient(clientWidth, clientHeight, style, ex, menu, DpiOf(hwnd));
}
}  // namespace

SIZE ClientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  // A client rectangle starts at 0,0, so right and bottom are the size.
  return SIZE{r.right, r.bottom};
}

ScreenBox WorkAreaFor(HWND owner) {
  HMONITOR monitor = nullptr;
  if (owner && IsWindowVisible(owner)) {
    monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
  } else {
    POINT cursor{};
    GetCursorPos(&cursor);
    monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
  }
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (monitor && GetMonitorInfoW(monitor, &mi))
    return ScreenBox{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  // No monitor information: the whole primary screen serves.
  return ScreenBox{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void SetClientSize(HWND hwnd, int clientWidth, int clientHeight) {
  const SIZE s = OuterSize(hwnd, clientWidth, clientHeight);
  SetWindowPos(hwnd, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceCentred(HWND hwnd, int clientWidth, int clientHeight, HWND owner) {
  const SIZE s = OuterSize(hwnd, clientWidth, clientHeight);
  const ScreenBox box = CentredIn(WorkAreaFor(owner), s.cx, s.cy);
  SetWindowPos(hwnd, nullptr, box.left, box.top, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Centre(HWND hwnd, HWND owner) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  const ScreenBox box = CentredIn(WorkAreaFor(owner), r.right - r.left, r.bottom - r.top);
  SetWindowPos(hwnd, nullptr, box.left, box.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vr::ui
