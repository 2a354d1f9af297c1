/*
 * Measures, places, shapes and paints the balloon hint. ShowAt and ShowBelowCursor get a rectangle
 * from CalcHintRect, move it and pass it to ActivateHint, which creates the window if needed,
 * stores the text and sets creer_region_. The paint that follows builds the window region once,
 * clears that flag and draws background, frames and text. Layout is worked out in design pixels
 * and scaled to the display's DPI at the end.
 */
#include "platform/win/ui/balloon_hint.hpp"

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/fonts.hpp"

namespace vr::ui {

RECT BalloonHintRect(const RECT& t) { return RECT{t.left, t.top, t.right + 10, t.bottom + 30}; }

RECT BalloonBody(const RECT& c) { return RECT{c.left, c.top + kBalloonTailHeight, c.right, c.bottom}; }

// The top inset of 27 clears the 20 pixel tail and leaves 7 above the text. A text measured as 100
// x 16 becomes 106 x 18 in CalcHintRect, then a 116 x 48 window, whose text box is 106 x 16.
RECT BalloonTextBox(const RECT& c) { return RECT{c.left + 5, c.top + 5 + 22, c.right - 5, c.bottom - 5}; }

namespace {

RECT ScaleRect(const RECT& r, UINT dpi) {
  return RECT{Scale(r.left, dpi), Scale(r.top, dpi), Scale(r.right, dpi), Scale(r.bottom, dpi)};
}
// From pixels at dpi back to design pixels.
RECT DesignRect(const RECT& r, UINT dpi) {
  // MulDiv rounds to the nearest pixel: 150 at 144 DPI gives 100.
  auto d = [dpi](LONG v) { return MulDiv(v, kDesignDpi, static_cast<int>(dpi)); };
  return RECT{d(r.left), d(r.top), d(r.right), d(r.bottom)};
}

// The platform's hint font: the system's status font.
FontSpec HintFontSpec() {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  // The message font is the starting point, so a failed query still leaves a complete font.
  FontSpec winSpec = MessageFontSpec();
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0) && ncm.lfStatusFont.lfFaceName[0]) {
    winSpec.face = ncm.lfStatusFont.lfFaceName;
    // A negative lfHeight is a character height and a positive one a cell height; only the size is
    // used. At 96 DPI, 12 pixels give 12 * 72 / 96 = 9 points.
    const int height = ncm.lfStatusFont.lfHeight < 0 ? -ncm.lfStatusFont.lfHeight : ncm.lfStatusFont.lfHeight;
    if (height > 0) winSpec.size = MulDiv(height, 72, static_cast<int>(SystemDpi()));
  }
  return winSpec;
}

}  // namespace

HFONT TMonHint::HintFont() const { return Font(HintFontSpec(), Handle() ? Dpi() : SystemDpi()); }

void TMonHint::EnsureWindow() {
  if (Handle()) return;
  // The platform's parameters with the style replaced by WS_POPUP alone (no border).
  Spec winSpec;
  winSpec.className = kClassName;
  winSpec.style = WS_POPUP;
  winSpec.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  winSpec.classStyle = CS_SAVEBITS | CS_DROPSHADOW;
  winSpec.centre = false;
  Create(winSpec);
}

