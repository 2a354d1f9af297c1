/*
 * Turns result codes into text and exceptions, and fills the message templates. The text comes
 * through a replaceable function pointer that starts at the built-in table, and RaiseOle uses
 * whichever function is installed when it is called.
 */
#include "tasks/task_errors.hpp"

#include <cstdio>

namespace vr::tasks {

namespace {
std::u16string DefaultHResultText(int32_t code) {
  switch (code) {
    case hr::kFileNotFound: return u"The system cannot find the file specified.";
    case hr::kPathNotFound: return u"The system cannot find the path specified.";
    case hr::kAccessDenied: return u"Access is denied.";
    case hr::kInvalidArg: return u"The parameter is incorrect.";
    case hr::kInvalidName: return u"The filename, directory name, or volume label syntax is incorrect.";
    case hr::kDirNotEmpty: return u"The directory is not empty.";
    case hr::kAlreadyExists: return u"Cannot create a file when that file already exists.";
    case hr::kLogonFailure: return u"The user name or password is incorrect.";
    case hr::kNotImpl: return u"Not implemented";
    case hr::kFail: return u"Unspecified error";
    case hr::kMalformedXml: return u"The task XML is malformed.";
    case hr::kTaskDisabled: return u"The task is disabled.";
    case hr::kNotRunning: return u"There is no running instance of the task.";
    case hr::kNoInterface: return u"No such interface supported";
    default: {
      char buf[32];
      // A code not listed above is shown in hex, so -1 gives "Error 0xFFFFFFFF". The cast supplies
      // the unsigned type that %X expects.
      std::snprintf(buf, sizeof buf, "Error 0x%08X", static_cast<unsigned>(code));
      return Utf8ToUtf16(buf);
    }
  }
}
HResultTextFn g_hresultText = &DefaultHResultText;
}  // namespace

// Null restores the built-in table, so the pointer can be called without a check.
void SetHResultTextFunction(HResultTextFn fn) { g_hresultText = fn ? fn : &DefaultHResultText; }
std::u16string HResultText(int32_t code) { return g_hresultText(code); }
void RaiseOle(int32_t code) { throw EOleSysError(code, HResultText(code)); }

std::u16string Fmt(const char* fmt, std::initializer_list<std::u16string> args) {
  std::u16string out;
  auto it = args.begin();
  for (const char* p = fmt; *p; ++p) {
    // Both placeholders insert the next argument as it is: "At %s every %d days" with 08:00 and 3
    // gives "At 08:00 every 3 days". A placeholder without an argument vanishes, and a "%" inside
    // an argument is not expanded.
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
      if (it != args.end()) out += *it++;
      ++p;
    } else {
      // The table is ASCII apart from nothing; copy byte by byte.
      out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
  }
  return out;
}

}  // namespace vr::tasks
