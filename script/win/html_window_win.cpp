#include "script/win/html_window_win.hpp"

#include <richedit.h>

#include <algorithm>
#include <cwchar>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"

namespace vr::script::win {

using vr::win::W;
using vr::win::WP;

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
  return CallNextHookEx(MouseHookHandle, code, message, mouseData);
}

namespace {

const wchar_t kWindowClass[] = L"THtmlWindow";
constexpr COLORREF kGradientFrom = RGB(0x00, 0x40, 0x80);  // $00804000
constexpr COLORREF kGradientTo = RGB(0xA6, 0xCA, 0xF0);    // clSkyBlue

const wchar_t* RichEditClass() {
  static const wchar_t* cls = [] {
    if (LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";
    LoadLibraryW(L"riched20.dll");
    return L"RichEdit20W";
  }();
  return cls;
}

bool ReadFileBytes(const std::u16string& path, std::string& out) {
  HANDLE f = CreateFileW(WP(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart < (16 << 20);
  if (ok) {
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = out.empty() || (ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &read, nullptr) && read == out.size());
  }
  CloseHandle(f);
  return ok;
}

bool IsAbsolute(const std::u16string& a) {
  return (a.size() >= 2 && a[1] == u':') || (!a.empty() && (a[0] == u'\\' || a[0] == u'/'));
}

// Escape in the page is the Close button's (it is the window's cancel button).
LRESULT CALLBACK PageViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, L"VrPageViewProc"));
  if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {
    PostMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(hwnd, L"VrPageViewProc");
  }
  return CallWindowProcW(old, hwnd, msg, wp, lp);
}

}  // namespace

// ---- The page view -----------------------------------------------------------------------

TRichEditBrowser::TRichEditBrowser(HWND parent, int id, bool scrollbars) {
  DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
  if (scrollbars) style |= WS_VSCROLL;
  hwnd_ = CreateWindowExW(0, RichEditClass(), L"", style, 0, 0, 10, 10, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) throw vr::EOSError(u"The page view could not be created");
  SetPropW(hwnd_, L"VrPageViewProc",
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageViewProc))));
  SendMessageW(hwnd_, EM_SETEVENTMASK, 0, ENM_LINK);
  SendMessageW(hwnd_, EM_AUTOURLDETECT, FALSE, 0);
}

TRichEditBrowser::~TRichEditBrowser() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void TRichEditBrowser::Navigate(const std::u16string& address) {
  std::u16string path = address;
  if (path.size() >= 8 && SameTextAscii(path.substr(0, 8), u"file:///")) path = path.substr(8);
  for (auto& c : path)
    if (c == u'/') c = u'\\';
  if (!path.empty() && !IsAbsolute(path) && !folder_.empty()) path = folder_ + path;
  std::string bytes;
  if (path.find(u"://") == std::u16string::npos && ReadFileBytes(path, bytes)) {
    page_ = HtmlToText(bytes);
    const size_t slash = path.find_last_of(u"\\");
    folder_ = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  } else {
    page_ = THtmlText{};
    page_.Text = u"This page cannot be shown here:\n" + address;
  }
  std::u16string text = page_.Text;
  for (auto& c : text)
    if (c == u'\n') c = u'\r';  // one character per line break, as the control keeps them
  SetWindowTextW(hwnd_, WP(text));
  for (const THtmlLink& l : page_.Links) {
    CHARRANGE r{static_cast<LONG>(l.Start), static_cast<LONG>(l.Start + l.Length)};
    SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_LINK | CFM_UNDERLINE | CFM_COLOR;
    cf.dwEffects = CFE_LINK | CFE_UNDERLINE;
    cf.crTextColor = RGB(0, 0, 0xCC);
    SendMessageW(hwnd_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  SendMessageW(hwnd_, EM_SETSEL, 0, 0);
  if (OnTitleChange && !page_.Title.empty()) OnTitleChange(page_.Title);
}

bool TRichEditBrowser::HandleNotify(const NMHDR* header) {
  if (!header || header->hwndFrom != hwnd_ || header->code != EN_LINK) return false;
  const auto* e = reinterpret_cast<const ENLINK*>(header);
  if (e->msg != WM_LBUTTONUP) return true;
  for (size_t i = 0; i < page_.Links.size(); ++i) {
    const THtmlLink& l = page_.Links[i];
    if (static_cast<size_t>(e->chrg.cpMin) >= l.Start && static_cast<size_t>(e->chrg.cpMin) < l.Start + l.Length) {
      ClickLink(i);
      break;
    }
  }
  return true;
}

void TRichEditBrowser::ClickLink(size_t index) {
  if (index >= page_.Links.size()) return;
  const AnsiString href = page_.Links[index].Href;  // the page may change under the handler
  if (OnBeforeNavigate && OnBeforeNavigate(href)) return;
  Navigate(AnsiToUtf16(href));
}

// ---- The window ----------------------------------------------------------------------------

THtmlWindow::THtmlWindow(THtmlWindowHost& host, HWND owner, THtmlWindowFlags flags) : host_(host) {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  // With "alwaysontop" the desktop is the parent; otherwise the application's window.
  HWND parent = (flags & hwfAlwaysOnTop) ? nullptr : owner;
  hwnd_ = CreateWindowExW(0, kWindowClass, L"HtmlWindow", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 500, 300,
                          parent, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) throw vr::EOSError(u"The HTML window could not be created");
  headerFont_ = CreateFontW(-19, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, L"Verdana");
  buttonFont_ = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Sans Serif");
  try {
    Build(flags);
  } catch (...) {
    // Not yet a window that frees itself: detach it first.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    throw;
  }
}

void THtmlWindow::Build(THtmlWindowFlags flags) {
  closeBtn_ = CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 75,
                              25, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_HTML_CLOSE)),
                              GetModuleHandleW(nullptr), nullptr);
  SendMessageW(closeBtn_, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);
  browser_ = std::make_unique<TRichEditBrowser>(hwnd_, IDC_HTML_PAGE, !(flags & hwfNoScrollbars));
  browser_->OnBeforeNavigate = [this](const AnsiString& url) { return BeforeNavigate(url); };
  browser_->OnTitleChange = [this](const std::u16string& title) {
    if (hwnd_) SetWindowTextW(hwnd_, WP(title));
  };
  MouseHookHandle = SetWindowsHookExW(WH_MOUSE, HtmlWindowMouseHook, nullptr, GetCurrentThreadId());
  SetHtmlWindowFlags(flags);
}

