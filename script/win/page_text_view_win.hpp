// The HTML window's page view where the system has no web browser engine: a read-only
// rich edit with the page's text, its title as the window caption, and its links, which
// go through OnBeforeNavigate when clicked.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win/ui/controls.hpp"
#include "script/html_window.hpp"

namespace vr::script::win {

class TRichEditBrowser : public IHtmlBrowser {
 public:
  TRichEditBrowser(HWND parent, int id, bool scrollbars);
  ~TRichEditBrowser() override;
  void Navigate(const std::u16string& address) override;
  HWND Handle() const { return view_.Handle(); }
  // The parent's WM_NOTIFY: True when it was this view's link click.
  bool HandleNotify(const NMHDR* header);
  // Clicks link `index` of the page (as EN_LINK does).
  void ClickLink(size_t index);
  const THtmlText& Page() const { return page_; }

 private:
  ui::RichEdit view_;
  std::u16string folder_;  // of the page shown, for relative links
  THtmlText page_;
};

}  // namespace vr::script::win
