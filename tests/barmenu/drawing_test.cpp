// Pixel arithmetic and item drawing of the bar menus, checked to the pixel on bitmaps.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "barmenu/item_drawing.hpp"
#include "barmenu/pixels.hpp"
#include "fakes/barmenu_fakes.hpp"

namespace vr {
namespace {

constexpr TColor kBarStart = 14204335;  // $00D8BDAF

TEST(FillGradient, VerticalBarOf300RowsEndsOneStepShortOfBlack) {
  TBitmap b(32, 300, 0x123456);
  FillGradient(b, TRect{0, 0, 32, 300}, kBarStart, clBlack, TGradientStyle::gsVertical, nullptr);
  EXPECT_EQ(b.PixelColor(0, 0), kBarStart);
  EXPECT_EQ(b.PixelColor(31, 0), kBarStart);
  // channel = start + d * 299 div 300: 175-174, 189-188, 216-215.
  EXPECT_EQ(b.PixelColor(5, 299), RGBColor(1, 1, 1));
  // Row 150: 175-87, 189-94, 216-108.
  EXPECT_EQ(b.PixelColor(17, 150), RGBColor(88, 95, 108));
  // Alpha bytes stay 0.
  EXPECT_EQ(b.Pixel(3, 100) >> 24, 0u);
}

TEST(FillGradient, HorizontalRowIsCopiedDown) {
  TBitmap b(12, 5);
  FillGradient(b, TRect{1, 1, 11, 4}, RGBColor(255, 0, 10), RGBColor(0, 100, 10), TGradientStyle::gsHorizontal,
               nullptr);
  for (int k = 0; k < 10; ++k) {
    TColor want = RGBColor(uint8_t(255 - 255 * k / 10), uint8_t(100 * k / 10), 10);
    for (int y = 1; y < 4; ++y) EXPECT_EQ(b.PixelColor(1 + k, y), want) << k << "," << y;
  }
  // Outside R nothing is written.
  EXPECT_EQ(b.PixelColor(0, 1), clBlack);
  EXPECT_EQ(b.PixelColor(11, 1), clBlack);
  EXPECT_EQ(b.PixelColor(5, 0), clBlack);
  EXPECT_EQ(b.PixelColor(5, 4), clBlack);
}

TEST(FillGradient, EqualColoursFillAlsoForSystemColours) {
  fakes::FakeSystemColors sys;  // index * $010101
  TBitmap b(4, 4);
  FillGradient(b, TRect{0, 0, 4, 4}, clBtnFace, clBtnFace, TGradientStyle::gsDiagonalLeftRight, &sys);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.PixelColor(x, y), 0x0F0F0F);
}

// A style value outside the four (a bad stored number) fills R with the start colour, on a
// bitmap and on a canvas alike; outside R nothing changes.
TEST(FillGradient, UnknownStyleFillsWithTheStartColour) {
  for (int style : {4, 9, 255}) {
    TBitmap b(12, 6);
    FillGradient(b, TRect{1, 1, 11, 5}, RGBColor(200, 10, 10), RGBColor(0, 0, 250), TGradientStyle(style), nullptr);
    TBitmap screen(12, 6);
    BitmapCanvas canvas(screen);
    FillGradient(canvas, TRect{1, 1, 11, 5}, RGBColor(200, 10, 10), RGBColor(0, 0, 250), TGradientStyle(style));
    for (const TBitmap* out : {&b, &screen}) {
      EXPECT_EQ(out->PixelColor(1, 1), RGBColor(200, 10, 10)) << style;
      EXPECT_EQ(out->PixelColor(10, 4), RGBColor(200, 10, 10)) << style;
      EXPECT_EQ(out->PixelColor(0, 0), clBlack) << style;
      EXPECT_EQ(out->PixelColor(11, 5), clBlack) << style;
    }
  }
}

TEST(FillGradient, DiagonalRightLeftMirrorsLeftRight) {
  TBitmap lr(20, 7), rl(20, 7);
  FillGradient(lr, TRect{0, 0, 20, 7}, RGBColor(0, 0, 0), RGBColor(200, 100, 50), TGradientStyle::gsDiagonalLeftRight,
               nullptr);
  FillGradient(rl, TRect{0, 0, 20, 7}, RGBColor(0, 0, 0), RGBColor(200, 100, 50), TGradientStyle::gsDiagonalRightLeft,
               nullptr);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(rl.PixelColor(x, y), lr.PixelColor(19 - x, y));
  // D = trunc((3/7 + 10/20) * 512) = 475; red = 200 * 475 / 1024 = 92.
  EXPECT_EQ(RedOf(lr.PixelColor(10, 3)), 92);
  EXPECT_EQ(lr.PixelColor(0, 0), clBlack);
}

TEST(FillGradient, EmptyHeightDrawsNothing) {
  TBitmap b(4, 4, 0x777777);
  FillGradient(b, TRect{0, 2, 4, 2}, clRed, clBlue, TGradientStyle::gsVertical, nullptr);
  FillGradient(b, TRect{0, 2, 4, 2}, clRed, clBlue, TGradientStyle(9), nullptr);
  for (uint32_t p : b.Pixels()) EXPECT_EQ(p, 0x777777u);
}

TEST(TileStart, AlignmentsAndOffsets) {
  struct Case { int offset, bar, pic, align, want; };
  const Case cases[] = {
      {0, 32, 10, 1, -8},   // right: the last tile ends at the bar's right edge
      {0, 32, 10, 2, -4},   // centred: half of that
      {0, 32, 10, 0, 0},    // left
      {5, 32, 10, 0, -5},   // a positive start is brought back below 1
      {25, 300, 10, 0, -5},
      {-3, 32, 10, 0, -3},  // negative offsets stay
      {0, 300, 40, 1, -20}, // bottom: 300 mod 40 = 20
      {-25, 32, 10, 0, -5}, // far to the left: the first tile that reaches into the bar
      {-20, 32, 10, 0, 0},
      {-20, 32, 10, 1, -8},
      {INT_MIN, 32, 10, 0, -8},   // INT_MIN = -2147483648 = -214748365 * 10 + 2
      {INT_MIN, 32, 10, 1, -6},   // and 2 - 8 below it, without overflow
      {INT_MIN, 32, 10, 2, -2},
      {INT_MAX, 32, 10, 0, -3},   // 2147483647 = 214748365 * 10 - 3
      {INT_MAX, 32, 10, 1, -1},   // -3 - 8 = -11, one tile on
      {INT_MAX, 300, 7, 2, -6},   // 300 mod 7 = 6: -1 / 2 = 0; 2147483647 mod 7 = 1
  };
  for (const auto& c : cases) EXPECT_EQ(TileStart(c.offset, c.bar, c.pic, c.align), c.want) << c.offset << "," << c.align;
}

struct CaptionFixture : ::testing::Test {
  TBcBarPopupMenu menu;
  TBcBarCaption& cap = menu.Bar().BarCaption();
  TBcBarPicture& pic = menu.Bar().BarPicture();
};

TEST_F(CaptionFixture, BottomCaptionStandsAboveABottomPicture) {
  cap.SetAlignment(TVertAlignment::vaBottom);
  cap.SetOffsetY(6);
  TBitmap p(20, 40);
  pic.SetPicture(&p);
  pic.SetVertAlignment(TVertAlignment::vaBottom);
  EXPECT_EQ(CaptionPosition(32, 300, 120, 13, cap, pic), (TPoint{9, 254}));
  // A hidden picture still shifts the caption.
  pic.SetVisible(false);
  EXPECT_EQ(CaptionPosition(32, 300, 120, 13, cap, pic).Y, 254);
  pic.SetVertAlignment(TVertAlignment::vaTop);
  EXPECT_EQ(CaptionPosition(32, 300, 120, 13, cap, pic).Y, 294);
}

TEST_F(CaptionFixture, TopMiddleAndDirection) {
  cap.SetOffsetY(6);
  cap.SetAlignment(TVertAlignment::vaTop);
  EXPECT_EQ(CaptionPosition(32, 300, 120, 14, cap, pic), (TPoint{8, 126}));  // (32-14)/2-0.5 = 8.5 -> 8
  cap.SetAlignment(TVertAlignment::vaMiddle);
  EXPECT_EQ(CaptionPosition(32, 301, 120, 13, cap, pic).Y, 210);  // (301+120)/2-0.5 = 210 exactly
  EXPECT_EQ(CaptionPosition(32, 300, 121, 13, cap, pic).Y, 210);  // 210.0
  EXPECT_EQ(CaptionPosition(32, 300, 120, 13, cap, pic).Y, 210);  // 209.5 -> 210 (even)
  cap.SetDirection(TDirection::dUpToDown);
  EXPECT_EQ(CaptionPosition(32, 300, 120, 13, cap, pic), (TPoint{9 + 14, 90}));
}

TEST(RoundHalfEven, Halves) {
  EXPECT_EQ(RoundHalfEven(8.5), 8);
  EXPECT_EQ(RoundHalfEven(9.5), 10);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  EXPECT_EQ(RoundHalfEven(-1.5), -2);
  EXPECT_EQ(RoundHalfEven(2.4), 2);
}

// A canvas whose one-line text is 7 pixels a character and `lineHeight` high.
class SizedCanvas : public BitmapCanvas {
 public:
  SizedCanvas(TBitmap& b, int h) : BitmapCanvas(b), lineHeight(h) {}
  int lineHeight;
  int DrawText(std::u16string_view text, TRect& r, uint32_t flags) override {
    if (flags & kTfCalcRect) {
      r.Right = r.Left + int(text.size()) * 7;
      r.Bottom = r.Top + lineHeight;
      return lineHeight;
    }
    return BitmapCanvas::DrawText(text, r, flags);
  }
};

struct MeasureFixture : ::testing::Test {
  TBcBarPopupMenu menu;
  TBitmap bmp{10, 10};
  SizedCanvas canvas{bmp, 13};
  TMenuItem& sub = menu.Items().Add(u"Parent").Add(u"Child");  // not beside the bar
  int Measure(TMenuItem& it, int& w, int h = 20) {
    int hh = h;
    MeasureBarMenuItem(menu, it, canvas, w, hh, menu.ItemBarVisible(it));
    return hh;
  }
};

TEST_F(MeasureFixture, SeparatorHeights) {
  TMenuItem& line = menu.Items().Items(0).Add(u"-");
  int w = 50;
  menu.SetMenuStyle(TBcMenuStyle::msStandard);
  EXPECT_EQ(Measure(line, w), 12);
  EXPECT_EQ(w, 50);  // width stays
  menu.SetMenuStyle(TBcMenuStyle::msWindowsXP);
  EXPECT_EQ(Measure(line, w), 9);
  line.SetHint(u"Services");
  EXPECT_EQ(Measure(line, w), 14);
  line.SetEnabled(false);  // a disabled separator has no text
  EXPECT_EQ(Measure(line, w), 9);
}

TEST_F(MeasureFixture, OwnFontHeightsAndColumns) {
  menu.SetUseSystemFont(false);
  menu.SetMenuStyle(TBcMenuStyle::msStandard);
  canvas.lineHeight = 12;
  int w = 0;
  EXPECT_EQ(Measure(sub, w), 18);
  canvas.lineHeight = 8;
  EXPECT_EQ(Measure(sub, w), 16);
  EXPECT_EQ(w, 5 * 7 + 18 + 23);  // text, check column, image column
  // Windows XP style: odd heights become even and the item 2 pixels wider.
  menu.SetMenuStyle(TBcMenuStyle::msWindowsXP);
  canvas.lineHeight = 11;
  EXPECT_EQ(Measure(sub, w), 18);
  EXPECT_EQ(w, 5 * 7 + 18 + 23 + 2);
}

TEST_F(MeasureFixture, ShortcutItemBesideTheBar) {
  menu.SetUseSystemFont(false);
  menu.SetMenuStyle(TBcMenuStyle::msStandard);
  TMenuItem& top = menu.Items().Add(u"Save");
  top.SetShortCut(ShortCut('S', scCtrl));
  int w = 0;
  Measure(top, w);
  EXPECT_EQ(w, int(std::u16string(u"SaveCtrl+S").size()) * 7 + 23 + 18 + 32 + 1);
  // In a later column there is no bar width.
  TMenuItem& second = menu.Items().Add(u"Save");
  second.SetBreak(TMenuBreak::mbBreak);
  Measure(second, w);
  EXPECT_EQ(w, 4 * 7 + 23 + 18);
}

TEST(FadeLine, FadesOverFadeWidthAtBothEnds) {
  TBitmap b(220, 3, 0xFFFFFF);
  BitmapCanvas c(b);
  TRect r{10, 1, 210, 2};
  FadeLine(c, r, r, clBlack, 32, false);
  for (int k = 0; k < 32; ++k) {
    uint8_t want = uint8_t(255 - 255 * k / 32);
    EXPECT_EQ(b.PixelColor(10 + k, 1), RGBColor(want, want, want)) << k;
    EXPECT_EQ(b.PixelColor(210 - k, 1), RGBColor(want, want, want)) << k;
  }
  for (int x = 42; x <= 178; ++x) EXPECT_EQ(b.PixelColor(x, 1), clBlack) << x;
  EXPECT_EQ(b.PixelColor(9, 1), clWhite);
  EXPECT_EQ(b.PixelColor(211, 1), clWhite);
  EXPECT_EQ(b.PixelColor(100, 0), clWhite);
}

TEST(FadeLine, WideFadeBlendsTheWholeLineAndTheGapIsSkipped) {
  TBitmap b(60, 2, 0xFFFFFF);
  BitmapCanvas c(b);
  TRect r{0, 0, 40, 1};
  FadeLine(c, r, r, clBlack, 100, false);
  for (int x = 0; x <= 40; ++x) EXPECT_NE(b.PixelColor(x, 0), clBlack) << x;
  TBitmap g(60, 2, 0xFFFFFF);
  BitmapCanvas cg(g);
  TRect gap{15, 0, 28, 1};
  FadeLine(cg, gap, r, clRed, 4, true);
  for (int x = 15; x < 28; ++x) EXPECT_EQ(g.PixelColor(x, 0), clWhite) << x;
  EXPECT_EQ(g.PixelColor(14, 0), clRed);
  EXPECT_EQ(g.PixelColor(28, 0), clRed);
}

// The menu window's canvas in the side-bar tests. Text is not rendered here, so the canvas
// it gives for the bar's buffer logs every caption output and marks the output's origin
// in its colour: the copied bar then shows on the screen where the caption went.
class BarScreen : public BitmapCanvas {
 public:
  using BitmapCanvas::BitmapCanvas;
  std::vector<DrawnText> Captions;
  std::unique_ptr<TCanvas> CanvasOnBitmap(TBitmap& bmp) override {
    auto c = std::make_unique<MarkingCanvas>(bmp, Captions);
    c->SystemColors = SystemColors;
    return c;
  }

