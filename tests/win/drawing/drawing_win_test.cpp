// The menu drawing against the real platform under Wine and Xvfb: a tray-style popup
// with a gradient side bar and rotated caption, drawn separators, service submenus with
// state glyphs and a big menu broken into three columns, and the balloon hint window.
// Each scene is saved as a .bmp file and checked at a few sampled screen pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "barmenu/pixels.hpp"
#include "barmenu/win/item_painter_win.hpp"
#include "barmenu/win/layered_windows_win.hpp"
#include "barmenu/win/menu_win.hpp"
#include "shell/ini_sections.hpp"
#include "shell/main_form.hpp"
#include "shell/settings_store.hpp"
#include "shell/tray_drawing.hpp"
#include "platform/win/ui/balloon_hint.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/win/tray_drawing_win.hpp"
#include "win/support/message_box_stubs.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/waiting.hpp"

namespace vr {
namespace {

using vr::testsupport::Near;
using vr::testsupport::SaveScreen;
using vr::testsupport::ScreenPixel;
using vr::testsupport::ShotPath;

using CountingBoxes = vr::testsupport::CountingMessageBoxes;

struct Step {
  int waitTicks;
  std::function<void()> action;
};

struct Script {
  std::vector<Step> steps;
  size_t next = 0;
  int countdown = 0;
  int ticks = 0;
  HWND popup = nullptr;
};
Script* g_script = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (win::HandleMenuOwnerDraw(msg, wp, lp, r)) return r;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The visible menu windows of this thread, united (screen coordinates).
RECT MenuWindowsRect() {
  RECT all{0, 0, 0, 0};
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    if (!IsWindowVisible(w) || GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) continue;
    RECT r;
    GetWindowRect(w, &r);
    UnionRect(&all, &all, &r);
  }
  InflateRect(&all, 8, 8);
  return all;
}

void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_script) return;
  Script& s = *g_script;
  if (++s.ticks > 400) {  // never hang the test
    EndMenu();
    return;
  }
  if (!s.popup) {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w && !s.popup;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr))
      if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) s.popup = w;
    s.countdown = 4;  // let it paint
    return;
  }
  if (s.countdown > 0) {
    --s.countdown;
    return;
  }
  if (s.next >= s.steps.size()) {
    EndMenu();
    return;
  }
  Step& st = s.steps[s.next++];
  st.action();
  s.countdown = st.waitTicks;
}

void Key(HWND popup, WPARAM vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 0);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000000);
}

TBitmap Glyph(TColor c) {
  TBitmap b(16, 16, 0xFF00FF);  // magenta border: the transparent colour
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) b.SetPixelColor(x, y, c);
  b.SetTransparent(true);
  return b;
}

struct PopupFixture : ::testing::Test {
  HWND owner = nullptr;
  shell::win::WinRegistry reg;
  shell::win::WinDataProtection prot;
  shell::SettingsStore store{reg, prot, u"VrDrawingWineTest"};
  CountingBoxes boxes;
  int terminations = 0;
  shell::TrayMenuDrawing drawing{boxes, [this] { ++terminations; }};
  TBcBarPopupMenu left, right;
  MemIniFile ini;
  TImageList images;
  std::unique_ptr<win::Win32MenuPlatform> platform;

  void SetUp() override {
    win::InitBarMenusPlatform();
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VrDrawingTestOwner";
    RegisterClassW(&wc);
    owner = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                            nullptr);
    ASSERT_NE(owner, nullptr);
    platform = std::make_unique<win::Win32MenuPlatform>(owner);
    right.SetPlatform(platform.get());
    store.WriteCustomDefaults();
    store.WriteInteger(u"Custom", u"StyleMenuItems", 2);
    shell::WriteIniDefaults(ini, false);
    ini.WriteString(u"BigMenu", u"BigKey1", u"More tools,5,1");
    drawing.Refresh(&store, ini);
    shell::win::InstallTrayMenuDrawing(drawing, left, right);
  }
  void TearDown() override {
    SetBarMenuItemPainter(nullptr);
    right.SetPlatform(nullptr);
    platform.reset();
    if (owner) DestroyWindow(owner);
  }
};

