/*
 * Shows a short text and a moving picture while the calling thread may be too busy to handle
 * messages. A caller sets the text and then shows the window, which paints before the call
 * returns. The animation follows the window's own messages: WM_SHOWWINDOW starts and stops it, and
 * a DPI change restarts it at the newly scaled place. Layout constants are design units that go
 * through Scale when the drawing is placed.
 */
#include "shell/win/wait_window_win.hpp"

#include "platform/win/ui/colors.hpp"
#include "platform/win/wstr.hpp"

namespace vr::shell::win {

namespace {
constexpr int kClientWidth = 288, kClientHeight = 96;
constexpr int kAnimationBottomMargin = 17;
const ui::FontSpec kPanelFont = ui::PixelFont(L"Tahoma", 19);
const ui::FontSpec kLargePanelFont = ui::PointFont(L"Tahoma", 12);
}  // namespace

TWaitMessage::TWaitMessage(HINSTANCE) : font_(kPanelFont) {
  Spec winSpec;
  winSpec.className = L"TWaitMessage";
  winSpec.title = u"Vantorel";
  // Without WS_SYSMENU the caption has no icon and no close button.
  winSpec.style = WS_POPUP | WS_CAPTION;
  winSpec.exStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
  winSpec.clientWidth = kClientWidth;
  winSpec.clientHeight = kClientHeight;
  Create(winSpec);
  // FormCreate: ghosting off, then the animation visible.
  ui::DisableGhosting();
  // Set only after Create, so a WM_SHOWWINDOW arriving during creation would not start the
  // animation.
  animationVisible_ = true;
}

TWaitMessage::~TWaitMessage() { animation_.Stop(); }

void TWaitMessage::SetText(const std::u16string& text) {
  text_ = text;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TWaitMessage::SetLarge(bool large) {
  font_ = large ? kLargePanelFont : kPanelFont;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TWaitMessage::Show() {
  // SW_SHOWNA and SWP_NOACTIVATE leave the focus where it is. UpdateWindow then paints at once
  // instead of waiting for the message loop.
  ShowWindow(Handle(), SW_SHOWNA);
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
}

void TWaitMessage::ShowWaitMessage(const std::u16string& text) {
  // Undoes a large font left by an earlier SetLarge(true). Font and text are set before Show so
  // that its immediate paint already uses them.
  SetLarge(false);
  SetText(text);
  Show();
}

bool TWaitMessage::OnClose() {
  Hide();
  return true;
}

RECT TWaitMessage::AnimationPlace() const {
  // Aligned to the bottom with its margin, centred.
  const int w = Scale(ui::AnimatedDots::kDesignWidth), h = Scale(ui::AnimatedDots::kDesignHeight);
  // The picture is centred on the client width. At a scale of 1 its lower edge lies at 96 - 17 =
  // 79.
  const int left = (Scale(kClientWidth) - w) / 2;
  const int bottom = Scale(kClientHeight - kAnimationBottomMargin);
  return RECT{left, bottom - h, left + w, bottom};
}

LRESULT TWaitMessage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SHOWWINDOW:
      // The picture moves while the window is shown.
      if (wp && animationVisible_)
        animation_.Start(Handle(), AnimationPlace(), ui::ResolveColor(ui::clGreen), GetSysColor(COLOR_BTNFACE));
      else if (!wp)
        animation_.Stop();
      break;
    case WM_DPICHANGED:
    case WM_DESTROY:
      // Stopped before the base class handles the message, so the animation does not run on with
      // the old place or a window being destroyed. After a DPI change it starts again below, but
      // only if the window is visible; a hidden one starts at its next show.
      animation_.Stop();
      break;
  }
  LRESULT r = Window::HandleMessage(msg, wp, lp);
  if (msg == WM_DPICHANGED && IsWindowVisible(Handle()) && animationVisible_)
    animation_.Start(Handle(), AnimationPlace(), ui::ResolveColor(ui::clGreen), GetSysColor(COLOR_BTNFACE));
  return r;
}

void TWaitMessage::OnPaint(HDC dc, const RECT&) {
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, FontAt(font_));
  SetTextColor(dc, ui::ResolveColor(ui::clGreen));
  RECT panel{Scale(19), Scale(8), Scale(19 + 250), Scale(8 + 33)};
  DrawTextW(dc, vr::win::WP(text_), -1, &panel, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The old font goes back into the device context, so the panel font is not left selected in it.
  SelectObject(dc, old);
  if (animationVisible_) animation_.Paint(dc);
}

}  // namespace vr::shell::win
