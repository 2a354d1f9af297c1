// Actions: what a menu item, a tray click, the start-up group or an HTML-window link
// does, and how each kind runs, waits and fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "script/action_ports.hpp"
#include "script/service.hpp"
#include "script/variables.hpp"

namespace vr::script {

enum TActionFlag : uint8_t {
  afIgnoreErrors = 1, afWaitUntilTerminated = 2, afWaitUntilIdle = 4, afAppendSection = 8
};
using TActionFlags = uint8_t;  // a set of TActionFlag; bit i is word i of the flag words

enum THtmlWindowFlag : uint8_t {
  hwfMaximized = 1, hwfNoResize = 2, hwfNoScrollbars = 4, hwfEnableContextMenu = 8,
  hwfNoCloseButton = 16, hwfNoHeader = 32, hwfAlwaysOnTop = 64
};
using THtmlWindowFlags = uint8_t;

enum class TBuiltInAction {
  biaOptions, biaExit, biaControlPanelServices, biaReadConfig, biaRestartReadConfig, biaCloseServices,
  biaResetServices, biaNone, biaTextKey, biaDoNotRemove, biaParametersServices, biaParametersRefresh
};

enum class TServiceAction { saStartResume, saPause, saStop, saRestart };

// How long a service wait sleeps on the message queue between two state polls.
constexpr unsigned ServiceWaitPollMs = 25;

class TVRAction {
 public:
  virtual ~TVRAction() = default;
  TActionFlags Flags = 0;
  virtual void ExecuteAction() = 0;
  virtual bool CanExecute() { return true; }
};

class TVRBuiltInAction : public TVRAction {
 public:
  TVRBuiltInAction(TBuiltInAction action, TActionEnvironment& env) : BuiltInAction(action), Env(env) {}
  TBuiltInAction BuiltInAction;
  std::function<void(TVRBuiltInAction& sender)> OnExecute;
  void ExecuteAction() override;

 private:
  TActionEnvironment& Env;
};

class TVRRunAction : public TVRAction {
 public:
  TVRRunAction(TActionEnvironment& env, const TVariableList* variables) : Variables(variables), Env(env) {}
  AnsiString FileName, WorkingDir, Parameters;  // as written in the script
  uint8_t ShowCmd = 1;                          // SW_SHOWNORMAL
  const TVariableList* Variables;
  void ExecuteAction() override;

 private:
  TActionEnvironment& Env;
};

class TVRShellExecuteAction : public TVRAction {
 public:
  TVRShellExecuteAction(TActionEnvironment& env, const TVariableList* variables) : Variables(variables), Env(env) {}
  AnsiString FileName, WorkingDir, Parameters, Verb;
  uint8_t ShowCmd = 1;
  const TVariableList* Variables;
  void ExecuteAction() override;

 private:
  TActionEnvironment& Env;
};

class TVRServiceAction : public TVRAction {
 public:
  explicit TVRServiceAction(TActionEnvironment& env) : Env(env) {}
  TVRService* Service = nullptr;  // borrowed from the main form's services
  TServiceAction Action = TServiceAction::saStartResume;
  void ExecuteAction() override;
  bool CanExecute() override;

 private:
  // Polls while the state is `pending`; False when the application is ending.
  bool WaitWhile(uint32_t pending);
  TActionEnvironment& Env;
};

class TVRMultiAction : public TVRAction {
 public:
  int Add(std::unique_ptr<TVRAction> action);
  void Insert(int index, std::unique_ptr<TVRAction> action);
  void Delete(int index);
  void Move(int from, int to);
  void Clear() { FList.clear(); }
  int Count() const { return static_cast<int>(FList.size()); }
  TVRAction& Items(int index) const { return *FList.at(static_cast<size_t>(index)); }
  void ExecuteAction() override;

 private:
  std::vector<std::unique_ptr<TVRAction>> FList;
};

// The named groups that HTML pages reach through "action:" links: sorted, compared
// ASCII case-insensitively, without duplicates; owns its groups.
class THtmlActionList {
 public:
  // The entry of that name, created empty when missing.
  std::unique_ptr<TVRMultiAction>& Entry(const AnsiString& name);
  TVRMultiAction* Find(std::string_view name) const;
  std::vector<AnsiString> Names() const;
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::pair<AnsiString, std::unique_ptr<TVRMultiAction>>> FItems;
};

class TVRHtmlWindowAction : public TVRAction {
 public:
  TVRHtmlWindowAction(TActionEnvironment& env, const TVariableList* variables, THtmlActionList* htmlActions)
      : Variables(variables), HtmlActions(htmlActions), Env(env) {}
  AnsiString Src, Header;
  THtmlWindowFlags HtmlWindowFlags = 0;
  int Height = 0, Width = 0, Left = 0, Top = 0;
  const TVariableList* Variables;
  THtmlActionList* HtmlActions;
  void ExecuteAction() override;

 private:
  TActionEnvironment& Env;
};

// ---- Process and shell routines ------------------------------------------------

// A double quote, FileName, a double quote; then a space and Parameters when given.
AnsiString ProcessCommandLine(const AnsiString& fileName, const AnsiString& parameters);
// WorkingDir when given; else FileName's folder without its trailing backslash (kept
// after a drive colon, as in "C:\"); empty when there is none.
AnsiString ProcessWorkingFolder(const AnsiString& fileName, const AnsiString& workingDir);

bool RunProcess(TActionEnvironment& env, const AnsiString& fileName, const AnsiString& parameters,
                const AnsiString& workingDir, bool waitUntilTerminated, bool waitForIdle, int showCmd,
                const std::function<void()>& pump, uint32_t& errorCode);
bool ShellExecuteFile(TActionEnvironment& env, const AnsiString& fileName, const AnsiString& parameters,
                      const AnsiString& verb, const AnsiString& workingDir, int showCmd, uint32_t& errorCode);

// ---- Running actions and deferring reloads --------------------------------------

// Every action the program runs goes through here. Waits pump messages, so a reload
// may be asked for while an action runs; it is carried out once the outermost
// running action has returned, so nothing a running action uses is freed under it.
class TActionRunner {
 public:
  void Execute(TVRAction& action);
  // Runs body as an action runs: a reload requested meanwhile (a prompt's Cancel) waits
  // until it has returned. The configuration read runs so, as it may ask prompts.
  void Run(const std::function<void()>& body);
  // Runs `reload` now when no action runs; otherwise keeps it (the latest request)
  // for when the running actions have returned.
  void RequestReload(std::function<void()> reload);
  bool ActionRunning() const { return FDepth > 0; }
  bool ReloadPending() const { return static_cast<bool>(FPendingReload); }

 private:
  int FDepth = 0;
  std::function<void()> FPendingReload;
};

}  // namespace vr::script
