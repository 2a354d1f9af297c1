/*
 * Turns a system error code into text, falling back to a line with the number when Windows has
 * none.
 */
#include "platform/win/win_error.hpp"

#include <windows.h>

namespace vr::win {

std::u16string SystemErrorMessage(uint32_t code) {
  wchar_t* buf = nullptr;
  // The system allocates the text and stores its address in buf, hence the cast and the LocalFree.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::u16string r;
  if (n && buf) {
    r.assign(reinterpret_cast<char16_t*>(buf), n);
    while (!r.empty() && (r.back() == u'\r' || r.back() == u'\n' || r.back() == u' ')) r.pop_back();
  }
  if (buf) LocalFree(buf);
  if (r.empty()) {
    std::string s = "System Error.  Code: " + std::to_string(code) + ".";
    r.assign(s.begin(), s.end());
  }
  return r;
}

}  // namespace vr::win
