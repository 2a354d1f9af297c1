// The small graphics layer the bar menus rest on: geometry, font descriptions,
// bitmaps with a transparent colour, image lists, an abstract canvas and the
// image-loading port. Portable: no platform types.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "barmenu/colors.hpp"
#include "platform/exceptions.hpp"

namespace vr {

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

class TBitmap;
class TMenuItem;

// R.Right - R.Left and R.Bottom - R.Top.
inline int RectWidth(const TRect& r) { return r.Right - r.Left; }
inline int RectHeight(const TRect& r) { return r.Bottom - r.Top; }
// (0, 0, Width, Height) of the bitmap; the empty rectangle for none.
TRect BitmapRect(const TBitmap* bitmap);

// ---------------------------------------------------------------------------------
// Fonts: a description only (the window layer turns it into a platform font).

enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;  // a set of TFontStyle bits
constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) { return TFontStyles(uint8_t(a) | uint8_t(b)); }
constexpr TFontStyles operator|(TFontStyles a, TFontStyle b) { return TFontStyles(a | uint8_t(b)); }
constexpr bool HasStyle(TFontStyles s, TFontStyle f) { return (s & uint8_t(f)) != 0; }

enum class TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

inline constexpr int kScreenPixelsPerInch = 96;
inline constexpr uint8_t DEFAULT_CHARSET_VALUE = 1;

class TFont {
 public:
  // The platform's default font: "Tahoma", 8 points, window text colour, no style.
  TFont();
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);  // copies the description, keeps OnChange

  // Copies name, height, colour, style, pitch and character set; then notifies.
  void Assign(const TFont& source);

  const std::u16string& Name() const { return name_; }
  void SetName(std::u16string v);
  // Height in pixels; negative = character height (the usual form), as the platform keeps it.
  int Height() const { return height_; }
  void SetHeight(int v);
  // Size in points at the screen's 96 pixels per inch.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch v);
  uint8_t Charset() const { return charset_; }
  void SetCharset(uint8_t v);

  bool SameAs(const TFont& o) const {
    return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
           pitch_ == o.pitch_ && charset_ == o.charset_;
  }

  // Called after every change (the main menu refreshes itself from it).
  std::function<void(TFont&)> OnChange;

 private:
  void Changed();
  std::u16string name_;
  int height_;
  TColor color_;
  TFontStyles style_ = 0;
  TFontPitch pitch_ = TFontPitch::fpDefault;
  uint8_t charset_ = DEFAULT_CHARSET_VALUE;
};

// The description the rotated side-bar caption is drawn with (a LOGFONT in platform terms).
struct TLogFontDesc {
  int Height = 0;
  int Width = 0;
  int Escapement = 0;  // tenths of a degree
  int Orientation = 0;
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t Charset = DEFAULT_CHARSET_VALUE;
  TFontPitch Pitch = TFontPitch::fpDefault;
  std::u16string FaceName;
};
// escapementTenths: +900 reads bottom to top, -900 top to bottom.
TLogFontDesc RotatedFontDesc(const TFont& font, int escapementTenths);

// ---------------------------------------------------------------------------------
// Bitmaps: 32-bit pixels in the platform's DIB order (blue, green, red, alpha bytes,
// i.e. the value 0xAARRGGBB), top row first.

