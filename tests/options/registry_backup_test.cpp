#include <gtest/gtest.h>

#include "memory_registry_tree.hpp"
#include "options/registry_backup.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

namespace {

struct MemoryFiles : IFileWriter {
  std::map<std::u16string, std::string> files;
  bool fail = false;
  bool WriteWholeFile(std::u16string_view name, std::string_view bytes) override {
    if (fail) return false;
    files[std::u16string(name)] = std::string(bytes);
    return true;
  }
};

void FillProgramKey(fakes::MemoryRegistryTree& r) {
  r.CreateKey(RegRoot::CurrentUser, u"Software\\Vantorel64");
  r.SetValue(RegRoot::CurrentUser, u"Software\\Vantorel64\\Custom", u"SelectLeftPictureBarText",
             RegStringValue(u"C:\\Pictures\\bar.bmp"));
  r.SetValue(RegRoot::CurrentUser, u"Software\\Vantorel64\\Custom", u"ReadColorStart", RegDwordValue(0x00D7911C));
  r.SetValue(RegRoot::CurrentUser, u"Software\\Vantorel64\\Custom", u"LastCheck",
             RegBinaryValue({0, 0, 0, 0, 0, 0x76, 0xE6, 0x40}));
}

}  // namespace

TEST(RegistryBackup, ExportOfTheProgramKey) {
  fakes::MemoryRegistryTree r;
  FillProgramKey(r);
  EXPECT_EQ(Utf16ToUtf8(ExportKeyText(r, RegRoot::CurrentUser, BackupKeyPath(u"Vantorel"))),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Vantorel64]\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Vantorel64\\Custom]\r\n"
            "\"SelectLeftPictureBarText\"=\"C:\\\\Pictures\\\\bar.bmp\"\r\n"
            "\"ReadColorStart\"=dword:00D7911C\r\n"
            "\"LastCheck\"=hex:00,00,00,00,00,76,E6,40\r\n");
}

TEST(RegistryBackup, DepthFirstInRegistryOrderAndUnopenableKeys) {
  fakes::MemoryRegistryTree r;
  r.CreateKey(RegRoot::CurrentUser, u"K\\B\\B1");
  r.CreateKey(RegRoot::CurrentUser, u"K\\A");
  r.SetValue(RegRoot::CurrentUser, u"K\\A", u"v", RegDwordValue(1));
  r.Find(RegRoot::CurrentUser, u"K\\A", false)->unreadable = true;
  EXPECT_EQ(Utf16ToUtf8(ExportKeyText(r, RegRoot::CurrentUser, u"K\\")),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\r\n[HKEY_CURRENT_USER\\K\\B]\r\n"
            "\r\n[HKEY_CURRENT_USER\\K\\B\\B1]\r\n\r\n[HKEY_CURRENT_USER\\K\\A]\r\n");
  // A missing key gives the header, an empty line and its key line.
  EXPECT_EQ(Utf16ToUtf8(ExportKeyText(r, RegRoot::Users, u"\\Nope")),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\Nope]\r\n");
}

TEST(RegistryBackup, ExportImportRoundTripRestoresEveryType) {
  fakes::MemoryRegistryTree r;
  FillProgramKey(r);
  const std::u16string u = u"Software\\Vantorel64\\Update";
  r.SetValue(RegRoot::CurrentUser, u, u"Q", RegQwordValue(1ull << 40));
  r.SetValue(RegRoot::CurrentUser, u, u"E", RegStringValue(u"%APPDATA%\\x", kRegExpandSz));
  r.SetValue(RegRoot::CurrentUser, u, u"M", RegMultiStringValue({u"a\"b", u"c\\d"}));
  r.SetValue(RegRoot::CurrentUser, u, u"quote\"name", RegStringValue(u"\"quoted\""));
  r.SetValue(RegRoot::CurrentUser, u, u"", RegBinaryValue(std::vector<uint8_t>(100, 0xAB)));

  MemoryFiles files;
  ASSERT_TRUE(ExportKey(r, files, RegRoot::CurrentUser, BackupKeyPath(u"Vantorel"), u"b.reg"));
  RegFile parsed = ParseRegFileBytes(files.files[u"b.reg"]);
  ASSERT_TRUE(parsed.ok());

  fakes::MemoryRegistryTree restored;
  ASSERT_TRUE(ImportRegFile(restored, parsed));
  MemoryFiles again;
  ExportKey(restored, again, RegRoot::CurrentUser, BackupKeyPath(u"Vantorel"), u"b.reg");
  EXPECT_EQ(again.files[u"b.reg"], files.files[u"b.reg"]);
  auto m = restored.ReadValue(RegRoot::CurrentUser, u, u"M");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, kRegMultiSz);
}

TEST(RegistryBackup, ImportAppliesDeletionsAndRefusesBrokenFiles) {
  fakes::MemoryRegistryTree r;
  r.SetValue(RegRoot::CurrentUser, u"Gone\\Sub", u"x", RegDwordValue(1));
  r.SetValue(RegRoot::CurrentUser, u"Keep", u"Del", RegDwordValue(1));
  r.SetValue(RegRoot::CurrentUser, u"Keep", u"Stay", RegDwordValue(2));
  ASSERT_TRUE(ImportRegFile(
      r, ParseRegText(u"Windows Registry Editor Version 5.00\r\n[-HKEY_CURRENT_USER\\Gone]\r\n[HKCU\\Keep]\r\n\"Del\"=-\r\n")));
  EXPECT_FALSE(r.Find(RegRoot::CurrentUser, u"Gone", false));
  EXPECT_FALSE(r.ReadValue(RegRoot::CurrentUser, u"Keep", u"Del"));
  EXPECT_TRUE(r.ReadValue(RegRoot::CurrentUser, u"Keep", u"Stay"));

  // One bad line: nothing of the file is applied.
  EXPECT_FALSE(ImportRegFile(
      r, ParseRegText(u"Windows Registry Editor Version 5.00\r\n[HKCU\\Keep]\r\n\"New\"=dword:1\r\n\"Bad\"=zz\r\n")));
  EXPECT_FALSE(r.ReadValue(RegRoot::CurrentUser, u"Keep", u"New"));
}

TEST(RegistryBackup, UncreatableFileWritesNothingAndNames) {
  fakes::MemoryRegistryTree r;
  MemoryFiles files;
  files.fail = true;
  EXPECT_FALSE(ExportKey(r, files, RegRoot::CurrentUser, u"\\Software\\X", u"b.reg"));
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(BackupKeyPath(u"Vantorel"), u"\\Software\\Vantorel64\\");
  EXPECT_EQ(BackupFileName(u"Vantorel", 2026, 3, 4, 5, 6, 7), u"Vantorel64_20260304-050607");
}
