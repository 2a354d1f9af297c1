// The registry API behind the backup and the restore: any key of any root, read and written.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "options/registry_backup.hpp"

namespace vr::options::win {

HKEY RootKey(RegRoot root);

// Keys opened read-only for reading, created for writing; each call opens and closes its key.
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

}  // namespace vr::options::win
