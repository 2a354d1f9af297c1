#include "barmenu/pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vr {

int RoundHalfEven(double v) {
  double f = std::floor(v);
  double diff = v - f;
  if (diff > 0.5) return int(f) + 1;
  if (diff < 0.5) return int(f);
  long long fi = (long long)f;
  return int(fi % 2 == 0 ? fi : fi + 1);
}

namespace {
// from + (to - from) * k div n for one channel. The product in 64 bits: a step past
// 2^31 / 255 (a gradient some 8.4 million pixels long) would wrap in int.
uint8_t ChannelStep(uint8_t from, uint8_t to, int64_t k, int64_t n) {
  return uint8_t(from + (int64_t(to) - from) * k / n);
}
}  // namespace

TColor GradientStep(TColor s, TColor e, int k, int n) {
  if (n == 0) return s;
  return RGBColor(ChannelStep(RedOf(s), RedOf(e), k, n), ChannelStep(GreenOf(s), GreenOf(e), k, n),
                  ChannelStep(BlueOf(s), BlueOf(e), k, n));
}

TColor DiagonalGradientColor(TColor s, TColor e, int dx, int dy, int w, int h) {
  int d = int((double(dy) / double(h) + double(dx) / double(w)) * 512.0);
  int r = RedOf(s) + (int(RedOf(e)) - int(RedOf(s))) * d / 1024;
  int g = GreenOf(s) + (int(GreenOf(e)) - int(GreenOf(s))) * d / 1024;
  int b = BlueOf(s) + (int(BlueOf(e)) - int(BlueOf(s))) * d / 1024;
  return RGBColor(uint8_t(r), uint8_t(g), uint8_t(b));
}

namespace {

uint32_t Bgra(TColor rgb) {
  return (uint32_t(RedOf(rgb)) << 16) | (uint32_t(GreenOf(rgb)) << 8) | uint32_t(BlueOf(rgb));
}

bool Inside(const TBitmap& b, int x, int y) { return x >= 0 && y >= 0 && x < b.Width() && y < b.Height(); }

}  // namespace

void FillRectInto(TBitmap& dst, const TRect& r, TColor rgb) {
  uint32_t p = Bgra(rgb);
  int l = std::max(r.Left, 0), t = std::max(r.Top, 0);
  int rr = std::min(r.Right, dst.Width()), bb = std::min(r.Bottom, dst.Height());
  for (int y = t; y < bb; ++y) {
    uint32_t* row = dst.Pixels().data() + size_t(y) * size_t(dst.Width());
    std::fill(row + l, row + std::max(l, rr), p);
  }
}

void FrameRectInto(TBitmap& dst, const TRect& r, TColor rgb) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  FillRectInto(dst, TRect{r.Left, r.Top, r.Right, r.Top + 1}, rgb);
  FillRectInto(dst, TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, rgb);
  FillRectInto(dst, TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, rgb);
  FillRectInto(dst, TRect{r.Right - 1, r.Top, r.Right, r.Bottom}, rgb);
}

void FillGradient(TBitmap& bmp, const TRect& r, TColor start, TColor end, TGradientStyle style,
                  const ISystemColors* sys) {
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  const TColor s = ColorToRGB(start, sys), e = ColorToRGB(end, sys);
  if (start == end) {
    FillRectInto(bmp, r, s);
    return;
  }
  if (h <= 0) return;
  switch (style) {
    case TGradientStyle::gsHorizontal: {
      for (int x = r.Left; x < r.Right; ++x) {
        uint32_t p = Bgra(GradientStep(s, e, x - r.Left, w));
        for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, bmp.Height()); ++y)
          if (x >= 0 && x < bmp.Width()) bmp.SetPixel(x, y, p);
      }
      break;
    }
    case TGradientStyle::gsVertical:
      for (int y = r.Top; y < r.Bottom; ++y) FillRectInto(bmp, TRect{r.Left, y, r.Right, y + 1}, GradientStep(s, e, y - r.Top, h));
      break;
    case TGradientStyle::gsDiagonalLeftRight:
    case TGradientStyle::gsDiagonalRightLeft: {
      const bool mirror = style == TGradientStyle::gsDiagonalRightLeft;
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
          int px = mirror ? r.Right + r.Left - x - 1 : x;
          if (Inside(bmp, px, y)) bmp.SetPixel(px, y, Bgra(DiagonalGradientColor(s, e, x - r.Left, y - r.Top, w, h)));
        }
      break;
    }
    default:
      // A style this routine does not know (a bad registry value): the start colour, so
      // that what is drawn over it stays readable.
      FillRectInto(bmp, r, s);
      break;
  }
}

