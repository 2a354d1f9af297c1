/*
 * Shows a balloon-shaped hint window whose tail points at a given spot. ShowAt measures the text,
 * moves the rectangle so that the tail's tip meets the spot, and hands it to ActivateHint, which
 * creates the window if needed, shows it and requests a new shape. OnPaint then builds the window
 * region and draws fill, frame and text. The balloon's geometry is worked out in design pixels and
 * scaled to the display's DPI, so measuring and painting have to use the same conversions.
 */
#include "shell/win/balloon_hint_win.hpp"

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/fonts.hpp"
#include "shell/balloon_hint.hpp"

namespace vr::shell::win {

namespace {

RECT ToRECT(const vr::TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }
vr::TRect FromRECT(const RECT& r) { return vr::TRect{int(r.left), int(r.top), int(r.right), int(r.bottom)}; }
RECT ScaleRect(const RECT& r, UINT dpi) {
  return RECT{ui::Scale(r.left, dpi), ui::Scale(r.top, dpi), ui::Scale(r.right, dpi), ui::Scale(r.bottom, dpi)};
}
// From pixels at dpi back to design pixels.
RECT DesignRect(const RECT& r, UINT dpi) {
  auto d = [dpi](LONG v) { return MulDiv(v, ui::kDesignDpi, static_cast<int>(dpi)); };
  return RECT{d(r.left), d(r.top), d(r.right), d(r.bottom)};
}

// The platform's hint font: the system's status font.
ui::FontSpec HintFontSpec() {
  NONCLIENTMETRICSW ncm{};
  // Windows checks this size, so it must be set before the call. If the call fails or names no
  // face, the message font stays in use.
  ncm.cbSize = sizeof ncm;
  ui::FontSpec winSpec = ui::MessageFontSpec();
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0) && ncm.lfStatusFont.lfFaceName[0]) {
    winSpec.face = ncm.lfStatusFont.lfFaceName;
    const int height = ncm.lfStatusFont.lfHeight < 0 ? -ncm.lfStatusFont.lfHeight : ncm.lfStatusFont.lfHeight;
    // The height is in pixels at the system DPI and the font size in points: 12 pixels at 96 DPI
    // give 12 * 72 / 96 = 9 points.
    if (height > 0) winSpec.size = MulDiv(height, 72, static_cast<int>(ui::SystemDpi()));
  }
  return winSpec;
}

}  // namespace

HFONT TMonHint::HintFont() const { return ui::Font(HintFontSpec(), Handle() ? Dpi() : ui::SystemDpi()); }

void TMonHint::EnsureWindow() {
  if (Handle()) return;
  // The platform's parameters with the style replaced by WS_POPUP alone (no border).
  Spec winSpec;
  winSpec.className = L"TMonHint";
  winSpec.style = WS_POPUP;
  // The tool window style keeps the hint off the taskbar and out of Alt+Tab.
  winSpec.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  winSpec.classStyle = CS_SAVEBITS | CS_DROPSHADOW;
  winSpec.centre = false;
  Create(winSpec);
}

RECT TMonHint::CalcHintRect(int /*maxWidth*/, const std::wstring& hint) {
  // Measured in design pixels (the font at 96 DPI), then scaled to the display's DPI.
  const UINT dpi = Handle() ? Dpi() : ui::SystemDpi();
  HDC dc = GetDC(nullptr);
  // The previous font is put back before the DC is released, as GDI expects.
  HGDIOBJ old = SelectObject(dc, ui::Font(HintFontSpec(), ui::kDesignDpi));
  RECT r{0, 0, vr::shell::kBalloonMaxTextWidth, 0};
  DrawTextW(dc, hint.c_str(), int(hint.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The platform's hint rectangle adds its own margins (2 x 2 pixels, 2 more in height).
  r.right += 6;
  r.bottom += 2;
  return ScaleRect(ToRECT(vr::shell::BalloonHintRect(FromRECT(r))), dpi);
}

void TMonHint::ActivateHint(const RECT& rect, const std::wstring& hint) {
  EnsureWindow();
  text_ = hint;
  SetWindowTextW(Handle(), hint.c_str());
  SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Must be set before UpdateWindow, which sends WM_PAINT at once; OnPaint builds the region for
  // the new size only if it finds this flag.
  creer_region_ = true;
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
}

void TMonHint::ShowAt(POINT tip, const std::wstring& hint) {
  RECT r = CalcHintRect(0, hint);
  const auto tail = vr::shell::BalloonTailPoints();
  const UINT dpi = Handle() ? Dpi() : ui::SystemDpi();
  // P[1] is the tail's tip, relative to the window's corner. It is scaled by the same DPI as the
  // rectangle, so the tip lands on the requested point.
  OffsetRect(&r, tip.x - ui::Scale(tail.P[1].X, dpi), tip.y - ui::Scale(tail.P[1].Y, dpi));
  ActivateHint(r, hint);
}

void TMonHint::Hide() {
  // The window is hidden, not destroyed, and the next ActivateHint uses it again.
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
}

void TMonHint::OnPaint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Handle(), &client);
  const RECT design = DesignRect(client, Dpi());
  if (creer_region_) {
    const RECT body = ScaleRect(ToRECT(vr::shell::BalloonBody(FromRECT(design))), Dpi());
    // Region coordinates count from the window's corner; as the popup has no border, client
    // coordinates fit without a shift.
    HRGN region = CreateRectRgn(body.left, body.top, body.right, body.bottom);
    const auto tail = vr::shell::BalloonTailPoints();
    POINT pts[3];
    for (int i = 0; i < 3; ++i) pts[i] = POINT{Scale(tail.P[i].X), Scale(tail.P[i].Y)};
    HRGN tri = CreatePolygonRgn(pts, 3, WINDING);
    CombineRgn(region, region, tri, RGN_OR);
    // CombineRgn has copied the triangle's shape, so its handle can go.
    DeleteObject(tri);
    SetWindowRgn(Handle(), region, TRUE);  // the window owns the region now
    // SetWindowRgn asks for a redraw, so rebuilding at every paint would keep causing further
    // paints.
    creer_region_ = false;
    ++region_builds_;
  }
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  // GetWindowRgn copies into an existing region, so an empty one is made first and deleted after
  // use.
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(Handle(), current) != ERROR) {
    // The darker frame goes first at double width; the lighter one then covers its outer half,
    // leaving a dark line inside a light one.
    FrameRgn(dc, current, ui::SolidBrush(RGB(96, 96, 96)), Scale(2), Scale(2));
    FrameRgn(dc, current, ui::SolidBrush(RGB(160, 160, 160)), Scale(1), Scale(1));
  }
  DeleteObject(current);
  RECT box = ScaleRect(ToRECT(vr::shell::BalloonTextBox(FromRECT(design))), Dpi());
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
      // Reports the background as erased; OnPaint fills the whole client area itself, which avoids
      // flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // Lets the mouse reach the window of the same thread below the hint.
      return HTTRANSPARENT;
  }
  return Window::HandleMessage(msg, wp, lp);
}

TMonHint& ApplicationHint() {
  // Built at the first call and shared, so a new hint replaces the one on display.
  static TMonHint hint;
  return hint;
}

void ShowControlHint(HWND control, const std::wstring& hint) {
  RECT r{};
  GetWindowRect(control, &r);
  ApplicationHint().ShowAt(POINT{r.left + 8, r.bottom}, hint);
}

}  // namespace vr::shell::win