THtmlWindow::~THtmlWindow() {
  if (MouseHookHandle) {
    UnhookWindowsHookEx(MouseHookHandle);
    MouseHookHandle = nullptr;
  }
  browser_.reset();
  if (headerFont_) DeleteObject(headerFont_);
  if (buttonFont_) DeleteObject(buttonFont_);
}

void THtmlWindow::SetHtmlWindowFlags(THtmlWindowFlags flags) {
  FHtmlWindowFlags = flags;
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  if (flags & hwfNoResize) {
    style &= ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
    ex |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
    ex &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME);
  }
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex);
  BlockContextMenu = !(flags & hwfEnableContextMenu);
  ShowWindow(closeBtn_, (flags & hwfNoCloseButton) ? SW_HIDE : SW_SHOW);
  SetWindowPos(hwnd_, (flags & hwfAlwaysOnTop) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (IsWindowVisible(hwnd_)) ShowWindow(hwnd_, (flags & hwfMaximized) ? SW_MAXIMIZE : SW_RESTORE);
  Layout();
}

void THtmlWindow::SetSrc(const AnsiString& src) {
  FSrc = src;
  browser_->Navigate(AnsiToUtf16(src));
}

void THtmlWindow::SetHeader(const AnsiString& header) {
  FHeader = header;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void THtmlWindow::SetPosAndDimensions(int left, int top, int width, int height) {
  RECT cr{};
  GetClientRect(hwnd_, &cr);
  THtmlWindowPlacement p = ComputeHtmlWindowPlacement(FHtmlWindowFlags, left, top, width, height,
                                                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (width <= 0) p.ClientWidth = cr.right - cr.left > 0 ? cr.right : HtmlWindowDesignClientWidth;
  if (height <= 0) p.ClientHeight = HtmlWindowDesignClientHeight;
  RECT wr{0, 0, p.ClientWidth, p.ClientHeight};
  AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, nullptr, p.Left, p.Top, wr.right - wr.left, wr.bottom - wr.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

void THtmlWindow::Show() {
  if ((FHtmlWindowFlags & hwfAlwaysOnTop) && host_.owner_) ShowWindow(host_.owner_, SW_HIDE);
  ShowWindow(hwnd_, (FHtmlWindowFlags & hwfMaximized) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void THtmlWindow::Close() {
  if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void THtmlWindow::Layout() {
  if (!hwnd_) return;
  RECT cr{};
  GetClientRect(hwnd_, &cr);
  const int top = (FHtmlWindowFlags & hwfNoHeader) ? 0 : HtmlWindowTopPanelHeight;
  const int bottom = (FHtmlWindowFlags & hwfNoCloseButton) ? 0 : HtmlWindowBottomPanelHeight;
  const int pageBottom = cr.bottom - bottom - (bottom ? 2 : 0);  // the bevel above the button band
  if (browser_) {
    const int height = std::max(0, pageBottom - top);
    MoveWindow(browser_->Handle(), 0, top, cr.right, height, TRUE);
    // A small margin around the page's text.
    RECT text{6, 4, std::max<LONG>(6, cr.right - 6), std::max<LONG>(4, height - 4)};
    SendMessageW(browser_->Handle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&text));
  }
  MoveWindow(closeBtn_, cr.right - 75 - 8, cr.bottom - bottom + 3, 75, 25, TRUE);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void THtmlWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT cr{};
  GetClientRect(hwnd_, &cr);
  if (!(FHtmlWindowFlags & hwfNoHeader)) {
    RECT band{0, 0, cr.right, HtmlWindowTopPanelHeight};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The line under the header: a gradient, left to right.
    const int y0 = HtmlWindowTopPanelHeight - 6;
    for (int x = 0; x < cr.right; ++x) {
      const int t = cr.right > 1 ? x * 255 / (cr.right - 1) : 0;
      auto mix = [t](int a, int b) { return a + (b - a) * t / 255; };
      const COLORREF c = RGB(mix(GetRValue(kGradientFrom), GetRValue(kGradientTo)),
                             mix(GetGValue(kGradientFrom), GetGValue(kGradientTo)),
                             mix(GetBValue(kGradientFrom), GetBValue(kGradientTo)));
      HPEN pen = CreatePen(PS_SOLID, 1, c);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, x, y0, nullptr);
      LineTo(dc, x, HtmlWindowTopPanelHeight);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    RECT text{0, 0, cr.right, 30};
    HGDIOBJ oldFont = SelectObject(dc, headerFont_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const std::u16string caption = u" " + AnsiToUtf16(FHeader);
    DrawTextW(dc, WP(caption), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
  }
  if (!(FHtmlWindowFlags & hwfNoCloseButton)) {
    RECT band{0, cr.bottom - HtmlWindowBottomPanelHeight - 2, cr.right, cr.bottom};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    RECT bevel{0, band.top, cr.right, band.top + 2};
    DrawEdge(dc, &bevel, EDGE_ETCHED, BF_TOP);
  }
  EndPaint(hwnd_, &ps);
}

bool THtmlWindow::BeforeNavigate(const AnsiString& url) {
  THtmlLinkHandler handler(FHtmlActions, host_.Run, [this] { Close(); });
  return handler.BeforeNavigate(url);
}

LRESULT CALLBACK THtmlWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    reinterpret_cast<THtmlWindow*>(cs->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<THtmlWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  ++self->busy_;
  LRESULT r = 0;
  try {
    r = self->Handle(msg, wp, lp);
  } catch (const vr::Exception& e) {
    if (self->host_.OnError) self->host_.OnError(AnsiToUtf16(e.ClassName()), e.Message());
  } catch (const std::exception& e) {
    if (self->host_.OnError) self->host_.OnError(u"Exception", Utf8ToUtf16(e.what()));
  }
  --self->busy_;
  // The window frees itself once closed, after the handler that closed it has returned.
  if (self->destroyed_ && self->busy_ == 0) delete self;
  return r;
}

LRESULT THtmlWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND: {
      RECT cr{};
      GetClientRect(hwnd_, &cr);
      FillRect(reinterpret_cast<HDC>(wp), &cr, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NOTIFY:
      if (browser_ && browser_->HandleNotify(reinterpret_cast<const NMHDR*>(lp))) return 0;
      break;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_HTML_CLOSE && HIWORD(wp) == BN_CLICKED) {
        Close();
        return 0;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_NCDESTROY: {
      HWND h = hwnd_;
      hwnd_ = nullptr;
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      destroyed_ = true;
      host_.Closed(this);
      return DefWindowProcW(h, msg, wp, lp);
    }
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// ---- The host ---------------------------------------------------------------------------------

THtmlWindowHost::THtmlWindowHost(std::function<void(TVRAction&)> run, HWND owner) : Run(std::move(run)), owner_(owner) {
  OnError = [this](const std::u16string&, const std::u16string& message) {
    MessageBoxW(owner_, WP(message), L"Vantorel", MB_OK | MB_ICONERROR);
  };
}

THtmlWindowHost::~THtmlWindowHost() {
  if (current_ && current_->Handle()) DestroyWindow(current_->Handle());
  current_ = nullptr;
}

void THtmlWindowHost::Closed(THtmlWindow* window) {
  if (current_ == window) current_ = nullptr;
}

void THtmlWindowHost::ShowHtmlWindow(const THtmlWindowRequest& request) {
  if (current_ && current_->Handle()) DestroyWindow(current_->Handle());
  current_ = nullptr;
  auto* w = new THtmlWindow(*this, owner_, request.HtmlWindowFlags);
  current_ = w;
  try {
    w->SetSrc(request.Src);
    w->SetHeader(request.Header);
    w->SetHtmlActions(request.HtmlActions);
    w->SetPosAndDimensions(request.Left, request.Top, request.Width, request.Height);
    w->Show();
  } catch (...) {
    if (w->Handle()) DestroyWindow(w->Handle());
    throw;
  }
}

}  // namespace vr::script::win
