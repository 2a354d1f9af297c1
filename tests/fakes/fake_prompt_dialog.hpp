// A prompt dialog for native tests: answers with a set text or cancels, and counts
// how often it was shown.
#pragma once

#include <string>
#include <vector>

#include "script/variables.hpp"

namespace vr::fakes {

class FakePromptDialog : public vr::script::IPromptDialog {
 public:
  std::u16string Answer = u"answer";
  bool Cancel = false;
  int Shown = 0;
  std::vector<std::u16string> ShownNames;
  std::vector<std::u16string> StartValues;

  bool ShowPromptDialog(const std::u16string&, const std::u16string&, const std::u16string& name,
                        std::u16string& value) override {
    ++Shown;
    ShownNames.push_back(name);
    StartValues.push_back(value);
    if (Cancel) return false;
    value = Answer;
    return true;
  }
};

}  // namespace vr::fakes
