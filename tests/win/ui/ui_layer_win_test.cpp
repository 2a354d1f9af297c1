// The window layer on the real windowing of the platform (Wine, Xvfb). Run at 96 DPI by
// ctest and at 144 DPI (150 %) by at_display_scale.sh: every size is checked against
// the DPI the program runs at.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "options/win/interface_dialog_ids.h"
#include "platform/win/ui/balloon_hint.hpp"
#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/dialog.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/fonts.hpp"
#include "platform/win/ui/hints.hpp"
#include "platform/win/ui/links.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/ui/window.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/waiting.hpp"

using namespace vr;
using namespace vr::ui;

namespace {

using vr::testsupport::Pump;

int FontHeightOf(HWND control) {
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  GetObjectW(f, sizeof lf, &lf);
  return lf.lfHeight;
}

RECT ChildRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::wstring ClassOf(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

}  // namespace

// At 150 % the run must really be at 144 DPI, or every check below passes vacuously.
TEST(UiDpi, TheProgramRunsAtTheDisplayScaleItWasStartedFor) {
  const char* expected = std::getenv("VR_UI_EXPECT_DPI");
  const UINT dpi = SystemDpi();
  if (expected) EXPECT_EQ(dpi, static_cast<UINT>(std::atoi(expected)));
  EXPECT_EQ(Scale(100, 144), 150);
  EXPECT_EQ(Scale(492, 96), 492);
}

TEST(UiDialog, ATemplateDialogHasItsControlsAndFontsAtTheDisplayDpi) {
  LoadCommonControls();
  Dialog dialog(IDD_INTERFACE);
  ASSERT_TRUE(dialog.CreateModeless(nullptr)) << GetLastError();
  HWND h = dialog.Handle();
  const UINT dpi = dialog.Dpi();
  EXPECT_EQ(dpi, SystemDpi());
  // The template's controls with their classes.
  ASSERT_NE(dialog.Item(IDC_INTF_LIST), nullptr);
  EXPECT_EQ(ClassOf(dialog.Item(IDC_INTF_LIST)), L"SysListView32");
  EXPECT_EQ(dialog.ItemText(IDC_INTF_COPY), u"Copy To ClpipBoard");
  EXPECT_EQ(dialog.ItemText(IDC_INTF_OK), u"Ok");
  // The template's font (Tahoma 8) at the DPI: 11 pixels at 96, 16 at 144.
  EXPECT_EQ(FontHeightOf(h), -MulDiv(8, static_cast<int>(dpi), 72));
  EXPECT_EQ(FontHeightOf(dialog.Item(IDC_INTF_OK)), -MulDiv(8, static_cast<int>(dpi), 72));
  // The controls where the template puts them in dialog units, which scale with the font.
  RECT units{275, 259, 275 + 67, 259 + 18};
  MapDialogRect(h, &units);
  EXPECT_EQ(ChildRect(h, dialog.Item(IDC_INTF_OK)).left, units.left);
  EXPECT_EQ(ChildRect(h, dialog.Item(IDC_INTF_OK)).bottom, units.bottom);
  // Dialog units are the template font's average character width / 4 and height / 8,
  // measured at the DPI: the whole layout scales with the font.
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
  SIZE letters{};
  GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  RECT base{0, 0, 4, 8};
  MapDialogRect(h, &base);
  EXPECT_EQ(base.right, (letters.cx / 26 + 1) / 2);
  EXPECT_EQ(base.bottom, tm.tmHeight);
  // A control font from the cache follows the dialog's DPI too.
  dialog.SetControlFont(dialog.Item(IDC_INTF_LIST), PointFont(L"Tahoma", 8, true));
  EXPECT_EQ(FontHeightOf(dialog.Item(IDC_INTF_LIST)), -MulDiv(8, static_cast<int>(dpi), 72));
  ShowWindow(h, SW_SHOW);
  vr::testsupport::ShotWindow(h, "ui_template_dialog");
}

namespace {

// A window laid out in design pixels: a label with a cache font, placed in OnSize.
class ProbeWindow : public Window {
 public:
  HWND label = nullptr;
  int sizes = 0;
  UINT dpiSeen = 0;
  int lastWidth = 0;
  bool finalSeen = false;
  bool destroyInHandler = false;