 private:
  class MarkingCanvas : public BitmapCanvas {
   public:
    MarkingCanvas(TBitmap& bmp, std::vector<DrawnText>& log) : BitmapCanvas(bmp), log_(log) {}
    void TextOutClipped(int x, int y, std::u16string_view text, const TRect& clip, const TLogFontDesc& font,
                        TColor color) override {
      BitmapCanvas::TextOutClipped(x, y, text, clip, font, color);
      log_.push_back(Texts.back());
      if (x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom) SetPixel(x, y, color);
    }

   private:
    std::vector<DrawnText>& log_;
  };
};

struct SideBarFixture : ::testing::Test {
  TBcBarPopupMenu menu;
  TBitmap screen{200, 100, 0xFFFFFF};
  BarScreen canvas{screen};
  int painted = 0;
  void SetUp() override {
    for (int i = 0; i < 5; ++i) menu.Items().Add(u"Item");
    menu.Bar().SetGradientStart(RGBColor(200, 0, 0));
    menu.Bar().SetGradientEnd(RGBColor(0, 0, 200));
    menu.Bar().BarCaption().SetCaption(u"Vantorel");
    menu.OnAfterDrawBar = [this](TMenu&, TCanvas&, const TRect&) { ++painted; };
    menu.GetBarProtected().SetPopupHeight(100);  // as the measuring left it
  }
  void DrawItem(int i, TOwnerDrawState st = 0) {
    DrawBarMenuItem(menu, menu.Items().Items(i), canvas, TRect{0, i * 20, 200, i * 20 + 20}, st, true, nullptr);
  }
};

TEST_F(SideBarFixture, PaintedOnceThenCopiedSliceBySlice) {
  DrawItem(0);
  EXPECT_EQ(painted, 1);
  EXPECT_TRUE(menu.GetBarProtected().Drawn());
  EXPECT_EQ(screen.PixelColor(5, 0), RGBColor(200, 0, 0));
  EXPECT_EQ(screen.PixelColor(5, 99), GradientStep(RGBColor(200, 0, 0), RGBColor(0, 0, 200), 99, 100));
  // Item 3 only copies its slice of the cached bar.
  for (int y = 60; y < 80; ++y) screen.SetPixelColor(5, y, clLime);
  DrawItem(3);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(screen.PixelColor(5, 70), GradientStep(RGBColor(200, 0, 0), RGBColor(0, 0, 200), 70, 100));
  // The space column and the item body are the item's.
  EXPECT_EQ(screen.PixelColor(40, 70), clBlack);  // clMenu without a resolver
  // A flush paints again.
  menu.FlushDoubleBuffer();
  menu.GetBarProtected().SetPopupHeight(100);
  DrawItem(0);
  EXPECT_EQ(painted, 2);
}

// A bar on the right: its 32 columns end at the item's right edge, the item's body is on
// the left, and the caption ("Vantorel": 56 long, 13 high, bottom-aligned with offset 6)
// is drawn once, in its font's colour, at (9, 94) of the bar, with no shadow or highlight
// beside it, also with a depth that would set them apart.
TEST_F(SideBarFixture, RightSideBarAndCaptionDrawnOnceWithoutShadow) {
  fakes::FakeSystemColors sys;  // index * $010101
  canvas.SystemColors = &sys;
  const TColor captionColour = RGBColor(0, 255, 0);
  auto& cap = menu.Bar().BarCaption();
  cap.Font().SetColor(captionColour);
  cap.SetShadowColor(clNone);
  cap.SetHighlightColor(clNone);
  cap.SetDepth(3);
  menu.Bar().SetSide(TSide::sRight);
  for (int i = 0; i < 5; ++i) DrawItem(i);

  ASSERT_EQ(canvas.Captions.size(), 1u);  // painted with the first item, copied since
  const auto& text = canvas.Captions[0];
  EXPECT_EQ(text.Text, u"Vantorel");
  EXPECT_EQ(text.Escapement, 900);
  EXPECT_EQ(text.Color, captionColour);
  EXPECT_EQ((TPoint{text.Rect.Left, text.Rect.Top}), (TPoint{9, 94}));
  // On the screen: the bar's columns 168 to 199, its caption at 168 + 9.
  EXPECT_EQ(screen.PixelColor(177, 94), captionColour);
  int captionPixels = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) captionPixels += screen.PixelColor(x, y) == captionColour;
  EXPECT_EQ(captionPixels, 1);
  EXPECT_EQ(screen.PixelColor(168, 50), GradientStep(RGBColor(200, 0, 0), RGBColor(0, 0, 200), 50, 100));
  EXPECT_EQ(screen.PixelColor(199, 50), GradientStep(RGBColor(200, 0, 0), RGBColor(0, 0, 200), 50, 100));
  // The item's body, left of the bar and its one-pixel space, in the menu colour.
  EXPECT_EQ(screen.PixelColor(2, 5), 0x040404);
  EXPECT_EQ(screen.PixelColor(166, 85), 0x040404);
}

