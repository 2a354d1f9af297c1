// Reading a large configuration: a generated script of 20,000 lines with 2,000 menu
// items (variables, services, action groups, HTML action groups, two menus with
// submenus and settings, and the .ini text sections the reader passes over).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fakes/barmenu_fakes.hpp"
#include "fakes/config_reader_wiring.hpp"
#include "fakes/fake_action_platform.hpp"
#include "fakes/fake_service_manager.hpp"
#include "fakes/fake_system_info.hpp"
#include "script/config_reader.hpp"

using namespace vr;
using namespace vr::script;

namespace {

// The filler loop tops the script up to exactly this count. The variables, settings, actions and
// menus written before it take 2,722 lines, so the filler makes up the other 17,278.
constexpr int kLines = 20000;
// Checked after the run against the generator's own count: 2 menus x (10 items + 45 submenus + 45
// x 21 submenu lines) = 2,000. Changing one of those loop bounds means changing this number too.
constexpr int kMenuItems = 2000;

// Reports that the key did not open, whatever is asked for. The script's registry variable
// therefore has to carry a DefaultValue, because without one an unopened key ends the read with a
// parse error.
struct NoRegistry : IRegistryReader {
  TRegistryReadResult ReadValue(TRegistryRoot, const AnsiString&, const AnsiString&, TRegistryData&) override {
    return TRegistryReadResult::rrKeyNotOpened;
  }
};

// The script and the number of menu items it makes.
std::vector<AnsiString> GenerateScript(int& menuItems) {
  std::vector<AnsiString> s;
  auto add = [&](std::string line) { s.push_back(std::move(line)); };
  add("; generated configuration");
  add("[Variables]");
  add("Type: static; Name: Root; Flags: ispath; Value: C:\\Stack\\");
  for (int i = 0; i < 100; ++i)
    add("Type: static; Name: V" + std::to_string(i) + "; Value: %Root%dir" + std::to_string(i));
  add("Type: registry; Name: Reg; Root: HKLM; Key: Software\\Stack; ValueName: Dir; DefaultValue: %Root%");
  add("Type: commandline; Name: Port; ParamName: port; DefaultValue: 80");
  add("[Services]");
  // Declared with a capital S while the submenu lines below write "service0", so the lookup by
  // name has to ignore case for those lines to be accepted.
  for (int i = 0; i < 40; ++i) add("Name: Service" + std::to_string(i));
  add("[Config]");
  add("ServiceCheckInterval=5");
  add("TrayIconAllRunning=0");
  add("TrayIconSomeRunning=1");
  add("TrayIconNoneRunning=2");
  add("ID=bench");
  std::string html = "HtmlActions=";
  // One space goes between names and none before the first, because the reader takes an extra
  // space as an empty group name and would then register a group nobody declared.
  for (int g = 0; g < 20; ++g) html += (g ? " Html" : "Html") + std::to_string(g);
  add(html);
  add("[Messages]");
  add("AllRunningHint=All %t running");
  add("[StartupAction]");
  for (int i = 0; i < 40; ++i)
    add("Action: service; Service: Service" + std::to_string(i) + "; ServiceAction: startresume");
  for (int g = 0; g < 20; ++g) {
    add("[Html" + std::to_string(g) + "]");
    // The file name uses %V0% to %V19%, whose own values were built from %Root%, so these lines
    // depend on the [Variables] section having been read first.
    for (int i = 0; i < 20; ++i)
      add("Action: run; FileName: %V" + std::to_string(i) + "%\\tool.exe; Parameters: -x " + std::to_string(i) +
          "; Flags: waituntilterminated");
  }
  for (const char* side : {"Left", "Right"}) {
    add(std::string("[Menu.") + side + ".Settings]");
    add("BarVisible=yes");
    add("BarWidth=28");
    add("BarCaptionCaption=Stack");
    add("BarGradientStart=clNavy");
    add("MenuFont=Tahoma,9,clBlack,bold");
    add("SeparatorsSeparatorStyle=caption");
  }
  menuItems = 0;
  // Each menu: 10 top-level items and 45 submenus of 21 lines (one a separator): 1,000 items.
  for (const char* side : {"Left", "Right"}) {
    add(std::string("[Menu.") + side + "]");
    for (int i = 0; i < 10; ++i, ++menuItems)
      add("Type: item; Caption: Item " + std::to_string(i) + "; Action: shellexecute; FileName: %V" +
          std::to_string(i) + "%\\readme.txt");
    for (int m = 0; m < 45; ++m, ++menuItems)
      add(std::string("Type: submenu; Caption: Sub ") + std::to_string(m) + "; Glyph: 3; SubMenu: " + side + "Sub" +
          std::to_string(m));
  }
  for (const char* side : {"Left", "Right"}) {
    for (int m = 0; m < 45; ++m) {
      add(std::string("[") + side + "Sub" + std::to_string(m) + "]");
      for (int i = 0; i < 21; ++i, ++menuItems) {
        if (i == 10)
          add("Type: separator; Caption: Service");
        else if (i % 3 == 0)
          add("Type: item; Caption: \"Start; " + std::to_string(i) + "\"; Action: service; Service: service" +
              std::to_string(i) + "; ServiceAction: restart; Flags: waituntilterminated");
        else if (i % 3 == 1)
          add("Type: item; Caption: Run " + std::to_string(i) + "; Action: run; FileName: \"%Root%bin\\x.exe\"; "
              "Parameters: --port %Port%; ShowCmd: hidden");
        else
          add("Type: item; Caption: Group " + std::to_string(i) + "; Action: multi; Actions: Html" +
              std::to_string(i % 20));
      }
    }
  }
  // The .ini file's own text sections fill the rest; the reader passes over them.
  int n = 0;
  while (static_cast<int>(s.size()) < kLines) {
    // This test comes first so that n = 0 writes a section header. Otherwise the first filler
    // lines would belong to the last submenu section, RightSub44, and be read as menu items.
    if (n % 50 == 0) add("[TextSection" + std::to_string(n / 50) + "]");
    else if (n % 7 == 0) add("; comment " + std::to_string(n));
    else add("Key" + std::to_string(n) + "=Some text of the program's own look and texts " + std::to_string(n));
    ++n;
  }
  return s;
}

void BM_ReadLargeConfiguration(benchmark::State& state) {
  int menuItems = 0;
  const std::vector<AnsiString> script = GenerateScript(menuItems);
  fakes::FakeServiceManager scm;
  for (int i = 0; i < 40; ++i) scm.Services["Service" + std::to_string(i)] = {};
  fakes::FakeActionPlatform platform;
  fakes::FakeImageLoader pictures;
  fakes::FakeSystemInfo system;
  NoRegistry registry;
  fakes::FakeTrayIcon tray;
  fakes::FakeTimer timer;
  const fakes::ConfigReaderPorts ports{timer, tray, scm, platform.Env, pictures, registry, system};
  int items = 0;
  // Targets, menus and reader are made anew in each pass, so no items pile up between passes;
  // building and destroying them is part of the measured time. The reader is declared last and so
  // goes first, while the targets outlive the menus.
  for (auto _ : state) {
    TConfigTargets targets;
    TBcBarPopupMenu leftMenu, rightMenu;
    TVRConfigReader reader;
    fakes::WireConfigReader(reader, targets, ports);
    reader.ProgramFolder = "C:\\Stack\\";
    reader.SetScript(script);
    fakes::ReadSettingsAndMenus(reader, leftMenu, rightMenu);
    items = targets.MenuItems.Count();
    benchmark::DoNotOptimize(items);
  }
  // Compares the store with the generator's count and the generator with the constant, so a read
  // that dropped items is reported as an error instead of as a fast time.
  if (items != menuItems || menuItems != kMenuItems) state.SkipWithError("unexpected number of menu items");
  state.counters["lines"] = static_cast<double>(script.size());
  state.counters["menu_items"] = items;
}
BENCHMARK(BM_ReadLargeConfiguration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
