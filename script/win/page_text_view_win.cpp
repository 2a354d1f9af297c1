/*
 * Shows HTML pages read from files as plain text with clickable links in a read-only rich edit.
 * Navigate and ClickLink both ask OnBeforeNavigate first and stop when it returns true; otherwise
 * Load reads the file, turns it into text, marks the links and reports the result. Two fields tie
 * the steps together: clicks are matched against the character ranges in page_, and folder_, set
 * by the last page read, completes relative addresses. The parent has to pass its WM_NOTIFY to
 * HandleNotify, or clicks on links do nothing.
 */
#include "script/win/page_text_view_win.hpp"

#include "platform/exceptions.hpp"
#include "platform/link_policy.hpp"
#include "platform/win/ui/links.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"

namespace vr::script::win {

namespace {

// Succeeds only with the whole file in `out`: a size of 16 MiB (16 << 20 bytes) or more, or a
// short read, gives false. An empty file is a success and skips ReadFile.
bool ReadFileBytes(const std::u16string& path, std::string& out) {
  HANDLE f = CreateFileW(vr::win::WP(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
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

// True for "C:\a.htm", "\a.htm" and "/a.htm". Any second character ':' counts, so "C:a.htm" does
// too.
bool IsAbsolute(const std::u16string& a) {
  return (a.size() >= 2 && a[1] == u':') || (!a.empty() && (a[0] == u'\\' || a[0] == u'/'));
}

constexpr wchar_t kOldProc[] = L"VrPageViewProc";

// Escape in the page is the Close button's (it is the window's cancel button).
LRESULT CALLBACK PageViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOldProc));
  if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {
    // Posted, not sent, so this procedure has returned before the parent acts on the command and
    // perhaps destroys the view.
    PostMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  // The last message a window gets: the subclassing is undone here, and `old`, read above, still
  // serves the final call.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(hwnd, kOldProc);
  }
  return CallWindowProcW(old, hwnd, msg, wp, lp);
}

}  // namespace

TRichEditBrowser::TRichEditBrowser(HWND parent, int id, bool scrollbars) {
  DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
  if (scrollbars) style |= WS_VSCROLL;
  view_.Attach(CreateWindowExW(0, ui::RichEdit::ClassName(), L"", style, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr));
  if (!view_) throw vr::EOSError(u"The page view could not be created");
  SetPropW(Handle(), kOldProc,
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageViewProc))));
  view_.EnableLinks(false);
}

TRichEditBrowser::~TRichEditBrowser() {
  // Destroying the parent destroys its children, so the control may already be gone by now.
  if (Handle() && IsWindow(Handle())) DestroyWindow(Handle());
}

void TRichEditBrowser::Navigate(const std::u16string& address) {
  if (OnBeforeNavigate && OnBeforeNavigate(Utf16ToAnsi(address), HtmlTopFrame)) return;
  Load(address);
}

std::u16string TRichEditBrowser::Resolve(const std::u16string& href) const {
  // An address with a scheme ("action:", "http:", "file:") or a whole path stays as it is.
  size_t i = 0;
  while (i < href.size() && ((href[i] >= u'a' && href[i] <= u'z') || (href[i] >= u'A' && href[i] <= u'Z'))) ++i;
  // Two letters at least make a scheme, so "C:" is left to IsAbsolute. With folder_ "C:\p\",
  // "sub/a.htm" becomes "C:\p\sub\a.htm", while "action:x" is returned unchanged.
  if ((i >= 2 && i < href.size() && href[i] == u':') || href.empty() || IsAbsolute(href) || folder_.empty())
    return href;
  std::u16string path = folder_ + href;
  for (auto& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

void TRichEditBrowser::Load(const std::u16string& address) {
  // The page is read from the path the address names (a file: URL's path included); web
  // pages are not read here.
  std::u16string path = address;
  if (path.size() >= 5 && SameTextAscii(Utf16ToAnsi(path.substr(0, 5)), "file:")) path = HtmlPagePath(address);
  for (auto& c : path)
    if (c == u'/') c = u'\\';
  const size_t hash = path.find(u'#');
  // The file name ends before the fragment: "a.htm#top" is read as "a.htm".
  if (hash != std::u16string::npos && path.find(u"://") == std::u16string::npos) path.resize(hash);
  if (!path.empty() && !IsAbsolute(path) && !folder_.empty()) path = folder_ + path;
  std::string bytes;
  if (path.find(u"://") == std::u16string::npos && ReadFileBytes(path, bytes)) {
    page_ = HtmlToText(bytes);
    const size_t slash = path.find_last_of(u"\\");
    // Keeps the trailing backslash, since the folder is simply put in front of relative names:
    // "C:\p\a.htm" gives "C:\p\". It changes only after a successful read, so a failed page leaves
    // the old folder in force.
    folder_ = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  } else {
    // Replacing the whole page also drops the old links, whose ranges would not fit the message.
    page_ = THtmlText{};
    page_.Text = u"This page cannot be shown here:\n" + address;
  }
  std::u16string text = page_.Text;
  // One character replaces one, so the Start and Length of the links still fit the text.
  for (auto& c : text)
    if (c == u'\n') c = u'\r';  // one character per line break, as the control keeps them
  view_.SetText(text);
  for (const THtmlLink& l : page_.Links) {
    // The end is exclusive: Start 5 with Length 3 selects characters 5 to 7 through the range {5,
    // 8}.
    CHARRANGE r{static_cast<LONG>(l.Start), static_cast<LONG>(l.Start + l.Length)};
    view_.Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_LINK | CFM_UNDERLINE | CFM_COLOR;
    cf.dwEffects = CFE_LINK | CFE_UNDERLINE;
    cf.crTextColor = RGB(0, 0, 0xCC);
    view_.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  // Otherwise the link formatted last would stay selected.
  view_.Send(EM_SETSEL, 0, 0);
  if (OnNavigateComplete) OnNavigateComplete(Utf16ToAnsi(address), HtmlTopFrame);
  if (OnTitleChange && !page_.Title.empty()) OnTitleChange(page_.Title);
}

bool TRichEditBrowser::HandleNotify(const NMHDR* header) {
  if (!header || header->hwndFrom != Handle() || header->code != EN_LINK) return false;
  const auto* e = reinterpret_cast<const ENLINK*>(header);
  // EN_LINK also reports mouse moves and button presses; they are claimed as handled, but only the
  // release of the left button follows the link.
  if (e->msg != WM_LBUTTONUP) return true;
  for (size_t i = 0; i < page_.Links.size(); ++i) {
    const THtmlLink& l = page_.Links[i];
    if (static_cast<size_t>(e->chrg.cpMin) >= l.Start && static_cast<size_t>(e->chrg.cpMin) < l.Start + l.Length) {
      ClickLink(i);
      // The click may have loaded another page and replaced page_.Links, so neither `l` nor the
      // loop may be used any further.
      break;
    }
  }
  return true;
}

void TRichEditBrowser::ClickLink(size_t index) {
  if (index >= page_.Links.size()) return;
  // A copy: the page may change under the handler.
  const std::u16string target = Resolve(AnsiToUtf16(page_.Links[index].Href));
  // The handler comes before the other two routes, so it can take over a link of any kind,
  // "action:" links included.
  if (OnBeforeNavigate && OnBeforeNavigate(Utf16ToAnsi(target), HtmlTopFrame)) return;
  // Web and mail links go to the user's browser and mail program (this view shows only
  // pages of files); the page stays.
  if (IsOpenableLink(target)) {
    ui::OpenLink(GetParent(Handle()), target);
    return;
  }
  Load(target);
}

}  // namespace vr::script::win
