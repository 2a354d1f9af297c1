// The registry editor that imports a chosen backup, and its export used by the tests.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "options/registry_backup.hpp"

namespace vr::options::win {

class WinRegistryEditor : public IRegistryEditor {
 public:
  explicit WinRegistryEditor(HWND owner = nullptr) : owner_(owner) {}
  // "open" of regedit with the file name as its one quoted argument; not waited for.
  uint32_t ImportFile(std::u16string_view fileName) override;
  // The same, waited for up to timeoutMs; the exit code, or nullopt when it did not start.
  std::optional<DWORD> ImportFileAndWait(std::u16string_view fileName, DWORD timeoutMs = 60000);
  // regedit /S with the file, waited for; the exit code, or nullopt.
  static std::optional<DWORD> ImportFileSilently(std::u16string_view fileName, DWORD timeoutMs = 30000);
  // regedit /E file key, waited for; the exit code, or nullopt.
  static std::optional<DWORD> ExportWithRegedit(std::u16string_view fileName, std::u16string_view key,
                                                DWORD timeoutMs = 30000);

 private:
  HWND owner_;
};

}  // namespace vr::options::win
