// The tray menus' owner drawing: the look held in memory, errors shown once, columns of
// big menus, and the colours each mode paints (on a bitmap canvas).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "barmenu/pixels.hpp"
#include "fakes/barmenu_fakes.hpp"
#include "fakes/memory_registry.hpp"
#include "fakes/recording_message_boxes.hpp"
#include "platform/ini.hpp"
#include "shell/tray_drawing.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

using Boxes = fakes::RecordingMessageBoxes;

// Counts what the drawing asks of the registry.
struct CountingRegistry : fakes::MemoryRegistry {
  int reads = 0, writes = 0;
  std::optional<RegValue> Read(std::u16string_view key, std::u16string_view name) override {
    ++reads;
    return MemoryRegistry::Read(key, name);
  }
  bool Write(std::u16string_view key, std::u16string_view name, const RegValue& value) override {
    ++writes;
    return MemoryRegistry::Write(key, name, value);
  }
};

struct TrayDrawing : ::testing::Test {
  CountingRegistry reg;
  fakes::FakeProtection prot;
  SettingsStore store{reg, prot, u"Vantorel"};
  Boxes boxes;
  int terminations = 0;
  TrayMenuDrawing drawing{boxes, [this] { ++terminations; }};
  TBcBarPopupMenu left, right;
  MemIniFile ini;
  TBitmap screen{200, 200, 0x555555};
  BitmapCanvas canvas{screen};
  fakes::FakeSystemColors sys;

  void SetUp() override {
    canvas.SystemColors = &sys;
    store.WriteCustomDefaults();
    WriteIniDefaults(ini, false);
    drawing.Install(left, right);
  }
  void Refresh() { drawing.Refresh(&store, ini); }
  void SetMode(int m) {
    store.WriteInteger(u"Custom", u"StyleMenuItems", m);
    Refresh();
  }
  bool Draw(TMenuItem& item, TRect r, TOwnerDrawState st, bool isLeft = false) {
    bool dd = true;
    drawing.DrawItem(isLeft, isLeft ? left : right, item, canvas, r, st, dd);
    return dd;
  }
};

