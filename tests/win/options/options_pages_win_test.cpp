// The options window's pages in this process, against Wine's real registry: each page is
// shown in turn and looked at (screenshots), its controls must lie inside the page, no caption
// may be cut, the coloured pages keep their colours, and the stored values reach the controls.
// The same cases run at 150 % (win_options_tests_150).
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "certs/win/cert_dialogs_ids.h"
#include "options/look_editors.hpp"
#include "options/options_form.hpp"
#include "options/win/general_options_page_ids.h"
#include "options/win/look_pages_ids.h"
#include "options/win/options_sheets_win.hpp"
#include "options/win/options_window_win.hpp"
#include "options/win/scheduler_tab_ids.h"
#include "platform/strings.hpp"
#include "platform/win/ui/balloon_hint.hpp"
#include "platform/win/wstr.hpp"
#include "shell/settings_store.hpp"
#include "shell/win/shell_win.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/waiting.hpp"

using namespace vr::options;
using namespace vr::options::win;
using vr::testsupport::PumpUntil;

namespace {

std::wstring Class(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

std::string Narrow(const std::wstring& s) { return vr::Utf16ToUtf8(vr::win::U(s)); }

std::wstring Text(HWND h) {
  wchar_t buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

RECT ScreenRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// The page of a tab: the options window's child with the tab's index as its id.
HWND Page(HWND window, OptionsTabId tab) {
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (Class(c) != WC_TABCONTROLW && GetDlgCtrlID(c) == static_cast<int>(tab)) return c;
  return nullptr;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// The width of a caption in the control's own font ("&" marks no letter).
int TextWidth(HWND control, std::wstring text) {
  std::wstring shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE s{};
  GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return s.cx;
}

int LineHeight(HWND control) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return tm.tmHeight;
}

COLORREF PrintedPixel(HWND h, int x, int y) {
  RECT r;
  GetClientRect(h, &r);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessageW(h, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
  const COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

class OptionsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Scheduler page speaks COM on this thread, as the program's GUI thread does.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    base = u"VantorelPages" + vr::win::U(std::to_wstring(GetCurrentProcessId()));
    folder = vr::win::U(tmp) + base;
    CreateDirectoryW(vr::win::W(folder).c_str(), nullptr);
    exePath = folder + u"\\" + base + u".exe";
    key = L"Software\\" + vr::win::W(base) + L"64";
    store = std::make_unique<vr::shell::SettingsStore>(registry, protection, base);
    store->WriteCustomDefaults();
  }
  void TearDown() override {
    // Closed as the user closes it, so that the next window can open.
    if (windows && windows->Handle()) SendMessageW(windows->Handle(), WM_CLOSE, 0, 0);
    windows.reset();
    sheets.reset();
    store.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    CoUninitialize();
  }
  // Opens the window and waits for it; `more` adds to what the window is given.
  HWND Open(const std::function<void(OptionsWindowHost&)>& more = {}) {
    sheets = std::make_unique<OptionsSheets>(folder, registry, *store);
    sheets->Register();
    OptionsWindowHost host;
    host.registry = &registry;
    host.protection = &protection;
    host.exePath = exePath;
    host.fileVersion = u"1.2.3.4";
    host.windowsVersionText = u"Windows (test)";
    if (more) more(host);
    windows = std::make_unique<OptionsWindows>(GetModuleHandleW(nullptr), host);
    windows->Open();
    HWND w = windows->Handle();
    EXPECT_TRUE(w && PumpUntil([&] { return IsWindowVisible(w) != FALSE; }));
    return w;
  }
  // Shows a tab as a click on it does.
  void ShowTab(HWND window, int index) {
    HWND tab = FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
    SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR n{tab, static_cast<UINT_PTR>(GetDlgCtrlID(tab)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(window, WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n));
    HWND page = Page(window, static_cast<OptionsTabId>(index));
    ASSERT_TRUE(PumpUntil([&] { return page && IsWindowVisible(page); }));
  }

  vr::shell::win::WinRegistry registry;
  vr::shell::win::WinDataProtection protection;
  std::unique_ptr<vr::shell::SettingsStore> store;
  std::unique_ptr<OptionsSheets> sheets;
  std::unique_ptr<OptionsWindows> windows;
  std::u16string base, folder, exePath;
  std::wstring key;
};

}  // namespace

TEST_F(OptionsPages, EachPageLooksRightNothingCutNothingOutside) {
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  const auto& tabs = OptionsTabs();
  for (int i = 0; i < kOptionsTabCount; ++i) {
    ShowTab(w, i);
    HWND page = Page(w, static_cast<OptionsTabId>(i));
    ASSERT_NE(page, nullptr) << i;
    vr::testsupport::ShotWindow(w, ("options-page-" + std::to_string(i)).c_str());

    const RECT pr = ScreenRect(page);
    // Every control of the page lies inside it.
    for (HWND c : Children(page)) {
      if (!IsWindowVisible(c)) continue;
      RECT r = ScreenRect(c);
      EXPECT_TRUE(r.left >= pr.left && r.top >= pr.top && r.right <= pr.right && r.bottom <= pr.bottom)
          << "tab " << i << ": " << Narrow(Class(c)) << " \"" << Narrow(Text(c)) << "\" (" << r.left - pr.left
          << "," << r.top - pr.top << ")-(" << r.right - pr.left << "," << r.bottom - pr.top << ") outside the page "
          << pr.right - pr.left << "x" << pr.bottom - pr.top;
    }
    // The coloured pages keep their tab's colour.
    if (const auto& colour = tabs[static_cast<size_t>(i)].colour; colour && i != static_cast<int>(OptionsTabId::Scheduler)) {
      RECT cr;
      GetClientRect(page, &cr);
      EXPECT_EQ(PrintedPixel(page, cr.right - 2, cr.bottom - 2), static_cast<COLORREF>(*colour)) << "tab " << i;
    }
    // No caption of a check box, radio button, push button or one-line text is cut.
    const int box = GetSystemMetrics(SM_CXMENUCHECK);
    for (HWND c : Children(page)) {
      const std::wstring cls = Class(c), text = Text(c);
      if (text.empty() || !IsWindowVisible(c)) continue;
      RECT r;
      GetClientRect(c, &r);
      const LONG style = GetWindowLongW(c, GWL_STYLE);
      if (cls == L"Button") {
        const LONG kind = style & BS_TYPEMASK;
        if (kind == BS_GROUPBOX) continue;
        const bool mark = kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON || kind == BS_AUTOCHECKBOX ||
                          kind == BS_CHECKBOX;
        EXPECT_LE(TextWidth(c, text) + (mark ? box + 4 : 4), r.right)
            << "tab " << i << ": \"" << Narrow(text) << "\" is cut";
      } else if (cls == L"Static" && r.bottom < 2 * LineHeight(c)) {
        EXPECT_LE(TextWidth(c, text), r.right) << "tab " << i << ": \"" << Narrow(text) << "\" is cut";
      }
    }
    // Radio buttons and check boxes never run into one another.
    std::vector<HWND> marks;
    for (HWND c : Children(page)) {
      const LONG kind = GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK;
      if (Class(c) == L"Button" && IsWindowVisible(c) && (kind == BS_AUTORADIOBUTTON || kind == BS_AUTOCHECKBOX))
        marks.push_back(c);
    }
    for (size_t a = 0; a < marks.size(); ++a)
      for (size_t b = a + 1; b < marks.size(); ++b) {
        RECT ra = ScreenRect(marks[a]), rb = ScreenRect(marks[b]), both;
        EXPECT_FALSE(IntersectRect(&both, &ra, &rb))
            << "tab " << i << ": \"" << Narrow(Text(marks[a])) << "\" runs into \""
            << Narrow(Text(marks[b])) << "\"";
      }
  }
}

// The Scheduler page: the folder tree lies inside the page, beside the task list, no lower
// than the list.
TEST_F(OptionsPages, SchedulerTreeLiesBesideTheListInsideThePage) {
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  ShowTab(w, static_cast<int>(OptionsTabId::Scheduler));
  HWND page = Page(w, OptionsTabId::Scheduler);
  HWND sheet = GetWindow(page, GW_CHILD);  // the Scheduler's own sheet fills the page
  HWND tree = GetDlgItem(sheet, IDC_SCH_TREE), list = GetDlgItem(sheet, IDC_SCH_LIST);
  ASSERT_TRUE(tree && list);
  vr::testsupport::ShotWindow(w, "options-scheduler");
  const RECT pr = ScreenRect(page), tr = ScreenRect(tree), lr = ScreenRect(list);
  if (IsWindowVisible(tree)) {
    EXPECT_LE(tr.right, lr.left);
    EXPECT_EQ(tr.top, lr.top);
    EXPECT_EQ(tr.bottom, lr.bottom);
  }
  std::vector<RECT> shown{lr};
  if (IsWindowVisible(tree)) shown.push_back(tr);
  for (const RECT& r : shown) {
    EXPECT_GE(r.left, pr.left);
    EXPECT_LE(r.right, pr.right);
    EXPECT_LE(r.bottom, pr.bottom);
  }
}

// Every control of the look editors' tables stands on its page with its caption, the stored
// values are shown, and a font panel is drawn in the stored font's face.
TEST_F(OptionsPages, LookPagesHoldEveryLookControlAndShowTheStoredFonts) {
  store->WriteString(u"Custom", u"LeftFontName", u"Courier New");
  store->WriteString(u"Custom", u"RightSeparatorFontName", u"Times New Roman");
  store->WriteString(u"Custom", u"RightCaptionBarText", u"Stack bar");
  store->WriteInteger(u"Custom", u"ReadSpinEditSeparatorHeightLeft", 22);
  store->WriteInteger(u"Custom", u"StyleLineSeparator", 1);
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  auto page = [&](LookTab tab) {
    switch (tab) {
      case LookTab::CustomItems: return Page(w, OptionsTabId::CustomItems);
      case LookTab::CustomSeparator: return Page(w, OptionsTabId::CustomSeparator);
      case LookTab::CustomBar: return Page(w, OptionsTabId::CustomBar);
    }
    return HWND{};
  };
  const auto& panels = ColourPanels();
  for (size_t i = 0; i < panels.size(); ++i) {
    HWND c = GetDlgItem(page(panels[i].tab), IDC_LOOK_PANEL_FIRST + static_cast<int>(i));
    ASSERT_NE(c, nullptr) << Narrow(vr::win::W(panels[i].panel));
    EXPECT_EQ(vr::win::U(Text(c)), panels[i].caption);
  }
  const auto& groups = LookRadioGroups();
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t i = 0; i < groups[g].items.size(); ++i) {
      HWND c = GetDlgItem(page(groups[g].tab), IDC_LOOK_RADIO_FIRST + 10 * static_cast<int>(g) + static_cast<int>(i));
      ASSERT_NE(c, nullptr) << Narrow(vr::win::W(groups[g].valueName)) << " " << i;
      EXPECT_EQ(vr::win::U(Text(c)), groups[g].items[i]);
    }
  const auto& spins = LookSpinEdits();
  for (size_t s = 0; s < spins.size(); ++s) {
    EXPECT_NE(GetDlgItem(page(spins[s].tab), IDC_LOOK_SPIN_EDIT_FIRST + static_cast<int>(s)), nullptr);
    EXPECT_NE(GetDlgItem(page(spins[s].tab), IDC_LOOK_SPIN_FIRST + static_cast<int>(s)), nullptr);
  }
  HWND separator = page(LookTab::CustomSeparator), bar = page(LookTab::CustomBar);
  EXPECT_EQ(Text(GetDlgItem(bar, IDC_LOOK_RIGHT_CAPTION_BAR_TEXT)), L"Stack bar");
  EXPECT_EQ(Text(GetDlgItem(separator, IDC_LOOK_SEPARATOR_HEIGHT_LEFT_EDIT)), L"22");
  EXPECT_EQ(IsDlgButtonChecked(separator, IDC_LOOK_STYLE_LINE_SEPARATOR + 1), static_cast<UINT>(BST_CHECKED));

  auto face = [](HWND c) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return std::wstring(lf.lfFaceName);
  };
  EXPECT_EQ(face(GetDlgItem(bar, IDC_LOOK_FONT_LEFT_BAR)), L"Courier New");
  EXPECT_EQ(face(GetDlgItem(separator, IDC_LOOK_FONT_RIGHT_SEPARATOR)), L"Times New Roman");
}

namespace {

// Presses OK on the dialog titled `title` once it is up (polled from a timer inside the modal
// loop of the file prompt, bounded); the name its file box held is kept.
struct FilePromptDriver {
  static inline std::wstring title, name;
  static inline int ticks = 0;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowW(L"#32770", title.c_str());
    if (dialog && IsWindowVisible(dialog)) {
      KillTimer(nullptr, id);
      HWND box = GetDlgItem(dialog, 0x47C);  // the explorer-style name box
      if (!box) box = GetDlgItem(dialog, 0x480);
      wchar_t buf[MAX_PATH] = {};
      GetWindowTextW(box, buf, MAX_PATH);
      name = buf;
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    } else if (++ticks > 2400) {  // 60 s: the first file prompt of a prefix is slow to come
      KillTimer(nullptr, id);
      ADD_FAILURE() << "no file prompt";
    }
  }
  static void Arm(const wchar_t* t) {
    title = t;
    name.clear();
    ticks = 0;
    SetTimer(nullptr, 0, 25, Tick);
  }
};

}  // namespace

