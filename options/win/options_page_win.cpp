/*
 * Gives the tab pages their common behaviour: creation as child dialogs, layout in dialog units,
 * painting in the tab's colour and opening of clicked links. TextPage builds on it: its OnInit
 * asks the rich edit for the link notices that OnNotify answers, and its OnSize lays the body out
 * through Stretch.
 */
#include "options/win/options_page_win.hpp"

#include <richedit.h>

#include <algorithm>

#include "options/win/text_pages_ids.h"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/links.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

OptionsPage::OptionsPage(int templateId, std::optional<uint32_t> colour) : ui::Dialog(templateId) {
  if (colour) SetBackground(static_cast<int32_t>(*colour));
}

bool OptionsPage::Open(HWND window, int tabIndex) {
  // The rich edit class of the text pages' templates.
  ui::RichEdit::ClassName();
  if (!CreateModeless(window)) return false;
  // Set only after creation, so code that runs while the dialog is being created does not see this
  // id yet.
  SetWindowLongPtrW(hwnd_, GWLP_ID, tabIndex);
  return true;
}

int OptionsPage::Box(std::u16string_view text, ui::MessageKind kind, UINT buttons) const {
  return ui::ShowMessage(Window(), text, kind, buttons);
}

void OptionsPage::Stretch(int id, int left, int top, int right, int bottom) const {
  RECT units{left, top, right, bottom};
  MapDialogRect(hwnd_, &units);
  RECT c;
  GetClientRect(hwnd_, &c);
  // Right and bottom are margins, not coordinates. With units that map to 2 pixels each, margins
  // 7, 18, 7, 6 in a 400 by 300 page give a control 372 wide and 252 high.
  MoveWindow(Item(id), units.left, units.top, std::max<LONG>(c.right - units.right - units.left, 0),
             std::max<LONG>(c.bottom - units.bottom - units.top, 0), TRUE);
}

void OptionsPage::SetItemFont(int id, int points, bool bold) {
  SetControlFont(Item(id), ui::PointFont(L"Tahoma", points, bold));
}

INT_PTR OptionsPage::HandleMessage(UINT msg, WPARAM wp, LPARAM, bool& handled) {
  if ((msg != WM_ERASEBKGND && msg != WM_PRINTCLIENT) || Background() == ui::clDefault) return FALSE;
  RECT rc;
  GetClientRect(hwnd_, &rc);
  // Both messages carry the device context in wParam.
  FillRect(reinterpret_cast<HDC>(wp), &rc, ui::ColorBrush(Background()));
  handled = true;
  // A dialog procedure's TRUE only says "handled"; the message's own result goes through
  // DWLP_MSGRESULT, where 1 reports the background as erased.
  SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 1);
  return TRUE;
}

bool OptionsPage::OnNotify(const NMHDR& n, LRESULT& result) {
  if (n.code != EN_LINK) return false;
  const auto& link = reinterpret_cast<const ENLINK&>(n);
  if (link.msg != WM_LBUTTONUP) return false;
  // One more for the terminating null that EM_GETTEXTRANGE writes: a link from 10 to 30 needs 21
  // characters.
  std::wstring url(static_cast<size_t>(link.chrg.cpMax - link.chrg.cpMin) + 1, L'\0');
  TEXTRANGEW tr{link.chrg, url.data()};
  SendMessageW(n.hwndFrom, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
  url.resize(wcslen(url.c_str()));
  ui::OpenLink(Window(), vr::win::U(url));  // web and mail links only
  result = 1;
  return true;
}

bool TextPage::OnInit() {
  HWND body = Item(IDC_TEXT_BODY);
  SendMessageW(body, EM_AUTOURLDETECT, TRUE, 0);
  // Without ENM_LINK the control sends no EN_LINK.
  SendMessageW(body, EM_SETEVENTMASK, 0, ENM_LINK);
  SetControlFont(body, ui::PointFont(L"Tahoma", 8));
  if (HWND header = Item(IDC_TEXT_HEADER)) SetControlFont(header, ui::PointFont(L"Tahoma", 8, true));
  return false;
}

void TextPage::OnSize(int, int) { Stretch(IDC_TEXT_BODY, 7, BodyTop(), 7, 6); }

void TextPage::SetBody(const std::u16string& text) {
  SetWindowTextW(Item(IDC_TEXT_BODY), vr::win::W(text).c_str());
  SendMessageW(Item(IDC_TEXT_BODY), EM_SETSEL, 0, 0);
}

}  // namespace vr::options::win
