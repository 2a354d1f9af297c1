// The prompt dialog and the HTML window, shown on the display, driven by keyboard
// messages and commands, and photographed (VR_SHOT_DIR names a folder for the shots).
//
// The page view: Wine has no web browser engine here, so the HTML window shows its
// pages in our own rich edit view (the page's text and links; EN_LINK clicks go
// through the same "action:"/"close:" handling as the browser's navigations). The
// window's link rules are also run through a page view of the tests that reports its
// own navigations and its frames' as the browser control does (reporting_page_view.hpp).
#include <windows.h>
#include <richedit.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/links.hpp"
#include "script/win/html_window_win.hpp"
#include "script/win/prompt_dialog_win.hpp"
#include "script/win/web_browser_view_win.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/waiting.hpp"
#include "reporting_page_view.hpp"

using namespace vr;
using namespace vr::script;
using namespace vr::script::win;
using vr::testsupport::Pump;
using vr::testsupport::PumpUntil;
using vr::testsupport::Screenshot;

namespace {

std::u16string Fixture(const char* rel) {
  std::u16string p = u"Z:" + AnsiToUtf16(std::string(VR_FIXTURES) + "/" + rel);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  return p;
}

std::u16string TempFolder() {
  wchar_t buf[MAX_PATH];
  GetTempPathW(MAX_PATH, buf);
  return vr::win::U(buf);
}

struct CountingAction : TVRAction {
  int* runs;
  explicit CountingAction(int* r) : runs(r) {}
  void ExecuteAction() override { ++*runs; }
};

SIZE ClientSize(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return {r.right, r.bottom};
}

// Sends the page view's link click for the link whose text starts at `start`.
void ClickLinkAt(HWND window, HWND view, LONG start) {
  ENLINK e{};
  e.nmhdr.hwndFrom = view;
  e.nmhdr.idFrom = IDC_HTML_PAGE;
  e.nmhdr.code = EN_LINK;
  e.msg = WM_LBUTTONUP;
  e.chrg = {start, start + 1};
  SendMessageW(window, WM_NOTIFY, IDC_HTML_PAGE, reinterpret_cast<LPARAM>(&e));
}

}  // namespace

class HtmlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.Entry("Restart") = std::make_unique<TVRMultiAction>();
    list.Find("Restart")->Add(std::make_unique<CountingAction>(&runs));
    host.OnError = [this](const std::u16string& cls, const std::u16string& message) {
      errors.push_back(cls + u": " + message);
    };
  }
  void TearDown() override { Pump(50); }
  THtmlWindowRequest Request(THtmlWindowFlags flags = 0) {
    THtmlWindowRequest r;
    r.HtmlWindowFlags = flags;
    r.Src = Utf16ToAnsi(Fixture("htmlwindow/page.html"));
    r.Header = "Harbex control panel";
    r.HtmlActions = &list;
    return r;
  }
  THtmlActionList list;
  int runs = 0;
  TActionRunner runner;
  std::vector<std::u16string> errors;
  THtmlWindowHost host{[this](TVRAction& a) { runner.Execute(a); }};
};

TEST_F(HtmlWindowTest, ShowsThePageAndItsLinksRunGroupsReportUnknownOnesAndClose) {
  THtmlWindowRequest r = Request();
  r.Height = 300;
  r.Left = 40;
  r.Top = 30;
  host.ShowHtmlWindow(r);
  THtmlWindow* w = host.HtmlWindow();
  ASSERT_NE(w, nullptr);
  HWND h = w->Handle();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(h) != FALSE; }));
  // The page area gets the height asked for; the two bands (which follow the display
  // scale) come on top.
  const UINT dpi = ui::DpiOf(h);
  EXPECT_EQ(ClientSize(h).cy, 300 + ui::Scale(31, dpi) + ui::Scale(36, dpi));
  EXPECT_EQ(ClientSize(h).cx, ui::Scale(492, dpi));
  wchar_t caption[128] = {};
  GetWindowTextW(h, caption, 128);
  EXPECT_STREQ(caption, L"Harbex control");  // the page title
  RECT wr{};
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 40);
  EXPECT_EQ(wr.top, 30);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, IDC_HTML_CLOSE)));
  Screenshot("html_window");
  vr::testsupport::ShotWindow(h, "html_window");

  HWND view = GetDlgItem(h, IDC_HTML_PAGE);
  const THtmlText& page = w->TextView()->Page();
  ASSERT_EQ(page.Links.size(), 4u);
  // The links carry the link effect in the control.
  CHARRANGE sel{static_cast<LONG>(page.Links[0].Start), static_cast<LONG>(page.Links[0].Start + 2)};
  SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof(cf);
  SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  EXPECT_TRUE(cf.dwEffects & CFE_LINK);

  // "action:Restart" runs the group and stays on the page.
  ClickLinkAt(h, view, static_cast<LONG>(page.Links[0].Start + 3));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(host.HtmlWindow(), w);
  EXPECT_EQ(w->TextView()->Page().Links.size(), 4u);
  // "action:Missing": the unknown action message, the page as it was.
  ClickLinkAt(h, view, static_cast<LONG>(page.Links[1].Start));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            u"Exception: Unknown action \"Missing\". You should declare actions using the [Config]: HtmlActions "
            u"directive before using them.");
  EXPECT_EQ(w->TextView()->Page().Links.size(), 4u);
  // "close:" closes the window, which frees itself.
  ClickLinkAt(h, view, static_cast<LONG>(page.Links[2].Start));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
  EXPECT_EQ(host.HtmlWindow(), nullptr);
  EXPECT_EQ(MouseHookHandle, nullptr);
}

