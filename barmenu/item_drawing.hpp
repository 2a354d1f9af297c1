// Measuring and drawing of bar menu items and separators, and the side bar's painting
// and caching, through our own canvas. The window layer supplies the canvas and the
// few window operations (IMenuWindowOps); everything else is decided here.
#pragma once

#include <cstdint>
#include <string>

#include "barmenu/bar_menus.hpp"
#include "barmenu/pixels.hpp"

namespace vr {

// What the drawing needs from the popup window that the canvas draws into.
class IMenuWindowOps {
 public:
  virtual ~IMenuWindowOps() = default;
  // The window of the canvas's device (0 when there is none).
  virtual uint64_t WindowOf(TCanvas& canvas) = 0;
  // The client height of the window; false when it cannot be read.
  virtual bool ClientHeight(uint64_t window, int& height) = 0;
  virtual void ApplyTranslucency(IBarMenusIntf& menu, uint64_t window) = 0;
  virtual void ApplyFlatFrame(IBarMenusIntf& menu, uint64_t window) = 0;
};

// The separator text of a line item: its hint when enabled, else empty.
std::u16string SeparatorText(const TMenuItem& item);
// The shortcut text with "Win+" in front for shortcuts with bit $200.
std::u16string ShortCutTextEx(TShortCut sc);
// " #13 " (any case of the blanks' neighbours) replaced by line breaks.
std::u16string ReplaceLineBreakMarks(std::u16string_view text);

// Text extent in "Segoe UI" 9 points (the canvas font is changed to it); MaxWidth 0 = one line.
TSize TextExtentOf(TCanvas& canvas, std::u16string_view text, int maxWidth);
// Aligned text: horz/vert 0 left/top, 1 centred, 2 right/bottom; textAlign 0, 1, 2.
TRect DrawAlignedText(TCanvas& canvas, std::u16string_view text, const TRect& r, int horz, int vert, int textAlign,
                      bool wordWrap);

// Measuring of one item (Width and Height come in as the platform measured them).
void MeasureBarMenuItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                        bool barVisible);

// Drawing of one item, the side bar beside it included.
void DrawBarMenuItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect, TOwnerDrawState state,
                     bool barVisible, IMenuWindowOps* window);

// The default look of an item in R (separators included).
void DrawItemContent(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, TRect r, TOwnerDrawState state);
// A separator (Text = its separator text) in R.
void DrawSeparator(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const std::u16string& text, TRect r);

// Brings the side bar up to date in the menu's buffer and copies the item's slice.
void PaintSideBar(IBarMenusIntf& menu, TCanvas& canvas, const TRect& itemRect, uint64_t window,
                  IMenuWindowOps* windowOps);
// The gradient, back picture, border and picture parts of the bar into buffer (its size is
// the bar's), as parts says.
void PaintBarImage(IBarMenusIntf& menu, TBitmap& buffer, const TBarParts& parts, const ISystemColors* sys);
// The rotated caption on a canvas over the buffer.
void PaintBarCaption(IBarMenusIntf& menu, TCanvas& bufferCanvas);

// The painter the menus call: MeasureBarMenuItem and DrawBarMenuItem.
class TBarMenuItemPainter : public IBarMenuItemPainter {
 public:
  explicit TBarMenuItemPainter(IMenuWindowOps* window = nullptr) : window_(window) {}
  void MeasureItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                   bool barVisible) override {
    MeasureBarMenuItem(menu, item, canvas, width, height, barVisible);
  }
  void DrawItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect, TOwnerDrawState state,
                bool barVisible) override {
    DrawBarMenuItem(menu, item, canvas, rect, state, barVisible, window_);
  }

 private:
  IMenuWindowOps* window_;
};

}  // namespace vr