TEST(SideBarCaption, HighlightAndShadowAtTheirOffsets) {
  TBcBarPopupMenu menu;
  menu.Items().Add(u"A");
  menu.GetBarProtected().SetPopupHeight(100);
  TBitmap buf(32, 100);
  BitmapCanvas bc(buf);
  auto& cap = menu.Bar().BarCaption();
  cap.SetCaption(u"Bar");
  PaintBarCaption(menu, bc);
  ASSERT_EQ(bc.Texts.size(), 1u);
  EXPECT_EQ(bc.Texts[0].Escapement, 900);
  TPoint p{bc.Texts[0].Rect.Left, bc.Texts[0].Rect.Top};
  bc.Texts.clear();
  cap.SetHighlightColor(clWhite);
  cap.SetShadowColor(clGray);
  cap.SetDepth(2);
  PaintBarCaption(menu, bc);
  ASSERT_EQ(bc.Texts.size(), 3u);
  EXPECT_EQ(bc.Texts[0].Rect.Left, p.X - 2);
  EXPECT_EQ(bc.Texts[0].Rect.Top, p.Y + 2);
  EXPECT_EQ(bc.Texts[0].Color, clWhite);
  EXPECT_EQ(bc.Texts[1].Rect.Left, p.X + 2);
  EXPECT_EQ(bc.Texts[1].Rect.Top, p.Y - 2);
  EXPECT_EQ(bc.Texts[2].Rect.Left, p.X);
}