// The page view's navigation check, as the browser view calls it from inside the
// browser's COM event: an unknown group is shown as the window's errors are and the
// navigation is cancelled; nothing is thrown.
TEST_F(HtmlWindowTest, AnUnknownGroupFromTheNavigationCheckIsShownAndCancels) {
  host.ShowHtmlWindow(Request());
  THtmlWindow* w = host.HtmlWindow();
  ASSERT_NE(w, nullptr);
  bool cancelled = false;
  EXPECT_NO_THROW(cancelled = w->Browser().OnBeforeNavigate("action:Missing", HtmlTopFrame));
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, 36), u"Exception: Unknown action \"Missing\".");
  EXPECT_EQ(host.HtmlWindow(), w);
}

namespace {
// A COM object standing for a browser object of the events' pDisp argument (the page's
// or a frame's).
struct FakeBrowserObject : IDispatch {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};
}  // namespace

// The browser's navigation events at the COM boundary: the check's answer cancels or
// lets the navigation go; a check that throws cancels it and nothing leaves the event;
// the page's own browser object is the page, any other one a frame of its own.
TEST(BrowserEvents, BeforeNavigateCancelsOnTheAnswerOrAFailureAndNamesTheFrame) {
  FakeBrowserObject top, frame;
  struct Case {
    const char* name;
    std::function<bool(const AnsiString&)> check;
    VARIANT_BOOL cancel;
    IDispatch* from;
    THtmlFrameId expectedFrame;
  };
  const Case cases[] = {
      {"navigates", [](const AnsiString&) { return false; }, VARIANT_FALSE, &top, HtmlTopFrame},
      {"cancels", [](const AnsiString&) { return true; }, VARIANT_TRUE, &top, HtmlTopFrame},
      {"throws", [](const AnsiString&) -> bool { throw vr::Exception(u"Unknown action"); }, VARIANT_TRUE, &top,
       HtmlTopFrame},
      {"throws other", [](const AnsiString&) -> bool { throw std::runtime_error("x"); }, VARIANT_TRUE, &top,
       HtmlTopFrame},
      {"a frame", [](const AnsiString&) { return false; }, VARIANT_FALSE, &frame,
       reinterpret_cast<THtmlFrameId>(static_cast<IUnknown*>(&frame))},
      {"no object", [](const AnsiString&) { return false; }, VARIANT_FALSE, nullptr, HtmlTopFrame},
  };
  for (const auto& c : cases) {
    VARIANT args[7] = {};
    VARIANT_BOOL cancel = VARIANT_FALSE;
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &cancel;
    VARIANT url{};
    url.vt = VT_BSTR;
    url.bstrVal = SysAllocString(L"action:Missing");
    args[5].vt = VT_BYREF | VT_VARIANT;
    args[5].pvarVal = &url;
    if (c.from) {
      args[6].vt = VT_DISPATCH;
      args[6].pdispVal = c.from;
    }
    DISPPARAMS params{args, nullptr, 7, 0};
    AnsiString seen;
    THtmlFrameId seenFrame = 99;
    EXPECT_NO_THROW(HandleBeforeNavigate(params, &top, [&](const AnsiString& u, THtmlFrameId f) {
      seen = u;
      seenFrame = f;
      return c.check(u);
    })) << c.name;
    EXPECT_EQ(seen, "action:Missing") << c.name;
    EXPECT_EQ(cancel, c.cancel) << c.name;
    EXPECT_EQ(seenFrame, c.expectedFrame) << c.name;
    VariantClear(&url);

    // The page shown: its address and the same frame.
    VARIANT done[2] = {};
    VARIANT page{};
    page.vt = VT_BSTR;
    page.bstrVal = SysAllocString(L"file:///Z:/site/page.html");
    done[0].vt = VT_BYREF | VT_VARIANT;
    done[0].pvarVal = &page;
    if (c.from) {
      done[1].vt = VT_DISPATCH;
      done[1].pdispVal = c.from;
    }
    DISPPARAMS completed{done, nullptr, 2, 0};
    HandleNavigateComplete(completed, &top, [&](const AnsiString& u, THtmlFrameId f) {
      seen = u;
      seenFrame = f;
    });
    EXPECT_EQ(seen, "file:///Z:/site/page.html") << c.name;
    EXPECT_EQ(seenFrame, c.expectedFrame) << c.name;
    VariantClear(&page);
  }
}

