// Benchmark: a 200-item tray popup (side bar with caption, separators, glyphs, the tray
// look of mode 2).
// - handlers: the look's check for edits that a popup makes first (the per-user key's and the
//   .ini file's last-write marks), then every item measured and drawn through the same
//   owner-draw messages the popup window sends, into a memory device context, beside the same
//   items measured and drawn as the system draws a plain popup's items (the baseline);
// - after an edit: the same once the look was edited (a registry value written), so that the
//   popup takes the look again from the registry and the .ini file first;
// - shown: the popup opened by the window system until it is on screen and idle (from the
//   call to the menu loop's first WM_ENTERIDLE), beside a plain popup of the same items
//   (the system's own drawing) opened the same way in the same run: the baseline.
// Prints the medians of 30 runs each.   bench_win_menu_draw [--profile]  (--profile: where the
// handlers' time goes)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "win/support/message_box_stubs.hpp"
#include "barmenu/win/layered_windows_win.hpp"
#include "barmenu/win/menu_win.hpp"
#include "shell/ini_sections.hpp"
#include "shell/settings_store.hpp"
#include "shell/tray_drawing.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/win/tray_drawing_win.hpp"
#include "win/profiler/sampling_profiler.hpp"

using namespace vr;

namespace {
using NoBoxes = vr::testsupport::CountingMessageBoxes;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

LARGE_INTEGER g_shownAt;
bool g_shown = false;

// The popups' owner: owner-drawn items are measured and drawn here; the first idle moment
// of the menu loop (the popup is on screen and painted) ends the popup.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (win::HandleMenuOwnerDraw(msg, wp, lp, r)) return r;
  if (msg == WM_ENTERIDLE && wp == MSGF_MENU && !g_shown) {
    QueryPerformanceCounter(&g_shownAt);
    g_shown = true;
    EndMenu();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Milliseconds from asking for the popup until it is on screen.
template <typename ShowFn>
double TimeShown(HWND owner, ShowFn show) {
  SetForegroundWindow(owner);
  g_shown = false;
  LARGE_INTEGER t0, freq;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  show();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  if (!g_shown) return -1;
  return double(g_shownAt.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);
}
}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const bool profile = argc > 1 && std::string(argv[1]) == "--profile";
  win::InitBarMenusPlatform();
  shell::win::WinRegistry reg;
  shell::win::WinDataProtection prot;
  shell::SettingsStore store(reg, prot, u"VrDrawingBench");
  store.WriteCustomDefaults();
  wchar_t tempDir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tempDir);
  const std::u16string iniPath = reinterpret_cast<const char16_t*>(tempDir) + std::u16string(u"VrDrawingBench.ini");
  MemIniFile ini(iniPath);
  shell::WriteIniDefaults(ini, true);
  NoBoxes boxes;
  shell::TrayMenuDrawing drawing(boxes, [] {});
  const std::u16string lookKey = store.KeyPath(u"Custom");
  drawing.SetLookSource({[&] { return shell::win::TrayLookChangeMark(lookKey, iniPath); },
                         [&] {
                           MemIniFile now(iniPath);
                           return shell::TakeTrayLook(&store, now);
                         }});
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

  std::vector<double> runs, measures, plainRuns, editedRuns, takes;
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  testsupport::SamplingProfiler profiler;
  // One popup's owner drawing, from the look's check on; returns the milliseconds of the
  // whole and, in takeMs and measureMs, those up to the end of the check and of the measuring.
  auto handlers = [&](double& takeMs, double& measureMs) {
    right.GetBarProtected().SetUpdatePopupHeight(true);  // a new popup: measure and paint the bar again
    LARGE_INTEGER t0, t1, tt, tm;
    QueryPerformanceCounter(&t0);
    drawing.TakeLookIfChanged();
    QueryPerformanceCounter(&tt);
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
    const auto ms = [&](LARGE_INTEGER a, LARGE_INTEGER b) {
      return double(b.QuadPart - a.QuadPart) * 1000.0 / double(freq.QuadPart);
    };
    takeMs = ms(t0, tt);
    measureMs = ms(t0, tm);
    return ms(t0, t1);
  };
  for (int run = 0; run < 30; ++run) {
    // The baseline: the same items as the system draws a plain popup's items (each caption
    // measured in the menu font, then background and caption or the separator's edge).
    {
      LARGE_INTEGER p0, p1;
      QueryPerformanceCounter(&p0);
      NONCLIENTMETRICSW ncm{};
      ncm.cbSize = sizeof ncm;
      SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
      HFONT menuFont = CreateFontIndirectW(&ncm.lfMenuFont);
      HGDIOBJ oldFont = SelectObject(mem, menuFont);
      std::vector<int> heights;
      for (int i = 0; i < right.Items().Count(); ++i) {
        std::wstring text(right.Items().Items(i).Caption().begin(), right.Items().Items(i).Caption().end());
        SIZE sz{};
        GetTextExtentPoint32W(mem, text.c_str(), int(text.size()), &sz);
        heights.push_back(right.Items().Items(i).IsLine() ? 9 : std::max<int>(sz.cy + 4, 19));
      }
      int y = 0;
      SetBkMode(mem, TRANSPARENT);
      for (int i = 0; i < right.Items().Count(); ++i) {
        const TMenuItem& it = right.Items().Items(i);
        RECT r{0, y, width, y + heights[size_t(i)]};
        FillRect(mem, &r, GetSysColorBrush(i == 5 ? COLOR_HIGHLIGHT : COLOR_MENU));
        if (it.IsLine()) {
          r.top += heights[size_t(i)] / 2 - 1;
          DrawEdge(mem, &r, EDGE_ETCHED, BF_TOP);
        } else {
          std::wstring text(it.Caption().begin(), it.Caption().end());
          SetTextColor(mem, GetSysColor(i == 5 ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
          RECT tr{r.left + 20, r.top, r.right - 8, r.bottom};
          DrawTextW(mem, text.c_str(), int(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        y += heights[size_t(i)];
      }
      SelectObject(mem, oldFont);
      DeleteObject(menuFont);
      QueryPerformanceCounter(&p1);
      plainRuns.push_back(double(p1.QuadPart - p0.QuadPart) * 1000.0 / double(freq.QuadPart));
    }
    if (profile) profiler.Start();
    double take = 0, measure = 0;
    runs.push_back(handlers(take, measure));
    if (profile) profiler.Stop();
    measures.push_back(measure);
    // The same popup after the look was edited (one registry value, as by hand).
    store.WriteString(u"Custom", u"HColorStart", run % 2 ? u"$00D7911C" : u"$00D7911D");
    editedRuns.push_back(handlers(take, measure));
    takes.push_back(take);
  }
  std::sort(runs.begin(), runs.end());
  std::sort(measures.begin(), measures.end());
  std::printf("handlers: 200 items measured and drawn: min %.2f ms, median %.2f ms, max %.2f ms (30 runs)\n",
              runs.front(), runs[runs.size() / 2], runs.back());
  std::printf("handlers: of which measuring: median %.2f ms\n", measures[measures.size() / 2]);
  std::printf("plain drawing of the same items: median %.2f ms\n", Median(plainRuns));
  std::printf("handlers after a look edit: median %.2f ms, of which taking the look again %.2f ms\n",
              Median(editedRuns), Median(takes));
  if (profile) profiler.Print(40);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  // The popups on screen: the tray popup and a plain popup of the same items, in turns.
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VrMenuDrawBench";
  RegisterClassW(&wc);
  HWND owner = CreateWindowW(L"VrMenuDrawBench", L"bench", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
  win::Win32MenuPlatform platform(owner);
  right.SetPlatform(&platform);
  TPopupMenu plain;
  for (int i = 0; i < right.Items().Count(); ++i) {
    const TMenuItem& src = right.Items().Items(i);
    plain.Items().Add(src.Caption()).SetHint(src.Hint());
  }
  HMENU plainHandle = win::BuildMenuHandle(plain);
  std::vector<double> ownerDrawn, plainShown;
  for (int run = 0; run < 30; ++run) {
    ownerDrawn.push_back(TimeShown(owner, [&] {
      drawing.TakeLookIfChanged();  // as the tray's popup does first
      right.Popup(40, 40);
    }));
    plainShown.push_back(TimeShown(
        owner, [&] { TrackPopupMenuEx(plainHandle, TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 40, owner, nullptr); }));
  }
  DestroyMenu(plainHandle);
  right.SetPlatform(nullptr);
  DestroyWindow(owner);
  if (Median(ownerDrawn) < 0 || Median(plainShown) < 0) {
    std::printf("the popups did not come on screen (no display?)\n");
    return 1;
  }
  std::printf("shown: owner-drawn tray popup median %.2f ms, plain popup of the same items median %.2f ms (30 runs)\n",
              Median(ownerDrawn), Median(plainShown));
  std::printf("RESULT menu_handlers %.2f\nRESULT menu_handlers_measure %.2f\nRESULT menu_plain_drawing %.2f\n",
              runs[runs.size() / 2], measures[measures.size() / 2], Median(plainRuns));
  std::printf("RESULT menu_popup_owner_drawn %.2f\nRESULT menu_popup_plain %.2f\n", Median(ownerDrawn),
              Median(plainShown));
  std::printf("RESULT menu_handlers_after_edit %.2f\nRESULT menu_look_taken_again %.2f\n", Median(editedRuns),
              Median(takes));
  DeleteFileW(reinterpret_cast<const wchar_t*>(iniPath.c_str()));
  return 0;
}
