/*
 * Joins the core item painter to real popup windows by turning the model's integer handles into
 * Win32 ones and forwarding to the window functions of this namespace.
 */
#include "barmenu/win/item_painter_win.hpp"

#include "barmenu/win/layered_windows_win.hpp"

namespace vr::win {

uint64_t Win32MenuWindowOps::WindowOf(TCanvas& canvas) {
  HDC dc = reinterpret_cast<HDC>(canvas.Handle());
  // A memory context belongs to no window and also gives 0.
  return dc ? reinterpret_cast<uint64_t>(WindowFromDC(dc)) : 0;
}

bool Win32MenuWindowOps::ClientHeight(uint64_t window, int& height) {
  RECT rc{};
  if (!window || !GetClientRect(reinterpret_cast<HWND>(window), &rc)) return false;
  height = rc.bottom - rc.top;
  return true;
}

void Win32MenuWindowOps::ApplyTranslucency(IBarMenusIntf& menu, uint64_t window) {
  win::ApplyTranslucency(menu.GetMenu(), reinterpret_cast<HWND>(window), menu.GetOpacity());
}

void Win32MenuWindowOps::ApplyFlatFrame(IBarMenusIntf& menu, uint64_t window) {
  win::ApplyFlatFrame(menu, reinterpret_cast<HWND>(window));
}

namespace {
Win32MenuWindowOps g_ops;
// Keeps the address of g_ops, which therefore has to be defined first.
TBarMenuItemPainter g_painter(&g_ops);
}  // namespace

IBarMenuItemPainter& BarMenuPainter() { return g_painter; }
void InstallBarMenuItemPainter() { SetBarMenuItemPainter(&g_painter); }

}  // namespace vr::win
