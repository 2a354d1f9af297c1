// The prompt dialog's decisions: which look a prompt variable gets from the
// PromptCustom section, how its text and controls are laid out, and what OK and
// Cancel mean. The window itself is in script/win/prompt_dialog_win.*.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ini.hpp"

namespace vr::script {

// The selected look, kept between calls (all 0 or empty at program start).
struct TPromptLook {
  std::u16string PromptLookName;
  int32_t PromptFontSize = 0;
  int32_t PromptFormColor = 0;
  int32_t PromptFontColor = 0;
  int32_t PromptEditColor = 0;
  int32_t PromptEditFontColor = 0;
};

// Splits a PromptKey value at commas; a field enclosed in double quotes may hold
// commas (a doubled quote inside stands for one quote).
std::vector<std::u16string> SplitPromptFields(std::u16string_view value);

// Selects the look for look.PromptLookName from the section PromptCustom of `ini`:
// the first PromptKey<i> whose name matches exactly (case-sensitive) wins; without a
// match the look of PromptKey0. An empty or missing section leaves `look` as it was.
// A field that is not an integer raises EConvertError. An entry with fewer than six
// fields raises EConvertError naming the key; a missing PromptKey0 in a section with
// entries counts as one with no fields.
void LoadPromptLook(const MemIniFile& ini, TPromptLook& look);

// The label text: every "#13" becomes a line break (CR), every "&#44;" a comma.
std::u16string PreparePromptText(std::u16string_view text);

// MulDiv as the platform rounds it: (a*b)/c rounded half away from zero; -1 for c = 0.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c);

struct TPromptRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Where the controls go, from the average character size (w, h) of the form's first
// font and the heights the label and edit box take at the look's font size.
struct TPromptLayout {
  int ClientWidth = 0, ClientHeight = 0;
  int LabelMaxWidth = 0;
  TPromptRect Label, Edit, OkButton, CancelButton;
};
TPromptLayout ComputePromptLayout(int w, int h, int labelWidth, int labelHeight, int editHeight);

// The end of the dialog: OK puts the edit text into `value` and gives True; any other
// end calls `reload` (the configuration read anew and the start-up actions run) and
// gives False, leaving `value` as it was.
bool FinishPrompt(bool okPressed, const std::u16string& editText, std::u16string& value,
                  const std::function<void()>& reload);

// The most characters the edit box takes.
constexpr int PromptMaxLength = 255;

}  // namespace vr::script
