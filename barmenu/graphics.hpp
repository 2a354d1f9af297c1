// The small graphics layer the bar menus rest on: geometry, font descriptions,
// bitmaps with a transparent colour, image lists, an abstract canvas and the
// image-loading port. Portable: no platform types.
#pragma once

#include <cstdint>
#include <functional>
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

class TCanvas {
 public:
  virtual ~TCanvas() = default;
  TFont Font;
  TColor BrushColor = clWhite;
  // Width and height of a single line of text in the current font.
  virtual TSize TextExtent(std::u16string_view text) = 0;
  // The platform handle of the canvas (a device context), 0 when there is none.
  virtual uintptr_t Handle() const { return 0; }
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
