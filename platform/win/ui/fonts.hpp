// The program's one font cache. A font is asked for by its face, size and style and by
// the DPI it is drawn at; the cache makes it once and keeps it for the program's life,
// so a window never deletes a font and a font handed to a control stays valid. Sizes in
// points follow the DPI as the system does (points x dpi / 72); sizes in pixels are
// design pixels at 96 DPI and are scaled to the DPI as well.
#pragma once

#include <windows.h>

#include <string>

namespace vr::ui {

enum class FontUnit { Points, Pixels };

struct FontSpec {
  std::wstring face = L"Tahoma";
  int size = 8;
  FontUnit unit = FontUnit::Points;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool fixedPitch = false;  // where the face is missing, the system's choice is fixed-pitch too
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

inline FontSpec PointFont(std::wstring face, int points, bool bold = false) {
  return FontSpec{std::move(face), points, FontUnit::Points, bold};
}
inline FontSpec FixedPitchFont(std::wstring face, int points) {
  FontSpec spec = PointFont(std::move(face), points);
  spec.fixedPitch = true;
  return spec;
}
inline FontSpec PixelFont(std::wstring face, int designPixels, bool bold = false) {
  return FontSpec{std::move(face), designPixels, FontUnit::Pixels, bold};
}

// The cell height (negative LOGFONT height) of the font at dpi.
int FontHeight(const FontSpec& spec, UINT dpi);
// The cached font; never delete it.
HFONT Font(const FontSpec& spec, UINT dpi);
// The system's message font (the platform's Screen.MessageFont) at dpi.
HFONT MessageFont(UINT dpi);
// The face and point size of the system's message font.
FontSpec MessageFontSpec();

// Text measured in a font: width and height of one line.
SIZE MeasureText(HFONT font, std::wstring_view text);
// The average character width (the 52 letters A-Z a-z divided by 52) and the character
// height of a font: the base of dialog units.
SIZE AverageCharSize(HFONT font);

}  // namespace vr::ui
