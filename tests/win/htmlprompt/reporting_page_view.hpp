// A page view for the HTML window's tests that reports its navigations as the system's
// web browser control does: the navigation Navigate starts, every clicked link's and
// every frame's, each before it happens (with the frame that navigates) and once its page
// is shown; the page's own navigation comes before its frames'. Addresses come whole, a
// file as a file: URL ("file:///Z:/site/page.html"), as the browser writes them.
// Its pages come from a table (address -> HTML), never from the disk or the network; an
// address the table lacks shows a "not found" page. Links are clicked through the
// window's WM_NOTIFY, as the text view's are.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/strings.hpp"
#include "script/html_window.hpp"
#include "script/win/html_page_window_win.hpp"

namespace vr::testsupport {

// The notification that clicks a link of the reporting view.
constexpr UINT kReportingViewClick = 0x7F01;
struct TReportingViewClick {
  NMHDR Header{};
  size_t Frame = 0;  // index into Frames(): 0 is the page itself
  const char* Href = nullptr;
};

class TReportingPageView : public vr::script::win::IHtmlPageWindow {
 public:
  using Pages = std::map<std::u16string, std::string>;  // by HtmlPageLocation of the address

  struct Frame {
    vr::script::THtmlFrameId Id = vr::script::HtmlTopFrame;
    std::u16string Address;
    vr::script::THtmlText Page;
  };
  struct Report {
    bool Before = true;  // before the navigation, or once it is shown
    std::u16string Address;
    vr::script::THtmlFrameId Frame = 0;
  };

  TReportingPageView(HWND parent, int id, const Pages& pages) : pages_(pages) {
    view_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0, 10, 10, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  }
  ~TReportingPageView() override {
    if (view_ && IsWindow(view_)) DestroyWindow(view_);
  }
  HWND Handle() const override { return view_; }

  void Navigate(const std::u16string& address) override {
    const std::u16string url = AsBrowserWritesIt(address);
    if (Before(url, vr::script::HtmlTopFrame)) return;
    LoadPage(url);
  }

  bool HandleNotify(const NMHDR* header) override {
    if (!header || header->hwndFrom != view_ || header->code != kReportingViewClick) return false;
    const auto* click = reinterpret_cast<const TReportingViewClick*>(header);
    if (click->Frame >= frames_.size()) return true;
    const Frame frame = frames_[click->Frame];  // a copy: the frames may change under the handler
    for (const auto& link : frame.Page.Links) {
      if (link.Href != click->Href) continue;
      const std::u16string url = Resolve(vr::AnsiToUtf16(link.Href), frame.Address);
      if (Before(url, frame.Id)) return true;
      if (frame.Id == vr::script::HtmlTopFrame)
        LoadPage(url);
      else
        LoadFrame(frame.Id, url);
      return true;
    }
    return true;
  }

  const std::vector<Frame>& Frames() const { return frames_; }
  const std::vector<Report>& Reports() const { return reports_; }

  // An address as the browser writes it: a path as a file: URL.
  static std::u16string AsBrowserWritesIt(const std::u16string& a) {
    auto fileUrl = [](std::u16string rest, const char16_t* prefix) {
      std::u16string out = prefix;
      for (char16_t c : rest) out += c == u'\\' ? std::u16string(u"/") : c == u' ' ? std::u16string(u"%20") : std::u16string(1, c);
      return out;
    };
    if (a.size() >= 2 && a[1] == u':' && a.size() > 2) return fileUrl(a, u"file:///");
    if (a.size() >= 2 && a[0] == u'\\' && a[1] == u'\\') return fileUrl(a.substr(2), u"file://");
    return a;
  }

