#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "options/win/autostart_platform_win.hpp"
#include "options/win/file_writer_win.hpp"
#include "options/win/logon_task_tool_win.hpp"
#include "options/win/registry_editor_win.hpp"
#include "options/win/registry_tree_win.hpp"
#include "options/registry_restore.hpp"
#include "options/win/sha256_win.hpp"
#include "options/win/system_tool_win.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"
#include "win/support/test_files.hpp"

using namespace vr;
using namespace vr::options;
using namespace vr::options::win;

namespace {

std::u16string Unique(std::u16string_view base) {
  return std::u16string(base) + Utf8ToUtf16(std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount()));
}

std::u16string TempFile(std::u16string_view name) { return shell::win::TempFolder() + u"\\" + std::u16string(name); }

std::string ReadAll(const std::u16string& path) {
  std::string bytes;
  shell::win::WinFilePort().ReadAll(path, bytes);
  return bytes;
}

const std::vector<std::pair<std::u16string, RegValueData>>& TestValues() {
  static const std::vector<std::pair<std::u16string, RegValueData>> values = {
      {u"", RegStringValue(u"default")},
      {u"Folder", RegStringValue(u"C:\\Pictures\\bar.bmp")},
      {u"back\\slash \"quoted\" name", RegStringValue(u"say \"hi\" \u00e9\u4e2d")},
      {u"Color", RegDwordValue(0x00D7911C)},
      {u"Minus", RegDwordValue(0xFFFFFFFF)},
      {u"LastCheck", RegBinaryValue({0, 0, 0, 0, 0, 0x76, 0xE6, 0x40})},
      {u"Long", RegBinaryValue(std::vector<uint8_t>(60, 0x5A))},
      {u"Empty", RegBinaryValue({})},
      {u"Expand", RegStringValue(u"%TEMP%\\x", kRegExpandSz)},
      {u"Multi", RegMultiStringValue({u"one", u"two \"2\"", u"C:\\three"})},
      {u"Q", RegQwordValue(0x0102030405060708ull)},
  };
  return values;
}

// Values the registry editor's own export writes in a form of its own; our export writes them
// so that both the registry editor and our reader take them back.
const std::vector<std::pair<std::u16string, RegValueData>>& OwnExportValues() {
  static const std::vector<std::pair<std::u16string, RegValueData>> values = {
      {u"Two\r\nlines\n", RegDwordValue(5)},
  };
  return values;
}

HKEY Key(const std::u16string& path) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, vr::win::WP(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  return k;
}

void SetValue(const std::u16string& path, const std::u16string& name, const RegValueData& value) {
  HKEY k = Key(path);
  ASSERT_TRUE(k);
  EXPECT_EQ(RegSetValueExW(k, vr::win::WP(name), 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size())),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void DeleteKey(const std::u16string& path) { RegDeleteTreeW(HKEY_CURRENT_USER, vr::win::WP(path)); }

void FillKey(const std::u16string& path, bool ownExportValues) {
  for (const auto& [name, value] : TestValues()) SetValue(path, name, value);
  if (ownExportValues)
    for (const auto& [name, value] : OwnExportValues()) SetValue(path, name, value);
  SetValue(path + u"\\Custom", u"X", RegDwordValue(7));
  RegCloseKey(Key(path + u"\\Custom\\Deeper"));
  RegCloseKey(Key(path + u"\\Update"));
}

void ExpectKeyHoldsTestValues(WinRegistryTree& r, const std::u16string& path, bool ownExportValues) {
  auto expected = TestValues();
  if (ownExportValues) expected.insert(expected.end(), OwnExportValues().begin(), OwnExportValues().end());
  for (const auto& [name, value] : expected) {
    auto got = r.ReadValue(RegRoot::CurrentUser, path, name);
    ASSERT_TRUE(got) << Utf16ToUtf8(name);
    EXPECT_EQ(got->type, value.type) << Utf16ToUtf8(name);
    EXPECT_EQ(got->data, value.data) << Utf16ToUtf8(name);
  }
  auto x = r.ReadValue(RegRoot::CurrentUser, path + u"\\Custom", u"X");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->data, RegDwordValue(7).data);
  EXPECT_TRUE(r.ValueNames(RegRoot::CurrentUser, path + u"\\Custom\\Deeper"));
  EXPECT_TRUE(r.ValueNames(RegRoot::CurrentUser, path + u"\\Update"));
}