// "Let's Encrypt" has no certificate memo of its own: Load... reads "Domaine.crt" of the
// current directory into the memo of the Options tab (in "Reverse Mouse Buttons"), where the
// certificate is then seen.
TEST_F(OptionsPages, ALoadedCertificateIsShownInTheOptionsTabsMemo) {
  wchar_t before[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(vr::win::W(folder).c_str()));
  const char* pem =
      "-----BEGIN CERTIFICATE-----\r\n"
      "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhdGUgb2YgdGhlIG9wdGlvbnMgdGFiMAoG\r\n"
      "CCqGSM49BAMCMBoxGDAWBgNVBAMMD3ZhbnRvcmVsLmV4YW1wbGUwHhcNMjYwMTAx\r\n"
      "-----END CERTIFICATE-----\r\n";
  {
    HANDLE f = CreateFileW(L"Domaine.crt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, pem, static_cast<DWORD>(strlen(pem)), &written, nullptr);
    CloseHandle(f);
  }
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  HWND order = GetWindow(Page(w, OptionsTabId::LetsEncrypt), GW_CHILD);  // the sheet in its page
  ASSERT_NE(GetDlgItem(order, IDC_LOAD), nullptr);
  HWND memo = GetDlgItem(Page(w, OptionsTabId::Options), IDC_GEN_MEMO);
  ASSERT_NE(memo, nullptr);

  ShowTab(w, static_cast<int>(OptionsTabId::LetsEncrypt));
  vr::testsupport::ShotWindow(w, "options-letsencrypt");
  FilePromptDriver::Arm(L"Load a Domain certificate");
  SendMessageW(GetDlgItem(order, IDC_LOAD), BM_CLICK, 0, 0);
  EXPECT_EQ(FilePromptDriver::name, L"Domaine.crt");
  EXPECT_EQ(Text(memo).rfind(L"-----BEGIN CERTIFICATE-----\r\nMIIBszCCAVmg", 0), 0u) << Narrow(Text(memo));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(order, IDC_UNREGISTER)));
  ShowTab(w, static_cast<int>(OptionsTabId::Options));
  vr::testsupport::ShotWindow(w, "options-memo-certificate");

  DeleteFileW(L"Domaine.crt");
  SetCurrentDirectoryW(before);
}