 private:
  // A link's address made whole against its page's address.
  static std::u16string Resolve(const std::u16string& href, const std::u16string& base) {
    size_t i = 0;
    while (i < href.size() && ((href[i] >= u'a' && href[i] <= u'z') || (href[i] >= u'A' && href[i] <= u'Z'))) ++i;
    if (i >= 2 && i < href.size() && href[i] == u':') return href;  // has a scheme
    const std::u16string whole = AsBrowserWritesIt(href);
    if (whole != href) return whole;  // a whole path
    const size_t slash = base.find_last_of(u'/');
    return (slash == std::u16string::npos ? base : base.substr(0, slash + 1)) + href;
  }

  bool Before(const std::u16string& url, vr::script::THtmlFrameId frame) {
    reports_.push_back({true, url, frame});
    return OnBeforeNavigate && OnBeforeNavigate(vr::Utf16ToAnsi(url), frame);
  }
  void Shown(const std::u16string& url, vr::script::THtmlFrameId frame) {
    reports_.push_back({false, url, frame});
    if (OnNavigateComplete) OnNavigateComplete(vr::Utf16ToAnsi(url), frame);
  }

  std::string Html(const std::u16string& url) const {
    const auto it = pages_.find(vr::script::HtmlPageLocation(url));
    return it != pages_.end() ? it->second : std::string("<title>Not found</title><p>Not found</p>");
  }

  // The frames' addresses of a page: the src of each <iframe> and <frame>.
  static std::vector<std::u16string> FrameSources(const std::string& html) {
    std::vector<std::u16string> out;
    for (size_t at = html.find("<iframe src=\""); at != std::string::npos; at = html.find("<iframe src=\"", at + 1)) {
      const size_t start = at + 13, end = html.find('"', start);
      if (end != std::string::npos) out.push_back(vr::AnsiToUtf16(html.substr(start, end - start)));
    }
    return out;
  }

  void LoadPage(const std::u16string& url) {
    const std::string html = Html(url);
    frames_.clear();
    frames_.push_back({vr::script::HtmlTopFrame, url, vr::script::HtmlToText(html)});
    Show();
    Shown(url, vr::script::HtmlTopFrame);
    if (OnTitleChange && !frames_[0].Page.Title.empty()) OnTitleChange(frames_[0].Page.Title);
    for (const std::u16string& src : FrameSources(html)) {
      const std::u16string whole = Resolve(src, url);
      const vr::script::THtmlFrameId id = nextFrame_++;
      if (Before(whole, id)) continue;
      frames_.push_back({id, whole, vr::script::HtmlToText(Html(whole))});
      Show();
      Shown(whole, id);
    }
  }

  void LoadFrame(vr::script::THtmlFrameId id, const std::u16string& url) {
    for (auto& f : frames_)
      if (f.Id == id) {
        f.Address = url;
        f.Page = vr::script::HtmlToText(Html(url));
      }
    Show();
    Shown(url, id);
  }

  // The page's text and each frame's under it.
  void Show() {
    std::wstring text;
    for (const auto& f : frames_) {
      if (!text.empty()) text += L"\r\n---- frame ----\r\n";
      for (char16_t c : f.Page.Text) text += c == u'\n' ? std::wstring(L"\r\n") : std::wstring(1, static_cast<wchar_t>(c));
    }
    SetWindowTextW(view_, text.c_str());
  }

  HWND view_ = nullptr;
  const Pages& pages_;
  std::vector<Frame> frames_;
  std::vector<Report> reports_;
  vr::script::THtmlFrameId nextFrame_ = 0x1000;
};

// Clicks the link to `href` on frame `frame` of the window's reporting view.
inline void ClickReportedLink(HWND window, size_t frame, const char* href) {
  TReportingViewClick click;
  click.Header.hwndFrom = GetDlgItem(window, 1101);
  click.Header.idFrom = 1101;
  click.Header.code = kReportingViewClick;
  click.Frame = frame;
  click.Href = href;
  SendMessageW(window, WM_NOTIFY, 1101, reinterpret_cast<LPARAM>(&click));
}

}  // namespace vr::testsupport
