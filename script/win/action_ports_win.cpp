/*
 * Carries out script actions through Win32: starting processes, opening files through the shell
 * and keeping messages moving while an action waits. Run uses errorCode for both outcomes: the
 * system error when the start fails, the exit code otherwise. The launcher has no pump of its own;
 * the caller passes one in, and it runs between waits.
 */
#include "script/win/action_ports_win.hpp"
#include "platform/win/ui/message_box.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "platform/win/clipboard_win.hpp"
#include "platform/win/win_error.hpp"

namespace vr::script::win {

// ---- Message pump -------------------------------------------------------------------

void TWinMessagePump::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Messages queued behind WM_QUIT are left unhandled by this call.
      Terminate(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TWinMessagePump::WaitForMessages(unsigned timeoutMs) {
  // With no handles, input or the timeout ends the wait; messages stay queued until
  // ProcessMessages takes them.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
}

// ---- Processes ------------------------------------------------------------------------

bool TWinProcessLauncher::Run(const TProcessRequest& request, const std::function<void()>& pump,
                              uint32_t& errorCode) {
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  // Without this flag wShowWindow is ignored.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(request.ShowCmd);
  PROCESS_INFORMATION pi{};
  std::string cmd = request.CommandLine;  // CreateProcessA may write into it
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      request.WorkingDir.empty() ? nullptr : request.WorkingDir.c_str(), &si, &pi)) {
    errorCode = GetLastError();
    return false;
  }
  // Closing the handle does not end the thread.
  CloseHandle(pi.hThread);
  if (request.WaitForIdle) WaitForInputIdle(pi.hProcess, INFINITE);
  if (request.WaitUntilTerminated) {
    // Wakes for input of any kind (QS_ALLINPUT, QS_TOUCH, QS_POINTER) and for the end
    // of the process; input is handled by the pump, then the wait goes on.
    constexpr DWORD kWakeMask = 0x1CFF;
    // Messages already seen but left in the queue would not wake the wait below, so they are
    // handled first.
    if (pump) pump();
    // One past the single handle means input; the end of the process or a failed wait leaves the
    // loop.
    while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, kWakeMask) == WAIT_OBJECT_0 + 1) {
      if (pump) pump();
    }
  }
  DWORD exitCode = 0;
  // A process still running, as can happen when no wait was asked for, gives STILL_ACTIVE (259).
  GetExitCodeProcess(pi.hProcess, &exitCode);
  errorCode = exitCode;
  CloseHandle(pi.hProcess);
  return true;
}

// ---- Shell ---------------------------------------------------------------------------------

intptr_t TWinShell::Execute(const AnsiString& verb, const AnsiString& fileName, const AnsiString& parameters,
                            const AnsiString& workingDir, int showCmd) {
  // A null verb selects the file type's default action.
  HINSTANCE r = ShellExecuteA(nullptr, verb.empty() ? nullptr : verb.c_str(), fileName.c_str(),
                              parameters.empty() ? nullptr : parameters.c_str(),
                              workingDir.empty() ? nullptr : workingDir.c_str(), showCmd);
  // Values above 32 mean success.
  return reinterpret_cast<intptr_t>(r);
}

// ---- Clipboard ------------------------------------------------------------------------------

ClipboardResult TWinClipboard::PutText(const std::u16string& text) { return vr::win::PutClipboardText(nullptr, text); }

// ---- Message box and error texts ---------------------------------------------------------------

void TWinMessageBox::ShowPlain(const std::u16string& text) {
  vr::ui::ProgramMessageBox(nullptr, text, u"", MB_OK);
}

std::u16string TWinErrorText::SystemErrorMessage(uint32_t code) { return vr::win::SystemErrorMessage(code); }

}  // namespace vr::script::win