TEST_F(HtmlWindowTest, CloseNowIsAnOrdinaryAddressAndTheCloseButtonCloses) {
  host.ShowHtmlWindow(Request());
  HWND h = host.HtmlWindow()->Handle();
  HWND view = GetDlgItem(h, IDC_HTML_PAGE);
  ClickLinkAt(h, view, static_cast<LONG>(host.HtmlWindow()->TextView()->Page().Links[3].Start));
  Pump(100);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(host.HtmlWindow()->TextView()->Page().Text.rfind(u"This page cannot be shown here:", 0), 0u);
  Screenshot("html_window_close_now");
  // The designed size with the action's defaults (at the display scale), at the top left
  // corner.
  EXPECT_EQ(ClientSize(h).cx, ui::Scale(492, ui::DpiOf(h)));
  EXPECT_EQ(ClientSize(h).cy, ui::Scale(266, ui::DpiOf(h)));
  RECT wr{};
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 0);
  EXPECT_EQ(wr.top, 0);
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDC_HTML_CLOSE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(h, IDC_HTML_CLOSE)));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
  EXPECT_EQ(host.HtmlWindow(), nullptr);

  // Escape in the page is the cancel button.
  host.ShowHtmlWindow(Request());
  h = host.HtmlWindow()->Handle();
  Pump(100);
  SendMessageW(GetDlgItem(h, IDC_HTML_PAGE), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
}

TEST_F(HtmlWindowTest, FlagsBandsAndPositionFromTheScreenEdges) {
  THtmlWindowRequest r = Request(hwfNoHeader | hwfNoCloseButton | hwfNoResize | hwfAlwaysOnTop);
  r.Height = 300;
  r.Left = -400;
  r.Top = -300;
  host.ShowHtmlWindow(r);
  HWND first = host.HtmlWindow()->Handle();
  Pump(200);
  EXPECT_EQ(ClientSize(first).cy, 300);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(first, IDC_HTML_CLOSE)));
  EXPECT_TRUE(GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongW(first, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_TRUE(BlockContextMenu);
  RECT wr{};
  GetWindowRect(first, &wr);
  EXPECT_EQ(wr.left, GetSystemMetrics(SM_CXSCREEN) - 400);
  EXPECT_EQ(wr.top, GetSystemMetrics(SM_CYSCREEN) - 300);
  Screenshot("html_window_flags");

  // A second action replaces the open window.
  THtmlWindowRequest r2 = Request(hwfMaximized | hwfEnableContextMenu | hwfNoScrollbars);
  host.ShowHtmlWindow(r2);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(first); }));
  HWND second = host.HtmlWindow()->Handle();
  EXPECT_TRUE(IsZoomed(second));
  EXPECT_FALSE(BlockContextMenu);
  EXPECT_FALSE(GetWindowLongW(GetDlgItem(second, IDC_HTML_PAGE), GWL_STYLE) & WS_VSCROLL);
  EXPECT_NE(MouseHookHandle, nullptr);
}

// The hook keeps right clicks away from the browser's document window unless the
// window's flags allow its context menu. A window of the browser's document class
// stands in for the engine, which Wine does not have here.
TEST_F(HtmlWindowTest, TheMouseHookBlocksRightClicksOnTheDocumentWindow) {
  static std::atomic<int> rightClicks{0}, middleClicks{0};
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_RBUTTONDOWN || m == WM_RBUTTONUP) ++rightClicks;
    if (m == WM_MBUTTONUP) ++middleClicks;
    return DefWindowProcW(h, m, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Internet Explorer_Server";
  RegisterClassW(&wc);
  for (bool enable : {false, true}) {
    host.ShowHtmlWindow(Request(enable ? hwfEnableContextMenu : 0));
    HWND h = host.HtmlWindow()->Handle();
    HWND doc = CreateWindowExW(WS_EX_TOPMOST, L"Internet Explorer_Server", L"", WS_POPUP | WS_VISIBLE, 100, 100,
                               200, 150, h, nullptr, wc.hInstance, nullptr);
    Pump(200);
    rightClicks = 0;
    middleClicks = 0;
    SetCursorPos(200, 170);
    // A middle click after the right one, which the hook lets through: once it has
    // arrived, the right click has been delivered or kept away.
    INPUT in[4] = {};
    for (auto& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    in[2].mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
    in[3].mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
    SendInput(4, in, sizeof(INPUT));
    ASSERT_TRUE(PumpUntil([] { return middleClicks.load() == 1; }, 10000)) << "the input did not arrive";
    EXPECT_EQ(rightClicks.load(), enable ? 2 : 0) << "enablecontextmenu " << enable;
    DestroyWindow(doc);
  }
}

// Where the system has no web browser engine (Wine here) the pages are shown in the
// text view; the choice follows the engine.
TEST_F(HtmlWindowTest, ThePageViewIsTheTextViewWhereTheSystemHasNoBrowserEngine) {
  EXPECT_EQ(ChooseHtmlPageView(), THtmlPageView::TextView);
  host.ShowHtmlWindow(Request());
  THtmlWindow* w = host.HtmlWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->PageView(), THtmlPageView::TextView);
  ASSERT_NE(w->TextView(), nullptr);
  wchar_t cls[64] = {};
  GetClassNameW(GetDlgItem(w->Handle(), IDC_HTML_PAGE), cls, 64);
  EXPECT_EQ(_wcsnicmp(cls, L"RichEdit", 8), 0) << cls;
}

namespace {
// An action of a link's group that opens another HTML window, as an HTML-window action does.
struct ShowAnotherWindow : TVRAction {
  THtmlWindowHost* host;
  THtmlWindowRequest request;
  void ExecuteAction() override { host->ShowHtmlWindow(request); }
};
}  // namespace

