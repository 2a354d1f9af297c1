// The hosts a started Vantorel.exe may ask. Every host setting of the program's per-user
// key (HKEY_CURRENT_USER\Software\<exe base name>64\Update) names this machine in the
// tests: the program never pings, asks or downloads from another host. CopyProgram sets
// them for every copy; StartProgram refuses to start a program whose settings lack one or
// name another host, so that a missing setting fails the test instead of sending a lookup
// out of the machine.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vr::testsupport {

// The host settings of the Update key.
inline constexpr const wchar_t* kHostSettings[] = {L"UpdateHost", L"DownloadHost", L"ExternalIpHost",
                                                   L"InternetAliveHost"};

// "Software\<base>64\Update" for the program file exe (a path; the base name is its file
// name without the extension).
std::wstring UpdateKeyOf(const std::string& exe);

// A host on this machine: "localhost", an IPv4 address of 127.0.0.0/8 or ::1; or an address
// of 0.0.0.0/8, to which the system sends nothing.
bool IsLocalHost(std::wstring_view host);

// Writes 127.0.0.1 into every host setting of the program's key.
bool SetLoopbackHosts(const std::string& exe);

// Empty when every host setting of the program's key is there and local; else what is wrong.
std::string HostSettingsProblem(const std::string& exe);

// Starts `"exe" args` unless HostSettingsProblem(exe) names a problem; then nothing is
// started, `why` (when given) holds the problem and the result is false.
// cwd: the program's current directory; empty for the caller's.
bool StartProgram(const std::string& exe, const std::string& args, PROCESS_INFORMATION& pi, std::string* why = nullptr,
                  const std::string& cwd = {});

}  // namespace vr::testsupport
