#include "shell/win/balloon_hint_win.hpp"

#include "shell/balloon_hint.hpp"

namespace vr::shell::win {

namespace {

constexpr wchar_t kClassName[] = L"TMonHint";

RECT ToRECT(const vr::TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }
vr::TRect FromRECT(const RECT& r) { return vr::TRect{int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

HFONT HintFont() {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) return CreateFontIndirectW(&ncm.lfStatusFont);
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

TMonHint::TMonHint() : font_(HintFont()) {}

TMonHint::~TMonHint() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

void TMonHint::EnsureWindow() {
  if (hwnd_) return;
  static bool registered = false;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSW wc{};
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    registered = true;
  }
  // The platform's parameters with the style replaced by WS_POPUP alone (no border).
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          inst, this);
}

RECT TMonHint::CalcHintRect(int /*maxWidth*/, const std::wstring& hint) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_);
  RECT r{0, 0, vr::shell::kBalloonMaxTextWidth, 0};
  DrawTextW(dc, hint.c_str(), int(hint.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The platform's hint rectangle adds its own margins (2 x 2 pixels, 2 more in height).
  r.right += 6;
  r.bottom += 2;
  return ToRECT(vr::shell::BalloonHintRect(FromRECT(r)));
}

void TMonHint::ActivateHint(const RECT& rect, const std::wstring& hint) {
  EnsureWindow();
  text_ = hint;
  SetWindowTextW(hwnd_, hint.c_str());
  SetWindowPos(hwnd_, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  creer_region_ = true;
  InvalidateRect(hwnd_, nullptr, TRUE);
  UpdateWindow(hwnd_);
}

void TMonHint::ShowAt(POINT tip, const std::wstring& hint) {
  RECT r = CalcHintRect(0, hint);
  const auto tail = vr::shell::BalloonTailPoints();
  OffsetRect(&r, tip.x - tail.P[1].X, tip.y - tail.P[1].Y);
  ActivateHint(r, hint);
}

void TMonHint::Hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void TMonHint::Paint(HDC dc) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (creer_region_) {
    RECT body = ToRECT(vr::shell::BalloonBody(FromRECT(client)));
    HRGN region = CreateRectRgn(body.left, body.top, body.right, body.bottom);
    const auto tail = vr::shell::BalloonTailPoints();
    POINT pts[3];
    for (int i = 0; i < 3; ++i) pts[i] = POINT{tail.P[i].X, tail.P[i].Y};
    HRGN tri = CreatePolygonRgn(pts, 3, WINDING);
    CombineRgn(region, region, tri, RGN_OR);
    DeleteObject(tri);
    SetWindowRgn(hwnd_, region, TRUE);  // the window owns the region now
    creer_region_ = false;
    ++region_builds_;
  }
  HBRUSH back = GetSysColorBrush(COLOR_INFOBK);
  FillRect(dc, &client, back);
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(hwnd_, current) != ERROR) {
    HBRUSH dark = CreateSolidBrush(RGB(96, 96, 96));
    HBRUSH light = CreateSolidBrush(RGB(160, 160, 160));
    FrameRgn(dc, current, dark, 2, 2);
    FrameRgn(dc, current, light, 1, 1);
    DeleteObject(dark);
    DeleteObject(light);
  }
  DeleteObject(current);
  RECT box = ToRECT(vr::shell::BalloonTextBox(FromRECT(client)));
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_INFOBK));
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  DrawTextW(dc, text_.c_str(), int(text_.size()), &box, DT_NOPREFIX | DT_WORDBREAK | DT_CENTER);
  SelectObject(dc, old);
}

LRESULT CALLBACK TMonHint::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<TMonHint*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (self) self->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

TMonHint& ApplicationHint() {
  static TMonHint hint;
  return hint;
}

void ShowControlHint(HWND control, const std::wstring& hint) {
  RECT r{};
  GetWindowRect(control, &r);
  ApplicationHint().ShowAt(POINT{r.left + 8, r.bottom}, hint);
}

}  // namespace vr::shell::win