// The caption's offset and depth are taken as given: near the ends of int the caption lands
// at int's end on that side, without overflow.
TEST(SideBarCaption, OffsetAndDepthNearTheEndsOfIntEndAtIntsEnd) {
  struct Case {
    TVertAlignment align;
    int offsetY, depth;
    TPoint highlight, shadow, text;
  };
  // Bar 32 wide, popup 100 high, "Bar": 21 long, 13 high; x = 9.
  const Case cases[] = {
      {TVertAlignment::vaTop, INT_MAX, 0, {9, INT_MAX}, {9, INT_MAX}, {9, INT_MAX}},
      {TVertAlignment::vaBottom, INT_MIN, 0, {9, INT_MAX}, {9, INT_MAX}, {9, INT_MAX}},
      {TVertAlignment::vaBottom, INT_MAX, 0, {9, 100 - INT_MAX}, {9, 100 - INT_MAX}, {9, 100 - INT_MAX}},
      {TVertAlignment::vaTop, 0, INT_MAX, {9 - INT_MAX, INT_MAX}, {INT_MAX, 21 - INT_MAX}, {9, 21}},
      {TVertAlignment::vaTop, 0, INT_MIN, {INT_MAX, 21 + INT_MIN}, {9 + INT_MIN, INT_MAX}, {9, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offsetY) + " depth " + std::to_string(c.depth));
    TBcBarPopupMenu menu;
    menu.Items().Add(u"A");
    menu.GetBarProtected().SetPopupHeight(100);
    TBitmap buf(32, 100);
    BitmapCanvas bc(buf);
    auto& cap = menu.Bar().BarCaption();
    cap.SetCaption(u"Bar");
    cap.SetAlignment(c.align);
    cap.SetOffsetY(c.offsetY);
    cap.SetDepth(c.depth);
    cap.SetHighlightColor(clWhite);
    cap.SetShadowColor(clGray);
    PaintBarCaption(menu, bc);
    ASSERT_EQ(bc.Texts.size(), 3u);
    const TPoint want[] = {c.highlight, c.shadow, c.text};
    for (int i = 0; i < 3; ++i) EXPECT_EQ((TPoint{bc.Texts[i].Rect.Left, bc.Texts[i].Rect.Top}), want[i]) << i;
  }
}