// Polls `done` every 50 ms for at most ms milliseconds.
template <class F>
bool WaitFor(F done, DWORD ms) {
  for (DWORD t = 0; t <= ms; t += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

bool FileExists(const std::u16string& path) { return GetFileAttributesW(vr::win::WP(path)) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// The backup as the program writes it, restored as the program restores it: checked, copied
// and handed to the real registry editor, which brings back every key and value.
TEST(WinRegistryBackup, ABackupRestoredThroughTheRegistryEditorBringsBackEveryValue) {
  WinRegistryTree r;
  const std::u16string base = Unique(u"VantorelBackupTest");
  const std::u16string key = u"Software\\" + base + u"64";
  FillKey(key, true);
  const std::u16string file = TempFile(Unique(u"backup") + u".reg");
  WinFileWriter files;
  ExportResult exported = ExportKey(r, files, RegRoot::CurrentUser, BackupKeyPath(base), file);
  ASSERT_TRUE(exported.written);
  EXPECT_TRUE(exported.leftOut.empty());

  std::string bytes = ReadAll(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string text = DecodeRegFileBytes(bytes);
  EXPECT_EQ(text.rfind(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + key + u"]\r\n", 0), 0u);

  DeleteKey(key);
  ASSERT_FALSE(r.ValueNames(RegRoot::CurrentUser, key));
  RestorePlan plan = PlanRestore(bytes, base);
  ASSERT_TRUE(plan.ok) << Utf16ToUtf8(plan.message);
  RestoreCopy copy = MakeRestoreCopy(plan.bytes);
  ASSERT_TRUE(copy.failure.empty()) << Utf16ToUtf8(copy.failure);
  ASSERT_TRUE(StartRegistryImport(nullptr, copy.path).started);
  // The program does not wait for the registry editor; the test does: the copy goes once the
  // editor has ended.
  EXPECT_TRUE(WaitFor([&] { return !FileExists(copy.path); }, 30000)) << "the copy stayed";
  ExpectKeyHoldsTestValues(r, key, true);
  DeleteKey(key);
  DeleteFileW(vr::win::WP(file));
}

TEST(WinRegistryBackup, ReaderTakesRegeditsOwnExport) {
  WinRegistryTree r;
  const std::u16string key = u"Software\\" + Unique(u"VantorelRegeditExport");
  FillKey(key, false);
  const std::u16string file = TempFile(Unique(u"regedit") + u".reg");
  auto rc = StartSystemTool(ToolFolder::Windows, u"regedit.exe", u"open",
                            {u"/E", file, u"HKEY_CURRENT_USER\\" + key}, 30000);
  ASSERT_TRUE(rc);
  EXPECT_EQ(*rc, 0u);
  RegFile parsed = ParseRegFileBytes(ReadAll(file));
  ASSERT_TRUE(parsed.ok()) << (parsed.errors.empty() ? "" : Utf16ToUtf8(parsed.errors[0].message));
  ASSERT_GE(parsed.keys.size(), 4u);
  EXPECT_EQ(parsed.keys[0].path, key);
  ASSERT_EQ(parsed.keys[0].values.size(), TestValues().size());
  for (const auto& [name, value] : TestValues()) {
    auto v = std::find_if(parsed.keys[0].values.begin(), parsed.keys[0].values.end(),
                          [&](const RegFileValue& p) { return p.name == name; });
    ASSERT_NE(v, parsed.keys[0].values.end()) << Utf16ToUtf8(name);
    EXPECT_EQ(v->value.type, value.type) << Utf16ToUtf8(name);
    EXPECT_EQ(v->value.data, value.data) << Utf16ToUtf8(name);
  }
  DeleteKey(key);
  DeleteFileW(vr::win::WP(file));
}

// The restore hands its copy to the registry editor as one argument, also from a folder with a
// space, and deletes it once the editor has ended.
TEST(WinRegistryBackup, RestoreHandsTheCopyToTheRegistryEditorAndDeletesItAfterwards) {
  WinRegistryTree r;
  const std::u16string key = u"Software\\" + Unique(u"VantorelRestore");
  const std::u16string folder = TempFile(Unique(u"Bck Reg"));
  ASSERT_TRUE(CreateDirectoryW(vr::win::WP(folder), nullptr));
  const std::u16string file = folder + u"\\restore me.reg";
  RegFileWriter w;
  w.BeginKey(RegRoot::CurrentUser, u"\\" + key);
  w.AddValue(u"Restored", RegStringValue(u"yes"));
  ASSERT_TRUE(WinFileWriter().WriteWholeFile(file, w.Bytes()));
  ASSERT_TRUE(StartRegistryImport(nullptr, file).started);
  std::optional<RegValueData> v;
  EXPECT_TRUE(WaitFor([&] { return (v = r.ReadValue(RegRoot::CurrentUser, key, u"Restored")).has_value(); }, 10000));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, RegStringValue(u"yes").data);
  EXPECT_TRUE(WaitFor([&] { return !FileExists(file); }, 30000)) << "the copy stayed";
  DeleteKey(key);
  DeleteFileW(vr::win::WP(file));
  RemoveDirectoryW(vr::win::WP(folder));
}

TEST(WinRegistryBackup, UncreatableFileIsNoError) {
  WinRegistryTree r;
  WinFileWriter files;
  EXPECT_FALSE(ExportKey(r, files, RegRoot::CurrentUser, u"\\Software", u"Q:\\no\\such\\folder\\x.reg").written);
}

TEST(WinCommandLine, QuotedArgumentsSplitBackUnchanged) {
  std::vector<std::u16string> args = {u"/Create", u"a b",  u"C:\\Program Files\\", u"a\"b", u"a\\\\\"b",
                                      u"",        u"\\\\", u"& calc.exe",         u"%PATH%"};
  std::wstring line = L"prog.exe " + vr::win::W(JoinCommandLine(args));
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
  ASSERT_TRUE(argv);
  ASSERT_EQ(argc, static_cast<int>(args.size()) + 1);
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(vr::win::U(argv[i + 1]), args[i]) << i;
  LocalFree(argv);
}

TEST(WinAutostart, Sha256AndFiles) {
  EXPECT_EQ(Sha256Hex("abc"), std::optional<std::string>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  WinAutostartPlatform p(443);
  const std::u16string file = TempFile(Unique(u"AutoStartHarbex") + u".exe");
  ASSERT_TRUE(WinFileWriter().WriteWholeFile(file, "abc"));
  EXPECT_TRUE(p.FileExists(file));
  EXPECT_FALSE(p.FileExists(shell::win::TempFolder()));  // a folder is not a file
  EXPECT_EQ(p.FileSha256(file), Sha256Hex("abc"));
  p.DeleteFile(file);
  EXPECT_FALSE(p.FileExists(file));
  EXPECT_FALSE(p.FileSha256(file));
}

// Wine's schtasks creates tasks only from task XML (/XML) and deletes them; it does not take
// /tr /sc /RL. The logon task is therefore created here through its XML form, which stands in
// for the argument form the program uses; deleting goes through the program's own call.
TEST(WinAutostart, LogonTaskCreatedFromXmlAndDeleted) {
  const std::u16string name = Unique(u"VantorelAutoStartTest");
  const std::u16string program = u"C:\\Program Files\\Vantorel & Co\\AutoStartHarbex.exe";
  WinLogonTaskTool tool(30000);
  ASSERT_FALSE(WinLogonTaskTool::TaskFileExists(name));
  ASSERT_TRUE(tool.CreateLogonTaskFromXml(name, program));
  EXPECT_TRUE(WinLogonTaskTool::TaskFileExists(name));

  // Wine's task service keeps neither logon triggers nor actions in what it stores, so the
  // task's content is not read back here; the XML itself is checked by the native tests.
  EXPECT_TRUE(tool.DeleteLogonTask(name));
  EXPECT_FALSE(WinLogonTaskTool::TaskFileExists(name));
  // Deleting again fails: the task is gone.
  EXPECT_FALSE(tool.DeleteLogonTask(name));
}

// The program's own call: schtasks is asked for the command-line form first. Wine's schtasks
// refuses it (it creates only from /XML), so this exercises the fall-back to the XML form that
// the program uses where the command-line form is refused; on Windows the first form succeeds.
TEST(WinAutostart, ProgramsOwnCreateLeavesTheTaskThereAndDeleteRemovesIt) {
  const std::u16string name = Unique(u"VantorelAutoStartOwn");
  WinLogonTaskTool tool;
  ASSERT_TRUE(tool.CreateLogonTask(name, u"C:\\Vantorel\\AutoStartHarbex.exe"));
  EXPECT_TRUE(WinLogonTaskTool::TaskFileExists(name));
  EXPECT_EQ(WinLogonTaskTool::TasksFolder(), SystemFolder() + u"\\Tasks\\");
  EXPECT_TRUE(tool.DeleteLogonTask(name));
  EXPECT_FALSE(WinLogonTaskTool::TaskFileExists(name));
  // A name that cannot be passed safely is refused before anything starts.
  EXPECT_FALSE(tool.CreateLogonTask(u"x\" /tr evil", u"C:\\a.exe"));
}

// schtasks ends with 1 when it refuses a task and when it does not know an option. A refusal
// (here a Windows schtasks that answers "Access is denied.") is the end of it: no second
// creation, so no second elevation prompt. Only a schtasks that does not know the command-line
// form (one that creates only from task XML, as Wine's) gets the task's XML. A stand-in of each
// kind records the calls it gets.
TEST(WinAutostart, ARefusalIsFinalOnlyAnUnknownFormFallsBackToXml) {
  struct Case {
    const char* mode;
    bool created;
    std::vector<std::string> calls;  // the start of each call's arguments
  } cases[] = {
      {"windows", false, {"/Create /tn VrTask /tr", "/Create /?"}},
      {"xmlonly", true, {"/Create /tn VrTask /tr", "/Create /?", "/Create /tn VrTask /XML"}},
  };
  for (const Case& c : cases) {
    const std::u16string folder = TempFile(Unique(u"standin_") + Utf8ToUtf16(c.mode));
    ASSERT_TRUE(CreateDirectoryW(vr::win::W(folder).c_str(), nullptr));
    const std::u16string tool = folder + u"\\schtasks.exe";
    ASSERT_TRUE(CopyFileW(vr::win::W(Utf8ToUtf16(vr::testsupport::ExeFolder()) + u"\\vr_schtasks_standin.exe").c_str(),
                          vr::win::W(tool).c_str(), FALSE));
    ASSERT_TRUE(WinFileWriter().WriteWholeFile(folder + u"\\mode.txt", c.mode));
    WinLogonTaskTool tasks(30000, tool);
    EXPECT_EQ(tasks.CreateLogonTask(u"VrTask", u"C:\\Vantorel\\AutoStartHarbex.exe"), c.created) << c.mode;
    std::vector<std::string> calls;
    std::string text = ReadAll(folder + u"\\calls.txt");
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      calls.push_back(text.substr(start, end - start));
    ASSERT_EQ(calls.size(), c.calls.size()) << c.mode << ":\n" << text;
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].rfind(c.calls[i], 0), 0u) << c.mode << ": " << calls[i];
    for (const char* name : {"schtasks.exe", "mode.txt", "calls.txt"})
      DeleteFileW(vr::win::W(folder + u"\\" + Utf8ToUtf16(name)).c_str());
    RemoveDirectoryW(vr::win::W(folder).c_str());
  }
}

TEST(WinAutostart, StackInstallFolderMissingIsNone) {
  // No stack is installed in the test prefix.
  EXPECT_FALSE(WinAutostartPlatform(443).ReadStackInstallFolder());
}

// The older edition's install folder, from its uninstall key in the 64-bit view of the
// registry (the key of a 32-bit installer, under WOW6432Node), read-only; a value of another
// type is no folder.
TEST(WinAutostart, StackInstallFolderIsTheUninstallKeysInstallLocation) {
  const std::wstring key = vr::win::W(kStackUninstallKey);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  const struct {
    DWORD type;
    std::wstring data;
    std::optional<std::u16string> folder;
  } cases[] = {
      {REG_SZ, L"C:\\Program Files (x86)\\Harbex Server\\", u"C:\\Program Files (x86)\\Harbex Server\\"},
      {REG_EXPAND_SZ, L"D:\\Stack\\", u"D:\\Stack\\"},
      {REG_MULTI_SZ, L"D:\\Stack\\", std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValueExW(k, L"InstallLocation", 0, c.type, reinterpret_cast<const BYTE*>(c.data.c_str()),
                             static_cast<DWORD>((c.data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(WinAutostartPlatform(443).ReadStackInstallFolder(), c.folder) << c.type;
  }
  RegCloseKey(k);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
  EXPECT_FALSE(WinAutostartPlatform(443).ReadStackInstallFolder());
}
