// The drawing operations of our canvas over a GDI device context.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <vector>

#include "barmenu/pixels.hpp"
#include "barmenu/win/menu_win.hpp"

#ifndef OBM_CHECK
// The Windows headers define the OBM_ names only when OEMRESOURCE is set before they are included,
// so the value is supplied here if the name is absent.
#define OBM_CHECK 32760
#endif

namespace vr::win {

HFONT CachedFont(const LOGFONTW& lf);

namespace {

// One colour source shared by the canvases of this file: the GdiCanvas constructor stores its
// address, so it has to outlive them.
const Win32SystemColors g_sys_colors;

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

BITMAPINFO TopDownInfo(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the rows run from the top down, the order in which TBitmap stores
  // them; a positive one would turn pictures upside down.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// Writes the pixels (w x h, top row first) to the context at (x, y).
void PutPixels(HDC dc, int x, int y, int w, int h, const uint32_t* pixels) {
  if (w <= 0 || h <= 0) return;
  BITMAPINFO bi = TopDownInfo(w, h);
  SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels, &bi, DIB_RGB_COLORS);
}

// Reads w x h pixels of the context at (x, y) into a bitmap.
TBitmap GetPixels(HDC dc, int x, int y, int w, int h) {
  // A zero or negative size gives an empty bitmap, without touching the context.
  TBitmap out(std::max(w, 0), std::max(h, 0));
  if (w <= 0 || h <= 0) return out;
  BITMAPINFO bi = TopDownInfo(w, h);
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, h, dc, x, y, SRCCOPY);
  // GDI may batch drawing calls, so the blit has to be finished before the section's memory is
  // read directly.
  GdiFlush();
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  // Only the three colour bytes are kept, since BI_RGB leaves the fourth byte of a 32-bit pixel
  // unused.
  for (size_t i = 0; i < out.Pixels().size(); ++i) out.Pixels()[i] = p[i] & 0xFFFFFF;
  // The section must leave the memory context before it is deleted, as GDI does not delete a
  // bitmap that is still selected.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return out;
}

// True when every pixel of the bitmap replaces what lies under it, so Draw and StretchDraw can
// skip reading the destination back.
bool FullyOpaque(const TBitmap& b) { return !b.Transparent() && !b.HasAlpha(); }

// A canvas over a memory DIB section holding a copy of a bitmap; the pixels go back into
// the bitmap when the canvas is freed.
class GdiBitmapCanvas : public GdiCanvas {
 public:
  // The base class receives a fresh memory context, which this class owns and deletes. The sides
  // are raised to at least 1 because a DIB section cannot have a zero side; an empty bitmap thus
  // gets a 1 x 1 surface, and nothing is copied in or out.
  explicit GdiBitmapCanvas(TBitmap& target) : GdiCanvas(CreateCompatibleDC(nullptr)), target_(target) {
    BITMAPINFO bi = TopDownInfo(std::max(target.Width(), 1), std::max(target.Height(), 1));
    dib_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, dib_);
    if (bits_ && !target.Empty())
      std::copy(target.Pixels().begin(), target.Pixels().end(), static_cast<uint32_t*>(bits_));
  }
  ~GdiBitmapCanvas() override {
    // The font goes back while the context still exists. This also clears originalFont_, so the
    // base destructor's own RestoreFont, which runs after DeleteDC, does nothing.
    RestoreFont();
    GdiFlush();
    if (bits_ && !target_.Empty()) {
      const uint32_t* p = static_cast<const uint32_t*>(bits_);
      // The loop is bounded by the target's size at this moment while the section has the size
      // from construction, so the target must not be resized while the canvas lives.
      for (size_t i = 0; i < target_.Pixels().size(); ++i) target_.Pixels()[i] = p[i] & 0xFFFFFF;
    }
    SelectObject(dc_, old_);
    DeleteObject(dib_);
    DeleteDC(dc_);
  }

 private:
  // Not owned; it must outlive the canvas, because the destructor writes to it.
  TBitmap& target_;
  HBITMAP dib_ = nullptr;
  void* bits_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

// Fonts by description, created once: menus draw every item with the same few fonts.
namespace {
struct FontKey {
  LOGFONTW lf;
  // Orders descriptions by their raw bytes. That suits a map key only if unused bytes are equal
  // too, which CachedFont ensures by clearing the tail of the face name.
  bool operator<(const FontKey& o) const { return std::memcmp(&lf, &o.lf, sizeof lf) < 0; }
};
}  // namespace

namespace {
// The cache, and the last font SelectFontOnce put into each context. A flush deletes
// only fonts that no context holds: a font still selected is kept aside and deleted by
// a later flush, once its context has let it go (deleting it while selected would fail
// and leak it).
struct FontCache {
  std::map<FontKey, HFONT> fonts;
  // Fonts dropped from the map by a flush but not yet deleted.
  std::vector<HFONT> retired;
  std::map<HDC, HFONT> selected;

