/*
 * Checks colour conversion in both directions, between text and value and between a system colour
 * and its RGB, using a fake palette so that results don't depend on the machine's theme.
 */
#include <gtest/gtest.h>

#include "barmenu/colors.hpp"
#include "fakes/barmenu_fakes.hpp"

namespace vr {
namespace {

TEST(BarMenuColors, NamesAndTextForms) {
  // Decimal and hex spellings of a system colour meet in the same 32 bits: -16777216 + 16 =
  // -16777200, which is $FF000010. Nine hex digits exceed 32 bits and give no value.
  struct Case {
    const char* text;
    std::optional<TColor> value;
  } cases[] = {
      {"clRed", 0x0000FF},           {"CLRED", 0x0000FF},         {" clNavy ", 0x800000},
      {"clBtnShadow", clBtnShadow},  {"clNone", 0x1FFFFFFF},      {"$00D8BDAF", 14204335},
      {"14204335", 14204335},        {"0x00FF0000", clBlue},      {"-16777200", clBtnShadow},
      {"$FF000010", clBtnShadow},    {"clRedd", std::nullopt},    {"", std::nullopt},
      {"$1FFFFFFFF", std::nullopt},  {"12 3", std::nullopt},      {"red", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToColor(c.text), c.value) << c.text;

  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(14204335), "$00D8BDAF");
  // Unlike ColorToString, which falls back to hex, an unnamed colour gives no result here.
  EXPECT_EQ(ColorToIdent(0x123456), std::nullopt);
  // The registry form is always $00 + blue, green, red.
  EXPECT_EQ(ColorToRegText(14204335), "$00D8BDAF");
  EXPECT_EQ(ColorToRegText(clRed), "$000000FF");
}

TEST(BarMenuColors, EveryNameReadsBackToItsValue) {
  for (TColor c : {clBlack, clWhite, clMoneyGreen, clMenu, clHighlight, clBtnHighlight, clNone, clDefault,
                   cl3DDkShadow, clMenuBar}) {
    auto name = ColorToIdent(c);
    // Must be fatal, because the next line dereferences the optional.
    ASSERT_TRUE(name) << c;
    EXPECT_EQ(IdentToColor(*name), c);
  }
}

TEST(BarMenuColors, SystemColoursResolveOnlyThroughThePlatform) {
  fakes::FakeSystemColors sys;
  EXPECT_EQ(ColorToRGB(clBtnShadow, &sys), 0x101010);  // index 16
  EXPECT_EQ(ColorToRGB(0x123456, &sys), 0x123456);
  // The expected value is the low 24 bits of $1FFFFFFF.
  EXPECT_EQ(ColorToRGB(clNone, &sys), 0xFFFFFF);
  EXPECT_EQ(RedOf(RGBColor(1, 2, 3)), 1);
  EXPECT_EQ(GreenOf(RGBColor(1, 2, 3)), 2);
  EXPECT_EQ(BlueOf(RGBColor(1, 2, 3)), 3);
}

}  // namespace
}  // namespace vr
