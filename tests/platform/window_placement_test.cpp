// Where a window goes: centred in a monitor's work area, from a table of work areas.
#include <gtest/gtest.h>

#include "platform/window_placement.hpp"

using vr::ScreenBox;

// Half the free space goes before the window: with the taskbar on the left, 48 + (1920 - 48 - 400)
// / 2 = 784. When the window is larger than the area, that half would be negative, so the area's
// own left or top edge is used: 100, not 100 - 100 = 0.
TEST(WindowPlacement, CentredInTheWorkAreaOfATableOfMonitors) {
  struct Case {
    const char* what;
    ScreenBox area;
    int width, height;
    ScreenBox expected;
  } cases[] = {
      {"primary 1920x1040 (taskbar below)", {0, 0, 1920, 1040}, 400, 300, {760, 370, 1160, 670}},
      {"taskbar on the left", {48, 0, 1920, 1080}, 400, 300, {784, 390, 1184, 690}},
      {"taskbar at the top", {0, 40, 1280, 900}, 600, 400, {340, 270, 940, 670}},
      {"monitor left of the primary", {-1600, 0, 0, 860}, 400, 300, {-1000, 280, -600, 580}},
      {"monitor above the primary", {0, -1080, 1920, 0}, 400, 300, {760, -690, 1160, -390}},
      {"odd remainder rounds towards the left and top", {0, 0, 101, 101}, 50, 50, {25, 25, 75, 75}},
      {"window wider than the area keeps its left edge inside", {100, 0, 900, 600}, 1000, 300, {100, 150, 1100, 450}},
      {"window taller than the area keeps its title bar inside", {0, 30, 800, 630}, 300, 700, {250, 30, 550, 730}},
      {"exactly the area", {10, 20, 810, 620}, 800, 600, {10, 20, 810, 620}},
  };
  for (const Case& c : cases) EXPECT_EQ(vr::CentredIn(c.area, c.width, c.height), c.expected) << c.what;
}

// An area includes its left and top edges but not its right and bottom ones, so neighbouring areas
// never both claim a point.
TEST(WindowPlacement, TheWorkAreaUnderAPointOrTheFirst) {
  const ScreenBox areas[] = {{0, 0, 1920, 1040}, {-1600, 0, 0, 860}, {1920, -200, 3200, 824}};
  EXPECT_EQ(vr::WorkAreaAt(areas, 3, 10, 10), areas[0]);
  // The second area ends at x = 0, which makes -1 its last column.
  EXPECT_EQ(vr::WorkAreaAt(areas, 3, -1, 500), areas[1]);
  // The third area's top left corner, which belongs to it.
  EXPECT_EQ(vr::WorkAreaAt(areas, 3, 1920, -200), areas[2]);
  EXPECT_EQ(vr::WorkAreaAt(areas, 3, 1920, 1040), areas[0]) << "outside every area: the first";
  EXPECT_EQ(vr::WorkAreaAt(areas, 3, 1919, 1039), areas[0]) << "right and bottom edges are outside";
}
