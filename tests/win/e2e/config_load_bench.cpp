// bench_win_config_load.exe: how long the tray program's configuration load takes under
// the real platform for a generated script with 2,000 menu items (20,000 lines: variables,
// services, action groups, HTML action groups, both menus with submenus and settings).
// The main window, registry, .ini writes and the reader are the program's own; the
// update check is switched off for the run. Prints the first load, the median reload and,
// as its baseline, the median time of the configuration reader alone on the same script
// (the same reader and platform, without the main form around it).
//   bench_win_config_load [reloads] [--profile]   (--profile: where the first load's and the
//                                                  reloads' time goes)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "barmenu/win/image_loader_win.hpp"
#include "platform/win/wstr.hpp"
#include "script/win/registry_reader_win.hpp"
#include "shell/config_reader_adapter.hpp"
#include "shell/win/main_form_win.hpp"
#include "win/profiler/sampling_profiler.hpp"

using namespace vr;

namespace {

// The same window, with the program's files in a folder of our own.
class BenchWindow : public shell::win::TMainFormWindow {
 public:
  BenchWindow(HINSTANCE i, script::win::TWinActionPlatform& a, std::u16string exe)
      : TMainFormWindow(i, a, 1), exe_(std::move(exe)) {}
  std::u16string ExePath() override { return exe_; }
  std::vector<AnsiString> CommandLineArgs() override { return {}; }

 private:
  std::u16string exe_;
};

int GenerateScript(const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  int items = 0, lines = 0;
  auto add = [&](const std::string& line) {
    f << line << "\r\n";
    ++lines;
  };
  add("[Variables]");
  add("Type: static; Name: Root; Flags: ispath; Value: C:\\Stack\\");
  for (int i = 0; i < 100; ++i) add("Type: static; Name: V" + std::to_string(i) + "; Value: %Root%dir" + std::to_string(i));
  add("[Services]");
  for (int i = 0; i < 40; ++i) add("Name: BenchService" + std::to_string(i));
  add("[Config]");
  add("ServiceCheckInterval=5");
  add("TrayIconAllRunning=0");
  add("TrayIconSomeRunning=1");
  add("TrayIconNoneRunning=2");
  add("ID=bench_" + std::to_string(GetCurrentProcessId()));
  std::string html = "HtmlActions=";
  for (int g = 0; g < 20; ++g) html += (g ? " Html" : "Html") + std::to_string(g);
  add(html);
  add("[Messages]");
  add("SomeRunningHint=%n of %t running");
  add("[StartupAction]");
  for (int g = 0; g < 20; ++g) {
    add("[Html" + std::to_string(g) + "]");
    for (int i = 0; i < 20; ++i)
      add("Action: run; FileName: %V" + std::to_string(i) + "%\\tool.exe; Parameters: -x " + std::to_string(i));
  }
  for (const char* side : {"Left", "Right"}) {
    add(std::string("[Menu.") + side + ".Settings]");
    add("BarVisible=yes");
    add("BarCaptionCaption=Stack");
    add("SeparatorsSeparatorStyle=caption");
    add(std::string("[Menu.") + side + "]");
    for (int s = 0; s < 50; ++s) {
      add("Type: submenu; Caption: Group " + std::to_string(s) + "; SubMenu: " + side + "Sub" + std::to_string(s));
      ++items;
    }
    for (int s = 0; s < 50; ++s) {
      add(std::string("[") + side + "Sub" + std::to_string(s) + "]");
      for (int i = 0; i < 19; ++i) {
        if (i == 9) {
          add("Type: separator; Caption: Tools");
        } else if (i % 3 == 0) {
          add("Type: item; Caption: Service " + std::to_string(i) + "; Action: service; Service: BenchService" +
              std::to_string(i) + "; ServiceAction: startresume");
        } else {
          add("Type: item; Caption: Run " + std::to_string(i) + "; Action: run; FileName: %V" + std::to_string(i) +
              "%\\app.exe; Parameters: --n " + std::to_string(s));
        }
        ++items;
      }
    }
  }
  // Filler the reader passes over (the .ini text sections live in the same file).
  add("[TextMenu]");
  while (lines < 20000) add("Key" + std::to_string(lines) + "=0,8,0,16777215,0,FLASH,Header,Content");
  std::printf("script: %d lines, %d menu items\n", lines, items);
  return items;
}

double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
  return double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The reader alone: the script read into containers and menus of its own.
void ReadOnce(shell::TScriptConfigReaderFactory& readers, const std::u16string& script) {
  shell::TServiceList services;
  script::TVariableList variables;
  script::TVRMultiAction dbl, left, right, startup;
  script::THtmlActionList html;
  TImageList images;
  TBcBarPopupMenu leftMenu, rightMenu;
  shell::TConfigContainers c;
  c.Services = &services;
  c.Variables = &variables;
  c.DoubleClickAction = &dbl;
  c.LeftClickAction = &left;
  c.RightClickAction = &right;
  c.StartupAction = &startup;
  c.HtmlActions = &html;
  c.ImageList = &images;
  c.OnSelectMenuItem = [](TMenuItem&) {};
  c.OnBuiltInActionExecute = [](script::TVRBuiltInAction&) {};
  auto reader = readers.CreateReader(c);
  reader->LoadScript(script);
  reader->ReadSettings();
  reader->ReadBcBarPopupMenu(leftMenu, "Menu.Left");
  reader->ReadBcBarPopupMenu(rightMenu, "Menu.Right");
  leftMenu.Items().Clear();
  rightMenu.Items().Clear();
  readers.FreeMenuActions();
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  int reloads = 5;
  bool profile = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--profile") profile = true;
    else reloads = std::max(1, std::atoi(argv[i]));
  }
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  std::string dir = std::string(tmp) + "vr_bench_load_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  GenerateScript(dir + "\\Vantorel.ini");