TEST(SideBarBackPicture, OpaqueStretchCoversTheGradientTransparentLetsItShow) {
  TBcBarPopupMenu menu;
  menu.Items().Add(u"A");
  menu.GetBarProtected().SetPopupHeight(20);
  TBitmap pic(2, 2, 0x00FF00);  // green, bottom-left pixel green too
  pic.SetPixel(0, 0, 0x0000FF);
  auto& back = menu.Bar().BarBackPicture();
  back.SetPicture(&pic);
  back.SetDrawStyle(TDrawStyle::dsStretch);
  back.SetTransparent(false);
  menu.Bar().SetGradientStart(clRed);
  menu.Bar().SetGradientEnd(clRed);
  TBitmap buf(32, 20, 0x333333);
  TBarParts parts{TBarPart::bpGradient, TBarPart::bpBackPicture};
  PaintBarImage(menu, buf, parts, nullptr);
  EXPECT_EQ(buf.PixelColor(20, 15), RGBColor(0, 255, 0));
  back.SetTransparent(true);  // green is the key: the red gradient shows
  TBitmap buf2(32, 20, 0x333333);
  PaintBarImage(menu, buf2, parts, nullptr);
  EXPECT_EQ(buf2.PixelColor(20, 15), clRed);
  EXPECT_EQ(buf2.PixelColor(2, 2), clBlue);  // the picture's blue corner, stretched
}

TEST(SideBarTile, TenPixelTilesFromTheRight) {
  TBcBarPopupMenu menu;
  menu.Items().Add(u"A");
  menu.GetBarProtected().SetPopupHeight(10);
  TBitmap tile(10, 10, 0x0000FF);
  for (int y = 0; y < 10; ++y) tile.SetPixel(0, y, 0x00FF00);  // first column green
  auto& back = menu.Bar().BarBackPicture();
  back.SetPicture(&tile);
  back.SetTransparent(false);
  back.SetDrawStyle(TDrawStyle::dsTile);
  back.SetHorzAlignment(THorzAlignment::haRight);
  back.SetVertAlignment(TVertAlignment::vaTop);
  TBitmap buf(32, 10);
  PaintBarImage(menu, buf, TBarParts{TBarPart::bpBackPicture}, nullptr);
  // Tiles at -8, 2, 12, 22: their first columns are green.
  for (int x : {2, 12, 22}) EXPECT_EQ(buf.PixelColor(x, 5), clLime) << x;
  for (int x : {0, 1, 3, 31}) EXPECT_EQ(buf.PixelColor(x, 5), clBlue) << x;
}

// A test picture whose every pixel tells where in the picture it is; with `keyed`, the
// bottom-left pixel's colour (the transparency key) recurs inside, where the bar shows through.
TBitmap PlaceMarkedPicture(int w, int h, bool keyed) {
  TBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, uint32_t(0x100000 + x * 0x0101 + y * 0x0B00));
  if (keyed) {
    const uint32_t key = p.Pixel(0, h - 1);
    for (int y = 0; y < h; y += 3) p.SetPixel((y * 5) % w, y, key);
    p.SetTransparent(true);
  }
  return p;
}

// ---- Stretching -------------------------------------------------------------------------------

// The nearest-pixel stretch as it was drawn before, in int: right wherever a destination
// coordinate times the picture's side stays below 2^31, so it serves for small sizes only.
void StretchAsBefore(TBitmap& dst, const TRect& d, const TBitmap& src) {
  const int w = d.Right - d.Left, h = d.Bottom - d.Top;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x * src.Width() / w, sy = y * src.Height() / h;
      const int px = d.Left + x, py = d.Top + y;
      if (px < 0 || py < 0 || px >= dst.Width() || py >= dst.Height() || !src.PixelShows(sx, sy)) continue;
      dst.SetPixel(px, py, src.Pixel(sx, sy) & 0xFFFFFF);
    }
}

// Ordinary sizes, shrunk and grown, placed inside, across and outside the target, opaque
// and keyed: the same pixels as before.
TEST(StretchBitmap, OrdinarySizesDrawWhatTheyDrewBefore) {
  const TBitmap pictures[] = {PlaceMarkedPicture(1, 1, false), PlaceMarkedPicture(3, 7, false),
                              PlaceMarkedPicture(16, 16, true), PlaceMarkedPicture(40, 9, true),
                              PlaceMarkedPicture(1, 300, false)};
  const TRect places[] = {{0, 0, 32, 100}, {0, 0, 1, 1},    {2, 3, 19, 50},     {-5, -7, 20, 12},
                          {10, 90, 45, 130}, {0, 0, 7, 3},  {-40, -40, -1, -1}, {3, 3, 3, 9}};
  for (const TBitmap& p : pictures)
    for (const TRect& d : places) {
      SCOPED_TRACE(std::to_string(p.Width()) + "x" + std::to_string(p.Height()) + " into " + std::to_string(d.Left) +
                   "," + std::to_string(d.Top) + "," + std::to_string(d.Right) + "," + std::to_string(d.Bottom));
      TBitmap now(32, 100, 0x445566), before(32, 100, 0x445566);
      StretchBitmapInto(now, d, p);
      StretchAsBefore(before, d, p);
      ASSERT_EQ(now.Pixels(), before.Pixels());
    }
}

// A picture one pixel wide whose every row holds its own number as its colour.
TBitmap NumberedRows(int rows) {
  TBitmap p(1, rows);
  for (int y = 0; y < rows; ++y) p.SetPixel(0, y, uint32_t(y));
  return p;
}

