// The system code page off Windows: Windows-1252.
#include "platform/strings.hpp"

namespace vr {
namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes (kept as U+0080+n).
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

std::u16string AnsiToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c >= 0x80 && c < 0xA0) out.push_back(kHigh[c - 0x80] ? kHigh[c - 0x80] : char16_t(c));
    else out.push_back(char16_t(c));
  }
  return out;
}

AnsiString Utf16ToAnsi(std::u16string_view s) {
  AnsiString out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) { out.push_back(static_cast<char>(c)); continue; }
    char r = '?';
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == c || (kHigh[i] == 0 && c == 0x80 + i)) { r = static_cast<char>(0x80 + i); break; }
    out.push_back(r);
  }
  return out;
}

}  // namespace vr