namespace {

// Presses OK on each message box of this thread as it comes up (polled from a timer inside its
// modal loop), keeping its text; a box that does not come within ten seconds is a failure.
struct MessageBoxCloser {
  static inline std::vector<std::wstring> texts;
  static inline int ticks = 0;
  static inline UINT_PTR timer = 0;
  static BOOL CALLBACK Close(HWND h, LPARAM) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(h)) return TRUE;
    texts.push_back(Text(GetDlgItem(h, 0xFFFF)));
    PostMessageW(h, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), Close, 0);
    if (++ticks > 400) Disarm();
  }
  static void Arm() {
    texts.clear();
    ticks = 0;
    timer = SetTimer(nullptr, 0, 25, Tick);
  }
  static void Disarm() {
    if (timer) KillTimer(nullptr, timer);
    timer = 0;
  }
};

}  // namespace

// Save Custom takes the quiet start's temporary tray icon away, as Save Options does; Save
// Custom Bar and the two resets leave it. Each saves, reloads and says so.
TEST_F(OptionsPages, OnlySaveCustomAndSaveOptionsTakeTheQuietIconAway) {
  int hidden = 0, reloads = 0;
  HWND w = Open([&](OptionsWindowHost& host) {
    host.hideQuietIcon = [&] { ++hidden; };
    host.reload = [&](const std::u16string&) { ++reloads; };
  });
  ASSERT_NE(w, nullptr);
  const struct {
    OptionsTabId tab;
    const wchar_t* button;
    const wchar_t* said;  // the message's first line
    bool hides;
  } cases[] = {
      {OptionsTabId::CustomItems, L"Save Custom", L"Custom Successfully Saved.", true},
      {OptionsTabId::CustomSeparator, L"Save Custom", L"Custom Successfully Saved.", true},
      {OptionsTabId::CustomItems, L"Reset Custom", L"Reset Custom Successfully Saved.", false},
      {OptionsTabId::CustomSeparator, L"Reset Custom", L"Reset Custom Successfully Saved.", false},
      {OptionsTabId::CustomBar, L"Save Custom Bar", L"Save Custom Bar Successfully.", false},
      {OptionsTabId::CustomBar, L"Reset Custom Bar", L"Reset Custom Bar Successfully.", false},
      {OptionsTabId::Options, L"Save Options", L"Save Options Successfully.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.button) + " on tab " + std::to_string(static_cast<int>(c.tab)));
    ShowTab(w, static_cast<int>(c.tab));
    HWND button = FindWindowExW(Page(w, c.tab), nullptr, L"Button", c.button);
    ASSERT_NE(button, nullptr);
    hidden = reloads = 0;
    MessageBoxCloser::Arm();
    SendMessageW(button, BM_CLICK, 0, 0);
    MessageBoxCloser::Disarm();
    ASSERT_EQ(MessageBoxCloser::texts.size(), 1u);
    EXPECT_EQ(MessageBoxCloser::texts[0].rfind(c.said, 0), 0u) << Narrow(MessageBoxCloser::texts[0]);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(hidden, c.hides ? 1 : 0);
  }
}

// The pointer rests on the adapter list and its balloon shows; another tab is shown as the
// tab control tells it (a keyboard switch does the same, and moves no mouse): the balloon
// goes with its page.
TEST_F(OptionsPages, ABalloonGoesWithItsPageWhenAnotherTabIsShown) {
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  HWND page = Page(w, OptionsTabId::Vantorel);
  ASSERT_NE(page, nullptr);
  HWND adapters = FindWindowExW(page, nullptr, WC_LISTVIEWW, nullptr);
  ASSERT_NE(adapters, nullptr);
  const vr::ui::TMonHint& balloon = vr::ui::ApplicationHint();
  const std::wstring hint = L"Double-click the interface to view all information.";
  auto shows = [&] { return balloon.Handle() && IsWindowVisible(balloon.Handle()) && balloon.Text() == hint; };
  const RECT r = ScreenRect(adapters);
  const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  SetCursorPos(at.x - 3, at.y);
  SetCursorPos(at.x, at.y);
  ASSERT_TRUE(PumpUntil(shows, 5000)) << "no balloon over the adapter list";
  const int dpi = static_cast<int>(GetDpiForWindow(w));
  RECT shot = ScreenRect(w);
  if (std::getenv("VR_SHOT_DIR"))
    vr::testsupport::SaveScreen(shot, vr::testsupport::ShotPath("options_hint_shown-" + std::to_string(dpi) + ".bmp"));

  ShowTab(w, static_cast<int>(OptionsTabId::Update));
  EXPECT_FALSE(IsWindowVisible(page));
  EXPECT_FALSE(IsWindowVisible(balloon.Handle())) << "the balloon stays over another tab";
  EXPECT_FALSE(PumpUntil([&] { return IsWindowVisible(balloon.Handle()) != FALSE; }, 300));
  if (std::getenv("VR_SHOT_DIR"))
    vr::testsupport::SaveScreen(shot, vr::testsupport::ShotPath("options_hint_tab_switched-" + std::to_string(dpi) +
                                                                ".bmp"));
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(now.x, at.x);
  EXPECT_EQ(now.y, at.y);
}
