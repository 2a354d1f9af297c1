// Timing of the PDF window under Wine (run by scripts/bench.sh): a 200-page document
// opened until its first page is on the screen, and a page change until the next page is.
// Writes the document to the path given (for the native baseline run on the same file).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/pdf_maker.hpp"
#include "platform/strings.hpp"
#include "shell/win/pdf_window_win.hpp"
#include "win/support/screenshots.hpp"

using namespace vr;
using namespace vr::shell::win;

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// Handles messages and reads the screen until p shows colour (or 10 s have passed).
bool WaitColour(POINT p, COLORREF colour) {
  const double end = Now() + 10000;
  while (Now() < end) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (testsupport::Near(testsupport::ScreenPixel(p.x, p.y), colour, 8)) return true;
  }
  return false;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string path = argc > 1 ? argv[1] : "bench_200_pages.pdf";
  // US Letter pages of alternating colours, each with a line of text.
  std::vector<fakes::SolidPage> pages;
  for (int i = 0; i < 200; ++i)
    pages.push_back({i % 2 ? 0x3060C0u : 0xE0A020u, 612, 792, "Page " + std::to_string(i + 1) + " of the manual"});
  std::ofstream(path, std::ios::binary) << fakes::MakeSolidPdf(pages);
  const std::u16string file = Utf8ToUtf16(path);
  const COLORREF first = RGB(0xE0, 0xA0, 0x20), second = RGB(0x30, 0x60, 0xC0);

  TFormPdf form(GetModuleHandleW(nullptr), u"");
  std::vector<double> opens, changes;
  for (int run = 0; run < 5; ++run) {
    // Another document in between, so that each open starts from nothing.
    form.Open(u"Manual", u"");
    const double t0 = Now();
    form.Open(u"Manual", file);
    const auto shown = form.Viewer().Pages().VisiblePages();
    if (shown.empty()) {
      std::printf("the document did not open: %s\n", Utf16ToUtf8(form.Viewer().Message()).c_str());
      return 1;
    }
    const RECT area = form.Viewer().PageArea();
    // Low in the part of page 1 in sight, away from its text.
    const int bottom = std::min<int>(shown[0].box.bottom, area.bottom - area.top);
    POINT p{area.left + (shown[0].box.left + shown[0].box.right) / 2, area.top + bottom - 20};
    ClientToScreen(form.Viewer().Handle(), &p);
    if (!WaitColour(p, first)) {
      std::printf("page 1 did not show\n");
      return 1;
    }
    opens.push_back(Now() - t0);

    HWND next = FindWindowExW(form.Handle(), nullptr, L"Button", L"Next Page");
    const double t1 = Now();
    SendMessageW(next, BM_CLICK, 0, 0);
    if (!WaitColour(p, second)) {
      std::printf("page 2 did not show\n");
      return 1;
    }
    changes.push_back(Now() - t1);
  }
  std::printf("open until page 1 shows: median %.1f ms; page change: median %.1f ms\n", Median(opens),
              Median(changes));
  std::printf("RESULT pdf_open_200 %.3f\n", Median(opens));
  std::printf("RESULT pdf_page_change %.3f\n", Median(changes));
  return 0;
}
