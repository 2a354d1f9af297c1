// What every window and dialog of the layer shares: the handle it owns, the DPI it is
// shown at, the fonts its controls were given (re-made from the font cache when the
// DPI changes), child lookup, and the report of a failure inside a message handler.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/ui/fonts.hpp"

namespace vr::ui {

class WindowBase {
 public:
  WindowBase() = default;
  virtual ~WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  HWND Handle() const { return hwnd_; }
  explicit operator bool() const { return hwnd_ != nullptr; }
  // The DPI the window is shown at (updated by WM_DPICHANGED).
  UINT Dpi() const { return dpi_; }
  // Design pixels (96 DPI) at the window's DPI.
  int Scale(int designPixels) const;

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  void SetItemText(int id, std::u16string_view text);
  std::u16string ItemText(int id) const;
  void EnableItem(int id, bool enabled);
  void ShowItem(int id, bool visible);
  void SetTitle(std::u16string_view text);
  std::u16string Title() const;
  bool Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

  // Gives a control a font of the cache at the window's DPI; the window gives it the
  // font again at the new DPI when the DPI changes.
  void SetControlFont(HWND control, const FontSpec& spec);
  HFONT FontAt(const FontSpec& spec) const { return Font(spec, dpi_); }
  // The window's own font (WM_SETFONT to itself and what OnPaint may select).
  // Places a control at design pixels, scaled to the window's DPI.
  void PlaceControl(HWND control, int x, int y, int width, int height) const;

  // The report of a failure that a message handler let out (an error box by default).
  virtual void OnError(const std::u16string& className, const std::u16string& message);

 protected:
  // WM_DPICHANGED: the new DPI kept and the controls' fonts re-made.
  void ApplyDpi(UINT dpi);
  // Runs a handler; a failure it lets out goes to OnError instead of into the system.
  template <class F>
  auto Guarded(F&& handler, decltype(handler()) onFailure) -> decltype(handler());

  HWND hwnd_ = nullptr;
  UINT dpi_ = 96;

 private:
  void ReportCurrentException();
  std::vector<std::pair<HWND, FontSpec>> fonts_;
};

template <class F>
auto WindowBase::Guarded(F&& handler, decltype(handler()) onFailure) -> decltype(handler()) {
  try {
    return handler();
  } catch (...) {
    ReportCurrentException();
    return onFailure;
  }
}

// Keyboard navigation (Tab, Enter, Escape) for the layer's modeless windows: the
// program's message loop calls this before it dispatches a message; True when the
// message was a navigation key of such a window and is handled.
bool PreTranslateMessage(MSG& msg);
// Marks a top-level window as one whose keys PreTranslateMessage handles.
void EnableKeyboardNavigation(HWND hwnd);

}  // namespace vr::ui
