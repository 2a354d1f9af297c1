// Script variables and the expansion of variable names written between percent signs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.hpp"

namespace vr::script {

using vr::AnsiString;

enum TVariableFlag : uint8_t { vfIsPath = 1 };
using TVariableFlags = uint8_t;  // a set of TVariableFlag

class TVariableBase {
 public:
  virtual ~TVariableBase() = default;

  std::u16string Name;
  TVariableFlags Flags = 0;

  std::u16string Value() { return GetValue(); }
  void SetValueProp(const std::u16string& v) { SetValue(v); }

  virtual std::u16string GetValue() = 0;
  virtual void SetValue(const std::u16string& value) = 0;
};

class TVariable : public TVariableBase {
 public:
  std::u16string GetValue() override { return FValue; }
  void SetValue(const std::u16string& value) override { FValue = value; }

 private:
  std::u16string FValue;
};

// The prompt dialog as prompt variables use it. True with the text entered on OK;
// False on Cancel (the dialog has then already started the configuration reload).
class IPromptDialog {
 public:
  virtual ~IPromptDialog() = default;
  virtual bool ShowPromptDialog(const std::u16string& caption, const std::u16string& text,
                                const std::u16string& name, std::u16string& value) = 0;
};

class TPromptVariable : public TVariableBase {
 public:
  explicit TPromptVariable(IPromptDialog* dialog = nullptr) : FDialog(dialog) {}

  std::u16string Text;
  std::u16string Caption;
  std::u16string DefaultValue;

  void SetDialog(IPromptDialog* dialog) { FDialog = dialog; }

  // Asks the user each time, starting from DefaultValue. Cancel ends the asking
  // operation with EAbort.
  std::u16string GetValue() override;
  // Always raises EInvalidOperation.
  void SetValue(const std::u16string& value) override;

 private:
  IPromptDialog* FDialog;
};

// The owning variable list; expansion walks it in order of creation.
using TVariableList = std::vector<std::unique_ptr<TVariableBase>>;

// Replaces variable names between percent signs by their values (8-bit text).
AnsiString ExpandVariables(std::string_view text, const TVariableList& variables);

// The rest of the first argument starting with `prefix` (ASCII case-insensitive),
// or `defaultValue` when none does. `args` are the program's arguments without the
// program name.
AnsiString GetCommandLineValue(std::string_view prefix, std::string_view defaultValue,
                               const std::vector<AnsiString>& args);

// True when every character is a decimal digit; True for an empty text.
bool IsDigits(std::u16string_view s);

}  // namespace vr::script
