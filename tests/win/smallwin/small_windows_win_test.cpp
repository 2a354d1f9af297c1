// The splash window and the small windows on the real window manager: shown, sized,
// filled and (with VR_SHOT_DIR set) saved as screen pictures to look at.
#include <gtest/gtest.h>
#include <richedit.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/win/message_items_win.hpp"
#include "shell/win/message_window_win.hpp"
#include "shell/win/splash_win.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/waiting.hpp"
#include "platform/win/ui/balloon_hint.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/ui/links.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/fonts.hpp"

using namespace vr;
using namespace vr::shell;
using namespace vr::shell::win;

namespace {

using vr::testsupport::Pump;

// Pictures of the windows (VR_SHOT_DIR): name-<dpi>.bmp.
void Shot(HWND window, const char* name) { vr::testsupport::ShotWindow(window, name); }

// Design pixels at the display's DPI.
int Px(int designPixels) { return ui::Scale(designPixels, ui::SystemDpi()); }
// A window's outer size at the display's DPI, as far as the work area holds it.
int FitWidth(int designPixels) { return std::min(Px(designPixels), ui::WorkAreaFor(nullptr).Width()); }
int FitHeight(int designPixels) { return std::min(Px(designPixels), ui::WorkAreaFor(nullptr).Height()); }

SIZE WindowSize(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// The text of a window (a rich edit's whole text).
std::u16string WindowText(HWND window) {
  const int n = GetWindowTextLengthW(window);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(window, t.data(), n + 1);
  t.resize(static_cast<size_t>(n));
  return vr::win::U(t);
}

std::u16string TempPath(const std::u16string& name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return vr::win::U(dir) + name;
}

struct SplashTest : ::testing::Test {
  WinRegistry reg;
  std::u16string root = u"Software\\VrSplashTest" + AnsiToUtf16(std::to_string(GetCurrentProcessId()));
  std::u16string custom = root + u"\\Custom";
  std::u16string ini = TempPath(u"vr_splash_" + AnsiToUtf16(std::to_string(GetCurrentProcessId())) + u".ini");
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, vr::win::WP(root));
    DeleteFileW(vr::win::WP(ini));
  }
};

TEST_F(SplashTest, NormalStartShowsTextsStatusRowAndUpdatePanelThenHolds) {
  {
    std::ofstream f(std::filesystem::path(vr::win::W(ini)));
    f << "[ScreenWaitMessage]\nServicesStatus2=Services checked\nWaitMessage2=Have a nice day\n"
         "WaitMessage3=Some services are stopped !\nWaitMessage4=%1 of %2 services running\n"
         "[Services]\nharbexapache\nharbexmysql\nmongodb\n";
  }
  int updateDue = 0;
  const uint32_t lastHold = 1500;
  TSplashScreen splash(GetModuleHandleW(nullptr), reg, custom, updateDue, 1, lastHold);
  EXPECT_EQ(updateDue, 1) << "the first start is due (no LastCheck yet)";
  auto last = reg.Read(custom, u"LastCheck");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->type, RegType::Binary);
  EXPECT_EQ(reg.Read(custom, u"ReadSpinEditNbDays")->number, 0u);

  splash.SetStartTexts(u"Vantorel", u"Start Services", u"Please be patient !");
  splash.Show();
  EXPECT_TRUE(IsWindowVisible(splash.Handle()));
  LONG ex = GetWindowLongW(splash.Handle(), GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  Shot(splash.Handle(), "splash_start");

  TSplashScreen::CloseContext ctx;
  ctx.iniPath = ini;
  ctx.watchedCount = 4;  // the script watches one more than the .ini file lists
  ctx.watchedRunning = 2;
  ctx.currentHintText = u"All services running";
  ctx.updateState = 1;
  ctx.localVersionText = u"3.2.8.0";
  ctx.webVersionText = u"3.3.0.0";
  ctx.isServiceRunning = [](const std::u16string& n) { return n != u"harbexmysql"; };
  int processed = 0;
  ctx.processMessages = [&] {
    ++processed;
    Pump();
  };
  // The picture is taken from another thread while the GUI thread holds.
  std::thread shooter([&splash] {
    Sleep(2000);
    Shot(splash.Handle(), "splash_closed");
  });
  const auto t0 = std::chrono::steady_clock::now();
  splash.Close(ctx);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  shooter.join();
  EXPECT_GE(ms, static_cast<long long>(lastHold + 101));
  EXPECT_EQ(updateDue, 0);
  EXPECT_EQ(processed, 3);  // steps 5, 6 and 8
  const auto& v = splash.View();
  ASSERT_EQ(v.labels.size(), 4u);
  EXPECT_EQ(v.labels[0].text, u"[Apache ON] ");
  EXPECT_EQ(v.labels[1].text, u"[Mysql OFF] ");
  EXPECT_EQ(v.labels[2].text, u"[MONgodb ON] ");
  EXPECT_EQ(v.labels[3].text, u"[ OFF] ");
  EXPECT_EQ(v.label1, u"Services checked");
  EXPECT_EQ(v.label2, u"2 of 4 services running");
  EXPECT_EQ(v.label5, u"Some services are stopped !");
  EXPECT_TRUE(splash.UpdatePanelVisible());
  splash.Hide();
  EXPECT_FALSE(IsWindowVisible(splash.Handle()));

  // A second start the same day with 0 days is due again.
  int again = 0;
  TSplashScreen second(GetModuleHandleW(nullptr), reg, custom, again, 0, 0);
  EXPECT_EQ(again, 1);
}

