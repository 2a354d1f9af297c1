// The balloon hint window (TMonHint): every hint of the program is shown in it. A
// popup window without border whose region is the body united with the tail, framed
// dark grey (2 pixels) and light grey (1 pixel), with the hint text centred and
// word-wrapped on the hint colour.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win/ui/window.hpp"

namespace vr::shell::win {

// Sizes of the shape are design pixels, drawn at the window's DPI.
class TMonHint : public ui::Window {
 public:
  TMonHint() = default;

  // The window rectangle for a hint (maxWidth is not used: text wraps at 200 pixels),
  // placed at (0, 0).
  RECT CalcHintRect(int maxWidth, const std::wstring& hint);
  // Shows the hint in rect (screen coordinates); the next paint shapes the window.
  void ActivateHint(const RECT& rect, const std::wstring& hint);
  // Shows the hint with its tail's tip at the screen point.
  void ShowAt(POINT tip, const std::wstring& hint);
  void Hide();

  bool RegionPending() const { return creer_region_; }
  int RegionBuilds() const { return region_builds_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnPaint(HDC dc, const RECT& dirty) override;

 private:
  void EnsureWindow();
  HFONT HintFont() const;

  std::wstring text_;
  bool creer_region_ = false;  // FCreerRegion: build the region at the next paint
  int region_builds_ = 0;
};

// The program's hint window: created on first use and shared by every window.
TMonHint& ApplicationHint();
// Shows the hint of a control below it (the platform's hint pause is the caller's).
void ShowControlHint(HWND control, const std::wstring& hint);

}  // namespace vr::shell::win
