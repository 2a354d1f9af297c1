// The HTML window's page view where the system has no web browser engine: a read-only
// rich edit with the page's text, its title as the window caption, and its links. It
// reports its navigations as the browser control does: the one Navigate starts and a
// clicked link's (its address made whole against the page's folder) through
// OnBeforeNavigate, and each page it shows through OnNavigateComplete.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win/ui/controls.hpp"
#include "script/win/html_page_window_win.hpp"

namespace vr::script::win {

class TRichEditBrowser : public IHtmlPageWindow {
 public:
  TRichEditBrowser(HWND parent, int id, bool scrollbars);
  ~TRichEditBrowser() override;
  void Navigate(const std::u16string& address) override;
  HWND Handle() const override { return view_.Handle(); }
  // The parent's WM_NOTIFY: True when it was this view's link click.
  bool HandleNotify(const NMHDR* header) override;
  // Clicks link `index` of the page (as EN_LINK does).
  void ClickLink(size_t index);
  const THtmlText& Page() const { return page_; }
  // A link's address as the view navigates to it: a relative one made whole against the
  // folder of the page shown.
  std::u16string Resolve(const std::u16string& href) const;

 private:
  // Reads and shows the page at `address` (its navigation already reported).
  void Load(const std::u16string& address);
  ui::RichEdit view_;
  std::u16string folder_;  // of the page shown, for relative links
  THtmlText page_;
};

}  // namespace vr::script::win
