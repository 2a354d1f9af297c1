/*
 * Embeds a child window built by a caller's factory in an empty page and stretches it over the
 * client area again at each resize.
 */
#include "options/win/hosted_page_win.hpp"

#include "options/win/hosted_page_ids.h"

namespace vr::options::win {

HostedPage::HostedPage(std::optional<uint32_t> colour) : OptionsPage(IDD_HOSTED_PAGE, colour) {}

HWND HostedPage::Host(const ChildSheetFactory& factory) {
  // An empty factory counts as one that made nothing.
  sheet_ = factory ? factory(hwnd_) : nullptr;
  if (!sheet_) return nullptr;
  RECT rc;
  GetClientRect(hwnd_, &rc);
  MoveWindow(sheet_, 0, 0, rc.right, rc.bottom, TRUE);
  ShowWindow(sheet_, SW_SHOW);
  return sheet_;
}

void HostedPage::OnSize(int width, int height) {
  if (sheet_) MoveWindow(sheet_, 0, 0, width, height, TRUE);
}

}  // namespace vr::options::win
