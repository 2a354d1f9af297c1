/*
 * Implements the font description, the in-memory bitmap and the image list. Each font setter
 * compares first and notifies only for a real difference, while Assign notifies even when nothing
 * differs. Pixels are stored as 0xAARRGGBB and colours as 00BBGGRR, so PixelColor and
 * SetPixelColor swap red and blue between them; the transparency test works on the converted
 * colours.
 */
#include "barmenu/graphics.hpp"

#include <algorithm>

namespace vr {

TRect BitmapRect(const TBitmap* bitmap) {
  if (!bitmap) return TRect{};
  return TRect{0, 0, bitmap->Width(), bitmap->Height()};
}

namespace {
// Computes a * b / c in 64 bits, rounding halves away from zero; c must be positive. 8 points give
// (8 * 96 + 36) / 72 = 11, which TFont stores as -11.
int MulDivRound(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return static_cast<int>(q);
}
}  // namespace

TFont::TFont() : name_(u"Tahoma"), height_(-MulDivRound(8, kScreenPixelsPerInch, 72)), color_(clWindowText) {}

// OnChange is left out, so a copy does not notify the original's listener.
TFont::TFont(const TFont& other)
    : name_(other.name_),
      height_(other.height_),
      color_(other.color_),
      style_(other.style_),
      pitch_(other.pitch_),
      charset_(other.charset_) {}

TFont& TFont::operator=(const TFont& other) {
  if (this != &other) Assign(other);
  return *this;
}

void TFont::Assign(const TFont& s) {
  name_ = s.name_;
  height_ = s.height_;
  color_ = s.color_;
  style_ = s.style_;
  pitch_ = s.pitch_;
  charset_ = s.charset_;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange(*this);
}

void TFont::SetName(std::u16string v) {
  if (v == name_) return;
  name_ = std::move(v);
  Changed();
}
void TFont::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  Changed();
}
// A height of -11 gives 8.25, rounded to 8, so the default size survives the round trip.
int TFont::Size() const { return -MulDivRound(height_, 72, kScreenPixelsPerInch); }
void TFont::SetSize(int points) { SetHeight(-MulDivRound(points, kScreenPixelsPerInch, 72)); }
void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}
void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}
void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  pitch_ = v;
  Changed();
}
void TFont::SetCharset(uint8_t v) {
  if (v == charset_) return;
  charset_ = v;
  Changed();
}

TLogFontDesc RotatedFontDesc(const TFont& font, int escapementTenths) {
  TLogFontDesc d;
  d.Height = font.Height();
  d.Width = 0;
  d.Escapement = escapementTenths;
  d.Orientation = 0;
  d.Weight = HasStyle(font.Style(), TFontStyle::fsBold) ? 700 : 400;
  d.Italic = HasStyle(font.Style(), TFontStyle::fsItalic);
  d.Underline = HasStyle(font.Style(), TFontStyle::fsUnderline);
  d.StrikeOut = HasStyle(font.Style(), TFontStyle::fsStrikeOut);
  d.Charset = DEFAULT_CHARSET_VALUE;
  d.Pitch = font.Pitch();
  d.FaceName = font.Name();
  return d;
}

TBitmap::TBitmap(int width, int height, uint32_t fill) {
  // Checked before the conversion to size_t, where a negative size would become a huge one.
  if (width < 0 || height < 0) throw EInvalidOperation("Invalid bitmap size");
  width_ = width;
  height_ = height;
  pixels_.assign(size_t(width) * size_t(height), fill);
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw EInvalidOperation("Invalid bitmap size");
  if (width == width_ && height == height_) return;
  // Built aside while width_ still holds the old value, because Pixel computes its index from it.
  std::vector<uint32_t> p(size_t(width) * size_t(height), 0);
  for (int y = 0; y < std::min(height, height_); ++y)
    for (int x = 0; x < std::min(width, width_); ++x) p[size_t(y) * size_t(width) + size_t(x)] = Pixel(x, y);
  pixels_ = std::move(p);
  width_ = width;
  height_ = height;
}

TColor TBitmap::PixelColor(int x, int y) const {
  uint32_t p = Pixel(x, y);
  return RGBColor(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

void TBitmap::SetPixelColor(int x, int y, TColor c) {
  SetPixel(x, y, (uint32_t(RedOf(c)) << 16) | (uint32_t(GreenOf(c)) << 8) | uint32_t(BlueOf(c)));
}

TColor TBitmap::TransparentColor() const {
  if (mode_ == TTransparentMode::tmFixed) return fixed_color_;
  if (Empty()) return clNone;
  return PixelColor(0, height_ - 1);
}

bool TBitmap::PixelShows(int x, int y) const {
  if (has_alpha_ && (Pixel(x, y) >> 24) == 0) return false;
  if (!transparent_) return true;
  TColor key = TransparentColor();
  // clNone is tested before masking, since its low three bytes equal white. The mask is needed
  // because PixelColor's high byte is zero.
  return key == clNone || PixelColor(x, y) != (key & 0xFFFFFF);
}

int TImageList::Add(const TBitmap& image) {
  // May move the stored images, so a reference from Image() must not be kept across this call.
  images_.push_back(image);
  return int(images_.size()) - 1;
}

}  // namespace vr
