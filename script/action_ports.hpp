// What actions need from the platform and from the program around them. The main
// form hands one TActionEnvironment to every action it creates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clipboard.hpp"
#include "platform/strings.hpp"

namespace vr::script {

using vr::AnsiString;

// Window messages while an action waits.
class IMessagePump {
 public:
  virtual ~IMessagePump() = default;
  // Handles the pending messages (the application's ProcessMessages).
  virtual void ProcessMessages() = 0;
  // Sleeps until a message arrives or `timeoutMs` passes.
  virtual void WaitForMessages(unsigned timeoutMs) = 0;
  // True once the application has been asked to end.
  virtual bool Terminated() = 0;
};

// A program start as the run action asks for it.
struct TProcessRequest {
  AnsiString CommandLine;
  AnsiString WorkingDir;  // empty: the new process inherits the current folder
  int ShowCmd = 1;
  bool WaitForIdle = false;
  bool WaitUntilTerminated = false;
};

class IProcessLauncher {
 public:
  virtual ~IProcessLauncher() = default;
  // Starts the program and waits as asked; `pump` runs while it waits for the end.
  // True when started (errorCode then holds the exit code); False with the system
  // error code when it could not be started.
  virtual bool Run(const TProcessRequest& request, const std::function<void()>& pump, uint32_t& errorCode) = 0;
};

class IShell {
 public:
  virtual ~IShell() = default;
  // ShellExecute: gives its result; greater than 32 is success. An empty verb is the default.
  virtual intptr_t Execute(const AnsiString& verb, const AnsiString& fileName, const AnsiString& parameters,
                           const AnsiString& workingDir, int showCmd) = 0;
};

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Puts the text on the clipboard as Unicode text, no owner window: nothing when it
  // is there, else the step that failed (the memory's allocation or lock, the
  // clipboard's opening, emptying or taking of the text).
  virtual ClipboardResult PutText(const std::u16string& text) = 0;
};

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  virtual void ShowPlain(const std::u16string& text) = 0;
};

class IErrorText {
 public:
  virtual ~IErrorText() = default;
  virtual std::u16string SystemErrorMessage(uint32_t code) = 0;
};

// The wait window that two built-in commands arm (created, text set, shown, drawn).
class IWaitWindow {
 public:
  virtual ~IWaitWindow() = default;
  virtual void ShowWaitMessage(const std::u16string& text) = 0;
};

// Program-wide wait state shared with the main form: 0 idle, 1 armed, 2 shown.
struct TWaitState {
  int ParametersServicesWait = 0;
  int ParametersRefreshWait = 0;
  std::u16string WaitMessageRestartServicesText;
  std::u16string WaitMessageRestartRefreshText;
};

class TVRMultiAction;
class THtmlActionList;

// What an HTML-window action hands to the HTML window.
struct THtmlWindowRequest {
  uint8_t HtmlWindowFlags = 0;
  AnsiString Src;     // expanded
  AnsiString Header;  // expanded
  THtmlActionList* HtmlActions = nullptr;
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

class IHtmlWindowHost {
 public:
  virtual ~IHtmlWindowHost() = default;
  // Frees an open HTML window, creates a new one with the request and shows it (not modal).
  virtual void ShowHtmlWindow(const THtmlWindowRequest& request) = 0;
};

struct TActionEnvironment {
  IMessagePump* Pump = nullptr;
  IProcessLauncher* Processes = nullptr;
  IShell* Shell = nullptr;
  IClipboard* Clipboard = nullptr;
  IMessageBox* MsgBox = nullptr;
  IErrorText* Errors = nullptr;
  IWaitWindow* WaitWindow = nullptr;
  IHtmlWindowHost* HtmlWindows = nullptr;
  TWaitState* Wait = nullptr;
};

}  // namespace vr::script
