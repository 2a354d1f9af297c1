/*
 * Keeps a started program's host settings pointed at this machine. The program's file name yields
 * a registry key under HKEY_CURRENT_USER; one function writes the loopback address there, another
 * reads the values back and describes what is missing or foreign, and the start function consults
 * that description before it creates a process. The settings therefore have to be written before a
 * start.
 */
#include "win/support/program_hosts.hpp"

#include <cwctype>

namespace vr::testsupport {

std::wstring UpdateKeyOf(const std::string& exe) {
  // Example: "C:\t\My.App.exe" is cut to "My.App.exe", then at its last dot to "My.App", which
  // gives "Software\My.App64\Update".
  std::string name = exe.substr(exe.find_last_of("\\/:") == std::string::npos ? 0 : exe.find_last_of("\\/:") + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  return L"Software\\" + std::wstring(name.begin(), name.end()) + L"64\\Update";
}

namespace {

// The four numbers of a dotted IPv4 address; false for anything else.
bool Ipv4(std::wstring_view s, int parts[4]) {
  int n = 0;
  size_t i = 0;
  while (n < 4) {
    if (i >= s.size() || !std::iswdigit(s[i])) return false;
    int v = 0, digits = 0;
    // Up to four digits are taken so that the check below can refuse "0127"; the cap also keeps v
    // from overflowing.
    while (i < s.size() && std::iswdigit(s[i]) && digits < 4) {
      v = v * 10 + (s[i++] - L'0');
      ++digits;
    }
    if (v > 255 || digits > 3) return false;
    parts[n++] = v;
    if (n < 4) {
      if (i >= s.size() || s[i] != L'.') return false;
      ++i;
    }
  }
  return i == s.size();
}

}  // namespace

bool IsLocalHost(std::wstring_view host) {
  std::wstring lower(host);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  if (lower == L"localhost") return true;
  if (host == L"::1" || host == L"[::1]") return true;
  int p[4];
  return Ipv4(host, p) && (p[0] == 127 || p[0] == 0);
}

bool SetLoopbackHosts(const std::string& exe) {
  const std::wstring key = UpdateKeyOf(exe);
  const wchar_t value[] = L"127.0.0.1";
  bool ok = true;
  // "&& ok" stands after the call, so a failed write does not keep the remaining settings from
  // being written.
  for (const wchar_t* name : kHostSettings)
    ok = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value, sizeof value) == ERROR_SUCCESS && ok;
  return ok;
}

std::string HostSettingsProblem(const std::string& exe) {
  const std::wstring key = UpdateKeyOf(exe);
  std::string problem;
  for (const wchar_t* name : kHostSettings) {
    wchar_t text[512] = {};
    // RegGetValueW overwrites size, so it is set anew for each name.
    DWORD size = sizeof text;
    const std::wstring n(name);
    const std::string narrow(n.begin(), n.end());
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS ||
        text[0] == L'\0') {
      problem += narrow + " is missing; ";
    } else if (!IsLocalHost(text)) {
      const std::wstring t(text);
      problem += narrow + " names another host (" + std::string(t.begin(), t.end()) + "); ";
    }
  }
  if (!problem.empty()) {
    const std::string k(key.begin(), key.end());
    problem = "HKCU\\" + k + ": " + problem;
  }
  return problem;
}

bool StartProgram(const std::string& exe, const std::string& args, PROCESS_INFORMATION& pi, std::string* why,
                  const std::string& cwd) {
  const std::string problem = HostSettingsProblem(exe);
  if (!problem.empty()) {
    if (why) *why = "not started: " + problem;
    return false;
  }
  std::string cmd = "\"" + exe + "\" " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.empty() ? nullptr : cwd.c_str(), &si,
                      &pi)) {
    if (why) *why = "CreateProcess failed: " + std::to_string(GetLastError());
    return false;
  }
  // The caller now owns both handles in pi and has to close them.
  return true;
}

}  // namespace vr::testsupport
