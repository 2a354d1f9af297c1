/*
 * Turns a picture file into a TBitmap by having LoadImageW open it and GetDIBits copy its pixels
 * out. Paths ending in .ico go through the icon route, which combines colour and mask into one
 * alpha channel; other paths are loaded as plain bitmaps without alpha. Both routes release their
 * GDI handles before they build the result or throw, and failures leave through Fail as
 * EImageLoadError.
 */
#include "barmenu/win/image_loader_win.hpp"

#include <windows.h>

#include <vector>

#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"

namespace vr::win {

namespace {

[[noreturn]] void Fail(const std::u16string& path, DWORD code) {
  std::u16string msg = u"Cannot load the picture \"" + path + u"\"";
  if (code != 0) msg += u": " + SystemErrorMessage(code);
  throw EImageLoadError(msg);
}

// The pixels of a bitmap handle as 32-bit top-down rows.
bool ReadPixels(HBITMAP bmp, int& w, int& h, std::vector<uint32_t>& out) {
  BITMAP info{};
  if (!GetObjectW(bmp, sizeof info, &info)) return false;
  w = info.bmWidth;
  h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height asks for top-down rows, so that pixel (x, y) sits at index y * w + x.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // 32-bit rows need no padding, so w * h elements hold the whole image.
  out.assign(size_t(w) * size_t(h), 0);
  HDC dc = GetDC(nullptr);
  int lines = GetDIBits(dc, bmp, 0, UINT(h), out.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return lines == h;
}

bool EndsWithNoCase(const std::u16string& s, std::u16string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return SameTextAscii(std::u16string_view(s).substr(s.size() - suffix.size()), suffix);
}

}  // namespace

TBitmap Win32ImageLoader::LoadPicture(const std::u16string& path, int iconSize) {
  std::wstring wpath = W(path);
  if (EndsWithNoCase(path, u".ico")) {
    // With iconSize 0 the icon is loaded at its own size in the file.
    HICON icon = static_cast<HICON>(
        LoadImageW(nullptr, wpath.c_str(), IMAGE_ICON, iconSize, iconSize, LR_LOADFROMFILE));
    if (!icon) Fail(path, GetLastError());
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii)) {
      // The error code is read first because DestroyIcon may overwrite it.
      DWORD e = GetLastError();
      DestroyIcon(icon);
      Fail(path, e);
    }
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> color, mask;
    // A monochrome icon has no colour bitmap and is rejected here. GetIconInfo hands out copies of
    // both bitmaps, which must be deleted apart from the icon.
    bool ok = ii.hbmColor && ReadPixels(ii.hbmColor, w, h, color) && ReadPixels(ii.hbmMask, mw, mh, mask);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    DestroyIcon(icon);
    // The loop below indexes the mask with the colour image's width, so the widths must match and
    // the mask needs at least h rows; extra rows are ignored.
    if (!ok || mw != w || mh < h) Fail(path, 0);
    TBitmap bmp(w, h);
    bool anyAlpha = false;
    for (uint32_t p : color) anyAlpha = anyAlpha || (p >> 24) != 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t p = color[size_t(y) * size_t(w) + size_t(x)];
        if (!anyAlpha) {
          // No alpha in the image: the mask says which pixels are transparent (white = see-through).
          bool seeThrough = (mask[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != 0;
          // Colour 0x00336699 becomes 0xFF336699 under a black mask pixel and stays 0x00336699,
          // fully transparent, under a white one.
          p = (p & 0xFFFFFF) | (seeThrough ? 0u : 0xFF000000u);
        }
        bmp.SetPixel(x, y, p);
      }
    bmp.SetHasAlpha(true);
    return bmp;
  }
  HBITMAP hbmp = static_cast<HBITMAP>(
      LoadImageW(nullptr, wpath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!hbmp) Fail(path, GetLastError());
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  bool ok = ReadPixels(hbmp, w, h, px);
  DeleteObject(hbmp);
  if (!ok) Fail(path, 0);
  TBitmap bmp(w, h);
  for (size_t i = 0; i < px.size(); ++i) px[i] &= 0xFFFFFF;  // a plain bitmap's fourth byte means nothing
  bmp.Pixels() = std::move(px);
  return bmp;
}

}  // namespace vr::win
