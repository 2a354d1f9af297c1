// The balloon hint window (TMonHint): every hint of the program is shown in it. A
// popup window without border whose region is the body united with the tail, framed
// dark grey (2 pixels) and light grey (1 pixel), with the hint text centred and
// word-wrapped on the hint colour.
#pragma once

#include <windows.h>

#include <string>

namespace vr::shell::win {

class TMonHint {
 public:
  TMonHint();
  ~TMonHint();
  TMonHint(const TMonHint&) = delete;
  TMonHint& operator=(const TMonHint&) = delete;

  // The window rectangle for a hint (maxWidth is not used: text wraps at 200 pixels),
  // placed at (0, 0).
  RECT CalcHintRect(int maxWidth, const std::wstring& hint);
  // Shows the hint in rect (screen coordinates); the next paint shapes the window.
  void ActivateHint(const RECT& rect, const std::wstring& hint);
  // Shows the hint with its tail's tip at the screen point.
  void ShowAt(POINT tip, const std::wstring& hint);
  void Hide();

  HWND Handle() const { return hwnd_; }
  bool RegionPending() const { return creer_region_; }
  int RegionBuilds() const { return region_builds_; }

 private:
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  void Paint(HDC dc);
  void EnsureWindow();

  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  std::wstring text_;
  bool creer_region_ = false;  // FCreerRegion: build the region at the next paint
  int region_builds_ = 0;
};

// The program's hint window: created on first use and shared by every window.
TMonHint& ApplicationHint();
// Shows the hint of a control below it (the platform's hint pause is the caller's).
void ShowControlHint(HWND control, const std::wstring& hint);

}  // namespace vr::shell::win
