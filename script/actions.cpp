#include "script/actions.hpp"

#include <algorithm>
#include <exception>

#include "script/messages.hpp"

namespace vr::script {

namespace {

const std::u16string kCrLf = u"\r\n";

std::u16string U(std::string_view ansi) { return AnsiToUtf16(ansi); }

// Puts `clipText` on the clipboard. True when it is there; False when the clipboard
// could not be opened or emptied (nothing shown), or the text's memory could not be
// made ready or the clipboard refused it (then the system message is shown in a plain
// box first).
bool CopyReport(TActionEnvironment& env, const std::u16string& clipText, const std::u16string& message) {
  if (!env.Clipboard) return false;
  const ClipboardResult failed = env.Clipboard->PutText(clipText);
  if (!failed) return true;
  if (failed->step != ClipboardStep::Open && failed->step != ClipboardStep::Empty && env.MsgBox)
    env.MsgBox->ShowPlain(message);
  return false;
}

std::u16string ErrorMessage(TActionEnvironment& env, uint32_t code) {
  return env.Errors ? env.Errors->SystemErrorMessage(code) : U("System Error.  Code: " + std::to_string(code) + ".");
}

void ShowArmedWaitWindow(TActionEnvironment& env, int TWaitState::*state, const std::u16string& text) {
  if (!env.Wait || env.Wait->*state != 1) return;
  if (env.WaitWindow) env.WaitWindow->ShowWaitMessage(text);
  env.Wait->*state = 2;
}

AnsiString Expand(const AnsiString& text, const TVariableList* variables) {
  static const TVariableList kNone;
  return ExpandVariables(text, variables ? *variables : kNone);
}

}  // namespace

// ---- Process and shell routines ------------------------------------------------

AnsiString ProcessCommandLine(const AnsiString& fileName, const AnsiString& parameters) {
  AnsiString cmd = "\"" + fileName + "\"";
  if (!parameters.empty()) cmd += " " + parameters;
  return cmd;
}

AnsiString ProcessWorkingFolder(const AnsiString& fileName, const AnsiString& workingDir) {
  if (!workingDir.empty()) return workingDir;
  const size_t sep = fileName.find_last_of("\\:");
  if (sep == AnsiString::npos) return {};
  // The folder part up to its last separator, without the trailing backslash, which stays
  // only after a drive colon (C:\x.exe runs in C:\ ): a root without a drive (\x.exe)
  // leaves no folder, and the program inherits the current one.
  AnsiString dir = fileName.substr(0, sep + 1);
  if (dir.back() == '\\' && !(dir.size() > 1 && dir[dir.size() - 2] == ':')) dir.pop_back();
  return dir;
}

bool RunProcess(TActionEnvironment& env, const AnsiString& fileName, const AnsiString& parameters,
                const AnsiString& workingDir, bool waitUntilTerminated, bool waitForIdle, int showCmd,
                const std::function<void()>& pump, uint32_t& errorCode) {
  TProcessRequest request;
  request.CommandLine = ProcessCommandLine(fileName, parameters);
  request.WorkingDir = ProcessWorkingFolder(fileName, workingDir);
  request.ShowCmd = showCmd;
  request.WaitForIdle = waitForIdle;
  request.WaitUntilTerminated = waitUntilTerminated;
  return env.Processes->Run(request, pump, errorCode);
}

bool ShellExecuteFile(TActionEnvironment& env, const AnsiString& fileName, const AnsiString& parameters,
                      const AnsiString& verb, const AnsiString& workingDir, int showCmd, uint32_t& errorCode) {
  const intptr_t result =
      env.Shell->Execute(verb, fileName, parameters, ProcessWorkingFolder(fileName, workingDir), showCmd);
  if (result > 32) return true;
  errorCode = static_cast<uint32_t>(result);
  return false;
}

// ---- Built-in -------------------------------------------------------------------

void TVRBuiltInAction::ExecuteAction() {
  if (Env.Wait) ShowArmedWaitWindow(Env, &TWaitState::ParametersServicesWait, Env.Wait->WaitMessageRestartServicesText);
  if (!OnExecute) return;
  try {
    OnExecute(*this);
  } catch (const vr::EAbort&) {
    throw;
  } catch (const vr::Exception& e) {
    if (Flags & (afIgnoreErrors | afAppendSection)) return;
    if (e.Message().find(u"No service") != std::u16string::npos) return;
    throw vr::Exception(U(msg::BuiltInActionFailed) + kCrLf + e.Message());
  }
}

// ---- Run and shell-execute --------------------------------------------------------

void TVRRunAction::ExecuteAction() {
  if (Env.Wait) ShowArmedWaitWindow(Env, &TWaitState::ParametersRefreshWait, Env.Wait->WaitMessageRestartRefreshText);
  const AnsiString file = Expand(FileName, Variables);
  const AnsiString params = Expand(Parameters, Variables);
  const AnsiString dir = Expand(WorkingDir, Variables);
  // A double quote that arrived through a variable would end the quoted program
  // name early; it is refused as one written in the script is.
  if (file.find('"') != AnsiString::npos) {
    if (Flags & afIgnoreErrors) return;
    throw vr::Exception(U(msg::RunActionFailed) + U(FormatPlaceholders(msg::ParameterCannotIncludeQuotes, {"FileName"})));
  }
  uint32_t errorCode = 0;
  auto pump = [this] {
    if (Env.Pump) Env.Pump->ProcessMessages();
  };
  if (RunProcess(Env, file, params, dir, Flags & afWaitUntilTerminated, Flags & afWaitUntilIdle, ShowCmd, pump,
                 errorCode))
    return;
  if (Flags & afIgnoreErrors) return;

  const std::u16string message = ErrorMessage(Env, errorCode);
  const std::u16string clipText = kCrLf + U(msg::RunActionFailed) + message + kCrLf + u"Action : Run" + kCrLf +
                                  u"Filename: " + U(FileName) + kCrLf + u"Parameters: " + U(Parameters) + kCrLf;
  // The failure is raised also when the report could not be put on the clipboard;
  // the text then does not claim that it was.
  if (CopyReport(Env, clipText, message))
    throw vr::Exception(clipText + kCrLf + U(msg::MessageCopiedToClipboard) + kCrLf);
  throw vr::Exception(clipText);
}

void TVRShellExecuteAction::ExecuteAction() {
  const AnsiString file = Expand(FileName, Variables);
  const AnsiString params = Expand(Parameters, Variables);
  const AnsiString dir = Expand(WorkingDir, Variables);
  // The shell takes the file apart from its parameters: a double quote that arrived
  // through a variable is part of the name (an address may hold one) and cannot carry
  // anything into the parameters, so the file goes to the shell as it is.
  uint32_t errorCode = 0;
  if (ShellExecuteFile(Env, file, params, Verb, dir, ShowCmd, errorCode)) return;
  if (Flags & afIgnoreErrors) return;

  const std::u16string message = ErrorMessage(Env, errorCode);
  const std::u16string body = message + kCrLf + u"Action : shellexecute" + kCrLf + u"Filename: " + U(FileName) +
                              kCrLf + u"Parameters: " + U(Parameters) + kCrLf;
  const std::u16string clipText = kCrLf + U(msg::ShellExecuteActionFailed) + body;
  if (CopyReport(Env, clipText, message))
    throw vr::Exception(U(msg::ShellExecuteActionFailed) + body + U(msg::MessageCopiedToClipboard) + kCrLf + kCrLf);
  throw vr::Exception(U(msg::ShellExecuteActionFailed) + body + kCrLf);
}

// ---- Service ------------------------------------------------------------------------

bool TVRServiceAction::CanExecute() {
  if (!Service || !Service->Active()) return false;
  switch (Action) {
    case TServiceAction::saStartResume:
      return Service->GetState() != ssRunning;
    case TServiceAction::saPause:
      return (Service->ControlsAccepted() & svcPauseContinue) && Service->GetState() != ssPaused;
    case TServiceAction::saStop:
    case TServiceAction::saRestart:
      return (Service->ControlsAccepted() & svcStop) && Service->GetState() != ssStopped;
  }
  return false;
}

bool TVRServiceAction::WaitWhile(uint32_t pending) {
  // Polls the state; between two polls the pending messages are handled and the
  // thread sleeps on its message queue for a moment, so the wait neither spins
  // nor blocks the program.
  while (Service->GetState() == pending) {
    if (Env.Pump) {
      if (Env.Pump->Terminated()) return false;
      Env.Pump->ProcessMessages();
      if (Env.Pump->Terminated()) return false;
      Env.Pump->WaitForMessages(ServiceWaitPollMs);
    }
  }
  return true;
}

void TVRServiceAction::ExecuteAction() {
  if (!Service || !Service->Active()) return;
  const bool wait = Flags & afWaitUntilTerminated;
  try {
    switch (Action) {
      case TServiceAction::saStartResume:
        if (Service->GetState() == ssPaused) {
          Service->Continue();
          if (wait) WaitWhile(ssContinuePending);
        } else {
          Service->Start();
          if (wait) WaitWhile(ssStartPending);
        }
        break;
      case TServiceAction::saPause:
        Service->Pause();
        if (wait) WaitWhile(ssPausePending);
        break;
      case TServiceAction::saStop:
        Service->Stop();
        if (wait) WaitWhile(ssStopPending);
        break;
      case TServiceAction::saRestart:
        Service->Stop();
        if (WaitWhile(ssStopPending)) Service->Start();
        break;
    }
  } catch (const vr::EAbort&) {
    throw;
  } catch (const vr::Exception& e) {
    if (Flags & afIgnoreErrors) return;
    throw vr::Exception(U(msg::ServiceActionFailed) + kCrLf + e.Message());
  }
}

// ---- Multi --------------------------------------------------------------------------

int TVRMultiAction::Add(std::unique_ptr<TVRAction> action) {
  FList.push_back(std::move(action));
  return Count() - 1;
}

void TVRMultiAction::Insert(int index, std::unique_ptr<TVRAction> action) {
  if (index < 0 || index > Count()) throw vr::Exception("List index out of bounds (" + std::to_string(index) + ")");
  FList.insert(FList.begin() + index, std::move(action));
}

void TVRMultiAction::Delete(int index) {
  if (index < 0 || index >= Count()) throw vr::Exception("List index out of bounds (" + std::to_string(index) + ")");
  FList.erase(FList.begin() + index);
}

void TVRMultiAction::Move(int from, int to) {
  if (from == to) return;
  if (from < 0 || from >= Count() || to < 0 || to >= Count())
    throw vr::Exception("List index out of bounds (" + std::to_string(from < 0 || from >= Count() ? from : to) + ")");
  auto item = std::move(FList[static_cast<size_t>(from)]);
  FList.erase(FList.begin() + from);
  FList.insert(FList.begin() + to, std::move(item));
}

void TVRMultiAction::ExecuteAction() {
  for (auto& action : FList) action->ExecuteAction();
}

// ---- HTML window ----------------------------------------------------------------------

std::unique_ptr<TVRMultiAction>& THtmlActionList::Entry(const AnsiString& name) {
  const AnsiString key = AsciiLowerCase(name);
  auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                             [](const auto& item, const AnsiString& k) { return AsciiLowerCase(item.first) < k; });
  if (it != FItems.end() && SameTextAscii(it->first, name)) return it->second;
  return FItems.insert(it, {name, nullptr})->second;
}