// A tall picture in a tall target: the target's row times the picture's height passes 2^31
// (from row 2148 on for a million rows), which wrapped to a negative row of the picture
// and read outside it. Each row takes the picture's row y * rows div height, exactly.
TEST(StretchBitmap, ATallPictureInATallTargetTakesItsOwnRows) {
  struct Case {
    int rows;
    TRect place;
    int targetHeight;
  };
  const Case cases[] = {
      {1000000, {0, 0, 1, 3000}, 3000},          // a million rows in a 3000-row popup
      {1000000, {0, 0, 1, INT_MAX}, 3000},       // a target of int's height, cut to the bitmap
      {1000000, {0, INT_MIN, 1, INT_MAX}, 3000},  // a target across the whole of int
      {3, {0, -2000000000, 1, 2000000000}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows into " + std::to_string(c.place.Top) + ".." +
                 std::to_string(c.place.Bottom));
    const TBitmap p = NumberedRows(c.rows);
    TBitmap dst(1, c.targetHeight, 0xFFFFFF);
    StretchBitmapInto(dst, c.place, p);
    const int64_t h = int64_t(c.place.Bottom) - c.place.Top;
    for (int y = 0; y < c.targetHeight; ++y) {
      const int64_t want = (int64_t(y) - c.place.Top) * c.rows / h;
      ASSERT_EQ(int64_t(dst.Pixel(0, y)), want) << y;
    }
  }
}

// The same across: a picture a million pixels wide in a wide target, and a target reaching
// across int both ways.
TEST(StretchBitmap, AWidePictureAndATargetAcrossIntTakeTheirOwnColumns) {
  TBitmap wide(1000000, 1);
  for (int x = 0; x < wide.Width(); ++x) wide.SetPixel(x, 0, uint32_t(x));
  TBitmap dst(3000, 1, 0xFFFFFF);
  StretchBitmapInto(dst, TRect{0, 0, 3000, 1}, wide);
  for (int x = 0; x < 3000; ++x) ASSERT_EQ(int64_t(dst.Pixel(x, 0)), int64_t(x) * 1000000 / 3000) << x;

  // 4 x 4 picture over (INT_MIN, INT_MIN) .. (INT_MAX, INT_MAX): the target's (0, 0) lies
  // 2^31 pixels into a 2^32 - 1 wide place, so the picture's (2, 2) covers it.
  TBitmap small(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) small.SetPixel(x, y, uint32_t(0x100 * y + x));
  TBitmap corner(8, 8, 0xFFFFFF);
  StretchBitmapInto(corner, TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, small);
  for (uint32_t px : corner.Pixels()) ASSERT_EQ(px, 0x202u);
}

// The bar's own path: a 1 x 1,000,000 back picture stretched over a 3000-pixel popup.
TEST(SideBarBackPicture, AMillionRowPictureStretchedOverATallPopup) {
  TBcBarPopupMenu menu;
  menu.Items().Add(u"A");
  menu.GetBarProtected().SetPopupHeight(3000);
  menu.Bar().SetBorder(clNone);
  const TBitmap pic = NumberedRows(1000000);
  auto& back = menu.Bar().BarBackPicture();
  back.SetPicture(&pic);
  back.SetDrawStyle(TDrawStyle::dsStretch);
  back.SetTransparent(false);
  TBitmap buf(32, 3000);
  PaintBarImage(menu, buf, TBarParts{TBarPart::bpGradient, TBarPart::bpBackPicture}, nullptr);
  for (int y = 0; y < 3000; y += 7) ASSERT_EQ(int64_t(buf.Pixel(31, y)), int64_t(y) * 1000000 / 3000) << y;
  EXPECT_EQ(int64_t(buf.Pixel(0, 2999)), int64_t(2999) * 1000000 / 3000);
}

// A gradient step times a channel's difference passes 2^31 beyond some 8.4 million steps.
TEST(FillGradient, StepsNearTheEndsOfIntKeepTheirColour) {
  struct Case {
    int k, n;
    uint8_t want;  // 255 * k div n, from black to white
  };
  const Case cases[] = {
      {10, 100, 25}, {9000000, 10000000, 229}, {INT_MAX - 1, INT_MAX, 254}, {INT_MAX / 2, INT_MAX, 127}, {0, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GradientStep(clBlack, clWhite, c.k, c.n), RGBColor(c.want, c.want, c.want)) << c.k;
    const uint8_t down = uint8_t(255 - c.want);
    EXPECT_EQ(GradientStep(clWhite, clBlack, c.k, c.n), RGBColor(down, down, down)) << c.k;
  }
}

// A white canvas of any width that keeps only what is drawn in a few columns.
class WatchedColumns : public fakes::FakeCanvas {
 public:
  static constexpr int kColumns[] = {9000000, 9500000, 16000000, 17999999, 18000000};
  TColor drawn[std::size(kColumns)] = {};
  TColor Pixel(int, int) override { return clWhite; }
  void SetPixel(int x, int, TColor rgb) override {
    if (x < kColumns[0]) return;
    for (size_t i = 0; i < std::size(kColumns); ++i)
      if (x == kColumns[i]) drawn[i] = rgb;
  }
};

// A fading line blends over k of FadeWidth pixels; k times a channel's difference passes
// 2^31 beyond some 8.4 million pixels into the fade: here on the right half of an 18
// million pixel line, whose left half is left out as a gap.
TEST(FadeLine, AFadeMillionsOfPixelsLongKeepsItsColour) {
  WatchedColumns c;
  const TRect r{0, 0, 18000000, 1};  // the right half from 9,000,000
  FadeLine(c, TRect{1, 0, 9000000, 1}, r, clBlack, 20000000, true);
  // White to black over 20,000,000: 255 - 255 * k div 20,000,000, k = 18,000,000 - x.
  const uint8_t want[] = {141, 147, 230, 255, 255};
  for (size_t i = 0; i < std::size(want); ++i)
    EXPECT_EQ(c.drawn[i], RGBColor(want[i], want[i], want[i])) << WatchedColumns::kColumns[i];
}