  // Forgets the contexts that let their font go (or are gone).
  void Prune() {
    // For a context that no longer exists GetCurrentObject returns null, which differs from the
    // recorded font, so its entry goes as well.
    std::erase_if(selected, [](const auto& s) { return GetCurrentObject(s.first, OBJ_FONT) != s.second; });
  }
  bool Held(HFONT font) const {
    return std::any_of(selected.begin(), selected.end(), [font](const auto& s) { return s.second == font; });
  }
  // Retired fonts count as owned too, since a context may still hold one or get it back.
  bool Owns(HFONT font) const {
    return std::any_of(fonts.begin(), fonts.end(), [font](const auto& f) { return f.second == font; }) ||
           std::find(retired.begin(), retired.end(), font) != retired.end();
  }
  void Flush() {
    for (auto& f : fonts) retired.push_back(f.second);
    fonts.clear();
    // Stale entries go first; otherwise Held would protect fonts that no context uses any more.
    Prune();
    // DeleteObject is called only for fonts that are not held, and a font leaves the list only if
    // the deletion succeeds; the others wait for the next flush.
    std::erase_if(retired, [this](HFONT f) { return !Held(f) && DeleteObject(f); });
  }
  void Selected(HDC dc, HFONT font) {
    if (Owns(font)) selected[dc] = font;
    else selected.erase(dc);  // the context's own font is back
    // Contexts destroyed with a cached font still selected leave entries behind; pruning above 256
    // clears those out between flushes.
    if (selected.size() > 256) Prune();
  }
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}
}  // namespace

HFONT CachedFont(const LOGFONTW& lf) {
  FontCache& cache = Fonts();
  FontKey key{};
  key.lf = lf;
  // Only the used part of the face name counts.
  size_t n = wcsnlen(lf.lfFaceName, LF_FACESIZE);
  // The key is compared byte by byte, so leftovers after the terminator would make equal fonts
  // differ. For "Arial" n is 5, and elements 5 to 31 become zero.
  std::fill(key.lf.lfFaceName + n, key.lf.lfFaceName + LF_FACESIZE, L'\0');
  auto it = cache.fonts.find(key);
  if (it != cache.fonts.end()) return it->second;
  // The flush comes before the new font is created, so that font cannot be among those retired. It
  // empties the whole map, and fonts still in use are created again on demand.
  if (cache.fonts.size() >= kFontCacheSize) cache.Flush();  // a bound for programs that keep changing fonts
  HFONT h = CreateFontIndirectW(&key.lf);
  cache.fonts.emplace(key, h);
  return h;
}

size_t RetiredFontCount() { return Fonts().retired.size(); }

// Returns the font that was replaced, or null when nothing changed: no context, no font, the font
// already selected, or a failed selection. Selecting through here keeps the cache's record of held
// fonts current.
HGDIOBJ SelectFontOnce(HDC dc, HFONT font) {
  if (!dc || !font || GetCurrentObject(dc, OBJ_FONT) == font) return nullptr;
  HGDIOBJ replaced = SelectObject(dc, font);
  if (replaced) Fonts().Selected(dc, font);
  return replaced;
}

GdiCanvas::GdiCanvas(HDC dc, bool restoreFont) : dc_(dc), restoreFont_(restoreFont) { SystemColors = &g_sys_colors; }

GdiCanvas::~GdiCanvas() { RestoreFont(); }

void GdiCanvas::UseFont(const LOGFONTW& lf) {
  HGDIOBJ replaced = SelectFontOnce(dc_, CachedFont(lf));
  // Only the first replaced font is the context's own; later ones are fonts this canvas selected
  // itself. With fonts A and then B over the original O, O is kept.
  if (replaced && !originalFont_) originalFont_ = replaced;
}

void GdiCanvas::RestoreFont() {
  // Going through SelectFontOnce also updates the cache's record, so the font used until now can
  // be deleted by a later flush.
  if (originalFont_ && restoreFont_ && dc_) SelectFontOnce(dc_, static_cast<HFONT>(originalFont_));
  originalFont_ = nullptr;
}

void GdiCanvas::FillRect(const TRect& r) {
  RECT rc = ToRECT(r);
  // The brush lives for this one call. The fill leaves out the right and bottom edges, as
  // FillRectInto does for bitmaps.
  HBRUSH b = CreateSolidBrush(ToColorRef(BrushColor));
  ::FillRect(dc_, &rc, b);
  DeleteObject(b);
}

void GdiCanvas::FrameRect(const TRect& r) {
  RECT rc = ToRECT(r);
  HBRUSH b = CreateSolidBrush(ToColorRef(BrushColor));
  ::FrameRect(dc_, &rc, b);
  DeleteObject(b);
}

TColor GdiCanvas::Pixel(int x, int y) {
  COLORREF c = GetPixel(dc_, x, y);
  // GetPixel reports CLR_INVALID for a point outside the clipping region; it reads as black, as in
  // BitmapCanvas.
  return c == CLR_INVALID ? clBlack : TColor(c & 0xFFFFFF);
}

void GdiCanvas::SetPixel(int x, int y, TColor rgb) { SetPixelV(dc_, x, y, ToColorRef(rgb)); }

int GdiCanvas::DrawText(std::u16string_view text, TRect& r, uint32_t flags) {
  UseFont(ToLogFont(Font));
  SetTextColor(dc_, ToColorRef(Font.Color()));
  SetBkColor(dc_, ToColorRef(BrushColor));
  SetBkMode(dc_, BrushClear ? TRANSPARENT : OPAQUE);
  RECT rc = ToRECT(r);
  // wchar_t is 16 bits wide on Windows, so the UTF-16 units are copied one for one, surrogate
  // pairs included.
  std::wstring w(text.begin(), text.end());
  int h = ::DrawTextW(dc_, w.c_str(), int(w.size()), &rc, flags);
  // DrawTextW changes the rectangle when it measures; the caller's rectangle is updated only in
  // that case.
  if (flags & kTfCalcRect) r = TRect{rc.left, rc.top, rc.right, rc.bottom};
  return h;
}

void GdiCanvas::TextOutClipped(int x, int y, std::u16string_view text, const TRect& clip, const TLogFontDesc& font,
                               TColor color) {
  UseFont(ToLogFont(font));
  SetTextColor(dc_, ToColorRef(color));
  int oldMode = SetBkMode(dc_, TRANSPARENT);
  RECT rc = ToRECT(clip);
  std::wstring w(text.begin(), text.end());
  ExtTextOutW(dc_, x, y, ETO_CLIPPED, &rc, w.c_str(), UINT(w.size()), nullptr);
  // SetBkMode returns 0 on failure; OPAQUE, the default mode of a context, is then set instead.
  SetBkMode(dc_, oldMode == 0 ? OPAQUE : oldMode);
}

TSize GdiCanvas::TextExtentIn(std::u16string_view text, const TLogFontDesc& font) {
  UseFont(ToLogFont(font));
  // Zeroed first, so a failed measurement yields an extent of 0 x 0.
  SIZE sz{};
  std::wstring w(text.begin(), text.end());
  GetTextExtentPoint32W(dc_, w.c_str(), int(w.size()), &sz);
  return TSize{int(sz.cx), int(sz.cy)};
}

void GdiCanvas::Draw(int x, int y, const TBitmap& bmp) {
  if (bmp.Empty()) return;
  if (FullyOpaque(bmp)) {
    PutPixels(dc_, x, y, bmp.Width(), bmp.Height(), bmp.Pixels().data());
    return;
  }
  // Pixels that do not show must keep the background, so the area is read, the picture is laid
  // over it in memory, and the result is written back in one piece.
  TBitmap under = GetPixels(dc_, x, y, bmp.Width(), bmp.Height());
  DrawBitmapInto(under, 0, 0, bmp);
  PutPixels(dc_, x, y, under.Width(), under.Height(), under.Pixels().data());
}

void GdiCanvas::StretchDraw(const TRect& d, const TBitmap& bmp) {
  int w = RectWidth(d), h = RectHeight(d);
  if (w <= 0 || h <= 0 || bmp.Empty()) return;
  // An opaque picture overwrites each pixel of the buffer, so a blank one will do; otherwise the
  // buffer starts as a copy of the destination.
  TBitmap under = FullyOpaque(bmp) ? TBitmap(w, h) : GetPixels(dc_, d.Left, d.Top, w, h);
  StretchBitmapInto(under, TRect{0, 0, w, h}, bmp);
  PutPixels(dc_, d.Left, d.Top, w, h, under.Pixels().data());
}

void GdiCanvas::CopyRect(const TRect& dest, const TBitmap& bmp, const TRect& src) {
  TRect s{std::max(src.Left, 0), std::max(src.Top, 0), std::min(src.Right, bmp.Width()),
          std::min(src.Bottom, bmp.Height())};
  int w = RectWidth(s), h = RectHeight(s);
  if (w <= 0 || h <= 0) return;
  // The destination moves by as much as clipping cut off the source. With src.Left -3 and
  // dest.Left 10, the copy starts at source column 0 and lands at 13. Only dest's top-left corner
  // is used, so nothing is scaled.
  int dx = dest.Left + (s.Left - src.Left), dy = dest.Top + (s.Top - src.Top);
  // Full-width rows lie one after another in the bitmap and can be passed on directly; a narrower
  // part has to be packed first, because PutPixels expects rows exactly w pixels long.
  if (s.Left == 0 && w == bmp.Width()) {
    PutPixels(dc_, dx, dy, w, h, bmp.Pixels().data() + size_t(s.Top) * size_t(bmp.Width()));
    return;
  }
  std::vector<uint32_t> part(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    std::copy_n(bmp.Pixels().data() + size_t(s.Top + y) * size_t(bmp.Width()) + size_t(s.Left), size_t(w),
                part.data() + size_t(y) * size_t(w));
  PutPixels(dc_, dx, dy, w, h, part.data());
}

void GdiCanvas::DrawEdge(const TRect& r, uint32_t edge, uint32_t flags) {
  // The platform call may adjust the rectangle it is given, so it works on a copy and the caller's
  // stays as it was.
  RECT rc = ToRECT(r);
  ::DrawEdge(dc_, &rc, edge, flags);
}

TBitmap GdiCanvas::CheckMarkBitmap() {
  static TBitmap cached;
  static bool loaded = false;
  if (!loaded) {
    // Set before the attempt, so the system bitmap is looked up once, whether or not it loads.
    loaded = true;
    HBITMAP check = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
    BITMAP info{};
    if (check && GetObjectW(check, sizeof info, &info)) {
      HDC screen = GetDC(nullptr);
      HDC src = CreateCompatibleDC(screen);
      HGDIOBJ oldSrc = SelectObject(src, check);
      TBitmap plain(info.bmWidth, info.bmHeight);
      BITMAPINFO bi = TopDownInfo(info.bmWidth, info.bmHeight);
      void* bits = nullptr;
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      HGDIOBJ oldMem = SelectObject(mem, dib);
      // When a monochrome bitmap is copied to a colour context, its 0 bits take the destination's
      // text colour and its 1 bits the background colour. These two settings therefore give a
      // black mark on white.
      SetTextColor(mem, RGB(0, 0, 0));
      SetBkColor(mem, RGB(255, 255, 255));
      BitBlt(mem, 0, 0, info.bmWidth, info.bmHeight, src, 0, 0, SRCCOPY);
      GdiFlush();
      const uint32_t* p = static_cast<const uint32_t*>(bits);
      for (size_t i = 0; i < plain.Pixels().size(); ++i) plain.Pixels()[i] = p[i] & 0xFFFFFF;
      SelectObject(mem, oldMem);
      DeleteObject(dib);
      DeleteDC(mem);
      SelectObject(src, oldSrc);
      DeleteDC(src);
      ReleaseDC(nullptr, screen);
      DeleteObject(check);
      cached = plain;
    } else {
      cached = PlainCheckBitmap();
    }
  }
  // The mark in the button text colour, white around it (the transparent colour).
  TBitmap out = cached;
  TColor ink = RGBOf(clBtnText);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x)
      if (out.PixelColor(x, y) != clWhite) out.SetPixelColor(x, y, ink);
  out.SetTransparentColor(clWhite);
  out.SetTransparent(true);
  return out;
}

// Drawing reaches bmp only when the returned canvas is destroyed; until then bmp keeps its old
// pixels, and changes made to it directly are overwritten.
std::unique_ptr<TCanvas> GdiCanvas::CanvasOnBitmap(TBitmap& bmp) { return std::make_unique<GdiBitmapCanvas>(bmp); }

}  // namespace vr::win
