// The configuration reader over the real platform: REGISTRY variables through the
// Win32 registry adapter (Wine's registry), picture and icon files through the Win32
// loader, services through the real service control manager.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "barmenu/win/image_loader_win.hpp"
#include "script/config_reader.hpp"
#include "script/win/action_ports_win.hpp"
#include "script/win/registry_reader_win.hpp"
#include "script/win/service_manager_win.hpp"
#include "script/win/system_info_win.hpp"
#include "fakes/config_reader_wiring.hpp"

using namespace vr;
using namespace vr::script;

namespace {

// A key of its own under HKCU for this test run, removed afterwards.
struct TestKey {
  std::string path = "Software\\VantorelReaderTest" + std::to_string(GetCurrentProcessId());
  HKEY key = nullptr;
  TestKey() { RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr); }
  ~TestKey() {
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
  }
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  }
};

}  // namespace

// A value that grows between the size query and the read is asked for again; one that
// keeps growing is a failed query with no bytes, never bytes beyond what was read.
TEST(WinRegistryReader, AValueThatKeepsGrowingIsAFailedQuery) {
  struct Case {
    const char* name;
    int growths;  // how many reads find the value grown
    LONG rc;
    size_t bytes;
  };
  const Case cases[] = {
      {"stable", 0, ERROR_SUCCESS, 8}, {"grows once", 1, ERROR_SUCCESS, 16}, {"grows 3 times", 3, ERROR_SUCCESS, 32},
      {"keeps growing", 1000, ERROR_MORE_DATA, 0},
  };
  for (const auto& c : cases) {
    DWORD current = 8;
    int reads = 0;
    auto query = [&](DWORD* type, BYTE* data, DWORD* size) -> LONG {
      *type = REG_BINARY;
      if (!data) {
        *size = current;
        return ERROR_SUCCESS;
      }
      if (reads++ < c.growths) current += 8;  // another program wrote a longer value
      if (*size < current) {
        *size = current;
        return ERROR_MORE_DATA;
      }
      std::memset(data, 'x', current);
      *size = current;
      return ERROR_SUCCESS;
    };
    DWORD type = 0;
    std::vector<BYTE> bytes(3, 1);
    EXPECT_EQ(script::win::QueryValueBytes(query, type, bytes), c.rc) << c.name;
    EXPECT_EQ(bytes.size(), c.bytes) << c.name;
  }
  DWORD type = 0;
  std::vector<BYTE> bytes;
  EXPECT_EQ(script::win::QueryValueBytes([](DWORD*, BYTE*, DWORD*) -> LONG { return ERROR_FILE_NOT_FOUND; }, type,
                                         bytes),
            ERROR_FILE_NOT_FOUND);
}

TEST(WinRegistryReader, ReadsStringsIntegersAndTellsOtherKindsApart) {
  TestKey k;
  k.Set("Text", REG_SZ, "hello", 6);
  k.Set("Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9);
  const DWORD dword = 0xFFFFFFFE;
  k.Set("Int", REG_DWORD, &dword, sizeof dword);
  const BYTE bin[3] = {1, 2, 3};
  k.Set("Bin", REG_BINARY, bin, sizeof bin);
  const ULONGLONG q = 5;
  k.Set("Quad", REG_QWORD, &q, sizeof q);

  script::win::Win32RegistryReader reader;
  TRegistryData d;
  ASSERT_EQ(reader.ReadValue(TRegistryRoot::HKCU, k.path, "Text", d), TRegistryReadResult::rrOk);
  EXPECT_EQ(d.Kind, TRegistryDataKind::rdString);
  EXPECT_EQ(d.Text, "hello");
  ASSERT_EQ(reader.ReadValue(TRegistryRoot::HKCU, k.path, "Expand", d), TRegistryReadResult::rrOk);
  EXPECT_EQ(d.Kind, TRegistryDataKind::rdExpandString);
  EXPECT_EQ(d.Text, "%TEMP%\\x");
  ASSERT_EQ(reader.ReadValue(TRegistryRoot::HKCU, k.path, "Int", d), TRegistryReadResult::rrOk);
  EXPECT_EQ(d.Kind, TRegistryDataKind::rdInteger);
  EXPECT_EQ(d.Integer, -2);
  ASSERT_EQ(reader.ReadValue(TRegistryRoot::HKCU, k.path, "Bin", d), TRegistryReadResult::rrOk);
  EXPECT_EQ(d.Kind, TRegistryDataKind::rdBinary);
  ASSERT_EQ(reader.ReadValue(TRegistryRoot::HKCU, k.path, "Quad", d), TRegistryReadResult::rrOk);
  EXPECT_EQ(d.Kind, TRegistryDataKind::rdUnknown);
  EXPECT_EQ(reader.ReadValue(TRegistryRoot::HKCU, k.path, "Missing", d), TRegistryReadResult::rrValueMissing);
  EXPECT_EQ(reader.ReadValue(TRegistryRoot::HKCU, k.path + "\\NoSuchKey", "Text", d),
            TRegistryReadResult::rrKeyNotOpened);
  // Opening for a query never creates the key.
  HKEY probe = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (k.path + "\\NoSuchKey").c_str(), 0, KEY_READ, &probe), ERROR_SUCCESS);
  // A value of the machine hive that Wine always has.
  ASSERT_EQ(reader.ReadValue(TRegistryRoot::HKLM, "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion",
                             d),
            TRegistryReadResult::rrOk);
  EXPECT_FALSE(d.Text.empty());
}