// The demonstration's services (the sample configuration that the run command starts) in
// the status row: the row shows whole in its panel, whichever of them run.
TEST_F(SplashTest, TheDemonstrationsServicesShowWholeInTheStatusRow) {
  std::string example = VR_FIXTURES "/../../examples/Vantorel.ini";
  for (char& c : example)
    if (c == '/') c = '\\';
  if (example.size() < 2 || example[1] != ':') example = "Z:" + example;
  struct Case {
    const char* name;
    std::function<bool(const std::u16string&)> running;
  };
  const Case cases[] = {{"all stopped", [](const std::u16string&) { return false; }},
                        {"all running", [](const std::u16string&) { return true; }},
                        {"web running", [](const std::u16string& n) { return n.find(u"Web") != std::u16string::npos; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int updateDue = 0;
    TSplashScreen splash(GetModuleHandleW(nullptr), reg, custom, updateDue, 0, 0);
    splash.SetStartTexts(u"Vantorel", u"Start Services", u"Please be patient !");
    splash.Show();
    TSplashScreen::CloseContext ctx;
    ctx.iniPath = AnsiToUtf16(example);
    ctx.watchedCount = 3;
    ctx.isServiceRunning = c.running;
    ctx.processMessages = [] { Pump(); };
    splash.Close(ctx);
    ASSERT_EQ(splash.View().labels.size(), 3u);
    const RECT panel = splash.StatusPanel(), row = splash.StatusRow();
    EXPECT_GT(row.right - row.left, 0);
    EXPECT_GE(row.left, panel.left) << "the row is cut: " << row.left << ".." << row.right << " in " << panel.left
                                    << ".." << panel.right;
    EXPECT_LE(row.right, panel.right) << "the row is cut: " << row.left << ".." << row.right << " in "
                                      << panel.left << ".." << panel.right;
    if (std::string(c.name) == "web running") Shot(splash.Handle(), "splash_demo_services");
    splash.Hide();
  }
}

TEST_F(SplashTest, QuietStartClosesWithoutShowing) {
  int updateDue = 0;
  TSplashScreen splash(GetModuleHandleW(nullptr), reg, custom, updateDue, 0, 0);
  TSplashScreen::CloseContext ctx;
  ctx.iniPath = ini;  // missing: no names, counts as all running
  ctx.currentHintText = u"hint";
  splash.Close(ctx);
  EXPECT_FALSE(IsWindowVisible(splash.Handle()));
  EXPECT_EQ(splash.View().label2, u"hint");
  EXPECT_FALSE(splash.UpdatePanelVisible());
  EXPECT_EQ(updateDue, 0);
}

TEST(WaitWindow, ShowsTheWaitTextOnTopAndHides) {
  TWaitMessage wait(GetModuleHandleW(nullptr));
  EXPECT_FALSE(IsWindowVisible(wait.Handle()));
  script::IWaitWindow& port = wait;
  port.ShowWaitMessage(u"Restarting the services...");
  EXPECT_TRUE(IsWindowVisible(wait.Handle()));
  EXPECT_TRUE(GetWindowLongW(wait.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongW(wait.Handle(), GWL_STYLE) & WS_SYSMENU);
  RECT c;
  GetClientRect(wait.Handle(), &c);
  EXPECT_EQ(c.right, Px(288));
  EXPECT_EQ(c.bottom, Px(96));
  EXPECT_EQ(wait.Text(), u"Restarting the services...");
  EXPECT_EQ(wait.PanelFont(), ui::PixelFont(L"Tahoma", 19));
  Pump();
  Shot(wait.Handle(), "wait_window");

  // The picture moves on while this thread is busy and pumps no message: its pixels change
  // from frame to frame (polled without pumping, bounded).
  ASSERT_TRUE(wait.Animation().Running());
  RECT c2;
  GetClientRect(wait.Handle(), &c2);
  POINT origin{0, 0};
  ClientToScreen(wait.Handle(), &origin);
  const RECT strip{origin.x, origin.y + Px(96 - 17 - 10), origin.x + c2.right, origin.y + Px(96 - 17)};
  auto pixels = [&] {
    std::vector<COLORREF> p;
    for (int x = strip.left; x < strip.right; x += 2) p.push_back(vr::testsupport::ScreenPixel(x, (strip.top + strip.bottom) / 2));
    return p;
  };
  const std::vector<COLORREF> first = pixels();
  int green = 0;
  for (COLORREF c : first) green += vr::testsupport::Near(c, RGB(0, 128, 0), 40) ? 1 : 0;
  EXPECT_GT(green, 0) << "no bright dot in the picture";
  bool moved = false;
  for (ULONGLONG start = GetTickCount64(); !moved && GetTickCount64() - start < 3000;) moved = pixels() != first;
  EXPECT_TRUE(moved) << "the picture stood still while the thread was busy";
  EXPECT_GT(wait.Animation().Frame(), 0u);

  // The large panel of a reload after a long processing: Tahoma 12 points.
  wait.SetLarge(true);
  wait.SetText(u"Save Options in Progress !");
  Pump();
  EXPECT_EQ(wait.PanelFont(), ui::PointFont(L"Tahoma", 12));
  Shot(wait.Handle(), "wait_window_large");
  wait.Hide();
  EXPECT_FALSE(IsWindowVisible(wait.Handle()));
  EXPECT_FALSE(wait.Animation().Running());
  // An action's wait window is the plain panel again.
  port.ShowWaitMessage(u"Install Services !");
  EXPECT_EQ(wait.PanelFont(), ui::PixelFont(L"Tahoma", 19));
  wait.Hide();
}

// The message panel of the options window's update check: borderless, on top, 247 by 58
// pixels, centred, its text in bold "MS Sans Serif" 13 pixels in the middle.
TEST(MessagePanel, BorderlessOnTopCentredWithItsText) {
  Tform_Message panel;
  panel.ShowText(nullptr, u"Checking for an update");
  HWND w = panel.Handle();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & (WS_BORDER | WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME), 0);
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(WindowSize(w).cx, Px(247));
  EXPECT_EQ(WindowSize(w).cy, Px(58));
  RECT r{};
  GetWindowRect(w, &r);
  const auto work = ui::WorkAreaFor(nullptr);
  EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_EQ(panel.Text(), u"Checking for an update");
  Pump();
  // Text pixels in the middle of the panel, none at its edges' inside.
  int ink = 0;
  for (int x = r.left + Px(20); x < r.right - Px(20); ++x)
    if (vr::testsupport::Near(vr::testsupport::ScreenPixel(x, (r.top + r.bottom) / 2), GetSysColor(COLOR_BTNTEXT), 60))
      ++ink;
  EXPECT_GT(ink, 10);
  Shot(w, "message_panel");
  panel.Close();
  EXPECT_FALSE(IsWindowVisible(w));
}

TextMenuEntry Entry(std::u16string mode, std::u16string content) {
  TextMenuEntry e;
  e.mode = std::move(mode);
  e.content = std::move(content);
  e.header = u"Message header";
  e.fontSize = 11;
  e.fontColor = 0x00800000;  // navy
  e.backColor = 0x00E0FFFF;
  e.picture = 1;
  return e;
}

TEST(MessageItems, FlashRtfAndWrongMode) {
  TMessageItems items(GetModuleHandleW(nullptr));
  auto& flash = items.FlashWindow();
  std::u16string warning;
  auto warn = [&](const std::u16string& t) { warning = t; };

  auto bad = Entry(u"html", u"x");
  items.MessageItem(bad, warn);
  EXPECT_EQ(warning, kTextKeySyntaxError);
  EXPECT_FALSE(IsWindowVisible(flash.Handle()));

  auto e = Entry(u"flash", u"First line#13A much longer second line&#44; with a comma#13www.example.org");
  items.MessageItem(e, warn);
  EXPECT_EQ(e.mode, u"FLASH");
  ASSERT_TRUE(IsWindowVisible(flash.Handle()));
  const MessageItemPlan plan = PlanMessageItem(e, TahomaMeasure());
  EXPECT_EQ(WindowSize(flash.Handle()).cx, FitWidth(plan.windowWidth));
  EXPECT_EQ(WindowSize(flash.Handle()).cy, FitHeight(plan.windowHeight));
  EXPECT_EQ(WindowSize(flash.RichEdit()).cx, Px(plan.richWidth));
  // The text's lines fit beside each other at any scale: the window grows with the text.
  RECT client{};
  GetClientRect(flash.Handle(), &client);
  EXPECT_GE(client.right, Px(plan.richWidth) - Px(11));
  EXPECT_EQ(WindowText(flash.RichEdit()), u"First line\r\nA much longer second line, with a comma\r\nwww.example.org");
  EXPECT_EQ(flash.Picture(), 1);
  EXPECT_FALSE(flash.WordWrap());
  EXPECT_EQ(items.MessageFontSize(), 11);
  wchar_t caption[64];
  GetWindowTextW(flash.Handle(), caption, 64);
  EXPECT_EQ(vr::win::U(caption), u"Message header");
  Pump();
  Shot(flash.Handle(), "message_flash");

  // RTF: word wrap on, and it stays on for the next FLASH message.
  const std::u16string rtf = TempPath(u"vr_msg_" + AnsiToUtf16(std::to_string(GetCurrentProcessId())) + u".rtf");
  {
    std::ofstream f(std::filesystem::path(vr::win::W(rtf)));
    f << "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs24 {\\b Bold title}\\par A rich text message that is long "
         "enough to wrap at the edge of the window when word wrap is on, which it is for rich text.\\par}";
  }
  auto r = Entry(u"Rtf", u" ''" + rtf + u"'' ");
  r.widthChange = -100;
  items.MessageItem(r, warn);
  EXPECT_TRUE(flash.WordWrap());
  EXPECT_EQ(WindowSize(flash.Handle()).cx, FitWidth(659));
  EXPECT_EQ(WindowSize(flash.Handle()).cy, FitHeight(740));
  EXPECT_NE(WindowText(flash.RichEdit()).find(u"Bold title"), std::u16string::npos);
  EXPECT_EQ(items.LastFileName(), rtf);
  Pump();
  Shot(flash.Handle(), "message_rtf");
  auto again = Entry(u"FLASH", u"short");
  again.picture = 7;
  items.MessageItem(again, warn);
  EXPECT_TRUE(flash.WordWrap());
  EXPECT_EQ(flash.Picture(), 0);
  DeleteFileW(vr::win::WP(rtf));

  // A missing RTF file raises and leaves a hidden window hidden.
  TMessageItems fresh(GetModuleHandleW(nullptr));
  auto missing = Entry(u"RTF", u"C:\\no\\such\\file.rtf");
  EXPECT_THROW(fresh.MessageItem(missing, warn), EFOpenError);
  EXPECT_FALSE(IsWindowVisible(fresh.FlashWindow().Handle()));
}

// A FLASH message's font size becomes the size of the program's later message boxes: their
// text in the message font at that size, the box grown to hold it, its button below it.
TEST(MessageItems, FlashFontSizeIsTheSizeOfLaterMessageBoxes) {
  struct Seen {
    LONG height = 0;
    bool textHeld = false, buttonBelowText = false, buttonInside = false;
    std::string places;  // text, button and client rectangles, for a failure's message
  };
  // Shows a program box and looks at it from another thread, then presses its OK.
  auto showBox = [](const std::u16string& text, const char* shot) {
    Seen seen;
    std::thread looker([&] {
      HWND box = nullptr;
      // Laid out once it is shown.
      for (int i = 0; i < 500 && !((box = FindWindowW(L"#32770", L"Vantorel box font")) && IsWindowVisible(box)); ++i)
        Sleep(20);
      if (!box) return;
      HWND label = nullptr, ok = GetDlgItem(box, IDOK);
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(c, cls, 16);
        if (_wcsicmp(cls, L"Static") == 0 && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON &&
            GetWindowTextLengthW(c) > 0)
          label = c;
      }
      if (label) {
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
        LOGFONTW lf{};
        if (font && GetObjectW(font, sizeof lf, &lf)) seen.height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        RECT lr{}, need{};
        GetClientRect(label, &lr);
        HDC dc = GetDC(label);
        HGDIOBJ old = SelectObject(dc, font);
        const std::wstring t = vr::win::W(text);
        need.right = lr.right;
        DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        seen.textHeld = need.right <= lr.right && need.bottom <= lr.bottom;
        RECT lw{}, bw{}, client{};
        GetWindowRect(label, &lw);
        GetWindowRect(ok, &bw);
        GetClientRect(box, &client);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&bw), 2);
        RECT lc = lw;
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&lc), 2);
        GetClientRect(box, &client);
        seen.buttonBelowText = ok && bw.top >= lc.bottom;
        auto str = [](const RECT& x) {
          return "(" + std::to_string(x.left) + "," + std::to_string(x.top) + "," + std::to_string(x.right) + "," +
                 std::to_string(x.bottom) + ")";
        };
        seen.places = "text " + str(lc) + " button " + str(bw) + " client " + str(client);
        seen.buttonInside = ok && bw.left >= 0 && bw.right <= client.right && bw.bottom <= client.bottom;
      }
      Shot(box, shot);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ui::ShowMessage(nullptr, text, ui::MessageKind::Warning, MB_OK, u"Vantorel box font");
    looker.join();
    return seen;
  };
  const std::u16string text = u"Syntax error in the TextKey section.\rCheck if FLASH, RTF or PDF Option is correct.";
  const int dpi = static_cast<int>(ui::SystemDpi());

  // Before any FLASH message: the system's size.
  const Seen before = showBox(text, "message_box_system_font");
  EXPECT_NE(before.height, 0);
  EXPECT_LT(before.height, MulDiv(20, dpi, 72));

  TMessageItems items(GetModuleHandleW(nullptr));
  auto e = Entry(u"FLASH", u"A large#13message");
  e.fontSize = 20;
  items.MessageItem(e, nullptr);
  const Seen after = showBox(text, "message_box_flash_font");
  EXPECT_EQ(after.height, MulDiv(20, dpi, 72));
  EXPECT_TRUE(after.textHeld) << "the text does not fit its place";
  EXPECT_TRUE(after.buttonBelowText) << after.places;
  EXPECT_TRUE(after.buttonInside) << after.places;
  ui::SetMessageFontSize(0);
}

