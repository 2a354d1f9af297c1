// Pixel arithmetic of the bar menus, over our own bitmaps and canvases: gradients,
// picture tiling and placement, the side-bar caption's position, separator heights
// and fading lines, and a canvas that draws into a TBitmap (used for the side bar's
// buffer and by tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "barmenu/bar_settings.hpp"
#include "barmenu/graphics.hpp"

namespace vr {

// Rounds to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double v);

// The colour of gradient step k of n between two RGB colours: start + (end - start) * k div n
// per channel (truncating toward zero).
TColor GradientStep(TColor startRgb, TColor endRgb, int k, int n);
// The diagonal gradient's colour at (dx, dy) of a w x h rectangle.
TColor DiagonalGradientColor(TColor startRgb, TColor endRgb, int dx, int dy, int w, int h);

// FillGradient into a bitmap: R (clipped to the bitmap) filled with the gradient from
// start to end in the style; colours are resolved through sys first. Equal colour
// values fill R with that colour, and so does an unknown style (with the start colour).
void FillGradient(TBitmap& bmp, const TRect& r, TColor start, TColor end, TGradientStyle style,
                  const ISystemColors* sys);
// FillGradient on a canvas (no bitmap given): the same pixels, drawn at R.
void FillGradient(TCanvas& canvas, const TRect& r, TColor start, TColor end, TGradientStyle style);

// The first tile's coordinate along one axis. The tiles start at offset plus, for far
// (right/bottom) alignment, (bar mod picture) - picture, for centred alignment half of
// that, and repeat every picture size both ways; the one returned is the first that
// reaches into the bar, in (-picture, 0] (the tiles before it draw nothing). Any offset
// of int, computed without overflow. align: 0 near, 1 far, 2 centred (the order of the
// alignment enumerations).
int TileStart(int offset, int barSize, int pictureSize, int align);

// v, or int's end on its side when v lies beyond int.
int ClampToInt(int64_t v);

// The side-bar caption's text origin. L is the text length along the baseline, T its height.
// Any offset of int; a place beyond int is int's end on its side.
TPoint CaptionPosition(int barWidth, int popupHeight, int L, int T, const TBcBarCaption& caption,
                       const TBcBarPicture& barPicture);

// The height of a separator item: 9 without text in the Windows XP style, 12 without text
// otherwise, 14 with text.
int SeparatorItemHeight(bool hasText, bool xpStyle);

// A fading line on a canvas (pixels read and written one by one); see the item drawing.
void FadeLine(TCanvas& canvas, const TRect& gap, const TRect& r, TColor color, int fadeWidth, bool skipGap);

// Draws src into dst at (x, y) honouring src's transparency (clipped; any x and y of int).
void DrawBitmapInto(TBitmap& dst, int x, int y, const TBitmap& src);
// Stretches src onto dest in dst, nearest pixel: dest's pixel (x, y) from its corner takes
// src's (x * src width div dest width, y * src height div dest height). Any dest of int and
// any picture a TBitmap holds, without overflow; only the part inside dst is visited.
void StretchBitmapInto(TBitmap& dst, const TRect& dest, const TBitmap& src);
void FillRectInto(TBitmap& dst, const TRect& r, TColor rgb);
void FrameRectInto(TBitmap& dst, const TRect& r, TColor rgb);

// The radio bullet bitmap: 16 x 16, teal background, a black bullet with cut corners,
// transparent by its bottom-left pixel.
TBitmap RadioItemBitmap();
// A plain check mark, 16 x 16, transparent around the mark (the stand-in of the system's).
TBitmap PlainCheckBitmap();

// A canvas over a bitmap (not owned). Text is not rendered: it is measured as 7 pixels
// per character and 13 pixels high, and every drawn text is recorded.
class BitmapCanvas : public TCanvas {
 public:
  explicit BitmapCanvas(TBitmap& bmp) : bmp_(bmp) {}
  struct DrawnText {
    std::u16string Text;
    TRect Rect;
    TColor Color;
    uint32_t Flags;
    int Escapement;
  };
  std::vector<DrawnText> Texts;

  TSize TextExtent(std::u16string_view text) override { return TSize{int(text.size()) * 7, 13}; }
  void FillRect(const TRect& r) override;
  void FrameRect(const TRect& r) override;
  TColor Pixel(int x, int y) override;
  void SetPixel(int x, int y, TColor rgb) override;
  int DrawText(std::u16string_view text, TRect& r, uint32_t flags) override;
  void TextOutClipped(int x, int y, std::u16string_view text, const TRect& clip, const TLogFontDesc& font,
                      TColor color) override;
  void Draw(int x, int y, const TBitmap& bmp) override { DrawBitmapInto(bmp_, x, y, bmp); }
  void StretchDraw(const TRect& dest, const TBitmap& bmp) override { StretchBitmapInto(bmp_, dest, bmp); }
  void CopyRect(const TRect& dest, const TBitmap& bmp, const TRect& src) override;
  void DrawEdge(const TRect& r, uint32_t edge, uint32_t flags) override;
  TBitmap& Bitmap() { return bmp_; }

 private:
  TBitmap& bmp_;
};

}  // namespace vr