constexpr TColor kBarStart = RGBColor(20, 60, 140);
constexpr TColor kBarEnd = RGBColor(150, 200, 255);

TEST_F(PopupFixture, RightClickMenuWithSideBarSeparatorsGlyphsAndBigMenu) {
  TBcBar& bar = right.Bar();
  bar.SetGradientStart(kBarStart);
  bar.SetGradientEnd(kBarEnd);
  bar.SetGradientStyle(TGradientStyle::gsVertical);
  TBcBarCaption& cap = bar.BarCaption();
  cap.SetCaption(u"Vantorel");
  TFont f;
  f.SetName(u"Tahoma");
  f.SetSize(14);
  f.SetStyle(TFontStyles(TFontStyle::fsBold));
  f.SetColor(clWhite);
  cap.SetFont(f);
  cap.SetShadowColor(clBlack);
  cap.SetDepth(1);
  right.Separators().SetFade(true);
  right.Separators().SetFadeColor(RGBColor(90, 90, 90));

  images.Add(Glyph(RGBColor(0, 170, 0)));    // running
  images.Add(Glyph(RGBColor(220, 0, 0)));    // stopped
  images.Add(Glyph(RGBColor(230, 200, 0)));  // paused
  right.SetImages(&images);

  right.Items().Add(u"Start all services");
  right.Items().Add(u"-").SetHint(u"Services");
  const char16_t* services[] = {u"Apache", u"MariaDB", u"Mail"};
  for (int i = 0; i < 3; ++i) {
    TMenuItem& s = right.Items().Add(services[i]);
    s.SetImageIndex(i);
    for (const char16_t* a : {u"Start", u"Stop", u"Restart"}) s.Add(a);
  }
  right.Items().Add(u"-");
  TMenuItem& big = right.Items().Add(u"More tools");
  for (int i = 0; i < 12; ++i) big.Add(u"Tool " + std::u16string(1, char16_t(u'A' + i)));
  right.Items().Add(u"-").SetHint(u"Program");
  right.Items().Add(u"Options").SetShortCut(ShortCut('O', scCtrl));
  right.Items().Add(u"Exit");

  HMENU root = nullptr;
  RECT rc[10]{};
  COLORREF barTop = 0, separator = 0, glyph[3]{}, background = 0, highlight = 0;
  int barTopRow = 0, whiteInBar = 0;
  bool shotMenu = false, shotService = false, shotBig = false;
  RECT bigItem[12]{};
  Script s;
  auto popup = [&] { return s.popup; };
  s.steps = {
      {0, [&] {
         root = platform->Handle();
         for (int i = 0; i < 10; ++i) GetMenuItemRect(nullptr, root, UINT(i), &rc[i]);
         shotMenu = SaveScreen(MenuWindowsRect(), ShotPath("drawing_menu.bmp"));
         barTopRow = 1;
         barTop = ScreenPixel(rc[0].left + 2, rc[0].top + barTopRow);
         separator = ScreenPixel(rc[1].left + 34, (rc[1].top + rc[1].bottom) / 2);
         for (int i = 0; i < 3; ++i) glyph[i] = ScreenPixel(rc[2 + i].left + 33 + 11 + 8, (rc[2 + i].top + rc[2 + i].bottom) / 2);
         background = ScreenPixel(rc[8].left + 36, (rc[8].top + rc[8].bottom) / 2);
         for (int y = rc[0].top; y < rc[9].bottom; ++y)
           for (int x = rc[0].left; x < rc[0].left + 32; ++x)
             if (ScreenPixel(x, y) == RGB(255, 255, 255)) ++whiteInBar;
       }},
      {3, [&] { Key(popup(), VK_DOWN); }},
      {0, [&] { highlight = ScreenPixel(rc[0].left + 33 + 6, rc[0].top + 4); }},
      {1, [&] { Key(popup(), VK_DOWN); }},
      {5, [&] { Key(popup(), VK_RIGHT); }},
      {0, [&] { shotService = SaveScreen(MenuWindowsRect(), ShotPath("drawing_service_submenu.bmp")); }},
      {2, [&] { Key(popup(), VK_LEFT); }},
      {1, [&] { Key(popup(), VK_DOWN); }},
      {1, [&] { Key(popup(), VK_DOWN); }},
      {4, [&] { Key(popup(), VK_DOWN); }},
      {6, [&] { Key(popup(), VK_RIGHT); }},
      {0, [&] {
         shotBig = SaveScreen(MenuWindowsRect(), ShotPath("drawing_bigmenu.bmp"));
         HMENU sub = GetSubMenu(root, 6);
         for (int i = 0; i < 12; ++i) GetMenuItemRect(nullptr, sub, UINT(i), &bigItem[i]);
       }},
  };
  g_script = &s;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, OnTick);
  right.Popup(420, 160);  // away from where other tests pop up their menus
  KillTimer(nullptr, timer);
  g_script = nullptr;

  ASSERT_NE(s.popup, nullptr);
  EXPECT_EQ(s.next, s.steps.size());
  EXPECT_TRUE(shotMenu && shotService && shotBig);
  EXPECT_EQ(boxes.shown, 0);
  EXPECT_EQ(terminations, 0);

  // The side bar: the vertical gradient's first rows, and the caption in white.
  const int ph = right.GetBarProtected().PopupHeight();
  ASSERT_GT(ph, 100);
  TColor want = GradientStep(kBarStart, kBarEnd, barTopRow, ph);
  EXPECT_TRUE(Near(barTop, COLORREF(want), 4)) << std::hex << barTop << " " << want;
  EXPECT_GT(whiteInBar, 30);
  // The caption separator: the mode-2 separator gradient ($00F2A626 at its left end).
  EXPECT_TRUE(Near(separator, 0xF2A626, 12)) << std::hex << separator;
  // The state glyphs of the three service submenus.
  EXPECT_TRUE(Near(glyph[0], RGB(0, 170, 0), 8)) << std::hex << glyph[0];
  EXPECT_TRUE(Near(glyph[1], RGB(220, 0, 0), 8)) << std::hex << glyph[1];
  EXPECT_TRUE(Near(glyph[2], RGB(230, 200, 0), 8)) << std::hex << glyph[2];
  // Other items: the background gradient ($00EEEEEE).
  EXPECT_TRUE(Near(background, 0xEEEEEE, 4)) << std::hex << background;
  // The highlighted first item: the highlight gradient from $00D7911C.
  EXPECT_TRUE(Near(highlight, 0xD7911C, 16)) << std::hex << highlight;
  // The big menu in three columns of 5, 5 and 2 items.
  EXPECT_EQ(bigItem[0].left, bigItem[4].left);
  EXPECT_LT(bigItem[4].left, bigItem[5].left);
  EXPECT_EQ(bigItem[5].left, bigItem[9].left);
  EXPECT_LT(bigItem[9].left, bigItem[10].left);
  EXPECT_EQ(bigItem[10].left, bigItem[11].left);
  EXPECT_EQ(bigItem[0].top, bigItem[5].top);
  EXPECT_EQ(bigItem[5].top, bigItem[10].top);
  EXPECT_EQ(big.Items(5).Break(), TMenuBreak::mbBarBreak);
}

