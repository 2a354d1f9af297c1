// The tray shell's message boxes for native tests and fuzz targets: nothing shown, every
// text kept in the order it came.
#pragma once

#include <string>
#include <vector>

#include "shell/ports.hpp"

namespace vr::fakes {

struct RecordingMessageBoxes : vr::shell::IMessageBoxes {
  std::vector<std::u16string> errors, warnings;
  void ShowErrorBox(const std::u16string& t) override { errors.push_back(t); }
  void ShowWarningBox(const std::u16string& t) override { warnings.push_back(t); }
};

}  // namespace vr::fakes