RECT TMonHint::CalcHintRect(int /*maxWidth*/, const std::wstring& hint) {
  // Measured in design pixels (the font at 96 DPI), then scaled to the display's DPI.
  const UINT dpi = Handle() ? Dpi() : SystemDpi();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font(HintFontSpec(), kDesignDpi));
  // DT_CALCRECT draws nothing: it shrinks this width to a short text, extends the height for
  // wrapped lines, and widens the rectangle for a word longer than 200 pixels.
  RECT r{0, 0, kBalloonMaxTextWidth, 0};
  DrawTextW(dc, hint.c_str(), int(hint.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The platform's hint rectangle adds its own margins (2 x 2 pixels, 2 more in height).
  r.right += 6;
  r.bottom += 2;
  return ScaleRect(BalloonHintRect(r), dpi);
}

void TMonHint::ActivateHint(const RECT& rect, const std::wstring& hint) {
  EnsureWindow();
  text_ = hint;
  SetWindowTextW(Handle(), hint.c_str());
  SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Must be set before UpdateWindow, which paints at once; otherwise a reused window would keep
  // the region of its previous size.
  creer_region_ = true;
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
}

void TMonHint::ShowAt(POINT tip, const std::wstring& hint) {
  RECT r = CalcHintRect(0, hint);
  const UINT dpi = Handle() ? Dpi() : SystemDpi();
  // The tail's tip is at (23, 0) in the window, so at 96 DPI a tip at (500, 300) puts the window's
  // corner at (477, 300).
  OffsetRect(&r, tip.x - ui::Scale(kBalloonTail[1].x, dpi), tip.y - ui::Scale(kBalloonTail[1].y, dpi));
  ActivateHint(r, hint);
}

void TMonHint::ShowBelowCursor(POINT cursor, const std::wstring& hint) {
  RECT r = CalcHintRect(0, hint);
  // Below the pointer's visible part (about two thirds of the cursor's height).
  OffsetRect(&r, cursor.x, cursor.y + MulDiv(GetSystemMetrics(SM_CYCURSOR), 2, 3));
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi)) {
    const RECT& work = mi.rcWork;
    // Right and bottom are corrected before left and top, so a hint larger than the work area
    // keeps its top left corner visible.
    if (r.right > work.right) OffsetRect(&r, work.right - r.right, 0);
    if (r.left < work.left) OffsetRect(&r, work.left - r.left, 0);
    if (r.bottom > work.bottom) OffsetRect(&r, 0, work.bottom - r.bottom);
    if (r.top < work.top) OffsetRect(&r, 0, work.top - r.top);
  }
  ActivateHint(r, hint);
}

void TMonHint::Hide() {
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
}

void TMonHint::OnPaint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Handle(), &client);
  const RECT design = DesignRect(client, Dpi());
  if (creer_region_) {
    const RECT body = ScaleRect(BalloonBody(design), Dpi());
    HRGN region = CreateRectRgn(body.left, body.top, body.right, body.bottom);
    POINT pts[3];
    for (int i = 0; i < 3; ++i) pts[i] = POINT{Scale(kBalloonTail[i].x), Scale(kBalloonTail[i].y)};
    HRGN tri = CreatePolygonRgn(pts, 3, WINDING);
    CombineRgn(region, region, tri, RGN_OR);
    DeleteObject(tri);
    SetWindowRgn(Handle(), region, TRUE);  // the window owns the region now
    creer_region_ = false;
    ++region_builds_;
  }
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into an existing region, hence the empty one made above; the copy stays
  // ours to delete.
  if (GetWindowRgn(Handle(), current) != ERROR) {
    FrameRgn(dc, current, SolidBrush(kBalloonOuterFrame), Scale(2), Scale(2));
    // Drawn over the wider frame, this covers its outermost pixel at 96 DPI and leaves the darker
    // line just inside.
    FrameRgn(dc, current, SolidBrush(kBalloonInnerFrame), Scale(1), Scale(1));
  }
  DeleteObject(current);
  RECT box = ScaleRect(BalloonTextBox(design), Dpi());
  HGDIOBJ old = SelectObject(dc, HintFont());
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_INFOBK));
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  DrawTextW(dc, text_.c_str(), int(text_.size()), &box, DT_NOPREFIX | DT_WORDBREAK | DT_CENTER);
  SelectObject(dc, old);
}

LRESULT TMonHint::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // OnPaint fills the whole client area, so erasing first would only flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // Mouse hits go on to the window of this thread beneath the hint.
      return HTTRANSPARENT;
  }
  return Window::HandleMessage(msg, wp, lp);
}

TMonHint& ApplicationHint() {
  static TMonHint hint;
  return hint;
}

}  // namespace vr::ui
