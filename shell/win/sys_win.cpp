/*
 * Answers the shell's questions to Windows: version texts, connection state, folders, colours and
 * message boxes. Most functions are single queries that report failure as an empty text or false.
 * RunCaptured is the exception: it starts a child program, gathers its output through a pipe and
 * throws when the time runs out. Only GetWindowsVersionText keeps state between calls.
 */
#include <windows.h>
#include <wininet.h>

#include <algorithm>

#include "platform/exceptions.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/command_line.hpp"
#include "shell/windows_version.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::shell::win {

using vr::win::U;
using vr::win::W;

namespace {

// Owns one kernel handle and cannot be copied, so it is closed once on each way out, exceptions
// included. Close may be called early; it clears the handle, which leaves the destructor nothing
// to do.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE x) : h(x) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  void Close() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

}  // namespace

std::u16string GetWindowsVersionText() {
  // Kept between calls, as the system's registry values are: a missing key keeps the last ones.
  static std::u16string displayVersion;
  static uint32_t ubr = 0;
  WindowsVersionInfo info;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  // RtlGetVersion is looked up at run time and reports the real system version, which GetVersionEx
  // hides from programs without a matching manifest. If it is not found, the numbers stay 0.
  auto fn = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (fn) fn(&os);
  info.major = os.dwMajorVersion;
  info.minor = os.dwMinorVersion;
  info.build = os.dwBuildNumber;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_READ | KEY_WOW64_64KEY, &k) == ERROR_SUCCESS) {
    wchar_t buf[128] = {};
    // One character is held back from the size, so the zeroed buffer stays terminated even when
    // the stored string has no null.
    DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
    // Cleared only once the key is open: a missing value then gives an empty text, while a key
    // that cannot be opened keeps the previous one.
    displayVersion.clear();
    if (RegQueryValueExW(k, L"DisplayVersion", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      displayVersion = U(buf);
    DWORD d = 0;
    size = sizeof d;
    ubr = 0;
    if (RegQueryValueExW(k, L"UBR", nullptr, &type, reinterpret_cast<BYTE*>(&d), &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      ubr = d;
    RegCloseKey(k);
  }
  info.displayVersion = displayVersion;
  info.ubr = ubr;
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  info.x64 = si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
  return FormatWindowsVersionText(info);
}

// Returns stdout and stderr mixed in the order written. A pipe or program that cannot be created
// gives an empty text, the same as a program that wrote nothing. The exit code is not reported.
std::u16string RunCaptured(const std::u16string& program, const std::vector<std::u16string>& args,
                           const std::u16string& workingFolder, uint32_t timeoutMs) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle rd, wr;
  if (!CreatePipe(&rd.h, &wr.h, &sa, 0)) return {};
  // Only the write end goes to the child.
  SetHandleInformation(rd.h, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = wr.h;
  si.hStdError = wr.h;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = W(BuildCommandLine(program, args));
  std::wstring dir = W(workingFolder);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi))
    return {};
  Handle process(pi.hProcess), thread(pi.hThread);
  // The parent's copy of the write end must go, or the pipe would never count as closed and the
  // peek below could not fail at the child's end.
  wr.Close();

  std::string raw;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  // Not ended in time: the program is ended here and the caller told (what it wrote so far
  // is not its output).
  auto endUnfinished = [&] {
    TerminateProcess(process.h, 1);
    // Termination is asynchronous, so up to 5 seconds are allowed for it to finish before the
    // exception closes the handles.
    WaitForSingleObject(process.h, 5000);
    throw EOSError(u"The program \"" + program + u"\" did not end within " + AnsiToUtf16(std::to_string(timeoutMs)) +
                   u" ms and was ended");
  };
  char buf[4096];
  while (true) {
    DWORD avail = 0;
    // Peeking first keeps ReadFile from blocking on an empty pipe, which would hold up the
    // deadline check.
    if (!PeekNamedPipe(rd.h, nullptr, 0, nullptr, &avail, nullptr)) break;  // every writer has closed it
    if (avail > 0) {
      DWORD got = 0;
      if (!ReadFile(rd.h, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) || got == 0) break;
      raw.append(buf, got);
      continue;
    }
    if (GetTickCount64() >= deadline) endUnfinished();
    // Doubles as the pause between peeks. The process's end is enough to stop, even if a program
    // it started still holds the write end.
    if (WaitForSingleObject(process.h, 10) == WAIT_OBJECT_0) {
      // Ended: take what is still in the pipe.
      while (PeekNamedPipe(rd.h, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
        DWORD got = 0;
        if (!ReadFile(rd.h, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) || got == 0) break;
        raw.append(buf, got);
      }
      break;
    }
  }
  // Every writer has closed the pipe (or the program ended): it ends now, if it has not.
  const ULONGLONG now = GetTickCount64();
  // Waits only for what is left: with a 1000 ms limit and the pipe closed after 400 ms, at most
  // 600 ms. Past the deadline it is 0, as the unsigned difference would wrap to a huge wait.
  if (WaitForSingleObject(process.h, now >= deadline ? 0 : static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0)
    endUnfinished();
  // Converted in one go, so a multi-byte character split between two reads is still decoded whole.
  return AnsiToUtf16(raw);
}

bool IsInternetConnected() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

std::u16string ExecutablePath() {
  std::wstring buf(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return U(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

std::u16string ExecutableFileVersion() {
  std::wstring path = W(ExecutablePath());
  DWORD dummy = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &dummy);
  if (!size) return {};
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
  struct Translation { WORD lang, cp; }* tr = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr), &len) ||
      len < sizeof(Translation))
    return {};
  wchar_t sub[64];
  // The version strings are filed under language and code page as eight hex digits: 0x0409 and
  // 0x04B0 give "040904b0". Only the first translation is used.
  swprintf(sub, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", tr->lang, tr->cp);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(data.data(), sub, reinterpret_cast<void**>(&value), &len) || !value) return {};
  return U(value);
}

// The low byte is the system colour index: 0x8000000F asks for index 15, the button face.
uint32_t SystemColor(int32_t color) { return GetSysColor(static_cast<int>(color & 0xFF)); }

bool FolderExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  // The failure value has all bits set, the directory bit included, so it must be ruled out first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string TempFolder() {
  wchar_t buf[MAX_PATH + 2] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  return n ? U(std::wstring_view(buf, n)) : std::u16string();
}

void WinMessageBoxes::ShowErrorBox(const std::u16string& text) {
  vr::ui::ProgramMessageBox(nullptr, text, u"Error", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

void WinMessageBoxes::ShowWarningBox(const std::u16string& text) {
  vr::ui::ProgramMessageBox(nullptr, text, u"Warning", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace vr::shell::win
