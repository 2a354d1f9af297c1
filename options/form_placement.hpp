// TkvFormStorage: a window's position and size under HKEY_CURRENT_USER, in the key base path +
// application title + "\" + the window's class name, as the four integers Left, Top, Width and
// Height.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/ports.hpp"

namespace vr::options {

struct FormPlacement {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const FormPlacement&) const = default;
};

// The options window's base path.
inline constexpr std::u16string_view kFormStorageBasePath = u"Software\\Kelvora\\Task Scheduler\\";

class TkvFormStorage {
 public:
  TkvFormStorage(shell::IRegistry& registry, std::u16string_view basePath);
  const std::u16string& BasePath() const { return base_; }
  std::u16string KeyOf(std::u16string_view applicationTitle, std::u16string_view formClassName) const;
  // The stored placement, or nullopt when the key or any of the four values is missing or not
  // a number: a partly written key leaves the window at its defaults.
  std::optional<FormPlacement> ReadFormPlacement(std::u16string_view applicationTitle,
                                                 std::u16string_view formClassName);
  // Writes all four values; false when the key cannot be opened or a value cannot be written.
  bool WriteFormPlacement(std::u16string_view applicationTitle, std::u16string_view formClassName,
                          const FormPlacement& placement);

 private:
  shell::IRegistry& registry_;
  std::u16string base_;
};

}  // namespace vr::options
