// The prompt dialog: a small modal input dialog built at run time in the look that
// the prompt variable's name selects from the .ini file's PromptCustom section.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "script/prompt_dialog.hpp"
#include "script/variables.hpp"

namespace vr::script::win {

// Control IDs of the dialog.
constexpr int IDC_PROMPT_LABEL = 1001;
constexpr int IDC_PROMPT_EDIT = 1002;
// IDOK and IDCANCEL are the two buttons.

class TWinPromptDialog : public IPromptDialog {
 public:
  // `iniPath` gives the .ini file named after the executable; `reload` reads the
  // configuration anew and runs the start-up actions (the Cancel path).
  TWinPromptDialog(std::function<std::u16string()> iniPath, std::function<void()> reload);

  // A dialog that cannot be created raises EOSError with the system's reason (the
  // asking operation fails with it); it is not taken for a Cancel.
  bool ShowPromptDialog(const std::u16string& caption, const std::u16string& text, const std::u16string& name,
                        std::u16string& value) override;

  // The owner of the dialog (the application's window); none by default.
  void SetOwner(HWND owner) { owner_ = owner; }
  // The look selected by the last call.
  const TPromptLook& Look() const { return look_; }

 private:
  std::function<std::u16string()> iniPath_;
  std::function<void()> reload_;
  HWND owner_ = nullptr;
  TPromptLook look_;
};

}  // namespace vr::script::win