TEST_F(PopupFixture, ComponentDrawsItemsItselfWithGlyphsShortcutsAndSeparators) {
  // Mode 0: the menu component draws every item (check mark, radio bullet, shortcut,
  // disabled text, a fading separator interrupted by its text, a line).
  store.WriteInteger(u"Custom", u"StyleMenuItems", 0);
  drawing.Refresh(&store, ini);
  right.Bar().SetGradientStart(RGBColor(120, 30, 30));
  right.Bar().SetGradientEnd(RGBColor(250, 180, 120));
  right.Bar().SetGradientStyle(TGradientStyle::gsVertical);
  right.Bar().BarCaption().SetCaption(u"Tools");
  right.Bar().BarCaption().Font().SetColor(clWhite);
  right.Bar().BarCaption().Font().SetSize(12);
  right.Separators().SetSeparatorStyle(TSeparatorStyle::ssNormal);
  right.Separators().SetFade(true);
  right.Items().Add(u"Open the console");
  TMenuItem& checked = right.Items().Add(u"Watch services");
  checked.SetChecked(true);
  TMenuItem& radio = right.Items().Add(u"Quiet mode");
  radio.SetRadioItem(true);
  radio.SetChecked(true);
  right.Items().Add(u"-").SetHint(u"Settings");
  right.Items().Add(u"Options").SetShortCut(ShortCut('O', scCtrl));
  right.Items().Add(u"Not available").SetEnabled(false);
  right.Items().Add(u"-");
  right.Items().Add(u"Exit").SetDefault(true);

  RECT rc[8]{};
  COLORREF selected = 0, barTop = 0;
  bool shot = false;
  Script s;
  s.steps = {
      {1, [&] { Key(s.popup, VK_DOWN); }},
      {0, [&] {
         HMENU root = platform->Handle();
         for (int i = 0; i < 8; ++i) GetMenuItemRect(nullptr, root, UINT(i), &rc[i]);
         shot = SaveScreen(MenuWindowsRect(), ShotPath("drawing_component_items.bmp"));
         selected = ScreenPixel(rc[0].right - 4, (rc[0].top + rc[0].bottom) / 2);
         barTop = ScreenPixel(rc[0].left + 3, rc[0].top);
       }},
  };
  g_script = &s;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, OnTick);
  right.Popup(420, 160);
  KillTimer(nullptr, timer);
  g_script = nullptr;
  ASSERT_NE(s.popup, nullptr);
  EXPECT_TRUE(shot);
  EXPECT_TRUE(Near(selected, GetSysColor(COLOR_HIGHLIGHT), 2)) << std::hex << selected;
  EXPECT_TRUE(Near(barTop, RGB(120, 30, 30), 3)) << std::hex << barTop;
  EXPECT_EQ(boxes.shown, 0);
}

