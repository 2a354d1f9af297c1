// Where a window goes on a monitor: the portable arithmetic behind the window layer's
// placement helper (platform/win/ui/placement.hpp), kept apart so that it can be tested
// without a display.
#pragma once

#include <algorithm>

namespace vr {

// A rectangle in screen coordinates: left and top inside, right and bottom outside.
struct ScreenBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend constexpr bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

// The outer rectangle of a window of width x height centred in a monitor's work area.
// A window larger than the work area keeps its top-left corner inside it (its title bar
// stays reachable); a work area that starts at negative coordinates (a monitor left of
// or above the primary one) is handled alike.
constexpr ScreenBox CentredIn(const ScreenBox& workArea, int width, int height) {
  int left = workArea.left + (workArea.Width() - width) / 2;
  int top = workArea.top + (workArea.Height() - height) / 2;
  left = std::max(workArea.left, left);
  top = std::max(workArea.top, top);
  return ScreenBox{left, top, left + width, top + height};
}

// The work area among `areas` (count n) that holds the point, or the first one.
constexpr const ScreenBox& WorkAreaAt(const ScreenBox* areas, int n, int x, int y) {
  for (int i = 0; i < n; ++i)
    if (areas[i].Contains(x, y)) return areas[i];
  return areas[0];
}

}  // namespace vr
