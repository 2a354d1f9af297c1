// The registry editor that imports a chosen backup, and its export used by the tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "options/registry_backup.hpp"

namespace vr::options::win {

class WinRegistryEditor : public IRegistryEditor {
 public:
  explicit WinRegistryEditor(HWND owner = nullptr) : owner_(owner) {}
  // "open" of regedit with the file name as its one quoted argument; not waited for.
  uint32_t ImportFile(std::u16string_view fileName) override;
  // regedit /S with the file, waited for; the exit code, or nullopt.
  static std::optional<DWORD> ImportFileSilently(std::u16string_view fileName, DWORD timeoutMs = 30000);
  // regedit /E file key, waited for; the exit code, or nullopt.
  static std::optional<DWORD> ExportWithRegedit(std::u16string_view fileName, std::u16string_view key,
                                                DWORD timeoutMs = 30000);

 private:
  HWND owner_;
};

// The file the registry editor imports a checked backup from: a new file "vrr*.tmp" in the
// temporary folder holding bytes. On failure nothing is left behind and failure says what
// failed, with the system's text.
struct RestoreCopy {
  std::u16string path;
  std::u16string failure;  // empty: made
};
RestoreCopy MakeRestoreCopy(std::string_view bytes);

// Hands a restore copy to the registry editor (regedit.exe of the Windows folder, "open", the
// file name in double quotes, shown as the system's default) without waiting for it; the
// editor asks for elevation and confirmation and reports its own outcome. Started: the copy
// is deleted once the editor has ended. Not started: the copy is deleted at once, and code is
// the start result (32 or less) or the system error, whose system text the caller shows.
struct RegistryImportStart {
  bool started = false;
  uint32_t code = 0;
};
RegistryImportStart StartRegistryImport(HWND owner, const std::u16string& copyPath);

}  // namespace vr::options::win
