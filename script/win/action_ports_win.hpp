// Win32 adapters of the action ports: message pump, process launcher, shell,
// clipboard, plain message box and system error texts.
#pragma once

#include "script/action_ports.hpp"

namespace vr::script::win {

// The application's message handling while an action waits. A WM_QUIT taken here
// is not handed on (it would wake every later wait at once): it marks the
// application as terminating, and the main loop ends when Terminated() is set,
// with QuitCode() as the exit code.
class TWinMessagePump : public IMessagePump {
 public:
  void ProcessMessages() override;
  void WaitForMessages(unsigned timeoutMs) override;
  bool Terminated() override { return terminated_; }
  int QuitCode() const { return quitCode_; }
  void Terminate(int code = 0) {
    terminated_ = true;
    quitCode_ = code;
  }

 private:
  bool terminated_ = false;
  int quitCode_ = 0;
};

class TWinProcessLauncher : public IProcessLauncher {
 public:
  bool Run(const TProcessRequest& request, const std::function<void()>& pump, uint32_t& errorCode) override;
};

class TWinShell : public IShell {
 public:
  intptr_t Execute(const AnsiString& verb, const AnsiString& fileName, const AnsiString& parameters,
                   const AnsiString& workingDir, int showCmd) override;
};

// Through the program's one clipboard writer (platform/win/clipboard_win.hpp).
class TWinClipboard : public IClipboard {
 public:
  ClipboardResult PutText(const std::u16string& text) override;
};

class TWinMessageBox : public IMessageBox {
 public:
  void ShowPlain(const std::u16string& text) override;
};

class TWinErrorText : public IErrorText {
 public:
  std::u16string SystemErrorMessage(uint32_t code) override;
};

// The program's adapters together; the wait window and the HTML window belong to the
// tray shell and are set by it.
struct TWinActionPlatform {
  TWinMessagePump Pump;
  TWinProcessLauncher Processes;
  TWinShell Shell;
  TWinClipboard Clipboard;
  TWinMessageBox MsgBox;
  TWinErrorText Errors;

  TActionEnvironment Environment(TWaitState* wait = nullptr, IWaitWindow* waitWindow = nullptr,
                                 IHtmlWindowHost* htmlWindows = nullptr) {
    TActionEnvironment env;
    env.Pump = &Pump;
    env.Processes = &Processes;
    env.Shell = &Shell;
    env.Clipboard = &Clipboard;
    env.MsgBox = &MsgBox;
    env.Errors = &Errors;
    env.Wait = wait;
    env.WaitWindow = waitWindow;
    env.HtmlWindows = htmlWindows;
    return env;
  }
};

}  // namespace vr::script::win
