// The program's exception base. Every failure the program reports is one of
// these; the error box shows "[" ClassName() "] " Message().
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/strings.hpp"

namespace vr {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message) : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}
  explicit Exception(std::string_view utf8) : message_(Utf8ToUtf16(utf8)), utf8_(utf8) {}
  explicit Exception(const char* utf8) : Exception(std::string_view(utf8)) {}

  const std::u16string& Message() const noexcept { return message_; }
  void SetMessage(std::u16string m) {
    message_ = std::move(m);
    utf8_ = Utf16ToUtf8(message_);
  }
  virtual const char* ClassName() const noexcept { return "Exception"; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

#define VR_EXCEPTION_CLASS(Name, Base)                                  \
  class Name : public Base {                                            \
   public:                                                              \
    using Base::Base;                                                   \
    const char* ClassName() const noexcept override { return #Name; }   \
  }

// The silent abort: ends an operation without a message.
VR_EXCEPTION_CLASS(EAbort, Exception);
VR_EXCEPTION_CLASS(EInvalidOperation, Exception);
VR_EXCEPTION_CLASS(EConvertError, Exception);
VR_EXCEPTION_CLASS(EOSError, Exception);

}  // namespace vr
