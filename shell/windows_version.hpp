// The Windows version text the program writes to its .ini file and shows.
#pragma once

#include <cstdint>
#include <string>

namespace vr::shell {

// What the system reports about itself.
struct WindowsVersionInfo {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t ubr = 0;                 // update build revision, 0 when missing
  std::u16string displayVersion;    // "22H2"; empty when missing
  bool x64 = false;
};

// Rebuilt by every call of FormatWindowsVersionText (and GetWindowsVersionText on Windows).
extern std::u16string WindowsVersionText;
extern std::u16string WindowsBuildRevisionText;
extern std::u16string WindowsDisplayVersionText;
extern std::u16string WindowsBitnessText;

// "Windows 10 [Version: 22H2] [Build: 19045.3803] 64 Bits Edition".
std::u16string FormatWindowsVersionText(const WindowsVersionInfo& info);

}  // namespace vr::shell
