// Measuring and drawing every item of a 200-item bar popup (side bar with gradient,
// separators with fading lines) on a bitmap canvas: the portable part of a popup's
// drawing. The Wine program bench_win_menu_draw times the same with GDI.
#include <benchmark/benchmark.h>

#include "barmenu/item_drawing.hpp"

namespace {

void BM_Popup200(benchmark::State& state) {
  using namespace vr;
  TBcBarPopupMenu menu;
  menu.Separators().SetFade(true);
  for (int i = 0; i < 200; ++i) {
    if (i % 10 == 9) menu.Items().Add(u"-").SetHint(i % 20 == 19 ? u"Group" : u"");
    else menu.Items().Add(u"Menu item");
  }
  TBitmap screen(300, 200 * 20);
  BitmapCanvas canvas(screen);
  TBarMenuItemPainter painter;
  for (auto _ : state) {
    menu.GetBarProtected().SetUpdatePopupHeight(true);
    std::vector<int> heights;
    for (int i = 0; i < 200; ++i) {
      int w = 100, h = 18;
      painter.MeasureItem(menu, menu.Items().Items(i), canvas, w, h, true);
      heights.push_back(h);
    }
    int y = 0;
    for (int i = 0; i < 200; ++i) {
      painter.DrawItem(menu, menu.Items().Items(i), canvas, TRect{0, y, 300, y + heights[size_t(i)]}, 0, true);
      y += heights[size_t(i)];
    }
    benchmark::DoNotOptimize(screen.Pixels().data());
    canvas.Texts.clear();
  }
}
BENCHMARK(BM_Popup200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