// A link's group that opens another HTML window replaces the window once the link's
// handler has returned; each window keeps its own mouse hook.
TEST_F(HtmlWindowTest, AWindowOpenedFromALinkReplacesTheWindowAfterTheHandler) {
  auto next = std::make_unique<ShowAnotherWindow>();
  next->host = &host;
  next->request = Request();
  next->request.Header = "Second window";
  list.Find("Restart")->Add(std::move(next));
  host.ShowHtmlWindow(Request());
  THtmlWindow* first = host.HtmlWindow();
  HWND firstWindow = first->Handle();
  HHOOK firstHook = MouseHookHandle;
  ASSERT_NE(firstHook, nullptr);
  ClickLinkAt(firstWindow, GetDlgItem(firstWindow, IDC_HTML_PAGE),
              static_cast<LONG>(first->TextView()->Page().Links[0].Start));
  EXPECT_EQ(runs, 1);
  for (int i = 0; i < 100 && IsWindow(firstWindow); ++i) Pump(20);
  EXPECT_FALSE(IsWindow(firstWindow));
  THtmlWindow* second = host.HtmlWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Header(), "Second window");
  EXPECT_NE(MouseHookHandle, nullptr) << "the second window's hook must stay installed";
  EXPECT_EQ(MouseHookHandle, second->Hook());
  HWND secondWindow = second->Handle();
  SendMessageW(secondWindow, WM_CLOSE, 0, 0);
  Pump(50);
  EXPECT_EQ(host.HtmlWindow(), nullptr);
  EXPECT_EQ(MouseHookHandle, nullptr);
}

// The browser reports a link from inside its own COM call, not through a message of the
// window: a group that opens another HTML window replaces the window only once the
// report has returned, never under it.
TEST_F(HtmlWindowTest, AWindowOpenedFromTheBrowsersReportReplacesTheWindowAfterTheReport) {
  auto next = std::make_unique<ShowAnotherWindow>();
  next->host = &host;
  next->request = Request();
  next->request.Header = "Second window";
  list.Find("Restart")->Add(std::move(next));
  host.ShowHtmlWindow(Request());
  THtmlWindow* first = host.HtmlWindow();
  HWND firstWindow = first->Handle();
  bool cancelled = false;
  EXPECT_NO_THROW(cancelled = first->Browser().OnBeforeNavigate("action:Restart", HtmlTopFrame));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(IsWindow(firstWindow)) << "the window was destroyed inside the browser's report";
  EXPECT_EQ(host.HtmlWindow(), first);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(firstWindow); }));
  ASSERT_NE(host.HtmlWindow(), nullptr);
  EXPECT_EQ(host.HtmlWindow()->Header(), "Second window");
}

// The text view: "action:" links run their group on the action's page and on the pages
// of this computer reached from it; a link from there to a page on another computer opens
// it (here it cannot be read, and the window says so; loopback: nothing leaves the
// machine), and that page runs no group; a page on another computer given to the action
// is opened too.
TEST_F(HtmlWindowTest, ActionLinksRunOnLocalPagesReachedByLinksAndOtherComputersOpenFromThem) {
  THtmlWindowRequest r = Request();
  r.Src = Utf16ToAnsi(Fixture("htmlwindow/linked.html"));
  host.ShowHtmlWindow(r);
  THtmlWindow* w = host.HtmlWindow();
  HWND h = w->Handle();
  HWND view = GetDlgItem(h, IDC_HTML_PAGE);
  ASSERT_EQ(w->TextView()->Page().Links.size(), 3u);
  EXPECT_TRUE(w->IsOwnPage());
  // From the action's page a group runs.
  ClickLinkAt(h, view, static_cast<LONG>(w->TextView()->Page().Links[2].Start));
  EXPECT_EQ(runs, 1);
  // Followed to the second page, on this computer: its "action:" link runs the group too,
  // its "close:" closes.
  ClickLinkAt(h, view, static_cast<LONG>(w->TextView()->Page().Links[0].Start));
  ASSERT_EQ(w->TextView()->Page().Title, u"Second page");
  EXPECT_TRUE(w->IsOwnPage());
  ClickLinkAt(h, view, static_cast<LONG>(w->TextView()->Page().Links[0].Start));
  EXPECT_EQ(runs, 2);
  ClickLinkAt(h, view, static_cast<LONG>(w->TextView()->Page().Links[1].Start));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
  EXPECT_TRUE(errors.empty());

  // The link to a page on another computer, from the action's page: opened.
  host.ShowHtmlWindow(r);
  w = host.HtmlWindow();
  ASSERT_NE(w, nullptr);
  h = w->Handle();
  view = GetDlgItem(h, IDC_HTML_PAGE);
  ClickLinkAt(h, view, static_cast<LONG>(w->TextView()->Page().Links[1].Start));
  EXPECT_EQ(w->TextView()->Page().Text, u"This page cannot be shown here:\n\\\\127.0.0.1\\vr_no_share\\page.html");
  EXPECT_FALSE(w->IsOwnPage()) << "a page from the network runs no group";
  EXPECT_TRUE(errors.empty()) << Utf16ToAnsi(errors.empty() ? u"" : errors[0]);
  Screenshot("html_window_unc_link");
  vr::testsupport::ShotWindow(h, "html_window_unc_link");

  // A page on another computer given to the action is opened: it cannot be read here,
  // and the window says which page it could not show.
  THtmlWindowRequest unc = Request();
  unc.Src = "\\\\127.0.0.1\\vr_no_share\\page.html";
  host.ShowHtmlWindow(unc);
  ASSERT_NE(host.HtmlWindow(), nullptr);
  EXPECT_EQ(host.HtmlWindow()->TextView()->Page().Text,
            u"This page cannot be shown here:\n\\\\127.0.0.1\\vr_no_share\\page.html");
  EXPECT_TRUE(errors.empty());
  Screenshot("html_window_unc_src");
  vr::testsupport::ShotWindow(host.HtmlWindow()->Handle(), "html_window_unc_src");
}

