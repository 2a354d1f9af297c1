// The page view of the HTML window as the window holds it: a child window that shows
// pages and reports its navigations through IHtmlBrowser (the browser control, the
// text view, or a view a host is given).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "script/html_window.hpp"

namespace vr::script::win {

class IHtmlPageWindow : public IHtmlBrowser {
 public:
  virtual HWND Handle() const = 0;
  // The window's WM_NOTIFY: True when it was the view's.
  virtual bool HandleNotify(const NMHDR*) { return false; }
};
using THtmlPageViewFactory = std::function<std::unique_ptr<IHtmlPageWindow>(HWND parent, int id, bool scrollbars)>;

}  // namespace vr::script::win
