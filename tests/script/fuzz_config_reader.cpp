// libFuzzer target: the configuration reader over arbitrary script bytes, with every
// port faked (services, registry, pictures, environment, command line), reading the
// settings and both menus as the main form does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fakes/barmenu_fakes.hpp"
#include "fakes/config_reader_wiring.hpp"
#include "fakes/fake_action_platform.hpp"
#include "fakes/fake_service_manager.hpp"
#include "fakes/fake_system_info.hpp"
#include "script/config_reader.hpp"

using namespace vr;
using namespace vr::script;

namespace {

struct SomeRegistry : IRegistryReader {
  TRegistryReadResult ReadValue(TRegistryRoot root, const AnsiString& key, const AnsiString& name,
                                TRegistryData& data) override {
    if (key.empty()) return TRegistryReadResult::rrKeyNotOpened;
    switch ((key.size() + name.size() + static_cast<size_t>(root)) % 5) {
      case 0: data = {TRegistryDataKind::rdString, key, 0}; return TRegistryReadResult::rrOk;
      case 1: data = {TRegistryDataKind::rdInteger, "", static_cast<int32_t>(name.size())}; return TRegistryReadResult::rrOk;
      case 2: data = {TRegistryDataKind::rdBinary, "", 0}; return TRegistryReadResult::rrOk;
      case 3: return TRegistryReadResult::rrValueMissing;
      default: return TRegistryReadResult::rrQueryFailed;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fakes::FakeServiceManager scm;
  scm.Services["Apache2.4"] = {};
  scm.Services["MariaDB"] = {};
  fakes::FakeActionPlatform platform;
  fakes::FakeImageLoader pictures;
  pictures.pictures[u"C:\\Prog\\glyphs32x16.bmp"] = TBitmap(32, 16);
  pictures.pictures[u"C:\\Prog\\tray.ico"] = TBitmap(16, 16);
  fakes::FakeSystemInfo system;
  system.Env["PATH"] = "C:\\Windows";
  SomeRegistry registry;
  fakes::FakeTrayIcon tray;
  fakes::FakeTimer timer;
  TConfigTargets targets;
  TBcBarPopupMenu leftMenu, rightMenu;
  TVRConfigReader reader;
  fakes::WireConfigReader(reader, targets, {timer, tray, scm, platform.Env, pictures, registry, system});
  reader.CommandLineArgs = {"-port=8080"};
  reader.ProgramFolder = "C:\\Prog\\";
  try {
    reader.SetScript(LoadScriptLines(bytes));
    fakes::ReadSettingsAndMenus(reader, leftMenu, rightMenu);
  } catch (const EParseError&) {
  } catch (const vr::EAbort&) {
    // A prompt variable asked while reading, with no one to answer it: the read ends as a
    // cancelled prompt ends it.
  }
  // Every item of the menus has its store entry, and every command item its action.
  for (TBcBarPopupMenu* m : {&leftMenu, &rightMenu})
    for (int i = 0; i < m->Items().Count(); ++i) {
      const auto* e = targets.MenuItems.Find(&m->Items().Items(i));
      if (!e || (e->Type == TMenuItemType::itItem) != (e->Action != nullptr)) std::abort();
    }
  return 0;
}
