// Benchmark: measuring and drawing every item of a 200-item tray popup (side bar with
// caption, separators, glyphs, the tray look of mode 2), through the same owner-draw
// messages the popup window sends, into a memory device context. Prints the figures.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "win/support/message_box_stubs.hpp"
#include "barmenu/win/layered_windows_win.hpp"
#include "barmenu/win/menu_win.hpp"
#include "shell/ini_sections.hpp"
#include "shell/settings_store.hpp"
#include "shell/tray_drawing.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/win/tray_drawing_win.hpp"

using namespace vr;

namespace {
using NoBoxes = vr::testsupport::CountingMessageBoxes;
}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IONBF, 0);
  win::InitBarMenusPlatform();
  shell::win::WinRegistry reg;
  shell::win::WinDataProtection prot;
  shell::SettingsStore store(reg, prot, u"VrDrawingBench");
  store.WriteCustomDefaults();
  MemIniFile ini;
  shell::WriteIniDefaults(ini, false);
  NoBoxes boxes;
  shell::TrayMenuDrawing drawing(boxes, [] {});
  drawing.Refresh(&store, ini);

  TBcBarPopupMenu left, right;
  right.Bar().BarCaption().SetCaption(u"Vantorel Right Bar");
  right.Bar().SetGradientStyle(TGradientStyle::gsVertical);
  TImageList images;
  TBitmap glyph(16, 16, 0x00AA00);
  images.Add(glyph);
  right.SetImages(&images);
  for (int i = 0; i < 200; ++i) {
    if (i % 10 == 9) {
      right.Items().Add(u"-").SetHint(i % 20 == 19 ? u"Group" : u"");
      continue;
    }
    TMenuItem& it = right.Items().Add(u"Menu item number " + std::u16string(1, char16_t(u'A' + i % 26)));
    if (i % 3 == 0) it.SetImageIndex(0);
  }
  right.RethinkItems();
  shell::win::InstallTrayMenuDrawing(drawing, left, right);

  HDC screen = GetDC(nullptr);
  const int width = 320, maxHeight = 200 * 40;
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, maxHeight);
  HGDIOBJ old = SelectObject(mem, bmp);

  std::vector<double> runs, measures;
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  for (int run = 0; run < 30; ++run) {
    right.GetBarProtected().SetUpdatePopupHeight(true);  // a new popup: measure and paint the bar again
    LARGE_INTEGER t0, t1, tm;
    QueryPerformanceCounter(&t0);
    std::vector<int> heights;
    int itemWidth = 0;
    for (int i = 0; i < right.Items().Count(); ++i) {
      MEASUREITEMSTRUCT mis{};
      mis.CtlType = ODT_MENU;
      mis.itemData = reinterpret_cast<ULONG_PTR>(&right.Items().Items(i));
      LRESULT r = 0;
      win::HandleMenuOwnerDraw(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis), r);
      heights.push_back(int(mis.itemHeight));
      itemWidth = std::max(itemWidth, int(mis.itemWidth));
    }
    QueryPerformanceCounter(&tm);
    int y = 0;
    for (int i = 0; i < right.Items().Count(); ++i) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_MENU;
      dis.itemData = reinterpret_cast<ULONG_PTR>(&right.Items().Items(i));
      dis.hDC = mem;
      dis.rcItem = RECT{0, y, std::min(itemWidth, width), y + heights[size_t(i)]};
      dis.itemState = (i == 5) ? ODS_SELECTED : 0;
      LRESULT r = 0;
      win::HandleMenuOwnerDraw(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis), r);
      y += heights[size_t(i)];
    }
    QueryPerformanceCounter(&t1);
    runs.push_back(double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart));
    measures.push_back(double(tm.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart));
  }
  std::sort(runs.begin(), runs.end());
  std::sort(measures.begin(), measures.end());
  std::printf("menu_draw_bench: 200 items measured and drawn: min %.2f ms, median %.2f ms, max %.2f ms (30 runs)\n",
              runs.front(), runs[runs.size() / 2], runs.back());
  std::printf("menu_draw_bench: of which measuring: median %.2f ms\n", measures[measures.size() / 2]);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return 0;
}
