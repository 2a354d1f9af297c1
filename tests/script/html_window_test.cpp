/*
 * Tests the parts of the HTML window that work without a browser control: link decisions,
 * placement, plain text from a page, and the rules on where a page comes from. Most tests run a
 * table of cases through one function and compare the result with the row. The link tests give
 * THtmlLinkHandler counting callbacks, so a click can be followed from address to decision to
 * group to runner. The origin tests are about state: THtmlPageOrigins is told the script's address
 * by Start, then the navigation reports in order, and its answers depend on all that was reported
 * before.
 */
#include "script/html_window.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace vr::script;

namespace {

// Adds one to a counter that belongs to the test. The action keeps a plain pointer, so the counter
// has to outlive the list that owns the action.
struct CountingAction : TVRAction {
  int* runs;
  explicit CountingAction(int* r) : runs(r) {}
  void ExecuteAction() override { ++*runs; }
};

// Reads in binary mode so that line ends and non-ASCII bytes reach the reader as they are in the
// file. A file that cannot be opened gives an empty string here, and the failure then shows in the
// comparisons of the calling test.
std::string ReadFixture(const char* name) {
  std::ifstream f(std::string(VR_FIXTURES) + "/htmlwindow/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// The prefix is matched in any letter case and outer blanks are dropped, but the name keeps its
// own case and inner blanks. One "action:" is taken off and no more, so "Action:action:x" names
// the group "action:x". "close:" has to be the whole address: anything after it, or a longer word
// such as "actions:", makes it an ordinary page.
TEST(HtmlLinkDecision, ActionCloseAndOtherAddresses) {
  struct Case {
    const char* url;
    THtmlNavigation kind;
    const char* name;
  } cases[] = {
      {"action:Restart", THtmlNavigation::RunAction, "Restart"},
      {"  ACTION:  Restart now  ", THtmlNavigation::RunAction, "Restart now"},
      {"Action:action:x", THtmlNavigation::RunAction, "action:x"},
      {"close:", THtmlNavigation::Close, ""},
      {" CLOSE: ", THtmlNavigation::Close, ""},
      {"close:now", THtmlNavigation::Navigate, ""},
      {"http://localhost/close:", THtmlNavigation::Navigate, ""},
      {"C:\\pages\\index.html", THtmlNavigation::Navigate, ""},
      {"actions:x", THtmlNavigation::Navigate, ""},
  };
  for (const auto& c : cases) {
    // Kind and name are both checked in all rows, so a row that is not an action also proves that
    // ActionName stays empty.
    THtmlLinkDecision d = DecideHtmlLink(c.url);
    EXPECT_EQ(d.Kind, c.kind) << c.url;
    EXPECT_EQ(d.ActionName, c.name) << c.url;
  }
}

// The decision keeps the spelling of the link, so it is the list's lookup that has to ignore case:
// " rEsTaRt " is trimmed and still finds "Restart". Two links give two calls of the callback and
// two runs of the action, which shows that the handler does not execute the group by itself as
// well.
TEST(HtmlLinkHandler, RunsTheNamedGroupInAnyCaseThroughTheRunnerAndStays) {
  THtmlActionList list;
  int runs = 0;
  // Entry gives the slot for the name and the list owns what is put there. The slot has to be
  // filled before Find's result is used to add actions.
  list.Entry("Restart") = std::make_unique<TVRMultiAction>();
  list.Find("Restart")->Add(std::make_unique<CountingAction>(&runs));
  TActionRunner runner;
  int closes = 0, viaRunner = 0;
  // The handler gets the list's address and callbacks that refer to locals, so the list, the
  // runner and the counters are declared before it and are destroyed after it.
  THtmlLinkHandler h(&list, [&](TVRAction& a) { ++viaRunner; runner.Execute(a); }, [&] { ++closes; });
  EXPECT_TRUE(h.BeforeNavigate("action:Restart"));
  EXPECT_TRUE(h.BeforeNavigate("action: rEsTaRt "));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(viaRunner, 2);
  EXPECT_EQ(closes, 0);
}

// The name in the message is the one the link asked for, and the run callback must not have been
// called by the time the exception leaves. No close callback is given, since an action link does
// not need one.
TEST(HtmlLinkHandler, UnknownGroupRaisesTheMessageWithItsName) {
  THtmlActionList list;
  list.Entry("Restart") = std::make_unique<TVRMultiAction>();
  int runs = 0;
  THtmlLinkHandler h(&list, [&](TVRAction&) { ++runs; }, nullptr);
  // The exception is caught by hand because its text is compared. FAIL leaves the test at once, so
  // the check of the run count further down is reached by way of the catch block.
  try {
    h.BeforeNavigate("action:Missing");
    FAIL() << "no exception";
  } catch (const vr::Exception& e) {
    EXPECT_EQ(vr::Utf16ToAnsi(e.Message()),
              "Unknown action \"Missing\". You should declare actions using the [Config]: HtmlActions directive "
              "before using them.");
  }
  EXPECT_EQ(runs, 0);
}

// With no list and no run callback the handler must not touch either for these addresses. The
// result is true where the handler deals with the address itself and false where the browser is to
// go on to the page.
TEST(HtmlLinkHandler, CloseOnlyForTheWholeCloseAddress) {
  int closes = 0;
  THtmlLinkHandler h(nullptr, nullptr, [&] { ++closes; });
  EXPECT_FALSE(h.BeforeNavigate("close:now"));
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(h.BeforeNavigate("Close:"));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(h.BeforeNavigate("page2.html"));
}

// Follows a reload asked for from inside the group that is running, with the list on the heap as
// the thing the reload empties.
TEST(HtmlLinkHandler, ALinkThatAsksForAReloadGetsItAfterTheGroupHasReturned) {
  // The group's reload frees the list the link came from: it must wait for the run.
  auto list = std::make_unique<THtmlActionList>();
  TActionRunner runner;
  int reloads = 0;
  struct Reloader : TVRAction {
    std::function<void()> f;
    void ExecuteAction() override { f(); }
  };
  auto r = std::make_unique<Reloader>();
  // Clearing the list destroys the group, this action and the function being executed. If
  // RequestReload called its argument at once, the code would go on running in freed memory, so
  // the runner has to keep the request until Execute is done with the group.
  r->f = [&] { runner.RequestReload([&] { ++reloads; list->Clear(); }); };
  list->Entry("reload") = std::make_unique<TVRMultiAction>();
  // The function is set before this line because the move leaves r empty and gives the action to
  // the group.
  list->Find("reload")->Add(std::move(r));
  THtmlLinkHandler h(list.get(), [&](TVRAction& a) { runner.Execute(a); }, nullptr);
  EXPECT_TRUE(h.BeforeNavigate("action:reload"));
  // Both values are read straight after BeforeNavigate, so the postponed reload must happen once
  // and before that call returns, not at some later time.
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(list->Count(), 0);
}

// A negative position is added to the screen size: 1024 - 400 = 624 and 768 - 300 = 468. A width
// or height of zero or less means the designed size, so -5 gives 492 and 266. The header band is
// 36 high and the close button's band 31: a page height of 300 gives 367 with both, 331 without
// the header and 336 without the button. The designed 266 is the whole client height, and no bands
// are added to it.
TEST(HtmlWindowPlacement, SizeAndPositionFromTheRequest) {
  const int sw = 1024, sh = 768;
  struct Case {
    THtmlWindowFlags flags;
    int left, top, width, height;
    // The expected client width and height, then the expected left and top.
    int cw, ch, x, y;
  } cases[] = {
      // The action's defaults: designed size, top left corner.
      {0, 0, 0, 0, 0, 492, 266, 0, 0},
      // Height is the page area: plus the two bands when they show.
      {0, 0, 0, 0, 300, 492, 300 + 31 + 36, 0, 0},
      {hwfNoHeader | hwfNoCloseButton, 0, 0, 0, 300, 492, 300, 0, 0},
      {hwfNoHeader, 0, 0, 640, 300, 640, 331, 0, 0},
      {hwfNoCloseButton, 0, 0, 0, 300, 492, 336, 0, 0},
      // Negative left/top measure from the right and bottom edges.
      {0, -400, -300, 0, 0, 492, 266, 624, 468},
      {0, 10, 20, -5, -5, 492, 266, 10, 20},
  };
  for (const auto& c : cases) {
    THtmlWindowPlacement p = ComputeHtmlWindowPlacement(c.flags, c.left, c.top, c.width, c.height, sw, sh);
    EXPECT_EQ(p.ClientWidth, c.cw);
    EXPECT_EQ(p.ClientHeight, c.ch);
    EXPECT_EQ(p.Left, c.x);
    EXPECT_EQ(p.Top, c.y);
  }
}

// The title is kept apart from the text. Entities are decoded and list items get a bullet, and the
// link positions have to fit the text after these changes.
TEST(HtmlToText, KeepsTextAndLinksDropsScriptsStylesAndComments) {
  THtmlText t = HtmlToText(ReadFixture("page.html"));
  EXPECT_EQ(t.Title, u"Harbex control");
  EXPECT_EQ(t.Text,
            u"Server stack\nRestart the \"stack\" & reload: Restart now\n\u2022 Unknown group\n\u2022 Close this "
            u"window\n\u2022 Not a close link\nPort, 8080 \u2192 done");
  // Stops the test if the count differs, because the loop below indexes four links.
  ASSERT_EQ(t.Links.size(), 4u);
  const char* hrefs[] = {"action:Restart", "action:Missing", "close:", "close:now"};
  const char16_t* texts[] = {u"Restart now", u"Unknown group", u"Close this window", u"Not a close link"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t.Links[i].Href, hrefs[i]);
    // Start and Length count UTF-16 units in Text. The bullet before a list item lies outside the
    // range: the second link covers "Unknown group" without it.
    EXPECT_EQ(t.Text.substr(t.Links[i].Start, t.Links[i].Length), texts[i]);
  }
}

TEST(HtmlToText, BrokenInputEndsCleanly) {
  // Open tags, attributes and comments, impossible character numbers and links that cover no text.
  // The reader must come to an end on all of them.
  for (const char* s : {"<a href=\"action:x\">open", "<", "<a href='x", "&#99999999;&#xD800;&bogus;", "<!-- no end",
                        "<script>never closed", "<a href=x>y</a><a>z</a>", "<pre><a href=x>y\n</a></pre>",
                        "<a href=x>y<p></a>", "<a href=x><p></a>"}) {
    THtmlText t = HtmlToText(s);
    // A start beyond the text would make substr throw, and a range that is too long would reach
    // past the end, so both are held within the text.
    for (const auto& l : t.Links) EXPECT_LE(l.Start + l.Length, t.Text.size()) << s;
  }
  // An anchor without an href gives no link, so the second one here is not counted.
  EXPECT_EQ(HtmlToText("<a href=x>y</a><a>z</a>").Links.size(), 1u);
  // A link whose last characters are the line breaks the reader drops at the end.
  THtmlText pre = HtmlToText("<pre><a href=x>y\n</a></pre>");
  ASSERT_EQ(pre.Links.size(), 1u);
  // substr cuts a length that is too long, so this line alone would accept a length of 2 for "y".
  // The bound in the loop above, run on the same input, is what proves that the length was
  // shortened along with the text.
  EXPECT_EQ(pre.Text.substr(pre.Links[0].Start, pre.Links[0].Length), u"y");
  // The same letter in two encodings: after a byte order mark C3 A9 is one UTF-8 character, and
  // without the mark the single byte E9 stands for it.
  EXPECT_EQ(HtmlToText("\xEF\xBB\xBF<p>caf\xC3\xA9</p>").Text, u"caf\u00E9");
  EXPECT_EQ(HtmlToText("<p>caf\xE9</p>").Text, u"caf\u00E9");
}

// Decides from the form of the address alone. Two leading slashes of either kind, or a file:
// address with a host other than localhost, mean another computer. One leading backslash, a
// relative path and a drive letter do not. A web address is also false here, because the function
// is about file paths; HtmlPageSite and IsPageOnThisComputer cover the web.
TEST(HtmlWindowAddress, PagesOnOtherComputersAreRecognised) {
  struct Case {
    const char16_t* address;
    bool network;
  } cases[] = {
      {u"\\\\fileserver\\share\\page.html", true},
      {u"//fileserver/share/page.html", true},
      {u"  \\\\10.0.0.5\\c$\\x.html", true},
      {u"file://fileserver/share/page.html", true},
      {u"FILE:////fileserver/share/page.html", true},
      {u"file:\\\\fileserver\\share\\page.html", true},
      {u"file:///C:/Harbex/page.html", false},
      {u"file://localhost/C:/Harbex/page.html", false},
      {u"C:\\Harbex\\page.html", false},
      {u"Z:\\tmp\\page.html", false},
      {u"pages\\index.html", false},
      {u"\\pages\\index.html", false},
      {u"http://example.org/", false},
  };
  for (const Case& c : cases) {
    const std::u16string a(c.address);
    // The narrowing copy is for the failure message. It takes one unit at a time, which is enough
    // as the addresses are plain ASCII.
    EXPECT_EQ(vr::script::IsNetworkAddress(a), c.network) << std::string(a.begin(), a.end());
  }
}

// A location is a form made for comparison: lower case, percent codes decoded as UTF-8, no
// fragment, and backslashes for files, so "C:/Harbex/page.html" and its file: URL would meet. The
// site is the share with its computer, or scheme, host and port. It is empty for a local page but
// also for about:blank and an empty address, so the third answer is needed to tell those apart. A
// web page from localhost does not count as a page on this computer.
TEST(HtmlWindowAddress, LocationsSitesAndPagesOfThisComputer) {
  struct Case {
    const char16_t* address;
    const char16_t* location;
    const char16_t* site;
    bool onThisComputer;
  } cases[] = {
      {u"file:///C:/Harbex/My%20Pages/page.html#top", u"c:\\harbex\\my pages\\page.html", u"", true},
      {u"C:/Harbex/page.html", u"c:\\harbex\\page.html", u"", true},
      {u"file://localhost/C:/x.html", u"c:\\x.html", u"", true},
      {u"file:///C:/caf%C3%A9.html", u"c:\\caf\u00E9.html", u"", true},
      {u"pages\\index.html", u"pages\\index.html", u"", true},
      {u"file://fileserver/share/dir/page.html", u"\\\\fileserver\\share\\dir\\page.html", u"\\\\fileserver\\share",
       false},
      {u"FILE:////fileserver/share/p.html", u"\\\\fileserver\\share\\p.html", u"\\\\fileserver\\share", false},
      {u"file:\\\\fileserver\\share\\p.html", u"\\\\fileserver\\share\\p.html", u"\\\\fileserver\\share", false},
      {u"\\\\FileServer\\Share", u"\\\\fileserver\\share", u"\\\\fileserver\\share", false},
      {u" HTTP://Example.test:8080/A/b.html?q=1#x ", u"http://example.test:8080/a/b.html?q=1",
       u"http://example.test:8080", false},
      {u"http://localhost/panel.html", u"http://localhost/panel.html", u"http://localhost", false},
      {u"about:blank", u"about:blank", u"", false},
      {u"", u"", u"", false},
  };
  for (const Case& c : cases) {
    const std::u16string a(c.address);
    SCOPED_TRACE(vr::Utf16ToUtf8(a));
    EXPECT_EQ(HtmlPageLocation(a), c.location);
    EXPECT_EQ(HtmlPageSite(a), c.site);
    EXPECT_EQ(IsPageOnThisComputer(a), c.onThisComputer);
  }
  // The path that is read keeps its letters' case.
  EXPECT_EQ(HtmlPagePath(u"file:///C:/Harbex/My%20Pages/Page.html#top"), u"C:\\Harbex\\My Pages\\Page.html");
}

// The reports of a page view as the browser control gives them, and which pages they
// make the user's own.
TEST(HtmlPageOrigins, TheActionsPageItsSiteAndLocalPagesReachedFromThemAreOwn) {
  // Before is passed on as Navigating and Shown as Navigated. The two are kept apart because a
  // report before a page does not yet change whose page is in the frame.
  enum Kind { Before, Shown };
  struct Event {
    Kind kind;
    const char16_t* url;
    THtmlFrameId frame;
    bool ownAfter;  // IsOwn(frame) after the event
  };
  struct Journey {
    const char* name;
    const char16_t* src;
    std::vector<Event> events;
  };
  // The two frame numbers just have to differ from each other and from HtmlTopFrame.
  const THtmlFrameId top = HtmlTopFrame, f1 = 0x10, f2 = 0x20;
  // Ownership is settled when a page is shown, by what led to it. In the first journey a local
  // page is own in f1 while the top page is own, yet the same file is not own in f1 once a web
  // page is on top. Going on to second.html does not bring ownership back, but the address given
  // to Start does. For a share or web site the site decides: another server or port 81 is not own.
  const Journey journeys[] = {
      {"the action's page as the browser writes it, its frames, a web page and back to this computer",
       u"C:\\site\\index.html",
       {{Before, u"about:blank", top, false},
        {Before, u"file:///C:/site/index.html", top, false},  // not shown yet
        {Shown, u"file:///C:/site/index.html", top, true},
        {Before, u"file:///C:/site/status.html", f1, false},
        {Shown, u"file:///C:/site/status.html", f1, true},
        {Before, u"http://ads.example.test/b.html", f2, false},
        {Shown, u"http://ads.example.test/b.html", f2, false},
        {Before, u"http://www.example.test/", top, true},  // the page stays until the next is shown
        {Shown, u"http://www.example.test/", top, false},
        {Shown, u"file:///C:/site/status.html", f1, false},  // a frame of the web page
        {Before, u"file:///C:/site/second.html", top, false},
        {Shown, u"file:///C:/site/second.html", top, false},  // reached from the web
        {Shown, u"C:\\site\\index.html", top, true}}},        // back, without a report before it
      {"a relative address of the action, redirected",
       u"index.html",
       {{Before, u"file:///C:/Program%20Files/Harbex/index.html", top, false},
        {Shown, u"file:///C:/Program%20Files/Harbex/start.html", top, true},
        {Before, u"file:///C:/Program%20Files/Harbex/second.html", top, true},
        {Shown, u"file:///C:/Program%20Files/Harbex/second.html", top, true}}},
      {"a share and a web site the script names",
       u"\\\\fileserver\\share\\panel.html",
       {{Shown, u"file://fileserver/share/panel.html", top, true},
        {Shown, u"file://fileserver/share/sub/more.html", top, true},
        {Shown, u"file://otherserver/share/x.html", top, false},
        {Shown, u"C:\\local.html", top, false}}},
      {"a web site the script names",
       u"http://intranet.example.test/panel.html",
       {{Shown, u"http://intranet.example.test/panel.html", top, true},
        {Shown, u"http://intranet.example.test/more.html", top, true},
        {Shown, u"http://intranet.example.test:81/more.html", top, false}}},
  };
  for (const Journey& j : journeys) {
    SCOPED_TRACE(j.name);
    // Made anew for each journey, since it remembers the pages of its frames from one event to the
    // next.
    THtmlPageOrigins o;
    o.Start(j.src);
    for (const Event& e : j.events) {
      SCOPED_TRACE(vr::Utf16ToUtf8(e.url));
      if (e.kind == Before)
        o.Navigating(e.url, e.frame);
      else
        o.Navigated(e.url, e.frame);
      // Asked after each event and not just at the end, so a state that is wrong for one step is
      // caught even if a later page puts it right.
      EXPECT_EQ(o.IsOwn(e.frame), e.ownAfter);
    }
  }
}

// A page on another computer opens from the user's own pages on this computer and where the
// script names it; a page that came from the network (a web page, a share, a page of this
// computer reached from one) leads to no other computer.
TEST(HtmlPageOrigins, PagesOnOtherComputersOpenFromTheUsersOwnLocalPages) {
  struct Case {
    const char* name;
    const char16_t* src;
    std::vector<std::pair<const char16_t*, THtmlFrameId>> shown;  // pages shown, in order
    const char16_t* url;                                          // a page on another computer
    THtmlFrameId frame;                                           // the frame whose link goes there
    bool opens;
  };
  const THtmlFrameId top = HtmlTopFrame, f1 = 0x10, f2 = 0x20;
  const char16_t* unc = u"\\\\fileserver\\share\\panel.html";
  const Case cases[] = {
      {"the action's local page", u"C:\\site\\index.html", {{u"file:///C:/site/index.html", top}}, unc, top, true},
      {"as a file: URL naming the host", u"C:\\site\\index.html", {{u"file:///C:/site/index.html", top}},
       u"file://fileserver/share/panel.html", top, true},
      {"a local page reached from it", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"file:///C:/site/second.html", top}}, unc, top, true},
      {"a local frame of it", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"file:///C:/site/status.html", f1}}, unc, f1, true},
      {"a frame not seen before belongs to its page", u"C:\\site\\index.html", {{u"file:///C:/site/index.html", top}},
       unc, f2, true},
      {"a web frame of it", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"http://ads.example.test/b.html", f1}}, unc, f1, false},
      {"a web page reached from it", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"http://www.example.test/", top}}, unc, top, false},
      {"a local page reached from the web", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"http://www.example.test/", top}, {u"file:///C:/site/x.html", top}},
       unc, top, false},
      {"a share reached from it", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"file://fileserver/share/panel.html", top}},
       u"\\\\otherserver\\share\\x.html", top, false},
      {"a share reached from it: its other pages", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"file://fileserver/share/panel.html", top}},
       u"\\\\FileServer\\Share\\sub\\more.html", top, true},
      {"a share reached from it: another share of its computer", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"file://fileserver/share/panel.html", top}},
       u"\\\\fileserver\\other\\x.html", top, false},
      {"a web page reached from it: a share of its host", u"C:\\site\\index.html",
       {{u"file:///C:/site/index.html", top}, {u"http://www.example.test/", top}},
       u"\\\\www.example.test\\share\\x.html", top, false},
      {"the share the script names: its own pages", unc, {{u"file://fileserver/share/panel.html", top}},
       u"\\\\fileserver\\share\\more.html", top, true},
      {"the share the script names: another computer", unc, {{u"file://fileserver/share/panel.html", top}},
       u"\\\\otherserver\\share\\x.html", top, false},
      {"the web site the script names", u"http://intranet.example.test/panel.html",
       {{u"http://intranet.example.test/panel.html", top}}, unc, top, false},
      {"nothing shown yet: only the script's page", unc, {}, unc, top, true},
      {"nothing shown yet: another", u"C:\\site\\index.html", {}, unc, top, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THtmlPageOrigins o;
    o.Start(c.src);
    // Both reports are sent for a page, in the order a browser gives them. Later entries for the
    // same frame replace earlier ones, so the last page shown is the one the link is followed
    // from.
    for (const auto& [url, frame] : c.shown) {
      o.Navigating(url, frame);
      o.Navigated(url, frame);
    }
    EXPECT_EQ(o.MayOpenOnOtherComputer(c.url, c.frame), c.opens);
  }
}
