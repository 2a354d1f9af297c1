/*
 * Turns font descriptions into GDI fonts for a given DPI and keeps them in one process-wide cache
 * behind a mutex. Font looks up the description together with the DPI and creates the font only on
 * a miss, so equal requests share a handle. Callers must not delete it, since the cache goes on
 * handing it out.
 */
#include "platform/win/ui/fonts.hpp"

#include <map>
#include <mutex>
#include <tuple>

#include "platform/win/ui/dpi.hpp"

namespace vr::ui {

namespace {

struct Key {
  FontSpec spec;
  UINT dpi;
  bool operator<(const Key& o) const {
    return std::tie(spec.face, spec.size, spec.unit, spec.bold, spec.italic, spec.underline, spec.fixedPitch, dpi) <
           std::tie(o.spec.face, o.spec.size, o.spec.unit, o.spec.bold, o.spec.italic, o.spec.underline,
                    o.spec.fixedPitch, o.dpi);
  }
};

std::mutex& CacheLock() {
  static std::mutex m;
  return m;
}
std::map<Key, HFONT>& Cache() {
  static auto* cache = new std::map<Key, HFONT>();  // lives until the process ends
  return *cache;
}

}  // namespace

// Negative, so that GDI matches the character height without internal leading rather than the cell
// height. 8 points at 96 DPI give 8 * 96 / 72 = 10.67, so -11.
int FontHeight(const FontSpec& spec, UINT dpi) {
  if (spec.unit == FontUnit::Points) return -MulDiv(spec.size, static_cast<int>(dpi), 72);
  return -Scale(spec.size, dpi);
}

HFONT Font(const FontSpec& spec, UINT dpi) {
  std::lock_guard<std::mutex> g(CacheLock());
  auto& cache = Cache();
  const Key key{spec, dpi};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = FontHeight(spec, dpi);
  lf.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = spec.italic;
  lf.lfUnderline = spec.underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  if (spec.fixedPitch) lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  // Copies at most 31 characters and the closing zero; a longer face name is cut.
  lstrcpynW(lf.lfFaceName, spec.face.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  // The stock font is cached under the key as well, so a failed creation is not tried again.
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  cache.emplace(key, font);
  return font;
}

FontSpec MessageFontSpec() {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  FontSpec spec = PointFont(L"Tahoma", 8);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    spec.face = ncm.lfMessageFont.lfFaceName;
    const int height = ncm.lfMessageFont.lfHeight < 0 ? -ncm.lfMessageFont.lfHeight : ncm.lfMessageFont.lfHeight;
    // Pixels at the system's DPI back to points, so Font can scale them to another DPI: 12 pixels
    // at 96 give 9.
    if (height > 0) spec.size = MulDiv(height, 72, static_cast<int>(SystemDpi()));
  }
  return spec;
}

HFONT MessageFont(UINT dpi) { return Font(MessageFontSpec(), dpi); }

SIZE MeasureText(HFONT font, std::wstring_view text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &s);
  // Empty text measures 0 x 0; the font's height is put in so that a blank line still takes up
  // room.
  if (text.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    s.cy = tm.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return s;
}

SIZE AverageCharSize(HFONT font) {
  const SIZE s = MeasureText(font, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The mean over the 52 letters, rounded down: a width of 365 gives 7.
  return SIZE{s.cx / 52, s.cy};
}

}  // namespace vr::ui
