// Pictures of windows for looking at them at 100 % and 150 % display scale: saved as
// .bmp files into the folder VR_SHOT_DIR names (a Windows path such as Z:\tmp\shots);
// nothing is saved without it. The DPI goes into the name: name-96.bmp, name-144.bmp.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/win/ui/dpi.hpp"
#include "win/drawing/drawing_shots.hpp"

namespace vr::testing {

// Waits for the window's pending painting (bounded), then saves its rectangle.
inline void ShotWindow(HWND hwnd, const char* name) {
  const char* dir = std::getenv("VR_SHOT_DIR");
  if (!dir || !*dir || !hwnd) return;
  for (int i = 0; i < 20; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(10);
  }
  GdiFlush();
  RECT r{};
  GetWindowRect(hwnd, &r);
  SaveScreen(r, std::string(dir) + "\\" + name + "-" + std::to_string(vr::ui::SystemDpi()) + ".bmp");
}

}  // namespace vr::testing
