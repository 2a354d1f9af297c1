/*
 * Answers questions about the system and the process with Win32 calls, each function on its own
 * and without shared state. A failed string query gives an empty string, except that FullPathName
 * returns its input. Much of the code handles the length convention of these calls: a result that
 * fits is counted without its terminator, one that does not is reported as the size needed.
 */
#include "script/win/system_info_win.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace vr::script::win {

AnsiString TWinSystemInfo::WindowsDirectory() {
  char buf[260];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  return n > 0 && n < sizeof buf ? AnsiString(buf, n) : AnsiString();
}

AnsiString TWinSystemInfo::SystemDirectory() {
  char buf[260];
  UINT n = GetSystemDirectoryA(buf, sizeof buf);
  return n > 0 && n < sizeof buf ? AnsiString(buf, n) : AnsiString();
}

AnsiString TWinSystemInfo::EnvironmentValue(const AnsiString& name) {
  std::string buf(255, '\0');
  DWORD n = GetEnvironmentVariableA(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  // A value of 255 characters returns 256 here, terminator included; the second call then returns
  // 255, which the last resize keeps. An unset variable returns 0 and ends as an empty string.
  if (n > buf.size()) {
    buf.resize(n);
    n = GetEnvironmentVariableA(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n >= buf.size()) return {};
  }
  buf.resize(n);
  return buf;
}

bool TWinSystemInfo::DirectoryExists(const AnsiString& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
  // count as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

AnsiString TWinSystemInfo::FullPathName(const AnsiString& path) {
  char buf[MAX_PATH];
  char* filePart = nullptr;
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buf, &filePart);
  if (n == 0 || n >= MAX_PATH) return path;
  return AnsiString(buf, n);
}

AnsiString TWinSystemInfo::CurrentDirectory() {
  // Without a buffer the call returns the size with terminator, the next one the length without
  // it: 8, then 7 for C:\Work.
  DWORD n = GetCurrentDirectoryA(0, nullptr);
  if (n == 0) return {};
  std::string buf(n, '\0');
  n = GetCurrentDirectoryA(n, buf.data());
  buf.resize(n < buf.size() ? n : 0);
  return buf;
}

AnsiString TWinSystemInfo::WindowsCurrentVersionValue(const AnsiString& valueName) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return {};
  AnsiString result;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Registry strings may be stored with or without a terminator, so the bytes are kept by count
    // and trailing zeros stripped: abc stored as 4 bytes ends as 3.
    std::string buf(size + 1, '\0');
    DWORD size2 = size;
    // The type is tested again because the value can change between the calls; one that has grown
    // fails here and leaves result empty.
    if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size2) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      buf.resize(size2);
      while (!buf.empty() && buf.back() == '\0') buf.pop_back();
      result = buf;
    }
  }
  RegCloseKey(key);
  return result;
}

AnsiString TWinSystemInfo::ExeFileVersion() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return {};
  std::string data(size, '\0');
  if (!GetFileVersionInfoA(path, 0, size, data.data())) return {};
  struct LangCodePage {
    WORD lang, codePage;
  }* trans = nullptr;
  UINT len = 0;
  char query[64];
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&trans), &len) &&
      len >= sizeof(LangCodePage)) {
    // The first language and code page pair names the string block: 0x0409 and 0x04B0 give
    // \StringFileInfo\040904b0\FileVersion.
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileVersion", trans->lang, trans->codePage);
  } else {
    std::snprintf(query, sizeof query, "\\StringFileInfo\\040904E4\\FileVersion");
  }
  char* value = nullptr;
  if (!VerQueryValueA(data.data(), query, reinterpret_cast<void**>(&value), &len) || !value || len == 0) return {};
  AnsiString s(value, len);
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

bool TWinSystemInfo::IsWindowsNT() { return true; }  // every 64-bit Windows is an NT system

std::vector<AnsiString> ProgramArguments() {
  std::vector<AnsiString> args;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  for (int i = 1; i < argc; ++i) {
    std::u16string w(reinterpret_cast<const char16_t*>(argv[i]));
    args.push_back(Utf16ToAnsi(w));
  }
  // argv is one block, so a single call releases the array and its strings.
  LocalFree(argv);
  return args;
}

}  // namespace vr::script::win