// ---- A page view that reports its own navigations and frames, as the browser does ----

using vr::testsupport::ClickReportedLink;
using vr::testsupport::TReportingPageView;

class ReportingViewTest : public HtmlWindowTest {
 protected:
  void SetUp() override {
    HtmlWindowTest::SetUp();
    host.MakePageView = [this](HWND parent, int id, bool) {
      auto v = std::make_unique<TReportingPageView>(parent, id, pages);
      view = v.get();
      return v;
    };
  }
  void AddPage(const char16_t* address, const std::string& html) { pages[HtmlPageLocation(address)] = html; }
  THtmlWindowRequest RequestFor(const char16_t* src) {
    THtmlWindowRequest r = Request();
    r.Src = Utf16ToAnsi(src);
    return r;
  }
  TReportingPageView::Pages pages;
  TReportingPageView* view = nullptr;
};

// The view reports the navigation SetSrc starts and each frame's, as the browser control
// does; the page's links and those of its frames on this computer run their group, a
// frame from the network does not, and the user is told why.
TEST_F(ReportingViewTest, ActionLinksRunOnThePageAndItsLocalFramesThoughEveryNavigationIsReported) {
  AddPage(u"Z:\\site\\index.html",
          "<title>Panel</title><p><a href=\"action:Restart\">Restart</a> <a href=\"close:\">Close</a></p>"
          "<iframe src=\"status.html\"></iframe><iframe src=\"http://ads.example.test/banner.html\"></iframe>");
  AddPage(u"Z:\\site\\status.html", "<p>Status: <a href=\"action:Restart\">Restart from the frame</a></p>");
  AddPage(u"http://ads.example.test/banner.html", "<p>Banner: <a href=\"action:Restart\">Run it</a></p>");
  THtmlWindowRequest r = RequestFor(u"Z:\\site\\index.html");
  r.Height = 200;
  host.ShowHtmlWindow(r);
  THtmlWindow* w = host.HtmlWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(view, nullptr);
  HWND h = w->Handle();
  EXPECT_EQ(w->PageView(), THtmlPageView::Supplied);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(h) != FALSE; }));
  // The page's own navigation was reported (as the browser writes it), then each frame's.
  ASSERT_EQ(view->Frames().size(), 3u);
  ASSERT_GE(view->Reports().size(), 6u);
  EXPECT_TRUE(view->Reports()[0].Before);
  EXPECT_EQ(view->Reports()[0].Address, u"file:///Z:/site/index.html");
  EXPECT_EQ(view->Reports()[0].Frame, HtmlTopFrame);
  EXPECT_NE(view->Frames()[1].Id, HtmlTopFrame);
  EXPECT_NE(view->Frames()[2].Id, HtmlTopFrame);
  wchar_t caption[64] = {};
  GetWindowTextW(h, caption, 64);
  EXPECT_STREQ(caption, L"Panel");
  Screenshot("html_window_reporting_view");
  vr::testsupport::ShotWindow(h, "html_window_reporting_view");

  ClickReportedLink(h, 0, "action:Restart");
  EXPECT_EQ(runs, 1) << "the page's own link";
  ClickReportedLink(h, 1, "action:Restart");
  EXPECT_EQ(runs, 2) << "the link of a frame on this computer";
  EXPECT_TRUE(errors.empty());
  ClickReportedLink(h, 2, "action:Restart");
  EXPECT_EQ(runs, 2) << "the link of a frame from the network";
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(u"\"action:Restart\" was not run"), std::u16string::npos) << Utf16ToAnsi(errors[0]);
  EXPECT_NE(errors[0].find(u"http://ads.example.test/banner.html"), std::u16string::npos) << Utf16ToAnsi(errors[0]);
  EXPECT_EQ(host.HtmlWindow(), w);
  ClickReportedLink(h, 0, "close:");
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
}

