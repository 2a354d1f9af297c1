/*
 * Finds the layered-window functions at run time and uses them, with plain GDI, to style a popup
 * window while its items are drawn. InitBarMenusPlatform has to run first, because until then
 * g_layered is empty and translucency counts as unavailable. Both styling functions may be called
 * at each item drawn: they keep their "already done" marks in the window itself, as an extended
 * style and a user-data bit.
 */
#include "barmenu/win/layered_windows_win.hpp"

namespace vr::win {

namespace {
LayeredWindowFunctions g_layered;
}

LayeredWindowFunctions BindLayeredWindowFunctions(const wchar_t* library) {
  LayeredWindowFunctions f;
  HMODULE lib = LoadLibraryW(library);
  if (!lib) return f;
  f.UpdateLayeredWindow = reinterpret_cast<UpdateLayeredWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, "UpdateLayeredWindow")));
  f.SetLayeredWindowAttributes = reinterpret_cast<SetLayeredWindowAttributesFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, "SetLayeredWindowAttributes")));
  FreeLibrary(lib);
  return f;
}

void BindLayeredWindows(const wchar_t* library) { g_layered = BindLayeredWindowFunctions(library); }
const LayeredWindowFunctions& LayeredWindows() { return g_layered; }
bool LayeredWindowsAvailable() { return g_layered.Available(); }

void ApplyTranslucency(TMenu& menu, HWND window, TOpacity opacity) {
  bool layered = window && (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  if (!ShouldApplyTranslucency(window != nullptr, LayeredWindowsAvailable(), menu.IsPopupMenu(), layered, opacity))
    return;
  // The style must be set before the attributes, which Windows refuses for a window that is not
  // layered. An opacity of 204 then shows the window at 204/255, or 80 percent.
  SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  g_layered.SetLayeredWindowAttributes(window, 0, opacity, LWA_ALPHA);
}

void ApplyFlatFrame(IBarMenusIntf& menu, HWND window) {
  TMenu& m = menu.GetMenu();
  bool isOwn = m.WindowHandle() == reinterpret_cast<uint64_t>(window);
  // Bit 0 of the window's user data records that the first-time work was done; the other bits are
  // kept.
  bool bit0 = window && (GetWindowLongPtrW(window, GWLP_USERDATA) & 1) != 0;
  TFlatFrameDecision d = DecideFlatFrame(window != nullptr, m.Designing(), menu.GetFlat(), isOwn, bit0, m.IsPopupMenu());
  if (!d.Draw) return;
  RECT wr{};
  GetWindowRect(window, &wr);
  if (d.FirstTime) {
    SetWindowLongPtrW(window, GWLP_USERDATA, GetWindowLongPtrW(window, GWLP_USERDATA) | 1);
    if (d.SetRegion) {
      HRGN rgn = CreateRectRgn(0, 0, wr.right - wr.left, wr.bottom - wr.top);
      // After a successful SetWindowRgn the system owns the region, so it is deleted here only on
      // failure.
      if (rgn && !SetWindowRgn(window, rgn, TRUE)) DeleteObject(rgn);
    }
  }
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FrameRect(dc, &r, shadow);
  // Two one-pixel rings result: for a 200 by 200 window the shadow runs along 0..200 and the face
  // colour along 1..199.
  InflateRect(&r, -1, -1);
  FrameRect(dc, &r, face);
  ReleaseDC(window, dc);
}

void InitBarMenusPlatform() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
  bool known = false;
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    // RtlGetVersion returns 0 on success. If it is missing or fails, the version flags are left as
    // they were.
    known = fn && fn(&vi) == 0;
  }
  if (known)
    SetBarMenusOsVersion(vi.dwPlatformId == VER_PLATFORM_WIN32_NT, int(vi.dwMajorVersion), int(vi.dwMinorVersion));
  BindLayeredWindows();
}

}  // namespace vr::win
