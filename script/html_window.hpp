// The HTML window's decisions: what a link does ("action:" runs a named group,
// "close:" closes, anything else navigates), where the window goes and how large it
// is, and a small reader that turns a page into text and links for the built-in page
// view. The window itself is in script/win/html_window_win.*.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "script/actions.hpp"

namespace vr::script {

// The designed form: client area, header band and button band heights.
constexpr int HtmlWindowDesignClientWidth = 492;
constexpr int HtmlWindowDesignClientHeight = 266;
constexpr int HtmlWindowTopPanelHeight = 36;
constexpr int HtmlWindowBottomPanelHeight = 31;

enum class THtmlNavigation { Navigate, RunAction, Close };

// What the window does before navigating to `url` (8-bit, not yet trimmed).
struct THtmlLinkDecision {
  THtmlNavigation Kind = THtmlNavigation::Navigate;
  AnsiString ActionName;  // for RunAction: the text after "action:", trimmed
};
THtmlLinkDecision DecideHtmlLink(std::string_view url);

// The link handling of one window: runs "action:" groups through `run` (the program's
// action runner) and asks `close` for "close:". Returns True when the navigation is
// cancelled. An unknown group raises vr::Exception with the "Unknown action" text.
class THtmlLinkHandler {
 public:
  THtmlLinkHandler(THtmlActionList* actions, std::function<void(TVRAction&)> run, std::function<void()> close)
      : FActions(actions), FRun(std::move(run)), FClose(std::move(close)) {}
  bool BeforeNavigate(std::string_view url);

 private:
  THtmlActionList* FActions;
  std::function<void(TVRAction&)> FRun;
  std::function<void()> FClose;
};

// The window's outer placement from the request. Left and Top are screen coordinates
// of the window's edge; ClientWidth/ClientHeight the client area it asks for.
struct THtmlWindowPlacement {
  int ClientWidth = HtmlWindowDesignClientWidth;
  int ClientHeight = HtmlWindowDesignClientHeight;
  int Left = 0, Top = 0;
  bool ShowHeader = true, ShowCloseButton = true;
};
THtmlWindowPlacement ComputeHtmlWindowPlacement(THtmlWindowFlags flags, int left, int top, int width, int height,
                                                int screenWidth, int screenHeight);

// True for an address on another computer: a UNC path (\\host\share\...), its
// forward-slash form, or a file: URL naming a host. Such a page is not opened: opening it
// would send the user's network credentials to that host.
bool IsNetworkAddress(std::u16string_view address);

// The page area of the window. The platform's web browser control would sit behind
// it; where there is none, a small view of our own shows the page's text and links.
class IHtmlBrowser {
 public:
  virtual ~IHtmlBrowser() = default;
  // Shows the page at `address` (a file path or a URL, as the browser takes it).
  virtual void Navigate(const std::u16string& address) = 0;
  // Before every navigation, also a link's: True cancels it.
  std::function<bool(const AnsiString& url)> OnBeforeNavigate;
  // The page's title, once it is known.
  std::function<void(const std::u16string& title)> OnTitleChange;
};

// A page as the built-in view shows it: its text (lines separated by "\n"), its title
// and its links as character ranges of the text with their targets.
struct THtmlLink {
  size_t Start = 0, Length = 0;
  AnsiString Href;
};
struct THtmlText {
  std::u16string Text;
  std::u16string Title;
  std::vector<THtmlLink> Links;
};
// Reads HTML (8-bit text; UTF-8 when it carries a UTF-8 byte order mark or declares
// charset utf-8): keeps the text, breaks lines at block elements, drops script and
// style contents and comments, and decodes the common character references.
THtmlText HtmlToText(std::string_view html);

}  // namespace vr::script
