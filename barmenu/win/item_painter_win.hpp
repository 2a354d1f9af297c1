// The full item drawing of the bar menus on Win32: the core painter with the popup
// window's operations (window of the device context, client height, translucency,
// flat frame).
#pragma once

#include <windows.h>

#include "barmenu/item_drawing.hpp"

namespace vr::win {

class Win32MenuWindowOps : public IMenuWindowOps {
 public:
  uint64_t WindowOf(TCanvas& canvas) override;
  bool ClientHeight(uint64_t window, int& height) override;
  void ApplyTranslucency(IBarMenusIntf& menu, uint64_t window) override;
  void ApplyFlatFrame(IBarMenusIntf& menu, uint64_t window) override;
};

// Makes every bar menu measure and draw its items with the full painter.
void InstallBarMenuItemPainter();
IBarMenuItemPainter& BarMenuPainter();

}  // namespace vr::win
