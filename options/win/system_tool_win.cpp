/*
 * Starts a hidden process through ShellExecuteEx and, when asked, waits for its end.
 * StartSystemTool puts a system folder before the program name and hands over to StartTool, which
 * joins the arguments and waits through WaitPumping. That wait dispatches messages, so window
 * handlers of the calling thread can run before StartTool returns.
 */
#include "options/win/system_tool_win.hpp"

#include <shellapi.h>

#include "options/autostart.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

std::u16string SystemFolder() {
  wchar_t buf[MAX_PATH];
  // On success this is the length without the terminator, on a short buffer the size needed, on
  // failure 0. The last two give an empty string, which StartSystemTool refuses.
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return U(std::wstring_view(buf, n < MAX_PATH ? n : 0));
}

std::u16string WindowsFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
  return U(std::wstring_view(buf, n < MAX_PATH ? n : 0));
}

namespace {

// Waits for the process; this thread's window messages are handled meanwhile, so a window
// that waits for a tool stays responsive.
bool WaitPumping(HANDLE process, DWORD waitMs) {
  // A fixed deadline, so a stream of messages cannot prolong the wait.
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    // A timeout or a failed wait: one last look at the process decides.
    if (r != WAIT_OBJECT_0 + 1) return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    MSG msg;
    // The queue is emptied before waiting again, because messages already seen but left there
    // would not wake the wait.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // kept for the main loop
        return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

std::optional<DWORD> StartSystemTool(ToolFolder folder, std::u16string_view exeName, std::u16string_view verb,
                                     const std::vector<std::u16string>& args, DWORD waitMs, HWND owner) {
  std::u16string base = folder == ToolFolder::System ? SystemFolder() : WindowsFolder();
  if (base.empty()) return std::nullopt;
  return StartTool(base + u"\\" + std::u16string(exeName), verb, args, waitMs, owner);
}

std::optional<DWORD> StartTool(std::u16string_view path, std::u16string_view verb, const std::vector<std::u16string>& args,
                               DWORD waitMs, HWND owner) {
  std::wstring file = W(path);
  std::wstring v = W(verb);
  std::wstring params = W(JoinCommandLine(args));
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.hwnd = owner;
  sei.lpVerb = v.c_str();
  sei.lpFile = file.c_str();
  sei.lpParameters = params.c_str();
  sei.nShow = SW_HIDE;
  if (!ShellExecuteExW(&sei)) return std::nullopt;
  DWORD code = 0;
  if (sei.hProcess) {
    if (waitMs) {
      // A process still running at the deadline is not ended; only our handle to it is closed.
      if (!WaitPumping(sei.hProcess, waitMs) || !GetExitCodeProcess(sei.hProcess, &code)) code = WAIT_TIMEOUT;
    }
    CloseHandle(sei.hProcess);
  } else if (waitMs) {
    code = WAIT_TIMEOUT;  // nothing to wait for: the outcome is unknown
  }
  return code;
}

}  // namespace vr::options::win