void FillGradient(TCanvas& canvas, const TRect& r, TColor start, TColor end, TGradientStyle style) {
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w <= 0 || h <= 0) return;
  const bool known = style == TGradientStyle::gsHorizontal || style == TGradientStyle::gsVertical ||
                     style == TGradientStyle::gsDiagonalLeftRight || style == TGradientStyle::gsDiagonalRightLeft;
  if (start == end || !known) {  // an unknown style: the start colour, as in the bitmap
    TColor keep = canvas.BrushColor;
    canvas.BrushColor = canvas.RGBOf(start);
    canvas.FillRect(r);
    canvas.BrushColor = keep;
    return;
  }
  TBitmap tmp(w, h);
  FillGradient(tmp, TRect{0, 0, w, h}, canvas.RGBOf(start), canvas.RGBOf(end), style, nullptr);
  canvas.CopyRect(r, tmp, TRect{0, 0, w, h});
}

int TileStart(int offset, int barSize, int pictureSize, int align) {
  if (pictureSize <= 0) return offset;
  // In 64 bits: an offset near the ends of int plus the alignment's share does not fit.
  int64_t start = offset;
  const int64_t spare = int64_t(barSize % pictureSize) - pictureSize;
  if (align == 1) start += spare;
  if (align == 2) start += spare / 2;
  // Tiles lie at start + k * pictureSize for every whole k; the first one that reaches
  // into the bar starts in (-pictureSize, 0]. Taking it at once (rather than walking
  // there tile by tile) keeps a huge offset from costing a tile per step.
  int64_t first = start % pictureSize;
  if (first > 0) first -= pictureSize;
  return int(first);
}

TPoint CaptionPosition(int barWidth, int popupHeight, int L, int T, const TBcBarCaption& c,
                       const TBcBarPicture& pic) {
  // In 64 bits: the caption's offset is taken as given, and one near the ends of int
  // moved by the text's length does not fit; such a place is int's end on its side.
  int64_t x = RoundHalfEven((barWidth - T) / 2.0 - 0.5);
  int64_t y = 0;
  switch (c.Alignment()) {
    case TVertAlignment::vaTop:
      y = int64_t(c.OffsetY()) + L;
      break;
    case TVertAlignment::vaBottom: {
      y = int64_t(popupHeight) - c.OffsetY();
      if (pic.VertAlignment() == TVertAlignment::vaBottom) {
        auto& p = const_cast<TBcBarPicture&>(pic);
        y -= p.HasPictureObject() ? p.Picture().Height() : 0;
      }
      break;
    }
    case TVertAlignment::vaMiddle:
      y = RoundHalfEven((popupHeight + L) / 2.0 - 0.5);
      break;
  }
  if (c.Direction() == TDirection::dUpToDown) {
    y -= L;
    x += int64_t(T) + 1;
  }
  return TPoint{ClampToInt(x), ClampToInt(y)};
}