 protected:
  void OnInit() override {
    label = AddControl(L"STATIC", u"Label", WS_VISIBLE, 0, 10, PointFont(L"Tahoma", 8), 8, 8, 200, 20);
  }
  void OnSize(int width, int height) override {
    ++sizes;
    lastWidth = width;
    PlaceControl(label, 8, 8, 200, 20);
  }
  void OnDpiChanged(UINT dpi) override { dpiSeen = dpi; }
  bool OnButtonClicked(int id) override {
    if (id == 1 && destroyInHandler) {
      Destroy();
      EXPECT_FALSE(finalSeen) << "the object must outlive the handler that destroyed its window";
      return true;
    }
    return false;
  }
  void OnFinalMessage() override { finalSeen = true; }
};

Window::Spec ProbeSpec() {
  Window::Spec winSpec;
  winSpec.className = L"VrUiProbe";
  winSpec.title = u"Probe";
  winSpec.clientWidth = 300;
  winSpec.clientHeight = 200;
  return winSpec;
}

}  // namespace

TEST(UiWindow, ClientSizeInDesignPixelsAndDpiChangeRemakesFontsAndLayout) {
  ProbeWindow w;
  ASSERT_TRUE(w.Create(ProbeSpec()));
  const UINT dpi = w.Dpi();
  EXPECT_EQ(ClientSize(w.Handle()).cx, Scale(300, dpi));
  EXPECT_EQ(ClientSize(w.Handle()).cy, Scale(200, dpi));
  EXPECT_EQ(FontHeightOf(w.label), -MulDiv(8, static_cast<int>(dpi), 72));
  EXPECT_EQ(ChildRect(w.Handle(), w.label).right, Scale(208, dpi));

  // Moved to a monitor of another scale: the system sends WM_DPICHANGED with the new DPI
  // and the rectangle it suggests.
  const UINT other = dpi == 96 ? 144 : 96;
  RECT suggested{50, 60, 50 + Scale(320, other), 60 + Scale(240, other)};
  SendMessageW(w.Handle(), WM_DPICHANGED, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(w.Dpi(), other);
  EXPECT_EQ(w.dpiSeen, other);
  EXPECT_EQ(FontHeightOf(w.label), -MulDiv(8, static_cast<int>(other), 72));
  EXPECT_EQ(ChildRect(w.Handle(), w.label).right, Scale(208, other));
  RECT wr{};
  GetWindowRect(w.Handle(), &wr);
  EXPECT_EQ(wr.left, 50);
  EXPECT_EQ(wr.right - wr.left, suggested.right - suggested.left);
  EXPECT_EQ(w.lastWidth, ClientSize(w.Handle()).cx);
}

TEST(UiWindow, AWindowDestroyedInItsOwnHandlerIsFinishedAfterTheHandlerReturns) {
  ProbeWindow w;
  w.destroyInHandler = true;
  ASSERT_TRUE(w.Create(ProbeSpec()));
  SendMessageW(w.Handle(), WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ(w.Handle(), nullptr);
  EXPECT_TRUE(w.finalSeen);
}

TEST(UiWindow, AQuitDuringAModalRunEndsItAndIsPassedOn) {
  ProbeWindow w;
  ASSERT_TRUE(w.Create(ProbeSpec()));
  PostQuitMessage(5);
  EXPECT_EQ(w.RunModal(nullptr), IDCANCEL);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 5u);
  // The close box ends a modal run with IDCANCEL; the window stays for the next run.
  PostMessageW(w.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(w.RunModal(nullptr), IDCANCEL);
  EXPECT_NE(w.Handle(), nullptr);
}

TEST(UiPlacement, ClientSizeCentredOnTheWorkArea) {
  ProbeWindow w;
  ASSERT_TRUE(w.Create(ProbeSpec()));
  PlaceCentred(w.Handle(), 400, 250);
  EXPECT_EQ(ClientSize(w.Handle()).cx, 400);
  EXPECT_EQ(ClientSize(w.Handle()).cy, 250);
  RECT wr{};
  GetWindowRect(w.Handle(), &wr);
  const ScreenBox area = WorkAreaFor(nullptr);
  EXPECT_EQ(CentredIn(area, wr.right - wr.left, wr.bottom - wr.top), (ScreenBox{wr.left, wr.top, wr.right, wr.bottom}));
}

TEST(UiLinks, OnlyWebAndMailLinksReachTheShell) {
  std::vector<std::wstring> opened;
  SetLinkOpener([&](HWND, const std::wstring& link) {
    opened.push_back(link);
    return true;
  });
  struct Case {
    const char16_t* link;
    bool opens;
  } cases[] = {{u"http://example.org/", true},
               {u"https://example.org/a?b=c", true},
               {u"mailto:someone@example.org", true},
               {u"file:///C:/windows/system32/calc.exe", false},
               {u"\\\\evil-host\\share\\x.html", false},
               {u"javascript:alert(1)", false},
               {u"C:\\windows\\notepad.exe", false}};
  for (const Case& c : cases) EXPECT_EQ(OpenLink(nullptr, c.link), c.opens) << std::u16string(c.link).size();
  SetLinkOpener({});
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2], L"mailto:someone@example.org");
}

TEST(UiFonts, OneFontPerFaceSizeStyleAndDpiKeptForTheProgram) {
  HFONT a = Font(PointFont(L"Tahoma", 8), 96);
  EXPECT_EQ(a, Font(PointFont(L"Tahoma", 8), 96));
  EXPECT_NE(a, Font(PointFont(L"Tahoma", 8, true), 96));
  HFONT big = Font(PointFont(L"Tahoma", 8), 144);
  LOGFONTW lf{};
  ASSERT_TRUE(GetObjectW(big, sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, -16);
  ASSERT_TRUE(GetObjectW(Font(PixelFont(L"Verdana", 19, true), 144), sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, -29);  // design pixels follow the DPI
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

TEST(UiColors, ProgramColoursSystemColoursNoneAndDefault) {
  EXPECT_EQ(ResolveColor(clNavy), RGB(0, 0, 0x80));
  EXPECT_EQ(ResolveColor(0x00FCFDFE), RGB(0xFE, 0xFD, 0xFC));
  EXPECT_EQ(ResolveColor(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ResolveColor(clNone, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(ResolveColor(clDefault, RGB(4, 5, 6)), RGB(4, 5, 6));
  HBRUSH b = SolidBrush(RGB(0xC0, 0xDC, 0xC0));
  EXPECT_EQ(b, ColorBrush(clMoneyGreen));
  EXPECT_EQ(GetObjectType(b), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(Lighten(RGB(0xC0, 0xC0, 0xC0), 30), RGB(0xD2, 0xD2, 0xD2));
}

namespace {

// A host window for the control wrappers.
class Host : public Window {
 public:
  std::vector<std::pair<int, int>> edited;
  std::wstring editedText;

 protected:
  bool OnNotify(const NMHDR& h, LRESULT& result) override {
    if (h.code == LVN_ENDLABELEDITW) {
      const auto& info = reinterpret_cast<const NMLVDISPINFOW&>(h);
      edited.emplace_back(info.item.iItem, info.item.iSubItem);
      editedText = info.item.pszText;
      return true;
    }
    return false;
  }
};

// A shown host window for the wrappers' controls.
struct HostTest : ::testing::Test {
  Host host;
  void SetUp() override {
    LoadCommonControls();
    Window::Spec winSpec = ProbeSpec();
    winSpec.className = L"VrUiHost";
    ASSERT_TRUE(host.Create(winSpec));
    host.Show();
  }
};

HWND Make(Window& host, const wchar_t* cls, DWORD style, int id) {
  return host.AddControl(cls, u"", WS_VISIBLE | style, 0, id, PointFont(L"Tahoma", 8), 10, 10, 300, 200);
}

}  // namespace

TEST_F(HostTest, ListViewColumnsCheckBoxesAndSortingByAColumn) {
  ListView list(Make(host, WC_LISTVIEWW, LVS_REPORT, 100));
  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  list.InsertColumn(0, u"Name", 100);
  list.InsertColumn(1, u"Size", 60, LVCFMT_RIGHT);
  EXPECT_EQ(list.ColumnCount(), 2);
  const char16_t* names[] = {u"beta", u"Alpha", u"gamma"};
  const char16_t* sizes[] = {u"10", u"9", u"100"};
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, names[i], I_IMAGENONE, i);
    list.SetItemText(i, 1, sizes[i]);
  }
  list.SetChecked(1, true);
  EXPECT_TRUE(list.Checked(1));
  EXPECT_FALSE(list.Checked(0));
  list.SortByColumn(1, true);  // numbers by value, not as text
  EXPECT_EQ(list.ItemText(0, 0), u"Alpha");
  EXPECT_EQ(list.ItemText(2, 0), u"gamma");
  EXPECT_TRUE(list.Checked(0)) << "the check box goes with its row";
  list.SortByColumn(0, false);  // text ignoring case, descending
  EXPECT_EQ(list.ItemText(0, 0), u"gamma");
  EXPECT_EQ(list.ItemText(2, 0), u"Alpha");
  EXPECT_EQ(list.Data(2), 1);
  list.Select(1);
  EXPECT_EQ(list.Selected(), 1);
  EXPECT_LT(CompareCells(u"9 KB", u"10 KB"), 0);
  EXPECT_EQ(CompareCells(u"abc", u"ABC"), 0);
}

TEST_F(HostTest, StringGridEditsACellAndTellsTheParent) {
  StringGrid grid(Make(host, WC_LISTVIEWW, LVS_REPORT, 101));
  grid.InsertColumn(0, u"Key", 80);
  grid.InsertColumn(1, u"Value", 120);
  grid.InsertItem(0, u"Port");
  grid.SetItemText(0, 1, u"80");
  grid.BeginEdit(0, 1);
  HWND edit = GetFocus();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetParent(edit), grid.Handle());
  SetWindowTextW(edit, L"8080");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(grid.ItemText(0, 1), u"8080");
  ASSERT_EQ(host.edited.size(), 1u);
  EXPECT_EQ(host.edited[0], (std::pair<int, int>{0, 1}));
  EXPECT_EQ(host.editedText, L"8080");
  EXPECT_FALSE(IsWindow(edit));
  // Escape leaves the cell as it was.
  grid.BeginEdit(0, 0);
  edit = GetFocus();
  SetWindowTextW(edit, L"Other");
  SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_EQ(grid.ItemText(0, 0), u"Port");
  EXPECT_EQ(host.edited.size(), 1u);
}

TEST_F(HostTest, TabSheetsTreeSpinDatePickerCombosAndToolbar) {

  Tab tab(Make(host, WC_TABCONTROLW, 0, 102));
  tab.Add(u"General");
  tab.Add(u"Network");
  std::vector<HWND> sheets{Make(host, L"STATIC", 0, 103), Make(host, L"STATIC", 0, 104)};
  tab.Select(1);
  tab.ShowSheet(sheets);
  EXPECT_FALSE(IsWindowVisible(sheets[0]));
  EXPECT_TRUE(IsWindowVisible(sheets[1]));
  EXPECT_EQ(ChildRect(host.Handle(), sheets[1]).left, tab.PageRect().left);

  TreeView tree(Make(host, WC_TREEVIEWW, 0, 105));
  HTREEITEM root = tree.Add(nullptr, u"\\", 1);
  HTREEITEM child = tree.Add(root, u"Microsoft", 2);
  EXPECT_EQ(tree.Count(), 2);
  EXPECT_EQ(tree.FirstChild(root), child);
  EXPECT_EQ(tree.Data(child), 2);
  EXPECT_EQ(tree.ItemText(child), u"Microsoft");
  tree.Select(child);
  EXPECT_EQ(tree.Selected(), child);

  HWND buddy = Make(host, L"EDIT", 0, 106);
  UpDown spin(Make(host, UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ARROWKEYS, 107));
  spin.SetBuddy(buddy);
  spin.SetRange(1, 65535);
  spin.SetPos(70000);
  EXPECT_EQ(spin.Pos(), 65535);

  DateTimePicker date(Make(host, DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, 108));
  date.SetDateTime(45000.5);  // 15 March 2023, noon
  double back = 0;
  ASSERT_TRUE(date.GetDateTime(back));
  EXPECT_NEAR(back, 45000.5, 1.0 / 86400);

  ComboBox combo(Make(host, WC_COMBOBOXW, CBS_DROPDOWNLIST, 109));
  combo.Add(u"One");
  combo.Add(u"Two");
  combo.Select(1);
  EXPECT_EQ(combo.ItemText(combo.Selected()), u"Two");
  ListBox box(Make(host, WC_LISTBOXW, 0, 110));
  box.Add(u"x");
  EXPECT_EQ(box.Count(), 1);
  EXPECT_EQ(box.ItemText(0), u"x");

  Toolbar bar(Make(host, TOOLBARCLASSNAMEW, TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE, 111));
  bar.AddButton(201, u"New", I_IMAGENONE, true);
  bar.AddSeparator();
  bar.AddButton(202, u"Delete");
  EXPECT_EQ(bar.ButtonCount(), 3);
  bar.EnableButton(202, false);
  EXPECT_FALSE(bar.ButtonEnabled(202));
  NMTOOLBARW drop{};
  drop.hdr.hwndFrom = bar.Handle();
  drop.hdr.code = TBN_DROPDOWN;
  drop.iItem = 201;
  int id = 0;
  RECT where{};
  EXPECT_TRUE(bar.IsDropDown(drop.hdr, id, where));
  EXPECT_EQ(id, 201);
  EXPECT_GT(where.right, where.left);

  HWND b1 = Make(host, L"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 120);
  Make(host, L"BUTTON", BS_AUTORADIOBUTTON, 121);
  RadioGroup radios(host.Handle(), 120, 121);
  EXPECT_EQ(radios.Selected(), -1);
  radios.Select(1);
  EXPECT_EQ(radios.Selected(), 1);
  EXPECT_EQ(radios.IndexOf(120), 0);
  EXPECT_EQ(radios.IndexOf(122), -1);
  (void)b1;
}

TEST_F(HostTest, RichEditLinksOpenOnlyThroughTheLinkPolicy) {
  RichEdit rich(Make(host, RichEdit::ClassName(), ES_MULTILINE | ES_READONLY, 112));
  rich.EnableLinks(true);
  rich.SetText(u"Go to https://example.org/ or file:///C:/x.exe");
  std::vector<std::wstring> opened;
  SetLinkOpener([&](HWND, const std::wstring& link) {
    opened.push_back(link);
    return true;
  });
  auto click = [&](LONG start, LONG end) {
    ENLINK e{};
    e.nmhdr.hwndFrom = rich.Handle();
    e.nmhdr.code = EN_LINK;
    e.msg = WM_LBUTTONUP;
    e.chrg = {start, end};
    return rich.HandleLinkNotify(e.nmhdr);
  };
  EXPECT_TRUE(click(6, 26));
  EXPECT_TRUE(click(30, 46));
  SetLinkOpener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], L"https://example.org/");
}

namespace {

// Moves the real mouse pointer to the middle of a control and lets the messages run until
// `done` holds (bounded).
bool PointAt(HWND control, const std::function<bool()>& done) {
  RECT r{};
  GetWindowRect(control, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return vr::testsupport::PumpUntil(done, 5000);
}

bool BalloonShows(const std::wstring& text) {
  const TMonHint& balloon = ApplicationHint();
  return balloon.Handle() && IsWindowVisible(balloon.Handle()) && balloon.Text() == text;
}

}  // namespace

// Every control's hint shows in the program's one balloon window, below the pointer, while
// the mouse rests on the control; a click puts it away; it goes with its control.
TEST(UiHints, ShownInTheBalloonWhileTheMouseRestsOnTheControl) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  HWND top = CreateWindowExW(0, L"STATIC", L"hints", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                             nullptr, inst, nullptr);
  ASSERT_NE(top, nullptr);
  HWND panel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 300, 200, top, nullptr,
                               inst, nullptr);
  HWND a = CreateWindowExW(0, L"BUTTON", L"A", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, panel, nullptr, inst, nullptr);
  HWND b = CreateWindowExW(0, L"BUTTON", L"B", WS_CHILD | WS_VISIBLE, 10, 60, 80, 24, panel, nullptr, inst, nullptr);
  HWND none = CreateWindowExW(0, L"BUTTON", L"C", WS_CHILD | WS_VISIBLE, 10, 110, 80, 24, panel, nullptr, inst,
                              nullptr);
  Pump();
  EXPECT_EQ(HintOf(a), u"");
  ASSERT_TRUE(SetHint(a, u"Double-click to copy IP to clipboard"));
  ASSERT_TRUE(SetHint(b, u"Use staging for your test !"));
  EXPECT_EQ(HintOf(a), u"Double-click to copy IP to clipboard");
  EXPECT_EQ(HintOf(b), u"Use staging for your test !");
  EXPECT_EQ(HintOf(none), u"");

  // On a: the balloon, a TMonHint window shaped by its region, below the pointer.
  ASSERT_TRUE(PointAt(a, [] { return BalloonShows(L"Double-click to copy IP to clipboard"); }));
  HWND balloon = ApplicationHint().Handle();
  EXPECT_EQ(ClassOf(balloon), L"TMonHint");
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(balloon, rgn), ERROR) << "the balloon has no region";
  DeleteObject(rgn);
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT br{};
  GetWindowRect(balloon, &br);
  EXPECT_GT(br.top, cursor.y);
  EXPECT_LE(br.left, cursor.x + 1);

  // On b: b's hint; on a control without a hint: none.
  ASSERT_TRUE(PointAt(b, [] { return BalloonShows(L"Use staging for your test !"); }));
  EXPECT_TRUE(PointAt(none, [&] { return !IsWindowVisible(balloon); }));

  // A click puts the hint away; it stays away while the mouse stays.
  ASSERT_TRUE(PointAt(a, [] { return BalloonShows(L"Double-click to copy IP to clipboard"); }));
  SendMessageW(a, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageW(a, WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(IsWindowVisible(balloon));
  SendMessageW(a, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(IsWindowVisible(balloon));

  // Replaced and removed texts; a removed hint shows nothing.
  ASSERT_TRUE(SetHint(a, u"Replaced"));
  EXPECT_EQ(HintOf(a), u"Replaced");
  ASSERT_TRUE(SetHint(b, u""));
  EXPECT_EQ(HintOf(b), u"");
  EXPECT_TRUE(PointAt(b, [&] { return !IsWindowVisible(balloon); }));
  EXPECT_FALSE(vr::testsupport::PumpUntil([&] { return IsWindowVisible(balloon) != FALSE; }, 300));

  // A control that goes takes its shown hint with it.
  ASSERT_TRUE(PointAt(a, [] { return BalloonShows(L"Replaced"); }));
  DestroyWindow(a);
  EXPECT_FALSE(IsWindowVisible(balloon));
  EXPECT_FALSE(SetHint(a, u"gone"));
  DestroyWindow(top);
}

// A hint goes when its control goes out of sight while the pointer rests on it: the page it
// stands on hidden (a tab switched by the keyboard; the control hears nothing of it) or its
// window deactivated. The mouse does not move meanwhile.
TEST(UiHints, TheBalloonGoesWhenItsPageIsHiddenOrItsWindowDeactivated) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // Another window of the program, to be activated later.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400, 200, 100, nullptr,
                               nullptr, inst, nullptr);
  ASSERT_NE(other, nullptr);
  HWND top = CreateWindowExW(0, L"STATIC", L"pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, Scale(320, SystemDpi()),
                             Scale(200, SystemDpi()), nullptr, nullptr, inst, nullptr);
  ASSERT_NE(top, nullptr);
  RECT client{};
  GetClientRect(top, &client);
  // Two pages in one place, as a tab's pages stand; the second one's control has no hint.
  HWND page1 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, client.right, client.bottom,
                               top, nullptr, inst, nullptr);
  HWND page2 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_NOTIFY, 0, 0, client.right, client.bottom, top, nullptr,
                               inst, nullptr);
  const int w = Scale(200, SystemDpi()), h = Scale(60, SystemDpi());
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 10, 10, w, h,
                              page1, nullptr, inst, nullptr);
  CreateWindowExW(0, L"BUTTON", L"On the other page", WS_CHILD | WS_VISIBLE, 10, 10, w, h, page2, nullptr, inst,
                  nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Ethernet adapter"));
  ASSERT_TRUE(SetHint(list, u"Double-click the interface to view all information."));
  SetActiveWindow(top);
  Pump();
  auto shows = [] { return BalloonShows(L"Double-click the interface to view all information."); };
  const UINT dpi = SystemDpi();
  auto shot = [&](const char* what) {
    if (!std::getenv("VR_SHOT_DIR")) return;
    RECT r{};
    GetWindowRect(top, &r);
    r.bottom += Scale(90, dpi);
    r.right += Scale(60, dpi);
    vr::testsupport::SaveScreen(r, vr::testsupport::ShotPath(std::string("hint_") + what + "-" +
                                                             std::to_string(dpi) + ".bmp"));
  };

  // The page switched away from: the balloon goes, and stays away.
  ASSERT_TRUE(PointAt(list, shows));
  shot("shown");
  HWND balloon = ApplicationHint().Handle();
  ShowWindow(page2, SW_SHOW);
  ShowWindow(page1, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(balloon)) << "the balloon stays over the other page";
  EXPECT_FALSE(vr::testsupport::PumpUntil([&] { return IsWindowVisible(balloon) != FALSE; }, 300));
  shot("page_hidden");
  // Back on the page: the next move on the control shows it again.
  ShowWindow(page1, SW_SHOW);
  ShowWindow(page2, SW_HIDE);
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(shows());

  // The window deactivated: the balloon goes, and stays away while the pointer stays.
  ASSERT_EQ(GetActiveWindow(), top);
  SetActiveWindow(other);
  EXPECT_FALSE(IsWindowVisible(balloon)) << "the balloon stays over a window deactivated";
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(7, 5));
  EXPECT_FALSE(IsWindowVisible(balloon));
  DestroyWindow(other);
  DestroyWindow(top);
}