// The right-click menu as the program sets it up: the image list on the menu, the menu
// font from the configuration (not the system font) and the per-user look from the
// registry (side bar shown, items drawn by the tray drawing in mode 2, or by the
// component itself in mode 0 with a bold default item). Every item must be measured at
// least as wide as its text is drawn: the text's width in the drawing font plus its
// offset from the item's left edge and the margin kept at the right.
struct ItemFit {
  std::u16string caption;
  int itemWidth;  // GetMenuItemRect
  int needed;     // side bar + text offset + text width + right margin
};

std::vector<ItemFit> MeasureAgainstDrawing(TBcBarPopupMenu& menu, win::Win32MenuPlatform& platform, int offset,
                                           int rightMargin, const char* shot) {
  std::vector<ItemFit> fits;
  bool saved = false;
  Script s;
  s.steps = {
      {1, [&] { Key(s.popup, VK_DOWN); }},
      {2, [&] {
         HMENU root = platform.Handle();
         HDC screen = GetDC(nullptr);
         win::GdiCanvas canvas(screen);
         for (int i = 0; i < menu.Items().Count(); ++i) {
           TMenuItem& item = menu.Items().Items(i);
           if (item.IsLine()) continue;
           RECT rc{};
           GetMenuItemRect(nullptr, root, UINT(i), &rc);
           canvas.Font = menu.MenuFont();
           if (item.Default()) canvas.Font.SetStyle(canvas.Font.Style() | TFontStyle::fsBold);
           std::u16string text = shell::StripAmpersands(item.Caption());
           const int textWidth = canvas.TextExtent(text).cx;
           const TBcBar& bar = menu.Bar();
           const int side = bar.Visible() ? bar.Width() + bar.Space() : 0;
           fits.push_back({text, int(rc.right - rc.left), side + offset + textWidth + rightMargin});
         }
         ReleaseDC(nullptr, screen);
         saved = SaveScreen(MenuWindowsRect(), ShotPath(shot));
       }},
  };
  g_script = &s;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, OnTick);
  menu.Popup(620, 160);
  KillTimer(nullptr, timer);
  g_script = nullptr;
  EXPECT_NE(s.popup, nullptr);
  EXPECT_TRUE(saved);
  return fits;
}

