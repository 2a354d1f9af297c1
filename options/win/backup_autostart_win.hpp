// Win32 adapters of the backup, restore and autostart ports.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "options/autostart.hpp"
#include "options/registry_backup.hpp"

namespace vr::options::win {

HKEY RootKey(RegRoot root);

// The registry API: keys opened read-only for reading, created for writing; each call opens
// and closes its key.
class WinRegistryTree : public IRegistryTree {
 public:
  std::optional<std::vector<std::u16string>> ValueNames(RegRoot root, std::u16string_view path) override;
  std::optional<std::vector<std::u16string>> SubkeyNames(RegRoot root, std::u16string_view path) override;
  std::optional<RegValueData> ReadValue(RegRoot root, std::u16string_view path, std::u16string_view name) override;
  bool CreateKey(RegRoot root, std::u16string_view path) override;
  bool SetValue(RegRoot root, std::u16string_view path, std::u16string_view name, const RegValueData& value) override;
  bool DeleteValue(RegRoot root, std::u16string_view path, std::u16string_view name) override;
  bool DeleteTree(RegRoot root, std::u16string_view path) override;
};

// Creates the file anew and writes it whole.
class WinFileWriter : public IFileWriter {
 public:
  bool WriteWholeFile(std::u16string_view fileName, std::string_view bytes) override;
};

// The registry editor: "open" of regedit with the file name as its one quoted argument; it
// asks for elevation and confirmation itself, and the program does not wait.
class WinRegistryEditor : public IRegistryEditor {
 public:
  explicit WinRegistryEditor(HWND owner = nullptr) : owner_(owner) {}
  uint32_t ImportFile(std::u16string_view fileName) override;
  // regedit /S with the file, waited for up to timeoutMs; the exit code, or nullopt.
  static std::optional<DWORD> ImportFileSilently(std::u16string_view fileName, DWORD timeoutMs = 30000);
  // regedit /E file key, waited for; the exit code, or nullopt.
  static std::optional<DWORD> ExportWithRegedit(std::u16string_view fileName, std::u16string_view key,
                                                DWORD timeoutMs = 30000);

 private:
  HWND owner_;
};

// Starts a program of the system folder through ShellExecuteEx with the given verb, hidden,
// its arguments quoted one by one (no command interpreter). waitMs 0: not waited for and the
// result is 0 when it started; otherwise its exit code. nullopt when it could not be started.
std::optional<DWORD> StartSystemTool(std::u16string_view exeName, std::u16string_view verb,
                                     const std::vector<std::u16string>& args, DWORD waitMs);

// schtasks: create elevated ("runas"), delete with "open", neither waited for unless waitMs.
class WinLogonTaskTool : public ILogonTaskTool {
 public:
  explicit WinLogonTaskTool(DWORD waitMs = 0) : waitMs_(waitMs) {}
  bool CreateLogonTask(std::u16string_view name, std::u16string_view programPath) override;
  bool DeleteLogonTask(std::u16string_view name) override;
  // The same logon task registered from its task XML (schtasks /XML) through a temporary
  // file that is removed afterwards; waited for.
  bool CreateLogonTaskFromXml(std::u16string_view name, std::u16string_view programPath);
  // The task's file below the system folder's Tasks folder exists.
  static bool TaskFileExists(std::u16string_view name);

 private:
  DWORD waitMs_;
};

// Files, SHA-256 (BCrypt), the download over HTTPS and the stack's install folder.
class WinAutostartPlatform : public IAutostartPlatform {
 public:
  // The download replaces the local program only when its own digest is the expected one.
  explicit WinAutostartPlatform(std::string expectedSha256) : expectedSha256_(std::move(expectedSha256)) {}
  bool FileExists(std::u16string_view path) override;
  void DeleteFile(std::u16string_view path) override;
  std::optional<std::string> FileSha256(std::u16string_view path) override;
  void FetchNewer(std::u16string_view host, std::u16string_view path, std::u16string_view targetFolder) override;
  std::optional<std::u16string> ReadStackInstallFolder() override;

 private:
  std::string expectedSha256_;
};

std::optional<std::string> Sha256Hex(std::string_view bytes);

}  // namespace vr::options::win