enum class TTransparentMode : uint8_t { tmAuto, tmFixed };

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, uint32_t fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  void SetSize(int width, int height);  // new pixels are 0 (black), kept where they overlap

  uint32_t Pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  void SetPixel(int x, int y, uint32_t bgra) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = bgra; }
  // A pixel as a colour 00BBGGRR, and back (alpha written 0).
  TColor PixelColor(int x, int y) const;
  void SetPixelColor(int x, int y, TColor rgb);
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  std::vector<uint32_t>& Pixels() { return pixels_; }

  // True when the alpha bytes carry per-pixel opacity (icons); else they are ignored.
  bool HasAlpha() const { return has_alpha_; }
  void SetHasAlpha(bool v) { has_alpha_ = v; }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v) { transparent_ = v; }
  TTransparentMode TransparentMode() const { return mode_; }
  void SetTransparentMode(TTransparentMode m) { mode_ = m; }
  // Automatic mode: the bottom-left pixel's colour (clNone for an empty bitmap).
  // Fixed mode: the colour given to SetTransparentColor.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor c) {
    fixed_color_ = c;
    mode_ = TTransparentMode::tmFixed;
  }
  // Whether the pixel shows when the bitmap is drawn with its own transparency.
  bool PixelShows(int x, int y) const;

  // Copies size, pixels and transparency settings.
  void Assign(const TBitmap& source) { *this = source; }
  void Clear() { *this = TBitmap(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  bool has_alpha_ = false;
  bool transparent_ = false;
  TTransparentMode mode_ = TTransparentMode::tmAuto;
  TColor fixed_color_ = clNone;
};

// Images of one size for the items' glyphs (index = an item's ImageIndex).
class TImageList {
 public:
  TImageList(int width = 16, int height = 16) : width_(width), height_(height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return int(images_.size()); }
  // Adds a copy; returns its index.
  int Add(const TBitmap& image);
  const TBitmap& Image(int index) const { return images_.at(size_t(index)); }
  void Clear() { images_.clear(); }

 private:
  int width_;
  int height_;
  std::vector<TBitmap> images_;
};

// ---------------------------------------------------------------------------------
// The canvas the item handlers get. The window layer implements it over a device
// context; tests give their own.

// Text flags of TCanvas::DrawText (the platform's DrawText values).
inline constexpr uint32_t kTfLeft = 0x0;
inline constexpr uint32_t kTfCenter = 0x1;
inline constexpr uint32_t kTfRight = 0x2;
inline constexpr uint32_t kTfVCenter = 0x4;
inline constexpr uint32_t kTfBottom = 0x8;
inline constexpr uint32_t kTfWordBreak = 0x10;
inline constexpr uint32_t kTfSingleLine = 0x20;
inline constexpr uint32_t kTfExpandTabs = 0x40;
inline constexpr uint32_t kTfNoClip = 0x100;
inline constexpr uint32_t kTfCalcRect = 0x400;
inline constexpr uint32_t kTfNoPrefix = 0x800;
inline constexpr uint32_t kTfRtlReading = 0x20000;
inline constexpr uint32_t kTfHidePrefix = 0x100000;

// Edges of TCanvas::DrawEdge (the platform's DrawEdge values).
inline constexpr uint32_t kBdrRaisedOuter = 0x1;
inline constexpr uint32_t kBdrSunkenOuter = 0x2;
inline constexpr uint32_t kBdrRaisedInner = 0x4;
inline constexpr uint32_t kBdrSunkenInner = 0x8;
inline constexpr uint32_t kEdgeEtched = kBdrSunkenOuter | kBdrRaisedInner;
inline constexpr uint32_t kBfLeft = 0x1;
inline constexpr uint32_t kBfTop = 0x2;
inline constexpr uint32_t kBfRight = 0x4;
inline constexpr uint32_t kBfBottom = 0x8;
inline constexpr uint32_t kBfRect = 0xF;
inline constexpr uint32_t kBfFlat = 0x4000;

class TCanvas {
 public:
  virtual ~TCanvas() = default;
  TFont Font;  // its colour is the text colour
  TColor BrushColor = clWhite;
  bool BrushClear = false;  // text is drawn without a background
  // Resolves system colours when set (the window layer's canvas sets its own).
  const ISystemColors* SystemColors = nullptr;
  TColor RGBOf(TColor c) const { return ColorToRGB(c, SystemColors); }

  // Width and height of a single line of text in the current font.
  virtual TSize TextExtent(std::u16string_view text) = 0;
  // The platform handle of the canvas (a device context), 0 when there is none.
  virtual uintptr_t Handle() const { return 0; }

  // Drawing operations. The defaults do nothing (a measuring-only canvas).
  // R filled with the brush colour.
  virtual void FillRect(const TRect& r) { (void)r; }
  // A one-pixel frame in the brush colour.
  virtual void FrameRect(const TRect& r) { (void)r; }
  virtual TColor Pixel(int x, int y) { (void)x; (void)y; return clBlack; }
  virtual void SetPixel(int x, int y, TColor rgb) { (void)x; (void)y; (void)rgb; }
  // Text in the font (colour = font colour) into r; with kTfCalcRect r gets the text's
  // size and nothing is drawn. Returns the text height.
  virtual int DrawText(std::u16string_view text, TRect& r, uint32_t flags) {
    (void)text; (void)r; (void)flags; return 0;
  }
  // Text with the given font description at (x, y), clipped to clip, without background.
  virtual void TextOutClipped(int x, int y, std::u16string_view text, const TRect& clip, const TLogFontDesc& font,
                              TColor color) {
    (void)x; (void)y; (void)text; (void)clip; (void)font; (void)color;
  }
  // Length along the baseline and height of text in a font description.
  virtual TSize TextExtentIn(std::u16string_view text, const TLogFontDesc& font) {
    (void)font; return TextExtent(text);
  }
  // The bitmap at (x, y) at its own size, honouring its transparency.
  virtual void Draw(int x, int y, const TBitmap& bmp) { (void)x; (void)y; (void)bmp; }
  virtual void StretchDraw(const TRect& dest, const TBitmap& bmp) { (void)dest; (void)bmp; }
  // Copies the part src of the bitmap (opaque) to dest (same size; clipped to the bitmap).
  virtual void CopyRect(const TRect& dest, const TBitmap& bmp, const TRect& src) { (void)dest; (void)bmp; (void)src; }
  virtual void DrawEdge(const TRect& r, uint32_t edge, uint32_t flags) { (void)r; (void)edge; (void)flags; }
  // The system's check-mark bitmap (transparent around the mark, the mark in clBtnText).
  virtual TBitmap CheckMarkBitmap();
  // A canvas drawing into bmp; its pixels are in bmp when the returned canvas is freed.
  virtual std::unique_ptr<TCanvas> CanvasOnBitmap(TBitmap& bmp);
};

// ---------------------------------------------------------------------------------
// Port: loads picture files (bitmaps and icons) into bitmaps.

VR_EXCEPTION_CLASS(EImageLoadError, Exception);

class IImageLoader {
 public:
  virtual ~IImageLoader() = default;
  // A .bmp file gives its pixels; an .ico file the icon image nearest `iconSize`
  // (0 = its own first size) with alpha. Raises EImageLoadError on any failure.
  virtual TBitmap LoadPicture(const std::u16string& path, int iconSize = 0) = 0;
};

}  // namespace vr
