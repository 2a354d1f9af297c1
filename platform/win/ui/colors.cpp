/*
 * Turns the program's colour values into COLORREFs and GDI brushes. Solid brushes are cached by
 * colour behind a mutex.
 */
#include "platform/win/ui/colors.hpp"

#include <map>
#include <mutex>

namespace vr::ui {

COLORREF ResolveColor(int32_t color, COLORREF fallback) {
  // Both are positive, so without this test the mask below would turn clNone into white and
  // clDefault into black.
  if (color == clNone || color == clDefault) return fallback;
  if (IsSystemColor(color)) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0x00FFFFFF;
}

HBRUSH SolidBrush(COLORREF color) {
  static std::mutex lock;
  static auto* brushes = new std::map<COLORREF, HBRUSH>();  // lives until the process ends
  std::lock_guard<std::mutex> g(lock);
  auto it = brushes->find(color);
  if (it != brushes->end()) return it->second;
  HBRUSH b = CreateSolidBrush(color);
  brushes->emplace(color, b);
  return b;
}

HBRUSH ColorBrush(int32_t color) {
  if (IsSystemColor(color) && color != clNone) return GetSysColorBrush(color & 0xFF);
  return SolidBrush(ResolveColor(color));
}

COLORREF Lighten(COLORREF color, int percent) {
  // At 50 percent a channel of 100 becomes 100 + 155 * 50 / 100 = 177.
  auto up = [percent](int c) { return c + (255 - c) * percent / 100; };
  return RGB(up(GetRValue(color)), up(GetGValue(color)), up(GetBValue(color)));
}

}  // namespace vr::ui
