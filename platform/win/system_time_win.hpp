// The Win32 SYSTEMTIME record and the program's own SystemTime (platform/datetime.hpp):
// the same fields in the same order.
#pragma once

#include <windows.h>

#include "platform/datetime.hpp"

namespace vr::win {

inline SystemTime FromSystemTime(const SYSTEMTIME& s) {
  return {s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

inline SYSTEMTIME ToSystemTime(const SystemTime& s) {
  return {s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

}  // namespace vr::win