// A PDF item names its document between pairs of apostrophes, as the .ini file's TextMenu
// entries do; the window opens it under the message's header, on its first page, and the
// viewer's text names it.
TEST(MessageItems, PdfWindowShowsTheDocumentAndItsName) {
  std::u16string doc = u"Z:" + AnsiToUtf16(std::string(VR_FIXTURES) + "/shell/pdf/colours.pdf");
  for (char16_t& ch : doc)
    if (ch == u'/') ch = u'\\';
  TMessageItems items(GetModuleHandleW(nullptr));
  auto e = Entry(u"pdf", u" ''" + doc + u"'' ");
  items.MessageItem(e, nullptr);
  auto& pdf = items.PdfWindow();
  ASSERT_TRUE(IsWindowVisible(pdf.Handle()));
  EXPECT_EQ(pdf.FileName(), doc);
  TPdfViewer& viewer = pdf.Viewer();
#ifdef VR_HAVE_PDF_ENGINE
  ASSERT_TRUE(viewer.Loaded()) << Utf16ToUtf8(viewer.Message());
  EXPECT_EQ(WindowText(viewer.Handle()), doc);
  EXPECT_EQ(viewer.Pages().PageNumberText(), u"1 / 2");
  EXPECT_EQ(viewer.Header(), u"Message header");
#else
  // A build without the engine says in the window that it cannot show the document.
  EXPECT_FALSE(viewer.Loaded());
  EXPECT_NE(viewer.Message().find(u"\"" + doc + u"\""), std::u16string::npos) << Utf16ToUtf8(viewer.Message());
  EXPECT_EQ(WindowText(viewer.Handle()), viewer.Message());
#endif
  EXPECT_EQ(pdf.DisplayMode(), 2);
  EXPECT_EQ(WindowSize(pdf.Handle()).cx, FitWidth(1007));
  wchar_t caption[64];
  GetWindowTextW(pdf.Handle(), caption, 64);
  EXPECT_EQ(vr::win::U(caption), u"PDF Viewer");
  Pump();
  Shot(pdf.Handle(), "pdf_window");
}

