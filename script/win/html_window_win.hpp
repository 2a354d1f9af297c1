// The HTML window: an optional header band, the page, an optional Close button.
// One window at a time; it frees itself when closed. The page is shown by a browser
// behind IHtmlBrowser: here the rich edit view below, which shows the page's text and
// its links (the Internet Explorer engine is not available on every system this runs
// on, and Wine has none).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "script/html_window.hpp"

namespace vr::script::win {

constexpr int IDC_HTML_CLOSE = IDCANCEL;  // the Close button
constexpr int IDC_HTML_PAGE = 1101;       // the page view

// Globals of the window: the open window's hook and the context-menu switch (True at
// program start; the last window shown decides).
extern HHOOK MouseHookHandle;
extern bool BlockContextMenu;
LRESULT CALLBACK HtmlWindowMouseHook(int code, WPARAM message, LPARAM mouseData);

// The page view over the system's rich edit control: the page's text, its title as
// the window caption, and its links, which go through OnBeforeNavigate when clicked.
class TRichEditBrowser : public IHtmlBrowser {
 public:
  TRichEditBrowser(HWND parent, int id, bool scrollbars);
  ~TRichEditBrowser() override;
  void Navigate(const std::u16string& address) override;
  HWND Handle() const { return hwnd_; }
  // The parent's WM_NOTIFY: True when it was this view's link click.
  bool HandleNotify(const NMHDR* header);
  // Clicks link `index` of the page (as EN_LINK does).
  void ClickLink(size_t index);
  const THtmlText& Page() const { return page_; }

 private:
  HWND hwnd_ = nullptr;
  std::u16string folder_;  // of the page shown, for relative links
  THtmlText page_;
};

class THtmlWindowHost;

class THtmlWindow {
 public:
  THtmlWindow(THtmlWindowHost& host, HWND owner, THtmlWindowFlags flags);
  ~THtmlWindow();
  HWND Handle() const { return hwnd_; }

  void SetHtmlWindowFlags(THtmlWindowFlags flags);
  void SetSrc(const AnsiString& src);
  void SetHeader(const AnsiString& header);
  void SetHtmlActions(THtmlActionList* actions) { FHtmlActions = actions; }
  void SetPosAndDimensions(int left, int top, int width, int height);
  void Show();
  void Close();

  THtmlWindowFlags HtmlWindowFlags() const { return FHtmlWindowFlags; }
  const AnsiString& Src() const { return FSrc; }
  const AnsiString& Header() const { return FHeader; }
  TRichEditBrowser& Browser() { return *browser_; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void Build(THtmlWindowFlags flags);
  void Layout();
  void Paint();
  bool BeforeNavigate(const AnsiString& url);

  THtmlWindowHost& host_;
  HWND hwnd_ = nullptr;
  HWND closeBtn_ = nullptr;
  HFONT headerFont_ = nullptr, buttonFont_ = nullptr;
  std::unique_ptr<TRichEditBrowser> browser_;
  AnsiString FSrc, FHeader;
  THtmlActionList* FHtmlActions = nullptr;
  THtmlWindowFlags FHtmlWindowFlags = 0;
  int busy_ = 0;
  bool destroyed_ = false;
};

// Shows the HTML windows of HTML-window actions: frees the open window before it
// creates the next. Links' groups run through `run` (the program's action runner);
// a failure in a link goes to `onError` (an error box by default).
class THtmlWindowHost : public IHtmlWindowHost {
 public:
  explicit THtmlWindowHost(std::function<void(TVRAction&)> run, HWND owner = nullptr);
  ~THtmlWindowHost() override;
  void ShowHtmlWindow(const THtmlWindowRequest& request) override;

  // The one open window, or none.
  THtmlWindow* HtmlWindow() const { return current_; }
  std::function<void(TVRAction&)> Run;
  std::function<void(const std::u16string& className, const std::u16string& message)> OnError;

 private:
  friend class THtmlWindow;
  void Closed(THtmlWindow* window);
  HWND owner_;
  THtmlWindow* current_ = nullptr;
};

}  // namespace vr::script::win
