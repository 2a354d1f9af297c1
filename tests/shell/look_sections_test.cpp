/*
 * Checks how ini text becomes menu entries, colours, service names and wait texts. A case parses
 * its text into an ini model, passes that with a caption to a reader, and compares the returned
 * value and the message boxes recorded on the way. Faults surface in several ways: an error box
 * with or without the terminate flag, an exception, or just no entry. A recorder shared by several
 * calls keeps its earlier boxes, so later checks in such a test look at the last one.
 */
#include <gtest/gtest.h>

#include "fakes/recording_message_boxes.hpp"
#include "platform/ini.hpp"
#include "shell/ini_sections.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

using Boxes = fakes::RecordingMessageBoxes;

MemIniFile Ini(std::string_view text) {
  MemIniFile ini;
  ini.LoadFromBytes(text);
  return ini;
}

}  // namespace

// Blanks outside quotes are kept. An empty value has no fields, yet a trailing comma adds an empty
// one. Inside quotes a comma is plain text and a doubled quote stands for one quote; a quote left
// open runs to the end of the value.
TEST(LookSections, FieldsTable) {
  struct Case { const char16_t* value; std::vector<std::u16string> fields; };
  const Case cases[] = {
      {u"", {}},
      {u"a,b", {u"a", u"b"}},
      {u" a , b", {u" a ", u" b"}},
      {u"a,", {u"a", u""}},
      {u"\"x,y\",z", {u"x,y", u"z"}},
      {u"\"say \"\"hi\"\"\",1", {u"say \"hi\"", u"1"}},
      {u"\"open", {u"open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitFields(c.value), c.fields);
}

TEST(LookSections, TextMenuEntryAndItsErrors) {
  Boxes boxes;
  // The wanted entry is the second, so the search must pass key 0. Its numbers mix decimal 255
  // with hexadecimal $00FFFFFF, and the lower-case w-12 must give a width change of -12.
  auto ini = Ini("[TextMenu]\nTextKey0=NC,0,8,$000ff9f2,$00D77800,W+0,Flash,NC,NC\n"
                 "TextKey1=Help,2,10,255,$00FFFFFF,w-12,RTF,Head,'help.rtf'\n");
  // The key is Help without the ampersand, so the caption's accelerator mark must not prevent the
  // match.
  auto r = FindTextMenu(ini, u"&Help", boxes);
  ASSERT_TRUE(r.entry);
  EXPECT_FALSE(r.terminate);
  EXPECT_EQ(r.entry->widthChange, -12);
  EXPECT_EQ(r.entry->fontColor, 255);
  EXPECT_EQ(r.entry->backColor, 0xFFFFFF);
  EXPECT_EQ(r.entry->mode, u"RTF");
  EXPECT_TRUE(boxes.errors.empty());

  // Keys 0 and 2 only: the second pass reads key 1, finds no fields and names the entry's own key.
  auto gap = Ini("[TextMenu]\nTextKey0=NC,0,8,1,2,W+0,Flash,NC,NC\nTextKey2=NC,0,8,1,2,W+0,Flash,NC,NC\n");
  r = FindTextMenu(gap, u"x", boxes);
  EXPECT_TRUE(r.terminate);
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_EQ(boxes.errors[0], u"Syntax Error:\rVerify Index: TextKey2\rNumber of incorrect items.\r"
                             u"Click Ok to close the application and fix the error.");

  // A word where a number belongs leaves this reader as an exception. The colour reader turns the
  // same kind of fault into an error box and the terminate flag, so callers must handle the two
  // differently.
  auto bad = Ini("[TextMenu]\nTextKey0=X,zero,8,1,2,W+0,Flash,NC,NC\n");
  EXPECT_THROW(FindTextMenu(bad, u"X", boxes), EConvertError);
}

TEST(LookSections, ColourEntriesAppliedInKeyOrder) {
  Boxes boxes;
  auto ini = Ini("[TextMenuColor]\nTextKeyColor0=Start,1,2,3,1\nTextKeyColor1=Apache,4,5,6,7\n");
  // Both keys occur in the caption, so both entries apply and the later one wins: gradientStart
  // goes from 1 to 4. Style 7 is out of range, so fontStyle stays at 1.
  auto c = FindTextMenuColor(ini, u"Start &Apache", boxes);
  EXPECT_TRUE(c.matched);
  EXPECT_EQ(c.gradientStart, 4);
  EXPECT_EQ(c.fontStyle, 1);  // style 7 is reported and the previous one kept
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_EQ(boxes.errors[0], u"The \"TextMenuColor\" section contains a syntax error:\r\nBoldNameMenuColor > 3");
  EXPECT_TRUE(boxes.warnings.empty());
  EXPECT_FALSE(c.terminate);

  auto bad = Ini("[TextMenuColor]\nTextKeyColor0=Start,x,2,3,1\n");
  c = FindTextMenuColor(bad, u"Start", boxes);
  EXPECT_TRUE(c.terminate);
  // The recorder already holds the style error from above, hence the last box is read.
  EXPECT_EQ(boxes.errors.back(), u"The \"TextMenuColor\" section contains a syntax error:\r\n'x' is not a valid integer "
                                 u"value\r\nTerminate Application");
  auto shortEntry = Ini("[TextMenuColor]\nTextKeyColor0=Start,1\n");
  EXPECT_TRUE(FindTextMenuColor(shortEntry, u"Start", boxes).terminate);
}

TEST(LookSections, SeparatorEntries) {
  Boxes boxes;
  auto ini = Ini("[RightSeparatorMenuColor]\nRightSeparatorKeyColor0=Tools,1,2,3,2,Arial,9\n");
  // The flag picks the section: false reads the right separator's, true the left one's. The key
  // Tools need only occur within the text.
  auto c = FindSeparatorColor(ini, false, u"My Tools", boxes);
  EXPECT_TRUE(c.matched);
  EXPECT_EQ(c.fontName, u"Arial");
  EXPECT_EQ(c.fontSize, 9);
  EXPECT_EQ(c.fontStyle, 2);
  // Six fields where seven are needed, as the font size is absent. The count matters more than the
  // text: Tools occurs in the caption, but matched stays false.
  auto wrong = Ini("[LeftSeparatorMenuColor]\nLeftSeparatorKeyColor0=Tools,1,2,3,2,Arial\n");
  c = FindSeparatorColor(wrong, true, u"Tools", boxes);
  EXPECT_TRUE(c.terminate);
  EXPECT_FALSE(c.matched);
  EXPECT_EQ(boxes.errors.back(), u"The \"LeftSeparatorMenuColor\" section contains a syntax error:\r\n"
                                 u"Number of incorrect variables.\r\nTerminate the application.");
}

// A style number above 3 comes in an error box, and the drawing goes on with the style
// the entries before it left (no termination).
TEST(LookSections, StyleAboveThreeIsAnErrorBoxAndKeepsThePreviousStyle) {
  struct Case {
    const char* section;
    const char* entries;  // key 0 sets style 2, key 1 a style above 3
    bool separator, left;
    const char16_t* message;
  };
  const Case cases[] = {
      {"TextMenuColor", "TextKeyColor0=Go,1,2,3,2\nTextKeyColor1=Go,4,5,6,4\n", false, false,
       u"The \"TextMenuColor\" section contains a syntax error:\r\nBoldNameMenuColor > 3"},
      {"LeftSeparatorMenuColor", "LeftSeparatorKeyColor0=Go,1,2,3,2,Arial,9\nLeftSeparatorKeyColor1=Go,4,5,6,9,Arial,9\n",
       true, true,
       u"The \"LeftSeparatorMenuColor\" section contains a syntax error:\r\nLeftSeparatorBoldNameMenuColor > 3"},
      {"RightSeparatorMenuColor",
       "RightSeparatorKeyColor0=Go,1,2,3,2,Arial,9\nRightSeparatorKeyColor1=Go,4,5,6,5,Arial,9\n", true, false,
       u"The \"RightSeparatorMenuColor\" section contains a syntax error:\r\nRightSeparatorBoldNameMenuColor > 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // A fresh recorder for each case, so that the count of one error below belongs to this case
    // alone.
    Boxes boxes;
    auto ini = Ini(std::string("[") + c.section + "]\n" + c.entries);
    // Both keys occur in "Go on", so key 1 is applied over key 0. The left flag matters only for
    // separators.
    ItemColors got = c.separator ? FindSeparatorColor(ini, c.left, u"Go on", boxes) : FindTextMenuColor(ini, u"Go on", boxes);
    EXPECT_TRUE(got.matched);
    EXPECT_FALSE(got.terminate);
    EXPECT_EQ(got.fontStyle, 2);
    EXPECT_EQ(got.gradientStart, 4);  // the entry's other values still apply
    EXPECT_TRUE(boxes.warnings.empty());
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], c.message);
  }
}

// A key text must occur in the caption or the separator's text; an empty key (a value
// that begins with a comma) occurs in none.
TEST(LookSections, ColourKeysMatchWhereTheyOccur) {
  struct Case {
    const char* key;
    const char16_t* text;
    bool matched;
  };
  // The match respects case and may span words, as "t W" does in "Start Web". The two empty keys
  // guard against a plain substring search, which would find an empty text at position 0 in any
  // caption, even an empty one.
  const Case cases[] = {
      {"NC", u"Start NC", true}, {"NC", u"Start nc", false}, {"Start", u"&Start", true},
      {"", u"Start", false},     {"", u"", false},           {"t W", u"Start Web", true},
  };
  for (const auto& c : cases) {
    Boxes boxes;
    auto colour = Ini(std::string("[TextMenuColor]\nTextKeyColor0=") + c.key + ",1,2,3,1\n");
    EXPECT_EQ(FindTextMenuColor(colour, c.text, boxes).matched, c.matched) << "\"" << c.key << "\"";
    auto separator = Ini(std::string("[LeftSeparatorMenuColor]\nLeftSeparatorKeyColor0=") + c.key + ",1,2,3,1,Arial,9\n");
    EXPECT_EQ(FindSeparatorColor(separator, true, c.text, boxes).matched, c.matched) << "\"" << c.key << "\"";
    // An entry that does not match is no error, so neither reader may show an error box for it.
    EXPECT_TRUE(boxes.errors.empty());
  }
}

TEST(LookSections, BigMenuGuardsColumnLengthAndShortEntries) {
  // Three entries name Tools, and none is usable: column length 0, too few fields, and length -3.
  // They are passed over without stopping the search, so More in key 3 is still found.
  auto ini = Ini("[BigMenu]\nBigKey0=Tools,0,1\nBigKey1=Tools\nBigKey2=Tools,-3,1\nBigKey3=More,12,1\n");
  EXPECT_FALSE(FindBigMenu(ini, u"Tools"));
  auto more = FindBigMenu(ini, u"&More");
  ASSERT_TRUE(more);
  EXPECT_EQ(more->columnLength, 12);
  EXPECT_TRUE(more->bar);
}

TEST(LookSections, ServicesAsPlainNames) {
  // These lines have a colon and no equals sign. The prefix matches in either case, blanks inside
  // a name are dropped, a semicolon does not start a comment, and a line with no name still yields
  // an empty entry.
  auto ini = Ini("[Services]\nName: Harbex Apache\nname:MariaDB; x\nName:\n");
  EXPECT_EQ(ReadServiceNames(ini), (std::vector<std::u16string>{u"HarbexApache", u"MariaDB;x", u""}));
  EXPECT_TRUE(ReadServiceNames(Ini("[Other]\n")).empty());
}

TEST(LookSections, DefaultsOnlyWhereMissing) {
  auto ini = Ini("[ScreenWaitMessage]\nWaitMessage1=\nLongProcessing=12\n");
  WriteIniDefaults(ini, false);
  // A key present with an empty value counts as present. The fallback "?" tells the two apart: it
  // would come back if the key were missing.
  EXPECT_EQ(ini.ReadString(kScreenWaitMessage, u"WaitMessage1", u"?"), u"");
  EXPECT_EQ(ini.ReadString(kScreenWaitMessage, u"LongProcessing", u""), u"12");
  EXPECT_EQ(ini.ReadString(u"PromptCustom", u"PromptKey1", u""), u"NC,10,$00F0F0F0,$00000000,$00FCFDFE,$00000000");
  auto t = ReadWaitTexts(ini);
  EXPECT_EQ(t.longProcessingFlag, 12);
  // This key was absent from the text, so the value comes from the defaults just written.
  EXPECT_EQ(t.waitRestartReadConfig, u"Update settings !");
  EXPECT_EQ(IniFileNameFor(u"C:\\Harbex\\Vantorel.exe"), u"C:\\Harbex\\Vantorel.ini");
  // The dot in the folder name is not an extension. With none on the file name itself, .ini is
  // appended and the folder stays whole.
  EXPECT_EQ(IniFileNameFor(u"C:\\dir.x\\Vantorel"), u"C:\\dir.x\\Vantorel.ini");
}
