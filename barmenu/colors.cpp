/*
 * Turns colour values into text and back, and resolves system colours to RGB. The name lookups
 * scan one constant table in both directions; StringToColor tries it before reading a number and
 * ColorToString before writing one, so the written form reads back as the same value. The
 * functions keep no state, and a failed lookup or parse comes back as an empty optional.
 */
#include "barmenu/colors.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/strings.hpp"

namespace vr {

namespace {

struct NamedColor {
  TColor value;
  const char* name;
};

// The size must match the rows: a larger one would leave trailing entries with a null name for
// IdentToColor to compare. No value occurs twice, so ColorToIdent's answer does not depend on the
// order.
constexpr std::array<NamedColor, 52> kColorNames{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
}};

}  // namespace

TColor ColorToRGB(TColor color, const ISystemColors* sys) {
  // The sign bit marks a system colour: clBtnFace is 0xFF00000F, which is negative, and the mask
  // leaves index 15.
  if (color < 0) return sys ? (sys->SysColor(color & 0xFF) & 0xFFFFFF) : 0;
  return color & 0xFFFFFF;
}

std::optional<TColor> IdentToColor(std::string_view name) {
  for (const auto& c : kColorNames)
    if (SameTextAscii(name, c.name)) return c.value;
  return std::nullopt;
}

std::optional<std::string> ColorToIdent(TColor color) {
  for (const auto& c : kColorNames)
    if (c.value == color) return std::string(c.name);
  return std::nullopt;
}

std::optional<TColor> StringToColor(std::string_view text) {
  std::string_view t = TrimCtl(text);
  if (auto named = IdentToColor(t)) return named;
  int64_t v = 0;
  if (!TryStrToInt64(t, v)) return std::nullopt;
  // "$FF00000F" and -16777201 name the same system colour; anything wider is refused.
  if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return std::nullopt;
  // Going through uint32_t keeps the bit pattern: 4278190095, the value of "$FF00000F", becomes
  // -16777201.
  return static_cast<TColor>(static_cast<uint32_t>(v));
}

std::string ColorToString(TColor color) {
  if (auto name = ColorToIdent(color)) return *name;
  char buf[16];
  // Printed as unsigned, so a negative value shows its bits: SystemColor(25) has no name and gives
  // "$FF000019".
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<uint32_t>(color)));
  return buf;
}

std::string ColorToRegText(TColor color) {
  char buf[16];
  // System colours are not resolved here: clBtnFace comes out as "$0000000F".
  std::snprintf(buf, sizeof buf, "$00%02X%02X%02X", BlueOf(color), GreenOf(color), RedOf(color));
  return buf;
}

}  // namespace vr
