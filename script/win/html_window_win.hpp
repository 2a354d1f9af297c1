// The HTML window: an optional header band, the page, an optional Close button. One
// window at a time; it frees itself when closed. The page is shown by the system's web
// browser control where the system has a browser engine, and by our own text view
// (the page's text and links) where it has none (Wine here).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/ui/window.hpp"
#include "script/html_window.hpp"
#include "script/win/html_page_window_win.hpp"
#include "script/win/page_text_view_win.hpp"

namespace vr::script::win {

constexpr int IDC_HTML_CLOSE = IDCANCEL;  // the Close button
constexpr int IDC_HTML_PAGE = 1101;       // the page view

// The hook of the window shown last (each window has its own, installed while it lives),
// and the context-menu switch (True at program start; the last window shown decides).
extern HHOOK MouseHookHandle;
extern bool BlockContextMenu;
LRESULT CALLBACK HtmlWindowMouseHook(int code, WPARAM message, LPARAM mouseData);

// Which page view the windows use: the browser where the system's engine is there.
// (A host may also be given a page view of its own: Supplied.)
enum class THtmlPageView { TextView, WebBrowser, Supplied };
THtmlPageView ChooseHtmlPageView();

class THtmlWindowHost;

class THtmlWindow : public ui::Window {
 public:
  THtmlWindow(THtmlWindowHost& host, HWND owner, THtmlWindowFlags flags);
  ~THtmlWindow() override;

  void SetHtmlWindowFlags(THtmlWindowFlags flags);
  // The page the HTML action opens: any address the page view takes, also one on
  // another computer (the user's script named it).
  void SetSrc(const AnsiString& src);
  void SetHeader(const AnsiString& header);
  void SetHtmlActions(THtmlActionList* actions) { FHtmlActions = actions; }
  void SetPosAndDimensions(int left, int top, int width, int height);
  void Show();
  void Close();

  THtmlWindowFlags HtmlWindowFlags() const { return FHtmlWindowFlags; }
  const AnsiString& Src() const { return FSrc; }
  const AnsiString& Header() const { return FHeader; }
  IHtmlBrowser& Browser() { return *browser_; }
  // The text view, when the window shows its pages in it (none with the browser).
  TRichEditBrowser* TextView() { return textView_; }
  THtmlPageView PageView() const { return pageView_; }
  HHOOK Hook() const { return hook_; }
  // True when the page shown in `frame` is one of the user's own, whose "action:" links
  // run their groups.
  bool IsOwnPage(THtmlFrameId frame = HtmlTopFrame) const { return origins_.IsOwn(frame); }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnSize(int width, int height) override { Layout(); }
  void OnPaint(HDC dc, const RECT& dirty) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  bool OnButtonClicked(int id) override;
  void OnFinalMessage() override;
  void OnError(const std::u16string& className, const std::u16string& message) override;

 private:
  friend class THtmlWindowHost;
  void Build(THtmlWindowFlags flags);
  void Layout();
  bool BeforeNavigate(const AnsiString& url, THtmlFrameId frame);

  THtmlWindowHost& host_;
  HWND closeBtn_ = nullptr;
  HHOOK hook_ = nullptr;
  std::unique_ptr<IHtmlPageWindow> browser_;
  TRichEditBrowser* textView_ = nullptr;
  THtmlPageView pageView_ = THtmlPageView::TextView;
  THtmlPageOrigins origins_;
  HWND pageWindow_ = nullptr;
  AnsiString FSrc, FHeader;
  THtmlActionList* FHtmlActions = nullptr;
  THtmlWindowFlags FHtmlWindowFlags = 0;
  int navigating_ = 0;      // navigation reports of the page view running
  bool selfOwned_ = false;  // set by the host once built: the window then frees itself
};

// Shows the HTML windows of HTML-window actions: frees the open window before it
// creates the next; asked from a handler of the open window itself (a link's group),
// it replaces the window once that handler has returned. Links' groups run through
// `run` (the program's action runner); a failure in a link goes to `onError` (an error
// box by default).
class THtmlWindowHost : public IHtmlWindowHost {
 public:
  explicit THtmlWindowHost(std::function<void(TVRAction&)> run, HWND owner = nullptr);
  ~THtmlWindowHost() override;
  void ShowHtmlWindow(const THtmlWindowRequest& request) override;

  // The one open window, or none.
  THtmlWindow* HtmlWindow() const { return current_; }
  std::function<void(TVRAction&)> Run;
  std::function<void(const std::u16string& className, const std::u16string& message)> OnError;
  // Makes the page view of the windows shown from now on, when set; otherwise they take
  // the browser or the text view, as the system allows.
  THtmlPageViewFactory MakePageView;

 private:
  friend class THtmlWindow;
  void Closed(THtmlWindow* window);
  void Replace(const THtmlWindowRequest& request);
  void ReplacePending();
  HWND owner_;
  THtmlWindow* current_ = nullptr;
  std::optional<THtmlWindowRequest> pending_;
};

}  // namespace vr::script::win
