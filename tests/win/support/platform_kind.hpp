// Whether the tests run under Wine or on Windows itself: some cases check what Wine's
// stand-ins do (and say so in their names), others can only show something on Windows.
#pragma once

#include <windows.h>

namespace vr::testsupport {

inline bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vr::testsupport
