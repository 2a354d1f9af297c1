/*
 * Checks how a text menu entry is turned into a window plan: its kind, text or file name, and
 * sizes in pixels. Each test builds an entry, passes it with a made-up text measure to
 * PlanMessageItem and compares the plan with sums worked out by hand. No real font is involved, so
 * the expected sizes are the same on every machine.
 */
#include <gtest/gtest.h>

#include <climits>

#include "shell/message_item.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

// Seven pixels a character at size 10, scaled with the size; lines of 16 pixels at size 10.
TextMeasure Measure() {
  // The product is taken before the division by 10, since size / 10 alone would give 0 for sizes
  // below 10.
  return {[](std::u16string_view t, int size) { return static_cast<int>(t.size()) * 7 * size / 10; },
          [](std::u16string_view, int size) { return 16 * size / 10; }};
}

// Size 10 makes the measure exact: 7 pixels a character and 16 a line, which the expected sums
// below rely on.
TextMenuEntry Entry(std::u16string mode, std::u16string content, int widthChange = 0) {
  TextMenuEntry e;
  e.mode = std::move(mode);
  e.content = std::move(content);
  e.widthChange = widthChange;
  e.fontSize = 10;
  e.header = u"Head";
  return e;
}

TEST(MessageItemPlan, ModesAreCheckedWithoutCase) {
  struct Case {
    std::u16string mode;
    MessageKind kind;
  } cases[] = {{u"flash", MessageKind::Flash}, {u"Rtf", MessageKind::Rtf}, {u"PDF", MessageKind::Pdf},
               {u"html", MessageKind::Invalid}, {u"", MessageKind::Invalid}, {u" FLASH", MessageKind::Invalid}};
  for (const auto& c : cases) {
    // The entry is a named variable because the plan writes the upper-case mode back into it, even
    // when the kind is Invalid.
    auto e = Entry(c.mode, u"x");
    EXPECT_EQ(PlanMessageItem(e, Measure()).kind, c.kind) << Utf16ToUtf8(c.mode);
    EXPECT_EQ(e.mode, AsciiUpperCase(c.mode));
  }
}

TEST(MessageItemPlan, FlashWindowIsAsWideAsTheWidestLine) {
  // Lines of 5, 12 and 3 characters; the pieces after the first begin with "13".
  auto e = Entry(u"FLASH", u"a b c#13long line&#44;x#13end", 20);
  auto p = PlanMessageItem(e, Measure());
  // The "13" left at the head of a piece counts towards the width although the text drops it: 13
  // characters give 91, so the rich width is 91 + 20 + 50 = 161.
  const int widest = static_cast<int>(std::u16string(u"13long line,x").size()) * 7;
  EXPECT_EQ(p.richWidth, widest + 20 + 50);
  EXPECT_EQ(p.windowWidth, widest + 20 + 61);
  EXPECT_EQ(p.panelWidth, p.richWidth);
  EXPECT_EQ(p.richHeight, 16 * 3 + 60 + 50);
  EXPECT_EQ(p.windowHeight, 16 * 3 + 60 + 138);
  EXPECT_EQ(p.text, u"a b c\rlong line,x\rend");
  EXPECT_EQ(p.header, u"Head");
}

TEST(MessageItemPlan, FlashHeightIsCappedAt650) {
  std::u16string content = u"x";
  for (int i = 0; i < 36; ++i) content += u"#13x";  // 37 lines: 37*16+60 = 652
  auto e = Entry(u"FLASH", content);
  auto p = PlanMessageItem(e, Measure());
  EXPECT_EQ(p.richHeight, 650);
  EXPECT_EQ(p.windowHeight, 740);
  // Dropping the first "x#13" leaves 36 lines. The limit is tested before the margins are added,
  // so 636 passes and becomes 686 and 774, more than the capped sizes.
  auto e2 = Entry(u"FLASH", content.substr(4));  // 36 lines: 636
  auto p2 = PlanMessageItem(e2, Measure());
  EXPECT_EQ(p2.richHeight, 686);
  EXPECT_EQ(p2.windowHeight, 774);
}

// Tall lines times many lines pass int: the window is capped like any other tall text,
// not given the wrapped (negative) height.
TEST(MessageItemPlan, FlashHeightPastIntIsCapped) {
  std::u16string content = u"x";
  for (int i = 0; i < 2999; ++i) content += u"#13x";  // 3000 lines
  // With 3000 lines, 715827 gives 2147481000, which still fits in an int; 715828 gives 2147484000,
  // which does not.
  for (int line : {715827, 715828, 1000000, INT_MAX}) {
    TextMeasure m = Measure();
    m.lineHeight = [line](std::u16string_view, int) { return line; };
    auto e = Entry(u"FLASH", content);
    auto p = PlanMessageItem(e, m);
    EXPECT_EQ(p.richHeight, 650) << line;
    EXPECT_EQ(p.windowHeight, 740) << line;
  }
}

TEST(MessageItemPlan, FlashWithoutLineBreakIsOneLine) {
  // The "#" inside "&#44;" starts no new line, and the decoded comma is measured as one character,
  // giving 8 in all.
  auto e = Entry(u"FLASH", u"one&#44;line");
  auto p = PlanMessageItem(e, Measure());
  EXPECT_EQ(p.richWidth, 8 * 7 + 50);
  EXPECT_EQ(p.richHeight, 16 + 60 + 50);
  EXPECT_EQ(p.text, u"one,line");
}

TEST(MessageItemPlan, RtfAndPdfFilesAndSizes) {
  // Outer blanks and the doubled apostrophes around the path must go, while the blank inside the
  // name stays.
  auto e = Entry(u"rtf", u"  ''C:\\docs\\a b.rtf''  ", 10);
  auto p = PlanMessageItem(e, Measure());
  EXPECT_EQ(p.fileName, u"C:\\docs\\a b.rtf");
  EXPECT_EQ(p.windowWidth, 769);
  EXPECT_EQ(p.windowHeight, 740);
  EXPECT_EQ(p.richWidth, 760);
  EXPECT_EQ(p.richHeight, 650);
  EXPECT_EQ(p.panelWidth, 755);
  auto pdf = Entry(u"pdf", u"C:\\o'brien.pdf");
  EXPECT_EQ(PlanMessageItem(pdf, Measure()).fileName, u"C:\\o'brien.pdf");  // a single apostrophe stays
}

TEST(MessageItemPlan, Pictures) {
  struct Case {
    int number, picture;
  } cases[] = {{-1, -1}, {0, 0}, {1, 1}, {4, 4}, {5, 0}, {7, 0}};
  for (const auto& c : cases) EXPECT_EQ(MessagePicture(c.number), c.picture) << c.number;
}

}  // namespace
