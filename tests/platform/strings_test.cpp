/*
 * Checks the string helpers with small tables and literals: conversion between UTF-8, UTF-16 and
 * Windows-1252, trimming, comparison, replacement, integer parsing and UTF-8 validation. The
 * conversions put a substitute in place of what they cannot represent, while parsing and
 * validation report failure through their result. One test also looks at the exception type's name
 * and texts.
 */
#include <gtest/gtest.h>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

using namespace vr;

TEST(Strings, Utf8RoundTripsThroughUtf16IncludingSurrogates) {
  // The characters take 1, 2, 3, 4 and 1 bytes; in UTF-16 the fourth needs a surrogate pair, which
  // makes 1 + 1 + 1 + 2 + 1 = 6 units.
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  std::u16string w = Utf8ToUtf16(s);
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[1], u'\u00E9');
  EXPECT_EQ(w[2], u'\u20AC');
  EXPECT_EQ(Utf16ToUtf8(w), s);
}

TEST(Strings, IllFormedUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), std::u16string(u"\uFFFD\uFFFD"));
  // A sequence cut short gives one replacement for each of its two bytes, not one for the whole.
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), std::u16string(u"\uFFFD\uFFFD"));
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Strings, Windows1252CodePage) {
  EXPECT_EQ(AnsiToUtf16("\x80\xE9"), std::u16string(u"\u20AC\u00E9"));
  // The last character has no place in the code page and becomes a question mark.
  EXPECT_EQ(Utf16ToAnsi(u"\u20AC\u00E9\u4E2D"), "\x80\xE9?");
}

TEST(Strings, TrimAndCase) {
  // TrimCtl takes tabs and line ends as well as blanks; TrimSpaces stops at the first tab.
  EXPECT_EQ(TrimCtl(std::string_view("\t  a b \r\n")), "a b");
  EXPECT_EQ(TrimSpaces(std::string_view(" \ta\t ")), "\ta\t");
  EXPECT_TRUE(SameTextAscii(std::string_view("Menu.Left"), std::string_view("MENU.left")));
  EXPECT_FALSE(SameTextAscii(std::string_view("\xE9"), std::string_view("\xC9")));  // ASCII only
  EXPECT_EQ(ReplaceAll("aXbxc", "x", "--", true), "a--b--c");
}

TEST(Strings, IntegersRefuseWhatDoesNotFit) {
  struct Case { const char* text; bool ok; int32_t value; };
  // Both $ and 0x introduce hexadecimal. 2147483648 is one more than an int32_t holds, whereas its
  // negative just fits.
  const Case cases[] = {
      {"42", true, 42}, {"-7", true, -7}, {"$FF", true, 255}, {"0x10", true, 16},
      {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
      {"", false, 0}, {"1a", false, 0}, {"-", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    // The output is compared on success only; nothing is laid down here about its value after a
    // failure.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Exceptions, ClassNameAndMessage) {
  try {
    throw EAbort("stop");
  } catch (const Exception& e) {
    // Caught through the base class, the exception still gives the name of the type thrown.
    EXPECT_STREQ(e.ClassName(), "EAbort");
    EXPECT_EQ(e.Message(), u"stop");
    EXPECT_STREQ(e.what(), "stop");
  }
}

TEST(Strings, WellFormedUtf8) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
      {"\xF4\x8F\xBF\xBF", true},                         // U+10FFFF, the last code point
      {"\xC0\xAF", false},                                // overlong "/"
      {"\xE0\x80\xAF", false},                            // overlong in three bytes
      {"\xED\xA0\x80", false},                            // a surrogate
      {"\xF4\x90\x80\x80", false},                        // beyond U+10FFFF
      {"\xE2\x82", false},                                // cut short
      {"\x80", false},                                    // a continuation byte alone
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.ok) << c.text;
}
