// EParseError: a fault in the configuration script, with the script line it stands on.
#pragma once

#include <string_view>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

namespace vr::script {

class EParseError : public vr::Exception {
 public:
  // CreateLine: the message is 8-bit text in the system code page.
  EParseError(std::string_view ansiMessage, int lineNumber)
      : vr::Exception(AnsiToUtf16(ansiMessage)), LineNumber(lineNumber) {}
  // The same message as another exception (already UTF-16), on the given line.
  EParseError(std::u16string message, int lineNumber) : vr::Exception(std::move(message)), LineNumber(lineNumber) {}

  // CreateLineFmt: "%s" and "%d" filled in order (numbers passed as text).
  static EParseError Fmt(std::string_view format, std::initializer_list<std::string_view> args, int lineNumber) {
    return EParseError(FormatPlaceholders(format, args), lineNumber);
  }

  const char* ClassName() const noexcept override { return "EParseError"; }

  int LineNumber;
};

}  // namespace vr::script
