// Message boxes that the tests count instead of showing (no window, no wait for a click).
#pragma once

#include <string>

#include "shell/ports.hpp"

namespace vr::testsupport {

struct CountingMessageBoxes : vr::shell::IMessageBoxes {
  int shown = 0;
  void ShowErrorBox(const std::u16string&) override { ++shown; }
  void ShowWarningBox(const std::u16string&) override { ++shown; }
};

}  // namespace vr::testsupport