TEST(WinConfigReader, ReadsAScriptWithRealRegistryPicturesAndServices) {
  TestKey k;
  k.Set("Port", REG_SZ, "8081", 5);
  script::win::Win32RegistryReader registry;
  vr::win::Win32ImageLoader loader;
  script::win::TWinSystemInfo system;
  script::win::TWinActionPlatform platform;
  TActionEnvironment env = platform.Environment();
  fakes::FakeTrayIcon tray;
  fakes::FakeTimer timer;
  TConfigTargets targets(4, 6);
  TBcBarPopupMenu leftMenu, rightMenu;
  const fakes::ConfigReaderPorts ports{timer, tray, script::win::ServiceManager(), env, loader, registry, system};
  auto wire = [&](TVRConfigReader& r) { fakes::WireConfigReader(r, targets, ports); };
  TVRConfigReader reader;
  wire(reader);
  // Picture paths in the script are relative to the program's folder.
  std::string fixtures = VR_FIXTURES "/barmenu/";
  for (char& c : fixtures)
    if (c == '/') c = '\\';
  reader.ProgramFolder = fixtures.size() > 1 && fixtures[1] == ':' ? fixtures : "Z:" + fixtures;
  reader.SetScript({
      "[Variables]",
      "Type: registry; Name: Port; Root: HKCU; Key: " + k.path + "; ValueName: Port",
      "Type: registry; Name: Gone; Root: HKCU; Key: " + k.path + "; ValueName: Gone; DefaultValue: 1",
      "[Services]",
      "Name: VantorelNoSuchService" + std::to_string(GetCurrentProcessId()),
      "[Config]",
      "ImageList=bar8x6.bmp",
      "TrayIcon=glyph16.ico",
      "[Menu.Left.Settings]",
      "BarBackPicturePicture=bar8x6.bmp",
      "[Menu.Left]",
      "Type: item; Caption: Port %Port%; Action: run; FileName: x.exe",
  });
  ASSERT_NO_THROW({
    reader.ReadSettings();
    reader.ReadBcBarPopupMenu(leftMenu, "Menu.Left");
  });
  EXPECT_EQ(Utf16ToAnsi(targets.Variables[0]->GetValue()), "8081");
  EXPECT_EQ(Utf16ToAnsi(targets.Variables[1]->GetValue()), "1");
  ASSERT_EQ(targets.Services.size(), 1u);
  EXPECT_FALSE(targets.Services[0]->Active());
  EXPECT_EQ(targets.ImageList.Count(), 2);  // 8 pixels wide, 4-pixel images
  EXPECT_EQ(tray.Icon.Width(), 16);
  EXPECT_EQ(leftMenu.Bar().BarBackPicture().Picture().Width(), 8);
  EXPECT_TRUE(leftMenu.Bar().BarBackPicture().Visible());

  // A file that is not a picture is refused with the reader's message.
  TVRConfigReader bad;
  wire(bad);
  bad.ProgramFolder = reader.ProgramFolder;
  bad.SetScript({"[Config]", "ImageList=notabmp.bmp"});
  try {
    bad.ReadSettings();
    FAIL() << "no error";
  } catch (const EParseError& e) {
    EXPECT_EQ(e.LineNumber, 2);
    EXPECT_EQ(Utf16ToAnsi(e.Message()), "Could not load the file \"notabmp.bmp\" specified in the directive \"ImageList\"");
  }
}
