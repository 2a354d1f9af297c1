/*
 * Writes a colour as $00 and six hex digits, high byte first: 0xA1B2C3 gives $00A1B2C3.
 */
#include "shell/color_text.hpp"

namespace vr::shell {

std::u16string ColorToHexText(int32_t color, const std::function<uint32_t(int32_t)>& sysColor) {
  uint32_t rgb = static_cast<uint32_t>(color);
  // Negative values are looked up through sysColor, or become 0 without one.
  if (color < 0) rgb = sysColor ? sysColor(color) : 0;
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string s = u"$00";
  for (int shift : {16, 8, 0}) {
    unsigned byte = (rgb >> shift) & 0xFF;
    s.push_back(kHex[byte >> 4]);
    s.push_back(kHex[byte & 15]);
  }
  return s;
}

}  // namespace vr::shell