TEST_F(PopupFixture, ProgramRightMenuItemsMeasuredAsWideAsTheyAreDrawn) {
  images.Add(Glyph(RGBColor(0, 170, 0)));
  right.SetImages(&images);
  right.SetOwnerDraw(true);
  TFont menuFont;
  menuFont.SetName(u"Tahoma");
  menuFont.SetSize(8);
  menuFont.SetColor(clBlack);
  right.SetMenuFont(menuFont);
  right.SetUseSystemFont(false);
  right.Separators().SetSeparatorStyle(TSeparatorStyle::ssCaption);
  right.Items().Add(u"&Options");
  right.Items().Add(u"-").SetHint(u"Tools");
  right.Items().Add(u"&Tools").Add(u"Command prompt");
  right.Items().Add(u"Services &console");
  right.Items().Add(u"-");
  right.Items().Add(u"&Reload configuration");
  right.Items().Add(u"Reload with &wait");
  right.Items().Add(u"-");
  right.Items().Add(u"E&xit");

  // The registry look as a configuration load applies it.
  store.LoadCustomSettings();
  shell::TSavedSeparatorLook savedLook;
  TFontStyles barStyles = 0;
  shell::ApplyRegistryLook(right, false, savedLook, barStyles, nullptr, nullptr);
  ASSERT_TRUE(right.Bar().Visible());

  struct Case {
    int mode;
    int offset, rightMargin;  // where the drawing puts the text in the item, besides the bar
    const char* shot;
  };
  // Mode 2: a highlighted item's text starts 2 + 38 pixels right of the item's left edge
  // and is clipped 2 pixels before its right edge. Mode 0: the component's text starts
  // right of the glyph column (image width + 8) and ends one pixel before the right edge.
  const Case cases[] = {
      {2, 2 + 38, 2, "drawing_program_menu_mode2.bmp"},
      {0, 16 + 8, 1, "drawing_program_menu_mode0.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    store.WriteInteger(u"Custom", u"StyleMenuItems", c.mode);
    drawing.Refresh(&store, ini);
    right.Items().Items(8).SetDefault(c.mode == 0);
    std::vector<ItemFit> fits = MeasureAgainstDrawing(right, *platform, c.offset, c.rightMargin, c.shot);
    ASSERT_EQ(fits.size(), 6u);
    for (const ItemFit& f : fits)
      EXPECT_GE(f.itemWidth, f.needed) << std::string(f.caption.begin(), f.caption.end());
  }
  EXPECT_EQ(boxes.shown, 0);
}

// A tiled back picture with an offset near the ends of int: the popup opens at once (its
// bar is not walked tile by tile from two billion pixels away) and its bar shows what the
// same offset taken modulo the tile's size shows.
TEST_F(PopupFixture, ATiledBackPictureWithAHugeOffsetShowsAtOnceAsItsSmallEquivalent) {
  TBitmap tile(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) tile.SetPixelColor(x, y, RGBColor(uint8_t(x * 25), uint8_t(y * 25), 128));
  TBcBarBackPicture& back = right.Bar().BarBackPicture();
  back.SetPicture(&tile);
  back.SetTransparent(false);
  back.SetDrawStyle(TDrawStyle::dsTile);
  back.SetHorzAlignment(THorzAlignment::haRight);
  back.SetVisible(true);
  right.Bar().SetBorder(clNone);
  for (const char16_t* caption : {u"Start all services", u"Stop all services", u"Options", u"Exit"})
    right.Items().Add(caption);

  // The bar's pixels of one popup, read from the screen.
  auto barPixels = [&](int offsetX, int offsetY, const char* shot) {
    back.SetOffsetX(offsetX);
    back.SetOffsetY(offsetY);
    right.FlushDoubleBuffer();
    std::vector<COLORREF> pixels;
    Script s;
    s.steps = {{0, [&] {
      RECT first{}, last{};
      GetMenuItemRect(nullptr, platform->Handle(), 0, &first);
      GetMenuItemRect(nullptr, platform->Handle(), 3, &last);
      for (int y = first.top; y < last.bottom; ++y)
        for (int x = first.left; x < first.left + right.Bar().Width(); ++x) pixels.push_back(ScreenPixel(x, y));
      SaveScreen(MenuWindowsRect(), ShotPath(shot));
    }}};
    g_script = &s;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, OnTick);
    right.Popup(420, 160);
    KillTimer(nullptr, timer);
    g_script = nullptr;
    EXPECT_NE(s.popup, nullptr);
    EXPECT_EQ(s.next, s.steps.size());
    return pixels;
  };
  struct Case {
    int x, y;
  };
  const Case huge[] = {{-2000000000, INT_MIN}, {INT_MAX, 2000000000}};
  for (const Case& c : huge) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const std::vector<COLORREF> small = barPixels(c.x % 10, c.y % 10, "drawing_tiled_bar_small.bmp");
    const std::vector<COLORREF> large = barPixels(c.x, c.y, "drawing_tiled_bar_huge.bmp");
    ASSERT_GT(small.size(), 32u * 40u);
    EXPECT_EQ(large, small);
  }
  EXPECT_EQ(boxes.shown, 0);
}

