/*
 * Copies screen pixels through GDI into .bmp files and reads and compares single colours. The
 * helpers for the whole screen and for one window return early when no folder is set; otherwise
 * both pass a rectangle and a path to the same saving function. Pixels come from the screen, not
 * from the window, so whatever covers a window is in its picture too.
 */
#include "win/support/screenshots.hpp"

#include <cstdio>
#include <cstdlib>

namespace vr::testsupport {

namespace {
std::string ShotDir() {
  const char* dir = std::getenv("VR_SHOT_DIR");
  // A variable that is set but empty counts as not set.
  return dir && *dir ? std::string(dir) : std::string();
}
}  // namespace

std::string ShotPath(const std::string& name) {
  const std::string dir = ShotDir();
  return dir.empty() ? name : dir + "\\" + name;
}

bool SaveScreen(const RECT& r, const std::string& path) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up, as a .bmp file keeps it
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  // GDI may batch its calls; the flush completes the copy before bits is read directly.
  GdiFlush();
  // Each .bmp row is padded to a multiple of 4 bytes: w = 5 needs 15 bytes and gets 16.
  const DWORD stride = DWORD((w * 3 + 3) & ~3);
  const DWORD size = stride * DWORD(h);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof(BITMAPINFOHEADER);
  fh.bfSize = fh.bfOffBits + size;
  bool ok = false;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         std::fwrite(bits, 1, size, f) == size;
    std::fclose(f);
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

void Screenshot(const std::string& name) {
  if (ShotDir().empty()) return;
  SaveScreen(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, ShotPath(name + ".bmp"));
}

void ShotWindow(HWND hwnd, const char* name) {
  if (ShotDir().empty() || !hwnd) return;
  // Twenty rounds with 10 ms sleeps: the loop handles this thread's messages, and the sleeps give
  // a window of another thread time to paint.
  for (int i = 0; i < 20; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(10);
  }
  GdiFlush();
  RECT r{};
  GetWindowRect(hwnd, &r);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  SaveScreen(r, ShotPath(std::string(name) + "-" + std::to_string(dpi) + ".bmp"));
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return c;
}

bool Near(COLORREF a, COLORREF b, int tol) {
  // Channels are compared one by one: reds 10 and 13 match with tol 3, not with tol 2.
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(GetRValue(a), GetRValue(b)) <= tol && d(GetGValue(a), GetGValue(b)) <= tol &&
         d(GetBValue(a), GetBValue(b)) <= tol;
}

}  // namespace vr::testsupport