  script::win::TWinActionPlatform actions;
  BenchWindow window(GetModuleHandleW(nullptr), actions, Utf8ToUtf16(dir + "\\Vantorel.exe"));
  shell::SettingsStore(window.Registry(), window.Protection(), u"Vantorel").SetCheckUpdate(false);
  vr::win::Win32ImageLoader images;
  script::win::Win32RegistryReader registry;
  shell::TScriptConfigReaderFactory::TPorts ports;
  ports.Host = &window;
  ports.ServiceManager = &window.ServiceManager();
  ports.Environment = &window.Environment();
  ports.ImageLoader = &images;
  ports.Registry = &registry;
  shell::TScriptConfigReaderFactory readers(ports);

  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  testsupport::SamplingProfiler firstProfiler;
  if (profile) firstProfiler.Start();
  QueryPerformanceCounter(&a);
  window.Create(readers);
  window.SwitchTrayIcons();  // the tray icon as the start shows it
  QueryPerformanceCounter(&b);
  if (profile) firstProfiler.Stop();
  std::printf("first load (with start-up): %.1f ms, %d menu actions\n", Ms(a, b, f), readers.MenuActionCount());
  const double first = Ms(a, b, f);
  std::vector<double> times;
  testsupport::SamplingProfiler profiler;
  if (profile) profiler.Start();
  for (int i = 0; i < reloads; ++i) {
    QueryPerformanceCounter(&a);
    window.Form().ReadConfig();
    QueryPerformanceCounter(&b);
    times.push_back(Ms(a, b, f));
  }
  if (profile) profiler.Stop();
  std::sort(times.begin(), times.end());
  std::printf("reload: median %.1f ms, min %.1f ms, max %.1f ms over %d\n", times[times.size() / 2], times.front(),
              times.back(), reloads);
  window.Form().ClearMenus();
  // The baseline: the reader alone, on its own factory (the form's menus keep theirs).
  shell::TScriptConfigReaderFactory baselineReaders(ports);
  const std::u16string script = Utf8ToUtf16(dir + "\\Vantorel.ini");
  std::vector<double> alone;
  for (int i = 0; i < reloads; ++i) {
    QueryPerformanceCounter(&a);
    ReadOnce(baselineReaders, script);
    QueryPerformanceCounter(&b);
    alone.push_back(Ms(a, b, f));
  }
  std::printf("reader alone: median %.1f ms over %d\n", Median(alone), reloads);
  std::printf("RESULT config_load_first %.2f\nRESULT config_load_reload %.2f\nRESULT config_reader_alone %.2f\n",
              first, Median(times), Median(alone));
  if (profile) {
    std::printf("== first load\n");
    firstProfiler.Print(60);
    std::printf("== reloads\n");
    profiler.Print(60);
  }
  DeleteFileA((dir + "\\Vantorel.ini").c_str());
  RemoveDirectoryA(dir.c_str());
  return 0;
}
