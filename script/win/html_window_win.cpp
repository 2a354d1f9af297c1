#include "script/win/html_window_win.hpp"

#include <algorithm>
#include <cwchar>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/ui/web_browser.hpp"
#include "platform/win/wstr.hpp"
#include "script/win/web_browser_view_win.hpp"

namespace vr::script::win {

HHOOK MouseHookHandle = nullptr;
bool BlockContextMenu = true;

LRESULT CALLBACK HtmlWindowMouseHook(int code, WPARAM message, LPARAM mouseData) {
  if (code >= 0 && (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP)) {
    const auto* data = reinterpret_cast<const MOUSEHOOKSTRUCT*>(mouseData);
    wchar_t name[64] = {};
    if (data && GetClassNameW(data->hwnd, name, 64) > 0 && wcscmp(name, L"Internet Explorer_Server") == 0 &&
        BlockContextMenu)
      return 2;  // the browser's document window does not get the click
  }
  return CallNextHookEx(nullptr, code, message, mouseData);
}

THtmlPageView ChooseHtmlPageView() {
  return ui::WebBrowserEngineAvailable() ? THtmlPageView::WebBrowser : THtmlPageView::TextView;
}

namespace {
constexpr COLORREF kGradientFrom = RGB(0x00, 0x40, 0x80);  // $00804000
constexpr COLORREF kGradientTo = RGB(0xA6, 0xCA, 0xF0);    // clSkyBlue
constexpr int kBevel = 2;                                  // design pixels
constexpr int kButtonWidth = 75, kButtonHeight = 25;
constexpr UINT kReplaceMessage = WM_APP + 0x48;  // the host's deferred replacement
}  // namespace

// ---- The window ----------------------------------------------------------------------------

THtmlWindow::THtmlWindow(THtmlWindowHost& host, HWND owner, THtmlWindowFlags flags) : host_(host) {
  Spec winSpec;
  winSpec.className = L"THtmlWindow";
  winSpec.title = u"HtmlWindow";
  winSpec.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // With "alwaysontop" the desktop is the parent; otherwise the application's window.
  winSpec.parent = (flags & hwfAlwaysOnTop) ? nullptr : owner;
  winSpec.clientWidth = HtmlWindowDesignClientWidth;
  winSpec.clientHeight = HtmlWindowDesignClientHeight;
  winSpec.centre = false;
  if (!Create(winSpec)) throw vr::EOSError(u"The HTML window could not be created");
  try {
    Build(flags);
  } catch (...) {
    Window::Destroy();  // not yet a window that frees itself
    throw;
  }
}

void THtmlWindow::Build(THtmlWindowFlags flags) {
  closeBtn_ = AddControl(L"BUTTON", u"Close", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, IDC_HTML_CLOSE,
                         ui::PointFont(L"MS Sans Serif", 8), 0, 0, kButtonWidth, kButtonHeight);
  const bool scrollbars = !(flags & hwfNoScrollbars);
  if (host_.MakePageView) {
    browser_ = host_.MakePageView(Handle(), IDC_HTML_PAGE, scrollbars);
    if (!browser_) throw vr::EOSError(u"The page view could not be created");
    pageView_ = THtmlPageView::Supplied;
  } else if (ChooseHtmlPageView() == THtmlPageView::WebBrowser) {
    browser_ = std::make_unique<TWebBrowserView>(Handle(), IDC_HTML_PAGE, scrollbars);
    pageView_ = THtmlPageView::WebBrowser;
  } else {
    auto view = std::make_unique<TRichEditBrowser>(Handle(), IDC_HTML_PAGE, scrollbars);
    textView_ = view.get();
    browser_ = std::move(view);
    pageView_ = THtmlPageView::TextView;
  }
  pageWindow_ = browser_->Handle();
  // The page's text follows the display scale (the browser draws its own).
  if (pageView_ != THtmlPageView::WebBrowser) SetControlFont(pageWindow_, ui::PointFont(L"Tahoma", 8));
  // An unknown group, a failing one or a refused link is shown as the window's errors
  // are, and the navigation is cancelled: the page stays (the browser view calls this
  // inside COM, where nothing may be thrown).
  browser_->OnBeforeNavigate = [this](const AnsiString& url, THtmlFrameId frame) {
    // The browser reports from inside its own call, not from a message of this window:
    // a link's group that opens another HTML window must wait until the report returns.
    ++navigating_;
    const bool cancelled = Guarded([&] { return BeforeNavigate(url, frame); }, true);
    --navigating_;
    return cancelled;
  };
  browser_->OnNavigateComplete = [this](const AnsiString& url, THtmlFrameId frame) {
    origins_.Navigated(AnsiToUtf16(url), frame);
  };
  browser_->OnTitleChange = [this](const std::u16string& title) {
    if (Handle()) SetTitle(title);
  };
  // The window's own hook: it goes with the window, whatever other windows do.
  hook_ = SetWindowsHookExW(WH_MOUSE, HtmlWindowMouseHook, nullptr, GetCurrentThreadId());
  MouseHookHandle = hook_;
  SetHtmlWindowFlags(flags);
}

THtmlWindow::~THtmlWindow() {
  if (hook_) UnhookWindowsHookEx(hook_);
  if (MouseHookHandle == hook_) MouseHookHandle = nullptr;
  textView_ = nullptr;
  browser_.reset();
}

void THtmlWindow::SetHtmlWindowFlags(THtmlWindowFlags flags) {
  FHtmlWindowFlags = flags;
  LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  LONG_PTR ex = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
  if (flags & hwfNoResize) {
    style &= ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
    ex |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
    ex &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME);
  }
  SetWindowLongPtrW(Handle(), GWL_STYLE, style);
  SetWindowLongPtrW(Handle(), GWL_EXSTYLE, ex);
  BlockContextMenu = !(flags & hwfEnableContextMenu);
  ShowWindow(closeBtn_, (flags & hwfNoCloseButton) ? SW_HIDE : SW_SHOW);
  SetWindowPos(Handle(), (flags & hwfAlwaysOnTop) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (IsWindowVisible(Handle())) ShowWindow(Handle(), (flags & hwfMaximized) ? SW_MAXIMIZE : SW_RESTORE);
  Layout();
}

void THtmlWindow::SetSrc(const AnsiString& src) {
  FSrc = src;
  const std::u16string address = AnsiToUtf16(src);
  origins_.Start(address);
  browser_->Navigate(address);
}

void THtmlWindow::SetHeader(const AnsiString& header) {
  FHeader = header;
  InvalidateRect(Handle(), nullptr, FALSE);
}

void THtmlWindow::SetPosAndDimensions(int left, int top, int width, int height) {
  // The script's sizes and places are pixels; the designed size and the bands follow the
  // display scale.
  THtmlWindowPlacement p = ComputeHtmlWindowPlacement(FHtmlWindowFlags, left, top, width, height,
                                                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  p.ClientWidth = width > 0 ? width : Scale(HtmlWindowDesignClientWidth);
  if (height > 0) {
    p.ClientHeight = height;
    if (p.ShowCloseButton) p.ClientHeight += Scale(HtmlWindowBottomPanelHeight);
    if (p.ShowHeader) p.ClientHeight += Scale(HtmlWindowTopPanelHeight);
  } else {
    p.ClientHeight = Scale(HtmlWindowDesignClientHeight);
  }
  ui::SetClientSize(Handle(), p.ClientWidth, p.ClientHeight);
  SetWindowPos(Handle(), nullptr, p.Left, p.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

void THtmlWindow::Show() {
  if ((FHtmlWindowFlags & hwfAlwaysOnTop) && host_.owner_) ShowWindow(host_.owner_, SW_HIDE);
  ShowWindow(Handle(), (FHtmlWindowFlags & hwfMaximized) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(Handle());
}

void THtmlWindow::Close() {
  if (Handle()) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void THtmlWindow::Layout() {
  if (!Handle()) return;
  RECT cr{};
  GetClientRect(Handle(), &cr);
  const int top = (FHtmlWindowFlags & hwfNoHeader) ? 0 : Scale(HtmlWindowTopPanelHeight);
  const int bottom = (FHtmlWindowFlags & hwfNoCloseButton) ? 0 : Scale(HtmlWindowBottomPanelHeight);
  const int pageBottom = cr.bottom - bottom - (bottom ? Scale(kBevel) : 0);  // the bevel above the button band
  const int height = std::max(0, pageBottom - top);
  if (pageWindow_) MoveWindow(pageWindow_, 0, top, cr.right, height, TRUE);
  if (textView_) {
    // A small margin around the page's text.
    RECT text{Scale(6), Scale(4), std::max<LONG>(Scale(6), cr.right - Scale(6)),
              std::max<LONG>(Scale(4), height - Scale(4))};
    SendMessageW(pageWindow_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&text));
  }
  MoveWindow(closeBtn_, cr.right - Scale(kButtonWidth + 8), cr.bottom - bottom + Scale(3), Scale(kButtonWidth),
             Scale(kButtonHeight), TRUE);
  InvalidateRect(Handle(), nullptr, FALSE);
}

void THtmlWindow::OnPaint(HDC dc, const RECT&) {
  RECT cr{};
  GetClientRect(Handle(), &cr);
  if (!(FHtmlWindowFlags & hwfNoHeader)) {
    const int bandHeight = Scale(HtmlWindowTopPanelHeight);
    RECT band{0, 0, cr.right, bandHeight};
    FillRect(dc, &band, ui::SolidBrush(RGB(255, 255, 255)));
    // The line under the header: a gradient, left to right.
    TRIVERTEX v[2] = {{0, bandHeight - Scale(6), static_cast<COLOR16>(GetRValue(kGradientFrom) << 8),
                       static_cast<COLOR16>(GetGValue(kGradientFrom) << 8),
                       static_cast<COLOR16>(GetBValue(kGradientFrom) << 8), 0},
                      {cr.right, bandHeight, static_cast<COLOR16>(GetRValue(kGradientTo) << 8),
                       static_cast<COLOR16>(GetGValue(kGradientTo) << 8),
                       static_cast<COLOR16>(GetBValue(kGradientTo) << 8), 0}};
    GRADIENT_RECT gr{0, 1};
    GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
    RECT text{0, 0, cr.right, Scale(30)};
    HGDIOBJ oldFont = SelectObject(dc, FontAt(ui::PixelFont(L"Verdana", 19, true)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const std::u16string caption = u" " + AnsiToUtf16(FHeader);
    DrawTextW(dc, vr::win::WP(caption), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
  }
  if (!(FHtmlWindowFlags & hwfNoCloseButton)) {
    RECT band{0, cr.bottom - Scale(HtmlWindowBottomPanelHeight + kBevel), cr.right, cr.bottom};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    RECT bevel{0, band.top, cr.right, band.top + Scale(kBevel)};
    DrawEdge(dc, &bevel, EDGE_ETCHED, BF_TOP);
  }
}

bool THtmlWindow::BeforeNavigate(const AnsiString& url, THtmlFrameId frame) {
  const THtmlLinkDecision d = DecideHtmlLink(url);
  const std::u16string target = AnsiToUtf16(TrimCtl(url));
  // A group runs from the user's own pages only: a page that came from the network does
  // not run the user's actions. The user is told why the link did nothing.
  if (d.Kind == THtmlNavigation::RunAction && !origins_.IsOwn(frame)) {
    const std::u16string page = origins_.Shown(frame);
    throw vr::Exception(u"The link \"" + target + u"\" was not run: its page" +
                        (page.empty() ? std::u16string() : u" (" + page + u")") +
                        u" came from the network. Action links run only on the page the HTML window opened, the "
                        u"other pages of its site or share, and the pages on this computer reached from them.");
  }
  // A page on another computer opens from the user's own pages on this computer and
  // where the script names it (its page, or another page of its share); a page that came
  // from the network does not lead there: opening it sends the user's Windows sign-in to
  // the computer that page chose.
  if (d.Kind == THtmlNavigation::Navigate && IsNetworkAddress(target) &&
      !origins_.MayOpenOnOtherComputer(target, frame)) {
    std::u16string page = origins_.Shown(frame);
    if (page.empty()) page = origins_.Shown(HtmlTopFrame);
    throw vr::Exception(u"The page " + target + u" is on another computer and was not opened: the link is on a page" +
                        (page.empty() ? std::u16string() : u" (" + page + u")") +
                        u" that came from the network, and opening it would send your Windows sign-in to that "
                        u"computer. Links to other computers open from your own pages on this computer.");
  }
  THtmlLinkHandler handler(FHtmlActions, host_.Run, [this] { Close(); });
  const bool cancelled = handler.BeforeNavigate(url);
  if (!cancelled) origins_.Navigating(target, frame);
  return cancelled;
}

LRESULT THtmlWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT cr{};
      GetClientRect(Handle(), &cr);
      FillRect(reinterpret_cast<HDC>(wp), &cr, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case kReplaceMessage:
      host_.ReplacePending();
      return 0;
  }
  return Window::HandleMessage(msg, wp, lp);
}

bool THtmlWindow::OnNotify(const NMHDR& header, LRESULT& result) {
  result = 0;
  return browser_ && browser_->HandleNotify(&header);
}

bool THtmlWindow::OnButtonClicked(int id) {
  if (id != IDC_HTML_CLOSE) return false;
  Close();
  return true;
}

void THtmlWindow::OnFinalMessage() {
  const bool owned = selfOwned_;
  host_.Closed(this);
  if (owned) delete this;  // the window frees itself once closed, after the handler that closed it
}

void THtmlWindow::OnError(const std::u16string& className, const std::u16string& message) {
  if (host_.OnError) host_.OnError(className, message);
}

// ---- The host ---------------------------------------------------------------------------------

THtmlWindowHost::THtmlWindowHost(std::function<void(TVRAction&)> run, HWND owner) : Run(std::move(run)), owner_(owner) {
  OnError = [this](const std::u16string&, const std::u16string& message) {
    ui::ShowMessage(owner_, message, ui::MessageKind::Error);
  };
}

THtmlWindowHost::~THtmlWindowHost() {
  pending_.reset();
  if (current_ && current_->Handle()) DestroyWindow(current_->Handle());
  current_ = nullptr;
}

void THtmlWindowHost::Closed(THtmlWindow* window) {
  if (current_ != window) return;
  current_ = nullptr;
  // A replacement asked for while the window was closing itself comes now.
  if (pending_) ReplacePending();
}

void THtmlWindowHost::ShowHtmlWindow(const THtmlWindowRequest& request) {
  if (current_ && (current_->InHandler() || current_->navigating_ > 0)) {
    // Asked from the open window's own handler (a link's group): the window is replaced
    // once that handler has returned, never destroyed under it.
    const bool posted = pending_.has_value();
    pending_ = request;
    if (!posted) PostMessageW(current_->Handle(), kReplaceMessage, 0, 0);
    return;
  }
  Replace(request);
}

void THtmlWindowHost::ReplacePending() {
  if (!pending_) return;
  const THtmlWindowRequest request = *pending_;
  pending_.reset();
  Replace(request);
}

void THtmlWindowHost::Replace(const THtmlWindowRequest& request) {
  if (current_ && current_->Handle()) DestroyWindow(current_->Handle());
  current_ = nullptr;
  auto* w = new THtmlWindow(*this, owner_, request.HtmlWindowFlags);
  w->selfOwned_ = true;
  current_ = w;
  try {
    // The actions first: a page view that shows its page at once (the text view) reports
    // that navigation before SetSrc returns.
    w->SetHtmlActions(request.HtmlActions);
    w->SetSrc(request.Src);
    w->SetHeader(request.Header);
    w->SetPosAndDimensions(request.Left, request.Top, request.Width, request.Height);
    w->Show();
  } catch (...) {
    if (w->Handle()) DestroyWindow(w->Handle());
    throw;
  }
}

}  // namespace vr::script::win
