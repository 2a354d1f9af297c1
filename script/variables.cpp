/*
 * Expands %name% references in one pass over the variable list, each variable replacing its name
 * in the result so far. A value can therefore bring in the name of a later variable and have it
 * expanded, but not that of an earlier one. A cancelled prompt leaves ExpandVariables through
 * EAbort, with no partial result. Separate helpers read command-line values and test for digits.
 */
#include "script/variables.hpp"

#include <optional>

#include "platform/exceptions.hpp"
#include "script/messages.hpp"

namespace vr::script {

std::u16string TPromptVariable::GetValue() {
  std::u16string value = DefaultValue;
  // A missing dialog ends the operation just as Cancel does.
  if (!FDialog || !FDialog->ShowPromptDialog(Caption, Text, Name, value)) throw vr::EAbort("");
  return value;
}

void TPromptVariable::SetValue(const std::u16string&) {
  throw vr::EInvalidOperation(AnsiToUtf16(msg::CannotSetPromptVariable));
}

namespace {

bool ContainsIgnoreCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty() || pattern.size() > text.size()) return false;
  for (size_t i = 0; i + pattern.size() <= text.size(); ++i)
    if (SameTextAscii(text.substr(i, pattern.size()), pattern)) return true;
  return false;
}

}  // namespace

AnsiString ExpandVariables(std::string_view text, const TVariableList& variables) {
  if (text.empty()) return {};
  AnsiString result(text);
  for (const auto& var : variables) {
    if (!var) continue;
    const AnsiString name = Utf16ToAnsi(var->Name);
    if (name.empty()) continue;
    const AnsiString pattern = (name.front() == '%' ? "" : "%") + name + (name.back() == '%' ? "" : "%");

    // A value is asked for at most once per expansion, and only when the text names
    // the variable: a prompt variable must not show its dialog for texts that do not
    // use it.
    std::optional<AnsiString> value;
    auto valueOf = [&]() -> const AnsiString& {
      if (!value) value = Utf16ToAnsi(var->GetValue());
      return *value;
    };

    if (var->Flags & vfIsPath) {
      const AnsiString withSlash = pattern + "\\";
      // With the value "C:\Temp\", the text "%Dir%\a.txt" loses its own backslash here and becomes
      // "C:\Temp\a.txt", not "C:\Temp\\a.txt". The text is tested before the value is asked for.
      if (ContainsIgnoreCase(result, withSlash) && !valueOf().empty() && valueOf().back() == '\\')
        result = ReplaceAll(result, withSlash, pattern, /*ignoreCase=*/true);
    }
    if (result.find(pattern) != AnsiString::npos) result = ReplaceAll(result, pattern, valueOf(), /*ignoreCase=*/true);
  }
  // Runs last, so a doubled percent sign inside an inserted value is halved too.
  return ReplaceAll(result, "%%", "%");
}

AnsiString GetCommandLineValue(std::string_view prefix, std::string_view defaultValue,
                               const std::vector<AnsiString>& args) {
  for (const AnsiString& arg : args) {
    // An argument equal to the prefix gives an empty text, not the default.
    if (arg.size() >= prefix.size() && SameTextAscii(std::string_view(arg).substr(0, prefix.size()), prefix))
      return arg.substr(prefix.size());
  }
  return AnsiString(defaultValue);
}

bool IsDigits(std::u16string_view s) {
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace vr::script