// A look edited while the program runs (in the registry or the .ini file, by hand or by
// the options window) shows at the next popup, with no configuration load; a popup with
// nothing edited reads no look value again.
TEST_F(TrayDrawing, LookEditsShowAtTheNextPopupWithoutALoad) {
  // The registry's writes and the file's text stand in for the key's and the file's
  // last-write marks.
  drawing.SetLookSource({[this] { return std::to_string(reg.writes) + "|" + ini.ToBytes(); },
                         [this] { return TakeTrayLook(&store, ini); }});
  SetMode(2);  // the load
  TMenuItem& a = right.Items().Add(u"Apache");
  TMenuItem& line = right.Items().Add(u"-");
  auto separatorHeight = [&] {
    int w = 10, h = 20;
    bool dm = true;
    drawing.MeasureItem(false, line, canvas, w, h, dm);
    return h;
  };
  auto background = [&] {
    Draw(a, TRect{0, 0, 150, 20}, 0);
    return screen.PixelColor(75, 10);
  };
  ASSERT_EQ(background(), 0xEEEEEE);
  ASSERT_EQ(separatorHeight(), 16);

  // Nothing edited: the popups read nothing again.
  const int reads = reg.reads;
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(drawing.TakeLookIfChanged());
    Draw(a, TRect{0, 0, 150, 20}, i % 2 ? odSelected : 0);
    Draw(line, TRect{0, 20, 150, 36}, 0);
    separatorHeight();
  }
  EXPECT_EQ(reg.reads, reads);

  struct Case {
    const char* what;
    std::function<void()> edit;
    std::function<bool()> shows;  // the edit's effect on the drawing
  };
  TMenuItem& big = right.Items().Add(u"Services");
  for (int i = 0; i < 6; ++i) big.Add(u"S" + std::u16string(1, char16_t(u'a' + i)));
  const Case cases[] = {
      {"registry colours",
       [&] {
         store.WriteString(u"Custom", u"ColorBckgStart", u"$000000FF");
         store.WriteString(u"Custom", u"ColorBckgEnd", u"$000000FF");
       },
       [&] { return background() == 0x0000FF; }},
      {"registry separator height", [&] { store.WriteInteger(u"Custom", u"ReadSpinEditSeparatorHeight", 22); },
       [&] { return separatorHeight() == 22; }},
      {"registry mode", [&] { store.WriteInteger(u"Custom", u"StyleMenuItems", 1); },
       [&] {  // mode 1: from clMenu (a fake system colour) at the left edge
         Draw(a, TRect{0, 0, 150, 20}, 0);
         return screen.PixelColor(0, 10) == 0x040404;
       }},
      {".ini TextMenuColor", [&] { ini.WriteString(u"TextMenuColor", u"TextKeyColor1", u"Apache,$0000FF00,$0000FF00,0,0"); },
       [&] { return background() == 0x00FF00; }},
      {".ini BigMenu", [&] { ini.WriteString(u"BigMenu", u"BigKey1", u"Services,2,0"); },
       [&] {
         Draw(big, TRect{0, 0, 150, 20}, odSelected);
         return big.Items(2).Break() == TMenuBreak::mbBreak;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.edit();
    EXPECT_FALSE(c.shows()) << "shown before the next popup";
    right.ClearDirty();
    EXPECT_TRUE(drawing.TakeLookIfChanged());
    EXPECT_TRUE(c.shows());
    EXPECT_TRUE(right.Dirty()) << "the menu is not built again, its items keep their old measures";
    EXPECT_FALSE(drawing.TakeLookIfChanged());
  }
}

// A colour picked in the options window (the look variables, nothing stored) shows at the
// next popup; the program's own writes to the key leave it, an edit of that colour in the store
// or a configuration load ends it.
TEST_F(TrayDrawing, APickShowsAtTheNextPopupAndLastsUntilTheStoreOrALoadEndsIt) {
  drawing.SetLookSource({[this] { return std::to_string(reg.writes) + "|" + ini.ToBytes(); },
                         [this] { return TakeTrayLook(&store, ini); }});
  SetMode(2);
  TMenuItem& a = right.Items().Add(u"Apache");
  auto background = [&] {
    Draw(a, TRect{0, 0, 150, 20}, 0);
    return screen.PixelColor(75, 10);
  };
  ASSERT_EQ(background(), 0xEEEEEE);
  const auto pick = [&](int32_t colour) {
    store.PickLookColour(u"ColorBckgStart", u"ReadColorBckgStart", colour);
    store.PickLookColour(u"ColorBckgEnd", u"ReadColorBckgEnd", colour);
  };
  struct Step {
    const char* what;
    std::function<void()> step;
    bool taken;      // TakeLookIfChanged's answer
    uint32_t shown;  // the background the next popup draws
  };
  const Step steps[] = {
      {"a pick", [&] { pick(0x0000FF); }, true, 0x0000FF},
      {"no change", [] {}, false, 0x0000FF},
      {"the program's own writes to the key", [&] {
         store.SetQuietMode(true);
         store.WriteString(u"Custom", u"SchedulerStartOnOff", u"False");
       }, true, 0x0000FF},
      {"another value edited by hand", [&] { store.WriteString(u"Custom", u"HColorStart", u"$00000001"); }, true,
       0x0000FF},
      {"the .ini file's look edited by hand",
       [&] { ini.WriteString(u"TextMenuColor", u"TextKeyColor1", u"Nothing,$0000FF00,$0000FF00,0,0"); }, true,
       0x0000FF},
      {"the picked colour edited by hand", [&] {
         store.WriteString(u"Custom", u"ColorBckgStart", u"$0000FF00");
         store.WriteString(u"Custom", u"ColorBckgEnd", u"$0000FF00");
       }, true, 0x00FF00},
      {"a pick again", [&] { pick(0xFF0000); }, true, 0xFF0000},
      {"a configuration load", [&] {
         store.LoadCustomSettings();
         drawing.Refresh(&store, ini, true);
       }, false, 0x00FF00},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.step();
    EXPECT_EQ(drawing.TakeLookIfChanged(), s.taken);
    EXPECT_EQ(background(), s.shown);
  }
}

TEST_F(TrayDrawing, ItemsAreMeasuredWideEnoughForTheCaptionTheModesDrawThemselves) {
  TMenuItem& a = right.Items().Add(u"&Reload configuration");
  TMenuItem& multi = right.Items().Add(u"First #13 second");
  TRect calc{0, 0, 0, 0};
  canvas.DrawText(u"Reload configuration", calc, kTfCalcRect | kTfSingleLine | kTfExpandTabs);
  const int text = RectWidth(calc);
  ASSERT_GT(text, 0);
  struct Case {
    int mode;
    int passedIn;
    int want;
  };
  const Case cases[] = {
      {0, 20, 20},                          // the component draws: its own width stays
      {1, 20, 38 + text},                   // caption 38 pixels in
      {2, 20, 2 + 38 + text + 2},           // and inside the highlight frame
      {3, 20, 38 + text},                   // no background, caption where modes 1 and 2 put it
      {2, 400, 400},                        // a wider item stays as wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.mode);
    int w = c.passedIn, h = 20;
    bool dm = true;
    drawing.MeasureItem(false, a, canvas, w, h, dm);
    EXPECT_EQ(w, c.want);
    EXPECT_EQ(h, 20);
    EXPECT_FALSE(dm);
  }
  // A multi-line caption keeps its own measure (widest piece + 60).
  SetMode(2);
  int w = 20, h = 20;
  bool dm = true;
  drawing.MeasureItem(false, multi, canvas, w, h, dm);
  EXPECT_EQ(w, std::max(canvas.TextExtent(u"First").cx, canvas.TextExtent(u"13second").cx) + 60);
  EXPECT_EQ(h, 30);
}

TEST_F(TrayDrawing, BadColourIsShownOnceUntilTheLookIsTakenAgain) {
  store.WriteString(u"Custom", u"ColorBckgStart", u"$00GG");
  SetMode(2);
  TMenuItem& a = right.Items().Add(u"Apache");
  for (int i = 0; i < 5; ++i) Draw(a, TRect{0, 0, 150, 20}, 0);
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_NE(boxes.errors[0].find(u"$00GG"), std::u16string::npos);
  // The highlighted item uses other colours and still draws.
  Draw(a, TRect{0, 0, 150, 20}, odSelected);
  EXPECT_EQ(boxes.errors.size(), 1u);
  Refresh();
  Draw(a, TRect{0, 0, 150, 20}, 0);
  EXPECT_EQ(boxes.errors.size(), 2u);
}

// The background colours of other items are converted in every mode: a malformed one is
// reported whatever the mode, also where the mode paints without it.
TEST_F(TrayDrawing, MalformedBackgroundColourIsReportedInEveryMode) {
  TMenuItem& a = right.Items().Add(u"Apache");
  for (const char16_t* name : {u"ColorBckgStart", u"ColorBckgEnd", u"FontColorBckg"}) {
    for (int mode : {0, 1, 2, 3}) {
      SCOPED_TRACE(Utf16ToUtf8(name) + " mode " + std::to_string(mode));
      store.WriteString(u"Custom", name, u"$00GG");
      boxes.errors.clear();
      SetMode(mode);
      EXPECT_FALSE(Draw(a, TRect{0, 0, 150, 20}, 0)) << "the item is left as far as it was drawn";
      ASSERT_EQ(boxes.errors.size(), 1u);
      EXPECT_NE(boxes.errors[0].find(u"$00GG"), std::u16string::npos);
      store.WriteString(u"Custom", name, u"$00EEEEEE");  // a good colour again
    }
  }
}

TEST_F(TrayDrawing, LookSectionErrorIsShownAndEndsTheProgramOnce) {
  ini.WriteString(u"TextMenu", u"TextKey1", u"Only,three,fields");
  SetMode(2);
  TMenuItem& a = right.Items().Add(u"Apache");
  for (int i = 0; i < 4; ++i) Draw(a, TRect{0, 0, 150, 20}, odSelected);
  EXPECT_EQ(boxes.errors.size(), 1u);
  EXPECT_EQ(terminations, 1);
}

TEST_F(TrayDrawing, BigMenuColumnsAndOpenColumn) {
  TMenuItem& big = right.Items().Add(u"&Services");
  for (int i = 0; i < 12; ++i) big.Add(u"S" + std::u16string(1, char16_t(u'a' + i)));
  ini.WriteString(u"BigMenu", u"BigKey1", u"Services,5,1");
  SetMode(2);
  int changes = 0;
  drawing.OnColumnsChanged = [&](TMenuItem& p) {
    EXPECT_EQ(&p, &big);
    ++changes;
  };
  Draw(big, TRect{0, 0, 150, 20}, odSelected);
  for (int p = 0; p < 12; ++p)
    EXPECT_EQ(big.Items(p).Break(), p == 5 || p == 10 ? TMenuBreak::mbBarBreak : TMenuBreak::mbNone) << p;
  Draw(big, TRect{0, 0, 150, 20}, odSelected);
  EXPECT_EQ(changes, 1);  // nothing new the second time
  // Column length 0 leaves the submenu open (and does not divide by zero).
  EXPECT_FALSE(ApplyColumnBreaks(big, 0, false));
  EXPECT_FALSE(ApplyColumnBreaks(big, -3, true));
  EXPECT_TRUE(ApplyColumnBreaks(big, 4, false));
  EXPECT_EQ(big.Items(4).Break(), TMenuBreak::mbBreak);
  EXPECT_EQ(big.Items(5).Break(), TMenuBreak::mbNone);
  EXPECT_EQ(big.Items(8).Break(), TMenuBreak::mbBreak);
}

TEST_F(TrayDrawing, TextKeyItemGetsTheMessageHandler) {
  TMenuItem& a = right.Items().Add(u"N&C");
  int clicked = 0;
  drawing.MessageItem = [&](TMenuItem&) { ++clicked; };
  SetMode(1);
  Draw(a, TRect{0, 0, 150, 20}, odSelected);
  ASSERT_TRUE(drawing.CurrentMessageItem);
  EXPECT_EQ(drawing.CurrentMessageItem->mode, u"Flash");
  a.Click();
  EXPECT_EQ(clicked, 1);
}

TEST_F(TrayDrawing, ModeOneAndTwoColours) {
  TMenuItem& a = right.Items().Add(u"Apache");
  SetMode(1);
  EXPECT_FALSE(Draw(a, TRect{0, 0, 150, 20}, odSelected));
  EXPECT_EQ(screen.PixelColor(0, 0), 14120960);
  EXPECT_EQ(screen.PixelColor(149, 19), 14120960);
  // Other items: clMenu to clBtnFace horizontally (fake system colours).
  Draw(a, TRect{0, 20, 100, 40}, 0);
  EXPECT_EQ(screen.PixelColor(0, 30), 0x040404);
  EXPECT_EQ(screen.PixelColor(50, 30), GradientStep(0x040404, 0x0F0F0F, 50, 100));
  // Mode 2, highlighted: grey frame, the highlight gradient 2 pixels in.
  SetMode(2);
  Draw(a, TRect{0, 40, 100, 60}, odSelected);
  EXPECT_EQ(screen.PixelColor(0, 40), 8421504);
  EXPECT_EQ(screen.PixelColor(1, 41), 0x555555);
  EXPECT_EQ(screen.PixelColor(2, 42), 0xD7911C);  // HColorStart, horizontal style 0
  ASSERT_FALSE(canvas.Texts.empty());
  EXPECT_EQ(canvas.Texts.back().Text, u"Apache");
  EXPECT_EQ(canvas.Texts.back().Color, 0xFFFFFF);  // FontColorHighlight
  EXPECT_GE(canvas.Texts.back().Rect.Left, 40);    // 2 + 38 right of the frame
  // Checked items get a black frame, inset by 2 for other items.
  Draw(a, TRect{0, 60, 100, 80}, odChecked);
  EXPECT_EQ(screen.PixelColor(2, 62), clBlack);
  EXPECT_EQ(screen.PixelColor(0, 60), 0xEEEEEE);
}

// A gradient style the program does not know (a registry value above 3, or below 0) fills
// the item with the gradient's start colour instead of leaving it black.
TEST_F(TrayDrawing, UnknownGradientStyleFillsWithTheStartColour) {
  TMenuItem& a = right.Items().Add(u"Apache");
  struct Case {
    const char16_t* value;
    TOwnerDrawState state;
    int left;  // the gradient's first column (a highlight is drawn inside its frame)
  };
  const Case cases[] = {{u"StyleBckg", 0, 0}, {u"StyleHighLight", odSelected, 2}};
  for (const auto& c : cases) {
    for (int style : {4, 7, -1}) {
      store.WriteInteger(u"Custom", c.value, 0);
      SetMode(2);
      Draw(a, TRect{0, 0, 100, 20}, c.state);
      const TColor start = screen.PixelColor(c.left, 10);  // horizontal: the start colour at the left
      ASSERT_NE(start, clBlack);
      screen = TBitmap(200, 200, 0x555555);
      store.WriteInteger(u"Custom", c.value, style);
      SetMode(2);
      Draw(a, TRect{0, 0, 100, 20}, c.state);
      for (int x : {c.left, 50, 96}) EXPECT_EQ(screen.PixelColor(x, 10), start) << Utf16ToUtf8(c.value) << " " << style;
    }
  }
}

TEST_F(TrayDrawing, ModeZeroDrawsOnlyTextMenuColourItems) {
  SetMode(0);
  TMenuItem& nc = right.Items().Add(u"Start NC");
  TMenuItem& other = right.Items().Add(u"Apache");
  EXPECT_TRUE(Draw(other, TRect{0, 0, 150, 20}, 0));
  EXPECT_FALSE(Draw(nc, TRect{0, 20, 150, 40}, 0));
  EXPECT_EQ(screen.PixelColor(10, 30), 0x0FF9F2);
  ASSERT_FALSE(canvas.Texts.empty());
  EXPECT_EQ(canvas.Texts.back().Rect.Left, 21);
}

TEST_F(TrayDrawing, SeparatorsTakeTheModeTwoLookAndTheirSection) {
  SetMode(2);
  TMenuItem& line = right.Items().Add(u"-");
  line.SetHint(u"Tools");
  EXPECT_TRUE(Draw(line, TRect{0, 0, 150, 16}, 0));
  const TBcSeparators& s = right.Separators();
  EXPECT_FALSE(s.UseSystemFont());
  EXPECT_EQ(s.GradientStart(), 0xF2A626);
  EXPECT_EQ(s.SeparatorStyle(), TSeparatorStyle::ssCaption);
  EXPECT_EQ(s.Font().Color(), 0xFFFFFF);
  EXPECT_EQ(drawing.RightSeparator.start, 0xF2A626);
  // An entry whose key occurs in the separator's text takes over.
  ini.WriteString(u"RightSeparatorMenuColor", u"RightSeparatorKeyColor0", u"Tool,$000000FF,$0000FF00,$00FF0000,1,Arial,10");
  Refresh();
  Draw(line, TRect{0, 0, 150, 16}, 0);
  EXPECT_EQ(s.GradientStart(), 0x0000FF);
  EXPECT_EQ(s.Font().Name(), u"Arial");
  EXPECT_TRUE(HasStyle(s.Font().Style(), TFontStyle::fsBold));
  // The extra gradient under the separator.
  store.WriteInteger(u"Custom", u"StyleLineRightColorSeparator", 1);
  store.WriteString(u"Custom", u"GradientLineSeparatorStart", u"$00102030");
  store.WriteString(u"Custom", u"GradientLineSeparatorEnd", u"$00102030");
  Refresh();
  Draw(line, TRect{0, 100, 150, 116}, 0);
  EXPECT_EQ(screen.PixelColor(75, 108), 0x102030);
}

TEST(TrayMeasure, MultiLineCaption) {
  TBitmap b(1, 1);
  BitmapCanvas c(b);
  int w = 5, h = 20;
  EXPECT_TRUE(MeasureMultiLineCaption(c, u"Apache #13 Server", w, h));
  EXPECT_EQ(w, 7 * 8 + 60);  // "13Server" is the widest piece
  EXPECT_EQ(h, 30);
  w = 5, h = 20;
  EXPECT_TRUE(MeasureMultiLineCaption(c, u"A#13B#13C", w, h));
  EXPECT_EQ(h, 50);
  EXPECT_FALSE(MeasureMultiLineCaption(c, u"Plain", w, h));
}

// The item's height times its lines passes int for a tall item with many lines: the item
// is then int's end high, not a wrapped (negative) height.
TEST(TrayMeasure, MultiLineCaptionPastIntEndsAtIntsEnd) {
  TBitmap b(1, 1);
  BitmapCanvas c(b);
  std::u16string caption = u"x";
  for (int i = 0; i < 2999; ++i) caption += u" #13 x";  // 3000 lines
  struct Case {
    int height, want;
  } cases[] = {{20, 20 * 3000 - 10}, {715827, 715827 * 3000 - 10}, {715828, INT_MAX}, {1000000, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const Case& k : cases) {
    int w = 0, h = k.height;
    EXPECT_TRUE(MeasureMultiLineCaption(c, caption, w, h));
    EXPECT_EQ(h, k.want) << k.height;
  }
}

}  // namespace
