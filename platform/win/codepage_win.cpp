// The system code page on Windows: CP_ACP.
#include <windows.h>

#include "platform/strings.hpp"

namespace vr {

std::u16string AnsiToUtf16(std::string_view s) {
  // MultiByteToWideChar treats a length of zero as an error, so empty input ends here.
  if (s.empty()) return {};
  // Without an output buffer the call only returns the length needed. The input length is
  // explicit, so no terminator is counted.
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

AnsiString Utf16ToAnsi(std::u16string_view s) {
  if (s.empty()) return {};
  auto w = reinterpret_cast<const wchar_t*>(s.data());
  // The same two passes as above, here counting bytes.
  int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  AnsiString out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace vr
