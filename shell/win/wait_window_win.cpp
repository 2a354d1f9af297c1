#include "shell/win/wait_window_win.hpp"

#include "platform/win/ui/colors.hpp"
#include "platform/win/wstr.hpp"

namespace vr::shell::win {

TWaitMessage::TWaitMessage(HINSTANCE) {
  Spec winSpec;
  winSpec.className = L"TWaitMessage";
  winSpec.title = u"Vantorel";
  winSpec.style = WS_POPUP | WS_CAPTION;
  winSpec.exStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
  winSpec.clientWidth = 288;
  winSpec.clientHeight = 96;
  Create(winSpec);
  // FormCreate: ghosting off, then the animation visible.
  ui::DisableGhosting();
  animation_ = true;
}

void TWaitMessage::SetText(const std::u16string& text) {
  text_ = text;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TWaitMessage::Show() {
  ShowWindow(Handle(), SW_SHOWNA);
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
}

void TWaitMessage::ShowWaitMessage(const std::u16string& text) {
  SetText(text);
  Show();
}

bool TWaitMessage::OnClose() {
  Hide();
  return true;
}

void TWaitMessage::OnPaint(HDC dc, const RECT&) {
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, FontAt(ui::PixelFont(L"Tahoma", 19)));
  SetTextColor(dc, ui::ResolveColor(ui::clGreen));
  RECT panel{Scale(19), Scale(8), Scale(19 + 250), Scale(8 + 33)};
  DrawTextW(dc, vr::win::WP(text_), -1, &panel, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (animation_) {
    // The animation at the bottom (17 pixels above the edge): a still row of dots.
    HGDIOBJ ob = SelectObject(dc, ui::SolidBrush(ui::ResolveColor(ui::clGreen)));
    HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 5; ++i)
      Ellipse(dc, Scale(104 + i * 18), Scale(96 - 17 - 12), Scale(104 + i * 18 + 10), Scale(96 - 17 - 2));
    SelectObject(dc, op);
    SelectObject(dc, ob);
  }
  SelectObject(dc, old);
}

}  // namespace vr::shell::win
