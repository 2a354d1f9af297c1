/*
 * Shows a short text in a small panel that stays above other windows and leaves the focus where it
 * is. ShowText creates the window when there is none yet and reuses it later. OnPaint draws from
 * text_, so the text is stored before the repaint is forced.
 */
#include "shell/win/message_window_win.hpp"

#include "platform/win/ui/fonts.hpp"
#include "platform/win/wstr.hpp"

namespace vr::shell::win {

void Tform_Message::ShowText(HWND owner, const std::u16string& text) {
  if (!Handle()) {
    Spec s;
    s.className = L"Tform_Message";
    s.style = WS_POPUP;  // no border
    s.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    s.parent = owner;
    s.clientWidth = kWidth;
    s.clientHeight = kHeight;
    if (!Create(s)) return;
  }
  text_ = text;
  SetTitle(text);
  PlaceCentred(kWidth, kHeight, owner);
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, TRUE);
  // Paints now rather than when the message queue is next served, so the text is visible even if
  // the caller goes on working.
  UpdateWindow(Handle());
}

bool Tform_Message::OnClose() {
  Hide();
  return true;
}

void Tform_Message::OnPaint(HDC dc, const RECT&) {
  // panel_message fills the window: the panel's face, its raised bevel and its caption
  // centred.
  RECT r{};
  GetClientRect(Handle(), &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, FontAt(ui::PixelFont(L"MS Sans Serif", 13, true)));
  DrawTextW(dc, vr::win::WP(text_), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

}  // namespace vr::shell::win