// Journeys through linked pages: which pages run their "action:" links, which pages are
// refused, and that every refusal tells the user why.
TEST_F(ReportingViewTest, WhichPagesRunActionLinksAndWhichAreRefused) {
  AddPage(u"Z:\\site\\index.html",
          "<title>Index</title><a href=\"second.html\">2</a><a href=\"http://www.example.test/page.html\">web</a>"
          "<a href=\"\\\\fileserver\\share\\panel.html\">unc</a><a href=\"action:Restart\">run</a>");
  AddPage(u"Z:\\site\\second.html",
          "<title>Second</title><a href=\"action:Restart\">run</a><a href=\"index.html\">back</a>"
          "<a href=\"\\\\fileserver\\share\\panel.html\">unc</a>");
  AddPage(u"http://www.example.test/page.html",
          "<title>Web</title><a href=\"action:Restart\">run</a><a href=\"file:///Z:/site/second.html\">local</a>"
          "<a href=\"\\\\fileserver\\share\\panel.html\">unc</a>");
  AddPage(u"\\\\fileserver\\share\\panel.html",
          "<title>Share</title><a href=\"action:Restart\">run</a><a href=\"more.html\">more</a>"
          "<a href=\"\\\\otherserver\\share\\x.html\">other</a>");
  AddPage(u"\\\\fileserver\\share\\more.html", "<title>More</title><a href=\"action:Restart\">run</a>");
  AddPage(u"http://intranet.example.test/panel.html",
          "<title>Intranet</title><a href=\"action:Restart\">run</a><a href=\"more.html\">more</a>");
  AddPage(u"http://intranet.example.test/more.html",
          "<title>Intranet more</title><a href=\"action:Restart\">run</a>"
          "<a href=\"http://www.example.test/page.html\">web</a>");
  struct Step {
    const char* click;
    int runs;                  // the group's runs so far in the journey
    const char16_t* refusal;   // a part of the message the click shows, or none
    const char16_t* shown;     // the page shown after the click
  };
  struct Journey {
    const char* name;
    const char16_t* src;
    std::vector<Step> steps;
  };
  const char16_t* index = u"Z:\\site\\index.html";
  const char16_t* second = u"Z:\\site\\second.html";
  const char16_t* web = u"http://www.example.test/page.html";
  const char16_t* share = u"\\\\fileserver\\share\\panel.html";
  const char16_t* more = u"\\\\fileserver\\share\\more.html";
  const char16_t* intranet = u"http://intranet.example.test/panel.html";
  const char16_t* intranetMore = u"http://intranet.example.test/more.html";
  const char16_t* notRun = u"was not run";
  const char16_t* otherComputer = u"is on another computer";
  const Journey journeys[] = {
      {"local pages",
       index,
       {{"action:Restart", 1, nullptr, index},
        {"second.html", 1, nullptr, second},
        {"action:Restart", 2, nullptr, second},
        {"index.html", 2, nullptr, index},
        {"action:Restart", 3, nullptr, index},
        {"second.html", 3, nullptr, second},
        {"\\\\fileserver\\share\\panel.html", 3, nullptr, share},
        {"action:Restart", 3, notRun, share},
        {"\\\\otherserver\\share\\x.html", 3, otherComputer, share},
        {"more.html", 3, nullptr, more},
        {"action:Restart", 3, notRun, more}}},
      {"a page on another computer reached from the action's page",
       index,
       {{"\\\\fileserver\\share\\panel.html", 0, nullptr, share},
        {"action:Restart", 0, notRun, share}}},
      {"a web page reached by a link, and a page on this computer reached from it",
       index,
       {{"http://www.example.test/page.html", 0, nullptr, web},
        {"action:Restart", 0, notRun, web},
        {"\\\\fileserver\\share\\panel.html", 0, otherComputer, web},
        {"file:///Z:/site/second.html", 0, nullptr, second},
        {"action:Restart", 0, notRun, second},
        {"\\\\fileserver\\share\\panel.html", 0, otherComputer, second}}},
      {"a page on another computer that the script names, and its share",
       share,
       {{"action:Restart", 1, nullptr, share},
        {"\\\\otherserver\\share\\x.html", 1, otherComputer, share},
        {"more.html", 1, nullptr, more},
        {"action:Restart", 2, nullptr, more}}},
      {"a web page that the script names, its site and another",
       intranet,
       {{"action:Restart", 1, nullptr, intranet},
        {"more.html", 1, nullptr, intranetMore},
        {"action:Restart", 2, nullptr, intranetMore},
        {"http://www.example.test/page.html", 2, nullptr, web},
        {"action:Restart", 2, notRun, web}}},
  };
  for (const Journey& j : journeys) {
    SCOPED_TRACE(j.name);
    runs = 0;
    errors.clear();
    host.ShowHtmlWindow(RequestFor(j.src));
    THtmlWindow* w = host.HtmlWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(HtmlPageLocation(view->Frames()[0].Address), HtmlPageLocation(j.src));
    for (const Step& step : j.steps) {
      SCOPED_TRACE(step.click);
      const size_t before = errors.size();
      ClickReportedLink(w->Handle(), 0, step.click);
      EXPECT_EQ(runs, step.runs);
      if (step.refusal) {
        ASSERT_EQ(errors.size(), before + 1);
        EXPECT_NE(errors.back().find(step.refusal), std::u16string::npos) << Utf16ToAnsi(errors.back());
      } else {
        EXPECT_EQ(errors.size(), before) << (errors.empty() ? "" : Utf16ToAnsi(errors.back()));
      }
      EXPECT_EQ(HtmlPageLocation(view->Frames()[0].Address), HtmlPageLocation(step.shown));
    }
  }
}

