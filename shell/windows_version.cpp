/*
 * Builds a readable Windows version text from the numbers the system reports. Each call fills the
 * shared part texts first and then joins them with the name into WindowsVersionText, so the
 * globals describe the latest call.
 */
#include "shell/windows_version.hpp"

#include "platform/strings.hpp"

namespace vr::shell {

std::u16string WindowsVersionText;
std::u16string WindowsBuildRevisionText;
std::u16string WindowsDisplayVersionText;
std::u16string WindowsBitnessText;

namespace {

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

std::u16string WindowsName(uint32_t major, uint32_t minor, uint32_t build) {
  if (major == 3 || major == 4) return u"Windows NT";
  if (major == 5) {
    if (minor == 0) return u"Windows 2000";
    if (minor == 1) return u"Windows XP";
    if (minor == 2) return u"Windows 2003";
  }
  if (major == 6) {
    if (minor == 0) return u"Windows Vista";
    if (minor == 1) return u"Windows 7";
    if (minor == 2) return u"Windows 8";
    if (minor == 3) return u"Windows 8.1";
  }
  // Windows 11 still reports major version 10, so only the build tells them apart: 19045 gives
  // Windows 10, 22631 gives Windows 11.
  if (major == 10) return build >= 22000 ? u"Windows 11" : u"Windows 10";
  return {};
}

}  // namespace

std::u16string FormatWindowsVersionText(const WindowsVersionInfo& info) {
  std::u16string name = WindowsName(info.major, info.minor, info.build);
  // A version without a name keeps its numbers, so 6.4 becomes "Unknown OS (6.4)".
  if (name.empty()) name = u"Unknown OS (" + Num(info.major) + u"." + Num(info.minor) + u")";
  // A missing part becomes empty together with its punctuation: build 22631 without revision or
  // display version gives "Windows 11 [Build: 22631] 64 Bits Edition".
  WindowsBuildRevisionText = info.ubr ? u"." + Num(info.ubr) : u"";
  WindowsDisplayVersionText = info.displayVersion.empty() ? u"" : u" [Version: " + info.displayVersion + u"]";
  WindowsBitnessText = info.x64 ? u" 64 Bits Edition" : u" 32 Bits Edition";
  WindowsVersionText = name + WindowsDisplayVersionText + u" [Build: " + Num(info.build) + WindowsBuildRevisionText +
                       u"]" + WindowsBitnessText;
  return WindowsVersionText;
}

}  // namespace vr::shell