int ClampToInt(int64_t v) {
  return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int SeparatorItemHeight(bool hasText, bool xpStyle) {
  if (hasText) return 14;
  return xpStyle ? 9 : 12;
}

void FadeLine(TCanvas& canvas, const TRect& gap, const TRect& r, TColor color, int fadeWidth, bool skipGap) {
  const TColor c = canvas.RGBOf(color);
  const int y = std::max(r.Top, gap.Top);
  const int mid = r.Left + (r.Right - r.Left) / 2;
  int leftEnd = mid, rightStart = mid;
  if (skipGap) {
    leftEnd = std::min(mid, gap.Left) - 1;
    rightStart = std::max(mid, gap.Right);
  }
  for (int x = r.Left; x <= leftEnd; ++x) {
    int k = x - r.Left;
    canvas.SetPixel(x, y, k < fadeWidth ? GradientStep(canvas.Pixel(x, y), c, k, fadeWidth) : c);
  }
  for (int x = rightStart; x <= r.Right; ++x) {
    int k = r.Right - x;
    canvas.SetPixel(x, y, k < fadeWidth ? GradientStep(canvas.Pixel(x, y), c, k, fadeWidth) : c);
  }
}

void DrawBitmapInto(TBitmap& dst, int x, int y, const TBitmap& src) {
  // Only the part of src that lands inside dst, its bounds in 64 bits: a picture placed
  // near the ends of int costs nothing and overflows nothing.
  const int64_t fromX = std::max<int64_t>(0, -int64_t(x)), toX = std::min<int64_t>(src.Width(), int64_t(dst.Width()) - x);
  const int64_t fromY = std::max<int64_t>(0, -int64_t(y)), toY = std::min<int64_t>(src.Height(), int64_t(dst.Height()) - y);
  for (int64_t sy = fromY; sy < toY; ++sy)
    for (int64_t sx = fromX; sx < toX; ++sx) {
      if (!src.PixelShows(int(sx), int(sy))) continue;
      dst.SetPixel(int(x + sx), int(y + sy), src.Pixel(int(sx), int(sy)) & 0xFFFFFF);
    }
}

void StretchBitmapInto(TBitmap& dst, const TRect& d, const TBitmap& src) {
  // Sizes and products in 64 bits: a destination reaching across int, or a picture side
  // times a destination coordinate beyond 2^31 (a tall picture in a tall popup), would wrap
  // in int to a negative place in the picture. (2^32 - 1) * (2^31 - 1) still fits, and each
  // quotient stays below the picture's side.
  const int64_t w = int64_t(d.Right) - d.Left, h = int64_t(d.Bottom) - d.Top;
  if (w <= 0 || h <= 0 || src.Empty()) return;
  // Only the destination pixels inside dst are visited.
  const int64_t fromX = std::max<int64_t>(0, -int64_t(d.Left)), toX = std::min<int64_t>(w, int64_t(dst.Width()) - d.Left);
  const int64_t fromY = std::max<int64_t>(0, -int64_t(d.Top)), toY = std::min<int64_t>(h, int64_t(dst.Height()) - d.Top);
  for (int64_t y = fromY; y < toY; ++y) {
    const int sy = int(y * src.Height() / h);
    for (int64_t x = fromX; x < toX; ++x) {
      const int sx = int(x * src.Width() / w);
      if (!src.PixelShows(sx, sy)) continue;
      dst.SetPixel(int(d.Left + x), int(d.Top + y), src.Pixel(sx, sy) & 0xFFFFFF);
    }
  }
}

TBitmap RadioItemBitmap() {
  const uint32_t teal = Bgra(RGBColor(0, 128, 128));
  TBitmap b(16, 16, teal);
  for (int y = 5; y <= 10; ++y) {
    int from = (y == 5 || y == 10) ? 6 : 5, to = (y == 5 || y == 10) ? 9 : 10;
    for (int x = from; x <= to; ++x) b.SetPixel(x, y, 0);
  }
  b.SetTransparent(true);
  return b;
}

TBitmap PlainCheckBitmap() {
  const uint32_t white = 0xFFFFFF;
  TBitmap b(16, 16, white);
  static const int ys[] = {8, 9, 10, 9, 8, 7, 6, 5};
  for (int i = 0; i < 8; ++i)
    for (int t = 0; t < 2; ++t) b.SetPixel(4 + i, ys[i] + t, 0);
  b.SetTransparent(true);
  return b;
}

TBitmap TCanvas::CheckMarkBitmap() { return PlainCheckBitmap(); }

std::unique_ptr<TCanvas> TCanvas::CanvasOnBitmap(TBitmap& bmp) {
  auto c = std::make_unique<BitmapCanvas>(bmp);
  c->SystemColors = SystemColors;
  return c;
}

void BitmapCanvas::FillRect(const TRect& r) { FillRectInto(bmp_, r, RGBOf(BrushColor)); }
void BitmapCanvas::FrameRect(const TRect& r) { FrameRectInto(bmp_, r, RGBOf(BrushColor)); }

TColor BitmapCanvas::Pixel(int x, int y) { return Inside(bmp_, x, y) ? bmp_.PixelColor(x, y) : clBlack; }

void BitmapCanvas::SetPixel(int x, int y, TColor rgb) {
  if (Inside(bmp_, x, y)) bmp_.SetPixelColor(x, y, RGBOf(rgb));
}

int BitmapCanvas::DrawText(std::u16string_view text, TRect& r, uint32_t flags) {
  // Lines split at line breaks; each 13 pixels high.
  int lines = 1, longest = 0, cur = 0;
  for (char16_t ch : text) {
    if (ch == u'\n' && !(flags & kTfSingleLine)) {
      ++lines;
      longest = std::max(longest, cur);
      cur = 0;
    } else if (ch != u'\r') {
      ++cur;
    }
  }
  longest = std::max(longest, cur);
  if (flags & kTfCalcRect) {
    r.Right = r.Left + longest * 7;
    r.Bottom = r.Top + lines * 13;
    return lines * 13;
  }
  Texts.push_back({std::u16string(text), r, RGBOf(Font.Color()), flags, 0});
  return lines * 13;
}

void BitmapCanvas::TextOutClipped(int x, int y, std::u16string_view text, const TRect& clip, const TLogFontDesc& font,
                                  TColor color) {
  (void)clip;
  Texts.push_back({std::u16string(text), TRect{x, y, x, y}, RGBOf(color), 0, font.Escapement});
}

void BitmapCanvas::CopyRect(const TRect& dest, const TBitmap& bmp, const TRect& src) {
  for (int y = 0; y < src.Bottom - src.Top; ++y)
    for (int x = 0; x < src.Right - src.Left; ++x) {
      int sx = src.Left + x, sy = src.Top + y;
      if (!Inside(bmp, sx, sy) || !Inside(bmp_, dest.Left + x, dest.Top + y)) continue;
      bmp_.SetPixel(dest.Left + x, dest.Top + y, bmp.Pixel(sx, sy) & 0xFFFFFF);
    }
}

void BitmapCanvas::DrawEdge(const TRect& r, uint32_t edge, uint32_t flags) {
  // Light and dark lines as the platform draws them (outer then inner).
  TColor light = RGBOf(clBtnHighlight), dark = RGBOf(clBtnShadow);
  auto line = [&](TColor topLeft, TColor bottomRight, int inset) {
    TRect q{r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset};
    if (flags & kBfFlat) topLeft = bottomRight = dark;
    if (flags & kBfTop) FillRectInto(bmp_, TRect{q.Left, q.Top, q.Right, q.Top + 1}, topLeft);
    if (flags & kBfLeft) FillRectInto(bmp_, TRect{q.Left, q.Top, q.Left + 1, q.Bottom}, topLeft);
    if (flags & kBfBottom) FillRectInto(bmp_, TRect{q.Left, q.Bottom - 1, q.Right, q.Bottom}, bottomRight);
    if (flags & kBfRight) FillRectInto(bmp_, TRect{q.Right - 1, q.Top, q.Right, q.Bottom}, bottomRight);
  };
  if (edge & kBdrRaisedOuter) line(light, dark, 0);
  if (edge & kBdrSunkenOuter) line(dark, light, 0);
  if (edge & kBdrRaisedInner) line(light, dark, 1);
  if (edge & kBdrSunkenInner) line(dark, light, 1);
}

}  // namespace vr