// The box that tells the user why a link did nothing, as a host shows it by default: an
// "action:" link and a link to another computer on a page from the network.
TEST_F(ReportingViewTest, ARefusedLinkShowsABoxThatSaysWhy) {
  AddPage(u"Z:\\site\\index.html", "<title>Index</title><a href=\"http://www.example.test/page.html\">web</a>");
  AddPage(u"http://www.example.test/page.html",
          "<title>Web</title><p><a href=\"action:Restart\">Run it</a> <a href=\"\\\\fileserver\\share\\x.html\">unc</a>"
          "</p>");
  struct Case {
    const char* click;
    const wchar_t* says[2];
    const char* shot;
  };
  const Case cases[] = {
      {"action:Restart", {L"\"action:Restart\" was not run", L"http://www.example.test/page.html"},
       "html_window_refused_link"},
      {"\\\\fileserver\\share\\x.html",
       {L"file://fileserver/share/x.html is on another computer", L"(http://www.example.test/page.html) that came from "
                                                                  L"the network"},
       "html_window_refused_unc_link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    THtmlWindowHost boxes([this](TVRAction& a) { runner.Execute(a); });  // failures in an error box
    boxes.MakePageView = host.MakePageView;
    boxes.ShowHtmlWindow(RequestFor(u"Z:\\site\\index.html"));
    ASSERT_NE(boxes.HtmlWindow(), nullptr);
    HWND h = boxes.HtmlWindow()->Handle();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(h) != FALSE; }));
    ClickReportedLink(h, 0, "http://www.example.test/page.html");
    ASSERT_FALSE(boxes.HtmlWindow()->IsOwnPage());

    std::wstring said;
    bool found = false;
    const DWORD uiThread = GetCurrentThreadId();
    std::thread closer([&] {
      HWND box = nullptr;
      for (int i = 0; i < 500 && !box; ++i) {
        // The box of the window's thread (the host has no owner window here).
        for (HWND b = FindWindowW(L"#32770", nullptr); b && !box; b = FindWindowExW(nullptr, b, L"#32770", nullptr))
          if (IsWindowVisible(b) && GetWindowThreadProcessId(b, nullptr) == uiThread) box = b;
        if (!box) Sleep(20);
      }
      if (!box) return;
      found = true;
      EnumChildWindows(
          box,
          [](HWND ctl, LPARAM lp) -> BOOL {
            wchar_t cls[32] = {}, text[1024] = {};
            GetClassNameW(ctl, cls, 32);
            if (_wcsicmp(cls, L"Static") == 0 && GetWindowTextW(ctl, text, 1024) > 0)
              *reinterpret_cast<std::wstring*>(lp) += text;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&said));
      Screenshot(c.shot);
      vr::testsupport::ShotWindow(box, c.shot);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ClickReportedLink(h, 0, c.click);  // returns once the box is closed
    closer.join();
    EXPECT_TRUE(found) << "no box";
    EXPECT_EQ(runs, 0);
    for (const wchar_t* part : c.says)
      EXPECT_NE(said.find(part), std::wstring::npos) << Utf16ToAnsi(vr::win::U(said));
    EXPECT_EQ(HtmlPageLocation(view->Frames()[0].Address), HtmlPageLocation(u"http://www.example.test/page.html"));
    SendMessageW(h, WM_CLOSE, 0, 0);
    PumpUntil([&] { return !IsWindow(h); });
  }
}

// ---- The prompt dialog -------------------------------------------------------------------

class PromptDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ini = TempFolder() + u"vr_prompt_test_" + AnsiToUtf16(std::to_string(GetCurrentProcessId())) + u".ini";
  }
  void WriteIni(const std::string& text) {
    HANDLE f = CreateFileW(vr::win::WP(ini), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(f);
  }
  void TearDown() override { DeleteFileW(vr::win::WP(ini)); }

  std::u16string ini;
  int reloads = 0;
  TWinPromptDialog dialog{[this] { return ini; }, [this] { ++reloads; }};
};

namespace {

const char* const kPromptIni =
    "[PromptCustom]\r\n"
    "PromptKey0=Default,10,$00FCFDFE,$00000000,$00FCFDFE,$00000000\r\n"
    "PromptKey1=NC,10,$00F0F0F0,$00000000,$00FCFDFE,$00000000\r\n"
    "PromptKey2=Port,12,$00553311,$0000FFFF,$00E0FFFF,$00800000\r\n";

struct Seen {
  std::wstring edit, label;
  DWORD selStart = 1, selEnd = 0;
  LRESULT limit = 0;
  int labelHeight = 0, editTop = 0;
  // The character heights of the fonts of the label and the two buttons.
  LONG labelFont = 0, okFont = 0, cancelFont = 0;
};

LONG FontHeightOf(HWND control) {
  LOGFONTW lf{};
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (!font || !GetObjectW(font, sizeof(lf), &lf)) return 0;
  return lf.lfHeight;
}

// Waits for the dialog with `caption`, looks at it, and then lets `drive` end it.
std::thread Driver(const wchar_t* caption, Seen& seen, const char* shot, std::function<void(HWND)> drive) {
  return std::thread([=, &seen] {
    HWND dlg = nullptr;
    for (int i = 0; i < 300 && !dlg; ++i) {
      dlg = FindWindowW(L"#32770", caption);
      if (!dlg) Sleep(20);
    }
    if (!dlg) return;
    // The dialog is shown once its set-up is done.
    for (int i = 0; i < 500 && !IsWindowVisible(dlg); ++i) Sleep(20);
    HWND edit = GetDlgItem(dlg, IDC_PROMPT_EDIT);
    HWND label = GetDlgItem(dlg, IDC_PROMPT_LABEL);
    wchar_t buf[512] = {};
    GetWindowTextW(edit, buf, 512);
    seen.edit = buf;
    GetWindowTextW(label, buf, 512);
    seen.label = buf;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&seen.selStart), reinterpret_cast<LPARAM>(&seen.selEnd));
    seen.limit = SendMessageW(edit, EM_GETLIMITTEXT, 0, 0);
    RECT lr{}, er{};
    GetWindowRect(label, &lr);
    GetWindowRect(edit, &er);
    seen.labelHeight = lr.bottom - lr.top;
    seen.editTop = er.top - lr.top;
    seen.labelFont = FontHeightOf(label);
    seen.okFont = FontHeightOf(GetDlgItem(dlg, IDOK));
    seen.cancelFont = FontHeightOf(GetDlgItem(dlg, IDCANCEL));
    if (shot) {
      Screenshot(shot);
      vr::testsupport::ShotWindow(dlg, shot);
    }
    drive(dlg);
  });
}