TEST(BalloonHint, ShapeFrameAndText) {
  ui::TMonHint hint;
  // Sizes: a long hint wraps near 200 pixels whatever width is asked for.
  RECT one = hint.CalcHintRect(1000, L"Apache");
  RECT longHint = hint.CalcHintRect(1000, L"The configuration was read again and every watched service was "
                                          L"opened; two of three services are running now.");
  EXPECT_LE(longHint.right - longHint.left, 200 + 16);
  EXPECT_GT(longHint.bottom - longHint.top, (one.bottom - one.top) + 10);
  EXPECT_GE(one.bottom - one.top, 30 + 10);

  hint.ShowAt(POINT{200, 200}, L"Apache is running, MariaDB is stopped");
  // Shown, then painted: its pixels are read below.
  ASSERT_TRUE(vr::testsupport::PumpUntil([&] { return hint.Handle() && IsWindowVisible(hint.Handle()); }, 5000));
  HWND w = hint.Handle();
  ASSERT_NE(w, nullptr);
  UpdateWindow(w);
  vr::testsupport::Pump();
  GdiFlush();
  EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & (WS_BORDER | WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_EQ(hint.RegionBuilds(), 1);
  RECT wr;
  GetWindowRect(w, &wr);
  EXPECT_EQ(wr.left + 23, 200);  // the tail's tip at the point
  EXPECT_EQ(wr.top, 200);
  EXPECT_TRUE(SaveScreen(RECT{wr.left - 10, wr.top - 10, wr.right + 10, wr.bottom + 10}, ShotPath("drawing_balloon.bmp")));
  // The region: body and tail; the corner beside the tail is outside.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(w, rgn), ERROR);
  EXPECT_TRUE(PtInRegion(rgn, 23, 3));
  EXPECT_TRUE(PtInRegion(rgn, 5, 25));
  EXPECT_FALSE(PtInRegion(rgn, 5, 5));
  EXPECT_FALSE(PtInRegion(rgn, 40, 10));
  DeleteObject(rgn);
  // Frame: light grey outside, dark grey inside it, then the hint colour.
  const int midY = wr.top + 40;
  EXPECT_TRUE(Near(ScreenPixel(wr.left, midY), RGB(160, 160, 160), 2)) << std::hex << ScreenPixel(wr.left, midY);
  EXPECT_TRUE(Near(ScreenPixel(wr.left + 1, midY), RGB(96, 96, 96), 2)) << std::hex << ScreenPixel(wr.left + 1, midY);
  EXPECT_TRUE(Near(ScreenPixel(wr.left + 3, midY), GetSysColor(COLOR_INFOBK), 2));
  EXPECT_TRUE(Near(ScreenPixel(wr.left + 20, wr.top + 19), RGB(96, 96, 96), 2) ||
              Near(ScreenPixel(wr.left + 20, wr.top + 19), RGB(160, 160, 160), 2));
  // Some text pixels in the text box.
  int ink = 0;
  for (int y = wr.top + 27; y < wr.bottom - 5; ++y)
    for (int x = wr.left + 5; x < wr.right - 5; ++x)
      if (Near(ScreenPixel(x, y), GetSysColor(COLOR_INFOTEXT), 60)) ++ink;
  EXPECT_GT(ink, 20);
  // A repaint keeps the region; a new hint builds it again.
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_EQ(hint.RegionBuilds(), 1);
  hint.ShowAt(POINT{220, 220}, L"Second");
  vr::testsupport::PumpUntil([&] { return hint.RegionBuilds() >= 2; }, 5000);
  EXPECT_EQ(hint.RegionBuilds(), 2);
  hint.Hide();
}

}  // namespace
}  // namespace vr
