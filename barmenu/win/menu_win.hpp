// The bar menus on Win32: a GDI canvas, the system colours, the real menu handle
// built from the model (owner-drawn items carry their model item), the popup run, the
// owner-draw messages and a plain text painter that stands in until the full item
// drawing is there.
#pragma once

#include <windows.h>

#include "barmenu/bar_menus.hpp"
#include "barmenu/menus.hpp"

namespace vr::win {

// A canvas over a device context (not owned). The font a text operation needs is selected
// into the context when it is not selected already, and stays selected for the next one;
// the context's own font comes back when the canvas goes (restoreFont false leaves the
// last font selected, for a context of our own that measures many items). Selecting a
// font is costly on some platforms (Wine reads the X resources at every selection).
class GdiCanvas : public TCanvas {
 public:
  explicit GdiCanvas(HDC dc, bool restoreFont = true);
  ~GdiCanvas() override;
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;
  void UseFont(const LOGFONTW& lf);
  TSize TextExtent(std::u16string_view text) override;
  uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(dc_); }
  HDC Dc() const { return dc_; }

  // Drawing operations (gdi_canvas_win.cpp).
  void FillRect(const TRect& r) override;
  void FrameRect(const TRect& r) override;
  TColor Pixel(int x, int y) override;
  void SetPixel(int x, int y, TColor rgb) override;
  int DrawText(std::u16string_view text, TRect& r, uint32_t flags) override;
  void TextOutClipped(int x, int y, std::u16string_view text, const TRect& clip, const TLogFontDesc& font,
                      TColor color) override;
  TSize TextExtentIn(std::u16string_view text, const TLogFontDesc& font) override;
  void Draw(int x, int y, const TBitmap& bmp) override;
  void StretchDraw(const TRect& dest, const TBitmap& bmp) override;
  void CopyRect(const TRect& dest, const TBitmap& bmp, const TRect& src) override;
  void DrawEdge(const TRect& r, uint32_t edge, uint32_t flags) override;
  TBitmap CheckMarkBitmap() override;
  std::unique_ptr<TCanvas> CanvasOnBitmap(TBitmap& bmp) override;

 protected:
  // Puts the context's own font back (before a derived canvas frees its context).
  void RestoreFont();
  HDC dc_;

 private:
  HGDIOBJ originalFont_ = nullptr;
  bool restoreFont_;
};

LOGFONTW ToLogFont(const TFont& font);
// A font of that description, created once and kept (do not delete it). The cache holds
// kFontCacheSize fonts; the next new one empties it, deleting the fonts no context holds
// (a font SelectFontOnce left selected is deleted by a later flush, once let go).
constexpr size_t kFontCacheSize = 64;
HFONT CachedFont(const LOGFONTW& lf);
// Fonts of earlier flushes still selected into a context when last looked at.
size_t RetiredFontCount();
// Selects font into dc unless it is the selected one already; the font it replaced, or
// nullptr when nothing changed.
HGDIOBJ SelectFontOnce(HDC dc, HFONT font);
LOGFONTW ToLogFont(const TLogFontDesc& desc);
// The system's menu font as a font description.
TFont SystemMenuFont();

class Win32SystemColors : public ISystemColors {
 public:
  TColor SysColor(int index) const override;
};
// COLORREF of a model colour (system colours resolved now).
COLORREF ToColorRef(TColor c);

// The owner-draw state of a DRAWITEMSTRUCT as the model's set.
TOwnerDrawState OwnerDrawStateOf(UINT itemState);

// Builds a window-system menu from the model (after the menu's review of accelerators
// and separators): a popup menu for a TPopupMenu, a menu bar otherwise. Items left out
// by the review or hidden are not added. Owner-drawn menus give every item
// MFT_OWNERDRAW and the model item as its item data.
HMENU BuildMenuHandle(TMenu& menu);

// The window system side of one menu: keeps its handle and runs its popups with the
// given window as owner (the window receives WM_MEASUREITEM and WM_DRAWITEM, which
// its window procedure hands to HandleMenuOwnerDraw).
class Win32MenuPlatform : public IMenuPlatform {
 public:
  explicit Win32MenuPlatform(HWND owner) : owner_(owner) {}
  ~Win32MenuPlatform() override;
  Win32MenuPlatform(const Win32MenuPlatform&) = delete;
  Win32MenuPlatform& operator=(const Win32MenuPlatform&) = delete;

  void RebuildMenu(TMenu& menu) override;
  void Popup(TMenu& menu, int x, int y) override;
  TPoint CursorPos() override;
  void DrawMenuBar(TMenu& menu) override;

  HMENU Handle() const { return handle_; }
  // The command chosen in the last popup (0 = none).
  UINT LastCommand() const { return last_command_; }

 private:
  HWND owner_;
  HMENU handle_ = nullptr;
  UINT last_command_ = 0;
};

// WM_MEASUREITEM and WM_DRAWITEM of owner-drawn menu items: calls the item's measure
// and draw handlers (the bar menus' item handlers) with a canvas over the item's
// device context. True when the message was a menu item's.
bool HandleMenuOwnerDraw(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

// A plain painter for bar menu items: platform text and colours, the side-bar strip
// filled with its start colour, the model's hooks (draw module, measure events,
// translucency, flat frame). Installed with InstallTextItemPainter.
class TextItemPainter : public IBarMenuItemPainter {
 public:
  void MeasureItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                   bool barVisible) override;
  void DrawItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect, TOwnerDrawState state,
                bool barVisible) override;
};
void InstallTextItemPainter();

}  // namespace vr::win