void Key(HWND target, UINT vk) {
  PostMessageW(target, WM_KEYDOWN, vk, 1);
  PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
}

}  // namespace

TEST_F(PromptDialogTest, OkGivesTheTypedTextInTheLookOfItsName) {
  WriteIni(kPromptIni);
  Seen seen;
  std::thread t = Driver(L"Apache port", seen, "prompt_port", [](HWND dlg) {
    HWND edit = GetDlgItem(dlg, IDC_PROMPT_EDIT);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"8080"));
    Key(edit, VK_RETURN);  // the default button
  });
  std::u16string value = u"80";
  const bool ok = dialog.ShowPromptDialog(u"Apache port", u"Port#13(1-65535)&#44; default 80", u"Port", value);
  t.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(value, u"8080");
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(seen.edit, L"80");
  EXPECT_EQ(seen.selStart, 2u);  // caret after the last character
  EXPECT_EQ(seen.selEnd, 2u);
  EXPECT_EQ(seen.limit, 255);
  EXPECT_EQ(seen.label, L"Port\r\n(1-65535), default 80");
  EXPECT_EQ(dialog.Look().PromptFontSize, 12);
  // The look's font size is the label's and both buttons'.
  EXPECT_NE(seen.labelFont, 0);
  EXPECT_EQ(seen.okFont, seen.labelFont);
  EXPECT_EQ(seen.cancelFont, seen.labelFont);
  EXPECT_EQ(dialog.Look().PromptFormColor, 0x00553311);
  EXPECT_EQ(dialog.Look().PromptEditFontColor, 0x00800000);
}

TEST_F(PromptDialogTest, EscapeCancelsAndReloadsOnceOkWithAnEmptyBoxGivesEmpty) {
  WriteIni(kPromptIni);
  Seen seen;
  std::thread t = Driver(L"Ask", seen, "prompt_nc", [](HWND dlg) { Key(GetDlgItem(dlg, IDC_PROMPT_EDIT), VK_ESCAPE); });
  std::u16string value = u"keep";
  EXPECT_FALSE(dialog.ShowPromptDialog(u"Ask", u"Name", u"NC", value));
  t.join();
  EXPECT_EQ(value, u"keep");
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(dialog.Look().PromptFormColor, 0x00F0F0F0);

  // Other case: the general look. OK through its command with the box emptied.
  std::thread t2 = Driver(L"Ask", seen, nullptr, [](HWND dlg) {
    SendMessageW(GetDlgItem(dlg, IDC_PROMPT_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    SendMessageW(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(dialog.ShowPromptDialog(u"Ask", u"Name", u"nc", value));
  t2.join();
  EXPECT_EQ(value, u"");
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(dialog.Look().PromptFormColor, 0x00FCFDFE);

  // The close box is a cancel too.
  std::thread t3 = Driver(L"Ask", seen, nullptr, [](HWND dlg) { PostMessageW(dlg, WM_CLOSE, 0, 0); });
  EXPECT_FALSE(dialog.ShowPromptDialog(u"Ask", u"Name", u"Default", value));
  t3.join();
  EXPECT_EQ(reloads, 2);
}

TEST_F(PromptDialogTest, ABadLookFieldFailsBeforeTheDialogShows) {
  WriteIni("[PromptCustom]\r\nPromptKey0=Default,big,1,2,3,4\r\n");
  std::u16string value;
  EXPECT_THROW(dialog.ShowPromptDialog(u"Ask", u"Name", u"Default", value), EConvertError);
  EXPECT_EQ(reloads, 0);
}

// A dialog that cannot be created (here: its owner is no window) is an error the user
// sees, not a Cancel that reloads the configuration.
TEST_F(PromptDialogTest, ADialogThatCannotBeCreatedIsAnErrorNotACancel) {
  WriteIni(kPromptIni);
  dialog.SetOwner(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0001)));
  std::u16string value = u"keep";
  try {
    dialog.ShowPromptDialog(u"Ask", u"Name", u"Default", value);
    ADD_FAILURE() << "no error";
  } catch (const vr::EOSError& e) {
    EXPECT_EQ(e.Message().rfind(u"The prompt dialog could not be created: ", 0), 0u);
  }
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(value, u"keep");
}
