// Small routines shared by the tray program and its options window: the Windows version
// text, the reload with a wait window, the command line of a captured program run, the
// external address query, list joiners and a substring counter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ports.hpp"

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

// The names (or values) of name=value lines, joined by ",".
std::u16string JoinNames(const std::vector<std::u16string>& lines);
std::u16string JoinValues(const std::vector<std::u16string>& lines);

// Occurrences of part in text, overlapping ones included; case-sensitive.
int CountOccurrences(std::u16string_view text, std::u16string_view part);

// A command line that hands each argument to the program unchanged (the quoting rules of
// the C run-time's argument parser); no command interpreter takes part.
std::u16string QuoteArgument(std::u16string_view arg);
std::u16string BuildCommandLine(std::u16string_view program, const std::vector<std::u16string>& args);

// The external-address service.
inline constexpr std::u16string_view kExternalIpPath = u"/get_an_external_ip_address.php";
inline constexpr std::u16string_view kServiceIpNotAvailable = u"Service IP not available";
// GET over TLS; the body as text, or "Service IP not available" on any failure.
std::u16string GetExternalIp(IHttpClient& http, std::u16string_view host, uint16_t port);

// The wait-window flags of the built-in and run actions: 0 idle, 1 armed, 2 shown.
extern int ParametersServicesWait;
extern int ParametersRefreshWait;

// What ReloadConfigWithWait needs from the windows.
struct ReloadHost {
  std::function<void(const std::u16string& text, bool large)> showWaitWindow;  // a new wait window
  std::function<void()> closeWaitWindow;  // hides, releases and closes the current wait window
  std::function<void()> processMessages;
  std::function<void()> readConfig;
};
void ReloadConfigWithWait(const std::u16string& text, const ReloadHost& host);
void ReloadConfigWithWaitLarge(const std::u16string& text, const ReloadHost& host);

}  // namespace vr::shell
