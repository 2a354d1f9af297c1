// The default look of a bar menu item, drawn by the component through the real GDI canvas
// into a bitmap and read back pixel by pixel: the glyph column with the check mark or the
// radio bullet, the selection fill, enabled and disabled text, the shortcut at the right and
// a caption broken into two lines by " #13 ".
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "barmenu/bar_menus.hpp"
#include "barmenu/item_drawing.hpp"
#include "barmenu/win/menu_win.hpp"

namespace vr {
namespace {

constexpr int kWidth = 200;

// One item drawn by DrawItemContent into a bitmap of kWidth x height filled with magenta
// (a colour no item part has), read back.
struct Drawn {
  int height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
  // Text is smoothed: a pixel counts as of colour c when every channel is within tol.
  static bool Is(COLORREF p, COLORREF c, int tol) {
    return std::abs(int(GetRValue(p)) - int(GetRValue(c))) <= tol &&
           std::abs(int(GetGValue(p)) - int(GetGValue(c))) <= tol &&
           std::abs(int(GetBValue(p)) - int(GetBValue(c))) <= tol;
  }
  // Pixels of colour c in [x0, x1) x [0, height).
  int Count(int x0, int x1, COLORREF c, int tol = 40) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = x0; x < x1; ++x) n += Is(At(x, y), c, tol) ? 1 : 0;
    return n;
  }
  // The leftmost and rightmost column holding colour c (-1 when none).
  std::pair<int, int> Columns(COLORREF c, int tol = 40) const {
    int lo = -1, hi = -1;
    for (int x = 0; x < kWidth; ++x)
      for (int y = 0; y < height; ++y)
        if (Is(At(x, y), c, tol)) {
          if (lo < 0) lo = x;
          hi = x;
        }
    return {lo, hi};
  }
  bool RowHas(int y, COLORREF c, int tol = 40) const {
    for (int x = 0; x < kWidth; ++x)
      if (Is(At(x, y), c, tol)) return true;
    return false;
  }
  // Lines of text in colour c: runs of rows holding it, apart by at least two empty rows
  // (the dot of an i stands one row above its letter).
  int TextLines(COLORREF c) const {
    int lines = 0, empty = 2;
    for (int y = 0; y < height; ++y) {
      if (RowHas(y, c)) {
        if (empty >= 2) ++lines;
        empty = 0;
      } else {
        ++empty;
      }
    }
    return lines;
  }
};

Drawn DrawItem(TBcBarPopupMenu& menu, TMenuItem& item, TOwnerDrawState state, int height) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, kWidth, height};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, magenta);
  DeleteObject(magenta);
  {
    win::GdiCanvas canvas(dc);
    DrawItemContent(menu, item, canvas, TRect{0, 0, kWidth, height}, state);
  }
  GdiFlush();
  Drawn d;
  d.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kWidth; ++x) d.pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return d;
}

struct ItemBodyTest : ::testing::Test {
  TBcBarPopupMenu menu;
  TMenuItem& parent = menu.Items().Add(u"Parent");  // the items below are not on a menu bar
  const COLORREF menuFill = GetSysColor(COLOR_MENU), menuText = GetSysColor(COLOR_MENUTEXT);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), bright = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF glyph = GetSysColor(COLOR_BTNTEXT);
  void SetUp() override { menu.SetMenuStyle(TBcMenuStyle::msStandard); }
};

// Without image list the glyph column is the item's first 12 pixels; the text starts at 15.
constexpr int kGlyphRight = 14, kTextLeft = 15;

