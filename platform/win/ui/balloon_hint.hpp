// The balloon hint window (TMonHint): every hint of the program is shown in it. A popup
// window without border whose region is the body united with a tail on its top edge,
// framed dark grey (2 pixels) and light grey (1 pixel), with the hint text centred and
// word-wrapped on the hint colour. hints.hpp shows the controls' hints in it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win/ui/window.hpp"

namespace vr::ui {

// The shape, in design pixels (96 DPI), drawn at the window's DPI.
inline constexpr int kBalloonMaxTextWidth = 200;  // whatever width the caller asks for
inline constexpr int kBalloonTailHeight = 20;
inline constexpr POINT kBalloonTail[3] = {{18, 20}, {23, 0}, {33, 20}};
inline constexpr COLORREF kBalloonOuterFrame = RGB(96, 96, 96);
inline constexpr COLORREF kBalloonInnerFrame = RGB(160, 160, 160);

// The hint rectangle for a text rectangle measured at kBalloonMaxTextWidth: 10 pixels wider
// and 30 higher (room for the tail and the margins).
RECT BalloonHintRect(const RECT& textRect);
// The body: the client rectangle from the tail's height down.
RECT BalloonBody(const RECT& client);
// Where the text goes: the client inset by 5, its top a further 22 down.
RECT BalloonTextBox(const RECT& client);

class TMonHint : public Window {
 public:
  TMonHint() = default;

  // The window class every balloon is made of.
  static constexpr const wchar_t* kClassName = L"TMonHint";

  // The window rectangle for a hint (maxWidth is not used: text wraps at 200 pixels),
  // placed at (0, 0).
  RECT CalcHintRect(int maxWidth, const std::wstring& hint);
  // Shows the hint in rect (screen coordinates); the next paint shapes the window.
  void ActivateHint(const RECT& rect, const std::wstring& hint);
  // Shows the hint with its tail's tip at the screen point.
  void ShowAt(POINT tip, const std::wstring& hint);
  // Shows the hint as the system places a hint: its top left corner below the mouse
  // pointer at the screen point, moved inside the monitor's work area.
  void ShowBelowCursor(POINT cursor, const std::wstring& hint);
  void Hide();

  const std::wstring& Text() const { return text_; }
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

// The program's hint window: created on first use and shared by every window of the
// GUI thread.
TMonHint& ApplicationHint();

}  // namespace vr::ui
