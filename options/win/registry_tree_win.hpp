// The registry API behind the backup: any key of any root, read.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "options/registry_backup.hpp"

namespace vr::options::win {

HKEY RootKey(RegRoot root);

// Each call opens its key read-only (never creating it) and closes it again.
class WinRegistryTree : public IRegistryTree {
 public:
  std::optional<std::vector<std::u16string>> ValueNames(RegRoot root, std::u16string_view path) override;
  std::optional<std::vector<std::u16string>> SubkeyNames(RegRoot root, std::u16string_view path) override;
  std::optional<RegValueData> ReadValue(RegRoot root, std::u16string_view path, std::u16string_view name) override;
};

}  // namespace vr::options::win
