/*
 * Exports an in-memory registry tree as .reg text, compares that text character for character, and
 * then sends a backup through restore planning and parsing to see whether the same tree comes out.
 * FillProgramKey gives the common starting tree, and MemoryFiles keeps the bytes ExportKey writes
 * so that a test can hand them to PlanRestore or ParseRegFileBytes. The expected side of the round
 * trip is read by Walk from the same tree, so both lists have to follow one order.
 */
#include <gtest/gtest.h>

#include "memory_registry_tree.hpp"
#include "options/registry_backup.hpp"
#include "options/registry_restore.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

namespace {

// Bytes are kept under the exact name, and a second write to a name replaces the first. With fail
// set, a write returns false and leaves the map untouched.
struct MemoryFiles : IFileWriter {
  std::map<std::u16string, std::string> files;
  bool fail = false;
  bool WriteWholeFile(std::u16string_view name, std::string_view bytes) override {
    if (fail) return false;
    files[std::u16string(name)] = std::string(bytes);
    return true;
  }
};

// The key has to be the one BackupKeyPath(u"Vantorel") yields, or the export would not find these
// values. Custom gets no CreateKey call: setting its first value brings it into being.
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
  // The text pins the format: CRLF ends each line, an empty line stands before each key line, a
  // key without values still gets its line, and backslashes in string data are doubled. A dword is
  // padded to eight digits, so 0xD7911C becomes 00D7911C.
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
  // B is created before A, so a sorted export would differ from the expected B, B1, A.
  r.CreateKey(RegRoot::CurrentUser, u"K\\B\\B1");
  r.CreateKey(RegRoot::CurrentUser, u"K\\A");
  r.SetValue(RegRoot::CurrentUser, u"K\\A", u"v", RegDwordValue(1));
  // Set after the value, so that A holds something the export cannot read: its key line still
  // appears in the text, but v does not.
  r.Find(RegRoot::CurrentUser, u"K\\A", false)->unreadable = true;
  // The trailing backslash of this path, like the leading one of \Nope below, does not reach the
  // key line.
  EXPECT_EQ(Utf16ToUtf8(ExportKeyText(r, RegRoot::CurrentUser, u"K\\")),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\r\n[HKEY_CURRENT_USER\\K\\B]\r\n"
            "\r\n[HKEY_CURRENT_USER\\K\\B\\B1]\r\n\r\n[HKEY_CURRENT_USER\\K\\A]\r\n");
  // A missing key gives the header, an empty line and its key line.
  EXPECT_EQ(Utf16ToUtf8(ExportKeyText(r, RegRoot::Users, u"\\Nope")),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\Nope]\r\n");
}

namespace {

// The keys and values of the tree below path, depth first, as the export visits them.
void Walk(fakes::MemoryRegistryTree::Node& node, const std::u16string& path, std::vector<RegFileKey>& out) {
  RegFileKey key{RegRoot::CurrentUser, path, false, {}};
  for (const auto& [name, value] : node.values) key.values.push_back({name, false, value});
  out.push_back(std::move(key));
  for (auto& child : node.children) Walk(*child, path + u"\\" + child->name, out);
}

}  // namespace