TEST_F(ItemBodyTest, GlyphColumnSelectionAndText) {
  struct Case {
    const char* name;
    std::function<void(TMenuItem&)> setup;
    TOwnerDrawState state;
    std::function<void(const Drawn&)> check;
  };
  const Case cases[] = {
      {"plain: menu colour, text in the menu's text colour right of an empty glyph column",
       [](TMenuItem&) {}, 0,
       [&](const Drawn& d) {
         EXPECT_EQ(d.Count(0, kWidth, RGB(255, 0, 255)), 0) << "part of the item left undrawn";
         EXPECT_EQ(d.At(kWidth - 2, 2), menuFill);
         EXPECT_EQ(d.Count(0, kGlyphRight, glyph), 0);
         EXPECT_GT(d.Count(kTextLeft, kWidth, menuText), 10);
         EXPECT_GE(d.Columns(menuText).first, kTextLeft);
       }},
      {"selected: the highlight fills the item and the text is in the highlight's text colour",
       [](TMenuItem&) {}, odSelected,
       [&](const Drawn& d) {
         EXPECT_EQ(d.At(kWidth - 2, 2), highlight);
         EXPECT_EQ(d.At(2, d.height - 2), highlight);
         if (menuFill != highlightText) EXPECT_EQ(d.Count(0, kWidth, menuFill, 0), 0) << "not all highlighted";
         EXPECT_GT(d.Count(kTextLeft, kWidth, highlightText), 10);
         EXPECT_EQ(d.Count(0, kWidth, menuText, 0), 0);
       }},
      {"checked: the check mark in the glyph column",
       [](TMenuItem& it) { it.SetChecked(true); }, odChecked,
       [&](const Drawn& d) {
         EXPECT_GT(d.Count(0, kGlyphRight, glyph), 5) << "no check mark";
         EXPECT_GT(d.Count(kTextLeft, kWidth, menuText), 10);
       }},
      {"radio: the bullet without its teal background",
       [](TMenuItem& it) {
         it.SetRadioItem(true);
         it.SetChecked(true);
       },
       odChecked,
       [&](const Drawn& d) {
         EXPECT_GE(d.Count(0, kGlyphRight, RGB(0, 0, 0), 0), 20) << "no bullet";
         EXPECT_EQ(d.Count(0, kWidth, RGB(0, 128, 128), 0), 0) << "the bullet's background shows";
       }},
      {"disabled: the text in the shadow colour over its highlight, one pixel down and right",
       [](TMenuItem& it) { it.SetEnabled(false); }, odDisabled | odGrayed,
       [&](const Drawn& d) {
         EXPECT_GT(d.Count(kTextLeft, kWidth, shadow, 20), 10);
         EXPECT_EQ(d.Count(0, kWidth, menuText, 20), 0);
         if (bright != menuFill) EXPECT_GT(d.Count(kTextLeft, kWidth, bright, 0), 5) << "no highlight below";
       }},
      {"shortcut: its text ends 10 pixels before the item's right edge",
       [](TMenuItem& it) { it.SetShortCut(ShortCut('O', scCtrl)); }, 0,
       [&](const Drawn& d) {
         const auto [lo, hi] = d.Columns(menuText);
         EXPECT_GE(hi, kWidth - 10 - 8);
         EXPECT_LT(hi, kWidth - 10);
         EXPECT_GT(d.Count(kWidth / 2, kWidth - 10, menuText), 10);
         EXPECT_LT(lo, kWidth / 2) << "the caption is gone";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMenuItem& item = parent.Add(u"Open files");
    c.setup(item);
    c.check(DrawItem(menu, item, c.state, 22));
  }
}

TEST_F(ItemBodyTest, BlankHashThirteenBlankBreaksTheCaptionIntoTwoCentredLines) {
  TMenuItem& one = parent.Add(u"Start services");
  TMenuItem& two = parent.Add(u"Start #13 services");
  const Drawn single = DrawItem(menu, one, 0, 44), broken = DrawItem(menu, two, 0, 44);
  EXPECT_EQ(single.TextLines(menuText), 1);
  EXPECT_EQ(broken.TextLines(menuText), 2) << "not two lines";
  // Centred: as much room above the first line as below the second.
  int top = -1, bottom = -1;
  for (int y = 0; y < broken.height; ++y)
    if (broken.RowHas(y, menuText)) {
      if (top < 0) top = y;
      bottom = y;
    }
  EXPECT_NEAR(top, broken.height - 1 - bottom, 4);
  // The marker itself is not drawn: the broken caption is narrower than the one-line one.
  EXPECT_LT(broken.Columns(menuText).second, single.Columns(menuText).second);
}

}  // namespace
}  // namespace vr