TVRMultiAction* THtmlActionList::Find(std::string_view name) const {
  for (const auto& item : FItems)
    if (SameTextAscii(item.first, name)) return item.second.get();
  return nullptr;
}

std::vector<AnsiString> THtmlActionList::Names() const {
  std::vector<AnsiString> names;
  for (const auto& item : FItems) names.push_back(item.first);
  return names;
}

void TVRHtmlWindowAction::ExecuteAction() {
  THtmlWindowRequest request;
  request.HtmlWindowFlags = HtmlWindowFlags;
  request.Src = Expand(Src, Variables);
  request.Header = Expand(Header, Variables);
  request.HtmlActions = HtmlActions;
  request.Left = Left;
  request.Top = Top;
  request.Width = Width;
  request.Height = Height;
  if (Env.HtmlWindows) Env.HtmlWindows->ShowHtmlWindow(request);
}

// ---- Runner ------------------------------------------------------------------------------

void TActionRunner::Execute(TVRAction& action) { Run([&action] { action.ExecuteAction(); }); }

void TActionRunner::Run(const std::function<void()>& body) {
  ++FDepth;
  std::exception_ptr failure;
  try {
    body();
  } catch (...) {
    failure = std::current_exception();
  }
  // What body worked on (an action) may be freed by the reload below: it is not touched again.
  --FDepth;
  if (FDepth == 0 && FPendingReload) {
    auto reload = std::move(FPendingReload);
    FPendingReload = nullptr;
    if (failure) {
      try {
        reload();
      } catch (...) {
        // The action's own failure is the one reported.
      }
    } else {
      reload();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TActionRunner::RequestReload(std::function<void()> reload) {
  if (FDepth > 0) {
    FPendingReload = std::move(reload);
    return;
  }
  reload();
}

}  // namespace vr::script
