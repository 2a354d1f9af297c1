// The HTML window's decisions: what a link does ("action:" runs a named group,
// "close:" closes, anything else navigates), where the window goes and how large it
// is, and a small reader that turns a page into text and links for the built-in page
// view. The window itself is in script/win/html_window_win.*.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
// forward-slash form, or a file: URL naming a host. Opening such a page sends the user's
// network credentials to that host (see THtmlPageOrigins::MayOpenOnOtherComputer).
bool IsNetworkAddress(std::u16string_view address);

// An address as pages are compared: a file: URL as the path it names (its percent escapes
// decoded), the slashes of a path as backslashes, without the fragment, ASCII letters in
// lower case.
std::u16string HtmlPageLocation(std::u16string_view address);
// The same with the letters' case kept: the path a file: URL names, as it is read.
std::u16string HtmlPagePath(std::u16string_view address);
// The share (\\host\share) or the web site (scheme://host:port) of an address; empty for
// a page of this computer's own file system and for anything else.
std::u16string HtmlPageSite(std::u16string_view address);
// True for a page of this computer's file system: a drive or rooted path, a relative
// path, or a file: URL that names no other computer.
bool IsPageOnThisComputer(std::u16string_view address);

// A frame of the window's page: the page itself, or one of its frames (an id that the
// page view gives each frame for as long as it lives).
using THtmlFrameId = std::uintptr_t;
constexpr THtmlFrameId HtmlTopFrame = 0;

// Which of the pages shown are the user's own: the page the HTML action names (the
// user's script wrote it), the other pages of its share or web site, and the pages on
// this computer reached from those. Only these run "action:" links; a page that came from
// the network does not run the user's groups. Kept per frame, from the page view's reports.
class THtmlPageOrigins {
 public:
  // The action's page, about to be navigated to.
  void Start(std::u16string_view src);
  // `frame` is about to navigate to `url` (an ordinary address, not yet shown).
  void Navigating(std::u16string_view url, THtmlFrameId frame);
  // `frame` shows `url` now; the page's frames of before are gone when the page changes.
  void Navigated(std::u16string_view url, THtmlFrameId frame);
  // True when the page shown in `frame` is one of the user's own.
  bool IsOwn(THtmlFrameId frame) const;
  // The address of the page shown in `frame` (empty when none is known).
  std::u16string Shown(THtmlFrameId frame) const;
  // True for the action's page and the pages of its share or site.
  bool NamedByScript(std::u16string_view url) const;
  // True when `frame` may go to `url`, a page on another computer: the page the script
  // names and the other pages of its share, any such page from one of the user's own
  // pages on this computer, and the other pages of the share the frame's page came from.
  // A page that came from the network (a web page, a share, a page of this computer
  // reached from one) leads to no other computer: opening one sends the user's Windows
  // sign-in to the computer that page chose.
  bool MayOpenOnOtherComputer(std::u16string_view url, THtmlFrameId frame) const;

 private:
  struct TPage {
    std::u16string Address;
    bool Own = false;
  };
  bool OwnTarget(std::u16string_view url, THtmlFrameId from) const;
  std::u16string src_, srcSite_;
  bool startPending_ = false;
  std::map<THtmlFrameId, TPage> shown_, pending_;
};

// The page area of the window: the platform's web browser control, or where there is
// none a small view of our own that shows the page's text and links. Both report their
// navigations as the browser control does: the one Navigate starts, every link's and
// every frame's, each before it happens and once its page is shown.
class IHtmlBrowser {
 public:
  virtual ~IHtmlBrowser() = default;
  // Shows the page at `address` (a file path or a URL, as the browser takes it).
  virtual void Navigate(const std::u16string& address) = 0;
  // Before every navigation of the page or of one of its frames: True cancels it.
  std::function<bool(const AnsiString& url, THtmlFrameId frame)> OnBeforeNavigate;
  // The page at `url` is shown in `frame`.
  std::function<void(const AnsiString& url, THtmlFrameId frame)> OnNavigateComplete;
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