// Links in the message window open only through the program's link policy: web and mail
// addresses, never a file or a program that a message text names.
TEST(MessageItems, FlashLinksOpenOnlyWebAndMailAddresses) {
  TMessageItems items(GetModuleHandleW(nullptr));
  auto e = Entry(u"FLASH", u"Site: https://example.org/ #13Run: file:///C:/windows/system32/calc.exe#13"
                           u"Mail: mailto:admin@example.org#13Web: www.example.org");
  items.MessageItem(e, nullptr);
  HWND rich = items.FlashWindow().RichEdit();
  // Character positions of the control count a line break as one character.
  std::u16string text = WindowText(rich);
  for (size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) text.erase(at + 1, 1);
  std::vector<std::wstring> opened;
  ui::SetLinkOpener([&](HWND, const std::wstring& link) {
    opened.push_back(link);
    return true;
  });
  auto click = [&](std::u16string_view link) {
    const size_t at = text.find(link);
    ASSERT_NE(at, std::u16string::npos);
    ENLINK n{};
    n.nmhdr.hwndFrom = rich;
    n.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(rich));
    n.nmhdr.code = EN_LINK;
    n.msg = WM_LBUTTONUP;
    n.chrg = {static_cast<LONG>(at), static_cast<LONG>(at + link.size())};
    SendMessageW(items.FlashWindow().Handle(), WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
  };
  click(u"https://example.org/");
  click(u"file:///C:/windows/system32/calc.exe");
  click(u"mailto:admin@example.org");
  click(u"www.example.org");
  ui::SetLinkOpener({});
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], L"https://example.org/");
  EXPECT_EQ(opened[1], L"mailto:admin@example.org");
  EXPECT_EQ(opened[2], L"http://www.example.org");
}

// The balloon hint at the display scale: its shape and text box grow with the text.
TEST(BalloonHint, SizedAtTheDisplayScale) {
  ui::TMonHint hint;
  const std::wstring text = L"Double-click the interface to view all information.";
  const RECT r = hint.CalcHintRect(1000, text);
  hint.ShowAt(POINT{300, 300}, text);
  HWND w = hint.Handle();
  ASSERT_NE(w, nullptr);
  RECT wr{};
  GetWindowRect(w, &wr);
  EXPECT_EQ(wr.right - wr.left, r.right - r.left);
  EXPECT_EQ(wr.left + Px(23), 300) << "the tail's tip at the point";
  // The text wraps at about 200 design pixels whatever the scale.
  EXPECT_LE(wr.right - wr.left, Px(200 + 16));
  EXPECT_GE(wr.bottom - wr.top, Px(30 + 10));
  Shot(w, "balloon_hint");
  hint.Hide();
}

}  // namespace