// The tiling as it was drawn before: from the aligned start, brought below 1 by whole
// tiles, every tile to the bar's end, each of its pixels placed one by one (clipped).
// It walks every tile from the start, so it serves only for ordinary offsets.
void TileAsBefore(TBitmap& buf, const TBitmap& p, int offsetX, int offsetY, int hAlign, int vAlign) {
  auto start = [&p](int offset, int bar, int size, int align) {
    int s = offset;
    if (align == 1) s += (bar % size) - size;
    if (align == 2) s += ((bar % size) - size) / 2;
    while (s > 0) s -= size;
    return s;
  };
  const int sx = start(offsetX, buf.Width(), p.Width(), hAlign);
  const int sy = start(offsetY, buf.Height(), p.Height(), vAlign);
  for (int y = sy; y <= buf.Height(); y += p.Height())
    for (int x = sx; x <= buf.Width(); x += p.Width())
      for (int py = 0; py < p.Height(); ++py)
        for (int px = 0; px < p.Width(); ++px)
          if (x + px >= 0 && x + px < buf.Width() && y + py >= 0 && y + py < buf.Height() && p.PixelShows(px, py))
            buf.SetPixel(x + px, y + py, p.Pixel(px, py) & 0xFFFFFF);
}

struct TiledBar : ::testing::Test {
  TBcBarPopupMenu menu;
  TBcBarBackPicture& back = menu.Bar().BarBackPicture();
  static constexpr int kWidth = 32, kHeight = 97;
  void SetUp() override {
    menu.Items().Add(u"A");
    menu.GetBarProtected().SetPopupHeight(kHeight);
    menu.Bar().SetBorder(clNone);
    back.SetDrawStyle(TDrawStyle::dsTile);
  }
  void Use(const TBitmap& p, int hAlign, int vAlign, int offsetX, int offsetY) {
    back.SetPicture(&p);
    back.SetTransparent(p.Transparent());
    back.SetHorzAlignment(THorzAlignment(hAlign));
    back.SetVertAlignment(TVertAlignment(vAlign));
    back.SetOffsetX(offsetX);
    back.SetOffsetY(offsetY);
  }
  TBitmap Painted() {
    TBitmap buf(kWidth, kHeight, 0x445566);
    PaintBarImage(menu, buf, TBarParts{TBarPart::bpBackPicture}, nullptr);
    return buf;
  }
};

// Ordinary offsets draw, pixel for pixel, what the tiling drew before.
TEST_F(TiledBar, OrdinaryOffsetsDrawWhatTheyDrewBefore) {
  const TBitmap pictures[] = {PlaceMarkedPicture(10, 10, false), PlaceMarkedPicture(7, 13, true),
                              PlaceMarkedPicture(40, 120, false), PlaceMarkedPicture(1, 1, false)};
  const int offsets[][2] = {{0, 0}, {-3, 5}, {4, -10}, {-37, 33}, {10, -41}, {-160, 250}, {31, 96}};
  for (const TBitmap& p : pictures)
    for (int h = 0; h < 3; ++h)
      for (int v = 0; v < 3; ++v)
        for (const auto& o : offsets) {
          SCOPED_TRACE(std::to_string(p.Width()) + "x" + std::to_string(p.Height()) + " align " + std::to_string(h) +
                       "," + std::to_string(v) + " offset " + std::to_string(o[0]) + "," + std::to_string(o[1]));
          Use(p, h, v, o[0], o[1]);
          TBitmap before(kWidth, kHeight, 0x445566);
          TileAsBefore(before, p, o[0], o[1], h, v);
          ASSERT_EQ(Painted().Pixels(), before.Pixels());
        }
}

// Offsets near the ends of int (both signs) finish at once, without overflow, and draw
// what the same offset taken modulo the tile's size draws.
TEST_F(TiledBar, HugeOffsetsDrawWhatTheirSmallEquivalentDraws) {
  const TBitmap pictures[] = {PlaceMarkedPicture(10, 10, false), PlaceMarkedPicture(7, 13, true)};
  const int offsets[][2] = {{INT_MIN, INT_MIN},     {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX},
                            {-2000000000, 0},       {0, -2000000000},   {2000000000, 2000000000},
                            {INT_MIN + 1, INT_MAX - 1}, {-1999999999, 5}};
  for (const TBitmap& p : pictures)
    for (int h = 0; h < 3; ++h)
      for (int v = 0; v < 3; ++v)
        for (const auto& o : offsets) {
          SCOPED_TRACE(std::to_string(p.Width()) + "x" + std::to_string(p.Height()) + " align " + std::to_string(h) +
                       "," + std::to_string(v) + " offset " + std::to_string(o[0]) + "," + std::to_string(o[1]));
          Use(p, h, v, o[0] % p.Width(), o[1] % p.Height());
          const TBitmap small = Painted();
          Use(p, h, v, o[0], o[1]);
          ASSERT_EQ(Painted().Pixels(), small.Pixels());
        }
}

// A picture placed (dsNormal, or the bar picture) near the ends of int lies outside the
// bar: nothing is drawn and nothing overflows.
TEST_F(TiledBar, APicturePlacedNearTheEndsOfIntDrawsNothing) {
  const TBitmap p = PlaceMarkedPicture(10, 40, false);
  const TBitmap untouched(kWidth, kHeight, 0x445566);
  const int offsets[] = {INT_MIN, INT_MIN + 5, -2000000000, 2000000000, INT_MAX - 5, INT_MAX};
  for (int h = 0; h < 3; ++h)
    for (int v = 0; v < 3; ++v)
      for (int o : offsets) {
        SCOPED_TRACE("align " + std::to_string(h) + "," + std::to_string(v) + " offset " + std::to_string(o));
        Use(p, h, v, o, o);
        back.SetDrawStyle(TDrawStyle::dsNormal);
        EXPECT_EQ(Painted().Pixels(), untouched.Pixels());
        TBcBarPicture& pic = menu.Bar().BarPicture();
        pic.SetPicture(&p);
        pic.SetHorzAlignment(THorzAlignment(h));
        pic.SetVertAlignment(TVertAlignment(v));
        pic.SetOffsetX(o);
        pic.SetOffsetY(o == INT_MIN ? INT_MAX : -o);  // the other sign
        TBitmap buf(kWidth, kHeight, 0x445566);
        PaintBarImage(menu, buf, TBarParts{TBarPart::bpPicture}, nullptr);
        EXPECT_EQ(buf.Pixels(), untouched.Pixels());
      }
}