// What a restore of the backup hands to the registry editor is the tree as it was exported.
TEST(RegistryBackup, ABackupRestoresEveryKeyAndValueAsItWas) {
  fakes::MemoryRegistryTree r;
  FillProgramKey(r);
  const std::u16string u = u"Software\\Vantorel64\\Update";
  // Bit 40 lies above the low 32 bits, so losing the upper half would show.
  r.SetValue(RegRoot::CurrentUser, u, u"Q", RegQwordValue(1ull << 40));
  r.SetValue(RegRoot::CurrentUser, u, u"E", RegStringValue(u"%APPDATA%\\x", kRegExpandSz));
  r.SetValue(RegRoot::CurrentUser, u, u"M", RegMultiStringValue({u"a\"b", u"c\\d"}));
  r.SetValue(RegRoot::CurrentUser, u, u"quote\"name", RegStringValue(u"\"quoted\""));
  r.SetValue(RegRoot::CurrentUser, u, u"", RegBinaryValue(std::vector<uint8_t>(100, 0xAB)));
  r.SetValue(RegRoot::CurrentUser, u, u"Line\r\nbreak\n", RegDwordValue(3));
  // The two bytes are a UTF-16 A without a terminating zero; the byte comparison further down
  // fails if one is added on the way.
  r.SetValue(RegRoot::CurrentUser, u, u"NoEnd", RegValueData{kRegSz, {0x41, 0}});
  r.SetValue(RegRoot::CurrentUser, u + u"\\Deeper", u"[x]", RegStringValue(u"y"));

  MemoryFiles files;
  ExportResult result = ExportKey(r, files, RegRoot::CurrentUser, BackupKeyPath(u"Vantorel"), u"b.reg");
  ASSERT_TRUE(result.written);
  EXPECT_TRUE(result.leftOut.empty());
  RestorePlan plan = PlanRestore(files.files[u"b.reg"], u"Vantorel");
  ASSERT_TRUE(plan.ok) << Utf16ToUtf8(plan.message);
  RegFile restored = ParseRegFileBytes(plan.bytes);
  ASSERT_TRUE(restored.ok());

  std::vector<RegFileKey> expected;
  // Parsed paths have no outer backslashes, so the walk starts from the bare path and not from
  // what BackupKeyPath returns.
  Walk(*r.Find(RegRoot::CurrentUser, u"Software\\Vantorel64", false), u"Software\\Vantorel64", expected);
  ASSERT_EQ(restored.keys.size(), expected.size());
  // Keys and values are compared by position, so a changed order fails too. The size checks come
  // first because they keep the indexes in range.
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(Utf16ToUtf8(expected[k].path));
    EXPECT_EQ(restored.keys[k].root, RegRoot::CurrentUser);
    EXPECT_EQ(restored.keys[k].path, expected[k].path);
    EXPECT_FALSE(restored.keys[k].remove);
    ASSERT_EQ(restored.keys[k].values.size(), expected[k].values.size());
    for (size_t v = 0; v < expected[k].values.size(); ++v) {
      EXPECT_EQ(restored.keys[k].values[v].name, expected[k].values[v].name);
      EXPECT_FALSE(restored.keys[k].values[v].remove);
      EXPECT_EQ(restored.keys[k].values[v].value.type, expected[k].values[v].value.type);
      EXPECT_EQ(restored.keys[k].values[v].value.data, expected[k].values[v].value.data);
    }
  }
}

// A key line cannot hold a line break: such a key is left out with its subtree, and named.
TEST(RegistryBackup, AKeyWhoseNameHoldsALineBreakIsLeftOutAndNamed) {
  fakes::MemoryRegistryTree r;
  FillProgramKey(r);
  r.SetValue(RegRoot::CurrentUser, u"Software\\Vantorel64\\Two\r\nlines", u"v", RegDwordValue(1));
  r.SetValue(RegRoot::CurrentUser, u"Software\\Vantorel64\\Two\r\nlines\\Below", u"w", RegDwordValue(2));
  r.SetValue(RegRoot::CurrentUser, u"Software\\Vantorel64\\Update", u"u", RegDwordValue(3));
  MemoryFiles files;
  ExportResult result = ExportKey(r, files, RegRoot::CurrentUser, BackupKeyPath(u"Vantorel"), u"b.reg");
  ASSERT_TRUE(result.written);
  // Just the top of the omitted subtree is listed; Below gets no entry of its own.
  EXPECT_EQ(result.leftOut, std::vector<std::u16string>{u"HKEY_CURRENT_USER\\Software\\Vantorel64\\Two\r\nlines"});
  RegFile f = ParseRegFileBytes(files.files[u"b.reg"]);
  ASSERT_TRUE(f.ok()) << Utf16ToUtf8(f.errors[0].message);
  std::vector<std::u16string> paths;
  for (const auto& k : f.keys) paths.push_back(k.path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"Software\\Vantorel64", u"Software\\Vantorel64\\Custom",
                                                u"Software\\Vantorel64\\Update"}));
}

TEST(RegistryBackup, UncreatableFileWritesNothingAndNames) {
  fakes::MemoryRegistryTree r;
  MemoryFiles files;
  files.fail = true;
  EXPECT_FALSE(ExportKey(r, files, RegRoot::CurrentUser, u"\\Software\\X", u"b.reg").written);
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(BackupKeyPath(u"Vantorel"), u"\\Software\\Vantorel64\\");
  // Month, day and time parts are padded to two digits: 3, 4 and 5, 6, 7 become 0304-050607.
  EXPECT_EQ(BackupFileName(u"Vantorel", 2026, 3, 4, 5, 6, 7), u"Vantorel64_20260304-050607");
}
