// The action ports for native tests: a recording message pump, process launcher,
// shell, clipboard, message box, error texts, wait window and HTML window host.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/strings.hpp"
#include "script/action_ports.hpp"

namespace vr::fakes {

class FakeMessagePump : public vr::script::IMessagePump {
 public:
  int Processed = 0;
  std::vector<unsigned> Waits;
  bool IsTerminated = false;
  std::function<void()> OnProcess;  // what the "pending messages" do
  void ProcessMessages() override {
    ++Processed;
    if (OnProcess) OnProcess();
  }
  void WaitForMessages(unsigned ms) override { Waits.push_back(ms); }
  bool Terminated() override { return IsTerminated; }
};

class FakeProcessLauncher : public vr::script::IProcessLauncher {
 public:
  std::vector<vr::script::TProcessRequest> Requests;
  bool Succeed = true;
  uint32_t Code = 0;      // exit code, or error code on failure
  int PumpsWhileWaiting = 1;
  bool Run(const vr::script::TProcessRequest& r, const std::function<void()>& pump, uint32_t& errorCode) override {
    Requests.push_back(r);
    errorCode = Code;
    if (!Succeed) return false;
    if (r.WaitUntilTerminated && pump)
      for (int i = 0; i < PumpsWhileWaiting; ++i) pump();
    return true;
  }
};

class FakeShell : public vr::script::IShell {
 public:
  struct Call {
    std::string Verb, FileName, Parameters, WorkingDir;
    int ShowCmd;
  };
  std::vector<Call> Calls;
  intptr_t Result = 42;
  intptr_t Execute(const std::string& verb, const std::string& file, const std::string& params,
                   const std::string& dir, int showCmd) override {
    Calls.push_back({verb, file, params, dir, showCmd});
    return Result;
  }
};

// Stands for the program's clipboard writer: a failure before the emptying leaves the
// text as it was, a refused hand-over leaves the clipboard empty.
class FakeClipboard : public vr::script::IClipboard {
 public:
  std::optional<vr::ClipboardStep> FailAt;
  int Puts = 0;
  std::u16string Text = u"before";
  vr::ClipboardResult PutText(const std::u16string& t) override {
    ++Puts;
    if (!FailAt) {
      Text = t;
      return std::nullopt;
    }
    if (*FailAt == vr::ClipboardStep::Set) Text.clear();
    return vr::MakeClipboardFailure(*FailAt, 5, u"Access is denied.");
  }
};

class FakeMessageBox : public vr::script::IMessageBox {
 public:
  std::vector<std::u16string> Shown;
  void ShowPlain(const std::u16string& text) override { Shown.push_back(text); }
};

class FakeErrorText : public vr::script::IErrorText {
 public:
  std::u16string SystemErrorMessage(uint32_t code) override {
    return u"system text " + vr::AnsiToUtf16(std::to_string(code));
  }
};

class FakeWaitWindow : public vr::script::IWaitWindow {
 public:
  std::vector<std::u16string> Shown;
  void ShowWaitMessage(const std::u16string& text) override { Shown.push_back(text); }
};

class FakeHtmlWindowHost : public vr::script::IHtmlWindowHost {
 public:
  std::vector<vr::script::THtmlWindowRequest> Shown;
  void ShowHtmlWindow(const vr::script::THtmlWindowRequest& r) override { Shown.push_back(r); }
};

// All of them, wired into one environment.
struct FakeActionPlatform {
  FakeMessagePump Pump;
  FakeProcessLauncher Processes;
  FakeShell Shell;
  FakeClipboard Clipboard;
  FakeMessageBox MsgBox;
  FakeErrorText Errors;
  FakeWaitWindow WaitWindow;
  FakeHtmlWindowHost HtmlWindows;
  vr::script::TWaitState Wait;
  vr::script::TActionEnvironment Env;

  FakeActionPlatform() {
    Env.Pump = &Pump;
    Env.Processes = &Processes;
    Env.Shell = &Shell;
    Env.Clipboard = &Clipboard;
    Env.MsgBox = &MsgBox;
    Env.Errors = &Errors;
    Env.WaitWindow = &WaitWindow;
    Env.HtmlWindows = &HtmlWindows;
    Env.Wait = &Wait;
  }
};

}  // namespace vr::fakes