TEST(DrawBitmapInto, ClipsAtAnyPlaceOfInt) {
  const TBitmap p = PlaceMarkedPicture(5, 4, false);
  const TBitmap empty(8, 6, 0x445566);
  for (int x : {INT_MIN, INT_MIN + 3, -5, 8, INT_MAX - 3, INT_MAX})
    for (int y : {INT_MIN, -4, 0, 6, INT_MAX}) {
      TBitmap dst(8, 6, 0x445566);
      DrawBitmapInto(dst, x, y, p);
      EXPECT_EQ(dst.Pixels(), empty.Pixels()) << x << "," << y;
    }
  // Partly inside: the part that lands in the bitmap, from the right place of the picture.
  TBitmap dst(8, 6, 0x445566);
  DrawBitmapInto(dst, -2, 4, p);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x < 3 && y >= 4;
      EXPECT_EQ(dst.Pixel(x, y), in ? p.Pixel(x + 2, y - 4) : 0x445566u) << x << "," << y;
    }
}

struct SeparatorFixture : ::testing::Test {
  TBcBarPopupMenu menu;
  TBitmap screen{120, 20, 0xFFFFFF};
  BitmapCanvas canvas{screen};
  TMenuItem& line = menu.Items().Add(u"Parent").Add(u"-");
};

TEST_F(SeparatorFixture, EnabledHintIsTheTextDisabledIsALine) {
  line.SetHint(u"Apache");
  menu.Separators().SetSeparatorStyle(TSeparatorStyle::ssCaption);
  menu.Separators().SetGradientStart(clRed);
  menu.Separators().SetGradientEnd(clBlue);
  menu.Separators().SetGradientStyle(TGradientStyle::gsHorizontal);
  DrawItemContent(menu, line, canvas, TRect{0, 0, 100, 14}, 0);
  ASSERT_EQ(canvas.Texts.size(), 1u);
  EXPECT_EQ(canvas.Texts[0].Text, u" Apache ");
  EXPECT_EQ(screen.PixelColor(0, 7), clRed);
  EXPECT_EQ(screen.PixelColor(50, 7), GradientStep(clRed, clBlue, 50, 100));
  canvas.Texts.clear();
  line.SetEnabled(false);
  DrawItemContent(menu, line, canvas, TRect{0, 20, 100, 34}, 0);
  EXPECT_TRUE(canvas.Texts.empty());
}

TEST_F(SeparatorFixture, FadingLineInterruptedByText) {
  line.SetHint(u"Mail");
  menu.Separators().SetSeparatorStyle(TSeparatorStyle::ssNormal);
  menu.Separators().SetFade(true);
  menu.Separators().SetFlatLines(true);
  menu.Separators().SetFadeColor(clBlack);
  menu.Separators().SetFadeWidth(4);
  DrawItemContent(menu, line, canvas, TRect{0, 0, 100, 14}, 0);
  ASSERT_EQ(canvas.Texts.size(), 1u);
  const TRect t = canvas.Texts[0].Rect;
  // " Mail " is 42 wide, centred: (100-42)/2-0.5 = 28.5 -> 28.
  EXPECT_EQ(t.Left, 28);
  EXPECT_EQ(t.Right, 70);
  EXPECT_EQ(screen.PixelColor(20, 7), clBlack);   // line row R.Top + 6 + 1
  EXPECT_EQ(screen.PixelColor(40, 7), clWhite);   // the text's gap
  EXPECT_EQ(screen.PixelColor(80, 7), clBlack);
  EXPECT_EQ(screen.PixelColor(80, 8), clWhite);   // flat lines: no highlight row
}

TEST_F(SeparatorFixture, PlainFadingLine) {
  menu.Separators().SetFade(true);
  menu.Separators().SetFadeColor(clBlack);
  menu.Separators().SetFadeWidth(8);
  fakes::FakeSystemColors sys;  // clBtnHighlight = index 20 * $010101
  canvas.SystemColors = &sys;
  DrawItemContent(menu, line, canvas, TRect{0, 0, 100, 12}, 0);
  EXPECT_EQ(screen.PixelColor(50, 5), RGBColor(20, 20, 20));  // highlight at R.Top + 5
  EXPECT_EQ(screen.PixelColor(50, 4), clBlack);               // fade colour one row up
  EXPECT_EQ(screen.PixelColor(0, 4), clWhite);  // k = 0 keeps the old pixel
}

// A right-to-left menu's item texts (caption and shortcut) are drawn right-aligned in
// right-to-left reading order; a left-to-right menu's are not.
TEST(ItemText, RightToLeftMenusDrawRightAlignedInRightToLeftReading) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    TBcBarPopupMenu menu;
    menu.SetRightToLeft(rtl);
    TMenuItem& item = menu.Items().Add(u"Parent").Add(u"Open");
    item.SetShortCut(ShortCut('O', scCtrl));
    TBitmap screen{120, 20, 0xFFFFFF};
    BitmapCanvas canvas{screen};
    DrawItemContent(menu, item, canvas, TRect{0, 0, 120, 20}, 0);
    ASSERT_GE(canvas.Texts.size(), 2u);
    for (const auto& t : canvas.Texts) {
      if (t.Text == u"Ctrl+O") EXPECT_TRUE(t.Flags & kTfRight);  // the shortcut is always right-aligned
      else EXPECT_EQ((t.Flags & kTfRight) != 0, rtl);
      EXPECT_EQ((t.Flags & kTfRtlReading) != 0, rtl);
    }
  }
}

}  // namespace
}  // namespace vr
