// The main form's configuration load and its tray handlers, over a fake host and a
// fake configuration reader that builds what a small script would.
#include <gtest/gtest.h>

#include "fakes/fake_service_manager.hpp"
#include "fakes/fake_system_info.hpp"
#include "fakes/memory_file_port.hpp"
#include "fakes/memory_registry.hpp"
#include "script/parse_error.hpp"
#include "shell/main_form.hpp"

using namespace vr;
using namespace vr::shell;
using vr::fakes::FakeServiceManager;

namespace {

const std::u16string kExe = u"C:\\apps\\Vantorel.exe";
const std::u16string kIni = u"C:\\apps\\Vantorel.ini";

class CountingAction : public script::TVRAction {
 public:
  explicit CountingAction(int& runs) : Runs(runs) {}
  int& Runs;
  void ExecuteAction() override { ++Runs; }
};

class RecordingTray : public ITrayPlatform {
 public:
  std::vector<std::u16string> Stopped;
  std::vector<AnsiString> IniNames;
  int Terminated = 0;
  std::function<void()> OnReadConfig;
  void ShowErrorBox(const std::u16string&) override {}
  void ShowWarningBox(const std::u16string&) override {}
  void ShowPlainMessage(const std::u16string&) override {}
  bool OptionsWindowOpen() override { return false; }
  void OpenOptionsWindow() override {}
  std::vector<AnsiString> IniServiceNames() override { return IniNames; }
  bool StopServiceByName(const std::u16string&, const std::u16string& name) override {
    Stopped.push_back(name);
    return true;
  }
  void Terminate() override { ++Terminated; }
  bool OpenServicesConsole(const AnsiString&) override { return true; }
  void ReadConfig() override {
    if (OnReadConfig) OnReadConfig();
  }
  void ReloadConfigWithWait() override {}
};

class FakeHost : public IMainFormHost {
 public:
  fakes::MemoryFilePort files;
  fakes::MemoryRegistry registry;
  fakes::FakeProtection protection;
  fakes::FakeSystemInfo sys;
  RecordingTray tray;
  std::vector<AnsiString> args;
  std::vector<std::u16string> errorBoxes;
  std::u16string clipboard;
  int terminated = 0, exitedWith = -1;
  TMutexResult mutexResult = TMutexResult::Created;
  std::vector<AnsiString> mutexes;
  std::vector<AnsiString> captions;
  uint32_t interval = 0;
  bool timerOn = false;
  std::vector<int> icons;
  std::vector<std::u16string> hints;
  TBcBarPopupMenu* dropDown = reinterpret_cast<TBcBarPopupMenu*>(1);
  TBcBarPopupMenu* popup = reinterpret_cast<TBcBarPopupMenu*>(1);
  std::vector<std::u16string> quietHints;
  int quietHidden = 0;
  int updateChecks = 0;
  // What the update page says (nothing: the check failed).
  std::optional<std::u16string> pageVersion;
  // The update result as it stood when the quiet icon got its hint.
  const TMainFormState* state = nullptr;
  std::vector<int> updateStateAtQuietIcon;

  std::u16string ExePath() override { return kExe; }
  std::u16string ExeFileVersion() override { return u"3.2.8"; }
  std::vector<AnsiString> CommandLineArgs() override { return args; }
  IFilePort& Files() override { return files; }
  bool FileExists(const std::u16string& p) override { return files.files.count(p) > 0; }
  std::u16string WindowsVersionText() override { return u"Windows 10 [Build: 19045] 64 Bits Edition"; }
  IRegistry& Registry() override { return registry; }
  IDataProtection& Protection() override { return protection; }
  std::function<void()> onErrorBox;  // while the box is open (it pumps messages)
  void ShowErrorBox(const std::u16string& t) override {
    errorBoxes.push_back(t);
    if (onErrorBox) onErrorBox();
  }
  void SetClipboardText(const std::u16string& t) override { clipboard = t; }
  void Terminate() override { ++terminated; }
  void ExitProcessNow(int code) override { exitedWith = code; }
  TMutexResult CreateInstanceMutex(const AnsiString& id) override {
    mutexes.push_back(id);
    return mutexResult;
  }
  void SetCaption(const AnsiString& c) override { captions.push_back(c); }
  uint32_t TimerInterval() override { return interval; }
  void SetTimerInterval(uint32_t ms) override { interval = ms; }
  void EnableTimer(bool e) override { timerOn = e; }
  void SetTrayIconIndex(int i) override { icons.push_back(i); }
  void SetTrayHint(const std::u16string& h) override { hints.push_back(h); }
  void SetTrayMenus(TBcBarPopupMenu* d, TBcBarPopupMenu* p) override {
    dropDown = d;
    popup = p;
  }
  void SetFixedTrayIcon(const TBitmap&) override {}
  void ShowQuietIcon(const std::u16string& h) override {
    quietHints.push_back(h);
    if (state) updateStateAtQuietIcon.push_back(state->UpdateState);
  }
  void HideQuietIcon() override { ++quietHidden; }
  std::optional<std::u16string> CheckForUpdate() override {
    ++updateChecks;
    return pageVersion;
  }
  TBitmap LoadPicture(const std::u16string&) override { return TBitmap(); }
  script::ISystemInfo& SystemInfo() override { return sys; }
  ITrayPlatform& TrayPlatform() override { return tray; }
};

// Builds what a script with three services, a start-up action, one ITEM per menu and an
// Exit item in the right menu gives; the script file's presence and a syntax error are
// taken from the fake file system.
class FakeReaders : public IConfigReaderFactory {
 public:
  FakeServiceManager& scm;
  FakeHost& host;
  explicit FakeReaders(FakeServiceManager& s, FakeHost& h) : scm(s), host(h) {}
  std::vector<std::unique_ptr<script::TVRAction>> menuActions;
  int freed = 0, readers = 0, startupRuns = 0, leftClickActions = 0;
  AnsiString id = "demo";
  int syntaxErrorLine = 0;
  std::u16string loadedFrom;
  std::vector<std::u16string> variablesSeenFirst;
  script::TActionEnvironment env;  // outlives the readers, as the program's does
  script::IPromptDialog* prompt = nullptr;  // when set: a prompt variable "Who"
  AnsiString someRunningHint;                // when set: the hint of some running

  class Reader : public IConfigReader {
   public:
    Reader(FakeReaders& o, TConfigContainers c) : o_(o), c_(std::move(c)) {}
    void LoadScript(const std::u16string& name) override {
      o_.loadedFrom = name;
      if (!o_.host.files.files.count(name)) throw EFOpenError(u"Cannot open file \"" + name + u"\"");
    }
    void ReadSettings() override {
      if (o_.syntaxErrorLine) throw script::EParseError("Unknown menu item type \"X\"", o_.syntaxErrorLine);
      o_.variablesSeenFirst.clear();
      for (auto& v : *c_.Variables) o_.variablesSeenFirst.push_back(v->Name);
      for (const char* n : {"svcA", "svcB", "svcC"}) {
        c_.Services->push_back(std::make_unique<script::TVRService>(o_.scm));
        c_.Services->back()->SetServiceName(n);
        c_.Services->back()->Open();
      }
      if (o_.prompt) {
        auto who = std::make_unique<script::TPromptVariable>(o_.prompt);
        who->Name = u"Who";
        c_.Variables->push_back(std::move(who));
      }
      c_.StartupAction->Add(std::make_unique<CountingAction>(o_.startupRuns));
      for (int i = 0; i < o_.leftClickActions; ++i) c_.LeftClickAction->Add(std::make_unique<CountingAction>(o_.startupRuns));
      o_.host.interval = 5000;
    }
    void ReadBcBarPopupMenu(TBcBarPopupMenu& menu, const AnsiString& section) override {
      TMenuItem& item = menu.Items().Add(AnsiToUtf16(section) + u" item");
      std::unique_ptr<script::TVRAction> action;
      if (section == "Menu.Right") {
        auto exit = std::make_unique<script::TVRBuiltInAction>(script::TBuiltInAction::biaExit, o_.env);
        exit->OnExecute = c_.OnBuiltInActionExecute;
        action = std::move(exit);
      } else {
        action = std::make_unique<CountingAction>(o_.startupRuns);
      }
      item.SetTag(reinterpret_cast<intptr_t>(action.get()));
      item.OnClick = c_.OnSelectMenuItem;
      o_.menuActions.push_back(std::move(action));
    }
    TConfigResults Results() const override {
      TConfigResults r;
      r.ID = o_.id;
      r.Look.TrayIconSomeRunning = 1;
      if (!o_.someRunningHint.empty()) r.Look.SomeRunningHint = o_.someRunningHint;
      return r;
    }

   private:
    FakeReaders& o_;
    TConfigContainers c_;
  };

  std::unique_ptr<IConfigReader> CreateReader(const TConfigContainers& c) override {
    ++readers;
    return std::make_unique<Reader>(*this, c);
  }
  void FreeMenuActions() override {
    freed += static_cast<int>(menuActions.size());
    menuActions.clear();
  }
};

struct Fixture {
  FakeServiceManager scm;
  FakeHost host;
  FakeReaders readers{scm, host};
  script::TActionRunner runner;
  TMainFormState state;
  std::unique_ptr<TMainForm> form;

  Fixture() {
    host.state = &state;
    scm.Services["svcA"].State = script::ssRunning;
    scm.Services["svcB"].State = script::ssRunning;
    scm.Services["svcC"].State = script::ssStopped;
    host.files.files[kIni] = "[Config]\r\nID = demo\r\n; a comment\r\n[Services]\r\nName: svcA\r\n";
  }
  TMainForm& Make() {
    form = std::make_unique<TMainForm>(host, readers, runner, state);
    return *form;
  }
  std::string Ini() { return host.files.files[kIni]; }
};

}  // namespace

TEST(MainFormLoad, FirstLoadClaimsTheIdentifierStartsTheTimerAndRunsStartup) {
  Fixture f;
  TMainForm& m = f.Make();
  m.Create();

  EXPECT_EQ(f.host.mutexes, std::vector<AnsiString>{"demo"});
  EXPECT_EQ(f.host.captions, std::vector<AnsiString>{"Vantorel[demo]"});
  EXPECT_TRUE(f.host.timerOn);
  // The load's own tick: two of three run.
  ASSERT_FALSE(f.host.hints.empty());
  EXPECT_EQ(f.host.hints.back(), u"2 of 3 service(s) running");
  EXPECT_EQ(f.host.icons.back(), 1);
  EXPECT_EQ(f.readers.startupRuns, 1);
  EXPECT_EQ(f.host.terminated, 0);
  EXPECT_EQ(f.readers.loadedFrom, kIni);
  // Both menus are the tray's, the reader's items in them.
  EXPECT_EQ(f.host.dropDown, &m.LeftClickPopup());
  EXPECT_EQ(f.host.popup, &m.RightClickPopup());
  EXPECT_EQ(m.LeftClickPopup().Items().Count(), 1);
  // The built-in variables come first, in their order.
  const std::vector<std::u16string> builtIns = {u"VantorelPath", u"Windows", u"System", u"SystemDrive",
                                                u"CurrentDrive", u"ProgramFiles", u"CurrentDir", u"CommonFiles",
                                                u"Cmd", u"Temp", u"VantorelVersionBuild", u"VantorelModeBuild",
                                                u"VantorelTypeModeBuild"};
  EXPECT_EQ(f.readers.variablesSeenFirst, builtIns);
  EXPECT_EQ(m.Variables()[0]->Value(), u"C:\\apps\\");
  // The .ini file gained the program's sections, Options last, (comments stay).
  std::string ini = f.Ini();
  EXPECT_NE(ini.find("[ScreenWaitMessage]"), std::string::npos);
  EXPECT_NE(ini.find("AutoStartQuietMode=Quiet Mode"), std::string::npos);
  EXPECT_NE(ini.find("\r\n\r\n[Services]"), std::string::npos);
  EXPECT_GT(ini.rfind("[Options]"), ini.rfind("[PromptCustom]"));
  // Registry defaults are in place.
  EXPECT_GT(f.host.registry.Count(u"Software\\Vantorel64\\Custom"), 50u);
}

TEST(MainFormLoad, SecondInstanceEndsWithoutStartupActions) {
  Fixture f;
  f.host.mutexResult = TMutexResult::AlreadyExists;
  TMainForm& m = f.Make();
  m.Create();
  EXPECT_EQ(f.host.terminated, 1);
  EXPECT_TRUE(m.TerminateRequested());
  EXPECT_TRUE(f.host.captions.empty());
  EXPECT_FALSE(f.host.timerOn);
  EXPECT_EQ(f.readers.startupRuns, 0);
}

TEST(MainFormLoad, MutexThatCannotBeCreatedIsReportedAndEndsTheProgram) {
  Fixture f;
  f.host.mutexResult = TMutexResult::Failed;
  TMainForm& m = f.Make();
  m.Create();
  ASSERT_EQ(f.host.errorBoxes.size(), 1u);
  EXPECT_NE(f.host.errorBoxes[0].find(u"\"demo\""), std::u16string::npos);
  EXPECT_EQ(f.host.terminated, 1);
  EXPECT_EQ(f.readers.startupRuns, 0);
  // A reload (had the loop run) would not quietly retry and run on as a second instance.
  EXPECT_FALSE(m.MutexHeld());
}

TEST(MainFormLoad, ReloadRebuildsEverythingButKeepsMutexAndCaption) {
  Fixture f;
  TMainForm& m = f.Make();
  m.Create();
  f.readers.id = "changed";
  m.ReadConfig();
  EXPECT_EQ(f.readers.readers, 2);
  EXPECT_EQ(m.Services().size(), 3u);
  EXPECT_EQ(m.Variables().size(), 13u);
  EXPECT_EQ(m.StartupAction().Count(), 1);
  EXPECT_EQ(m.LeftClickPopup().Items().Count(), 1);
  EXPECT_EQ(f.readers.freed, 2);  // the first load's two menu actions
  EXPECT_EQ(f.host.mutexes.size(), 1u);
  EXPECT_EQ(f.host.captions, std::vector<AnsiString>{"Vantorel[demo]"});
  EXPECT_EQ(f.readers.startupRuns, 1);  // a reload runs no start-up actions
}

TEST(MainFormLoad, MissingScriptFileShowsTheBoxAndEnds) {
  Fixture f;
  f.host.args = {"-scriptfile=other.ini"};
  TMainForm& m = f.Make();
  m.Create();
  EXPECT_EQ(f.readers.loadedFrom, u"C:\\apps\\other.ini");
  ASSERT_EQ(f.host.errorBoxes.size(), 1u);
  EXPECT_EQ(f.host.errorBoxes[0].substr(0, 42), u"Could not load configuration file\r\n[EFOpen");
  EXPECT_EQ(f.host.terminated, 1);
  EXPECT_TRUE(f.host.mutexes.empty());
  EXPECT_EQ(f.readers.startupRuns, 0);
}

TEST(MainFormLoad, SyntaxErrorGoesToClipboardAndBoxAndEndsAtOnce) {
  Fixture f;
  f.readers.syntaxErrorLine = 7;
  TMainForm& m = f.Make();
  m.Create();
  EXPECT_EQ(f.host.clipboard, u"The configuration file contains a syntax error on line 7:\rUnknown menu item type \"X\"");
  ASSERT_EQ(f.host.errorBoxes.size(), 1u);
  EXPECT_EQ(f.host.errorBoxes[0],
            u"The configuration file contains a syntax error on line 7:\r\n[EParseError] Unknown menu item type \"X\"");
  EXPECT_EQ(f.host.exitedWith, 1);
  EXPECT_EQ(f.readers.startupRuns, 0);
  // The defaults and Options were saved before the read; the blank-line rewrite was not.
  EXPECT_NE(f.Ini().find("[Options]"), std::string::npos);
}

TEST(MainFormLoad, ClickActionGroupReplacesItsMenu) {
  Fixture f;
  f.readers.leftClickActions = 1;
  TMainForm& m = f.Make();
  m.Create();
  EXPECT_EQ(f.host.dropDown, nullptr);
  EXPECT_EQ(f.host.popup, &m.RightClickPopup());
  EXPECT_TRUE(m.TrayIconMouseDown(TMainForm::TMouseButton::mbLeft));
  EXPECT_FALSE(m.TrayIconMouseDown(TMainForm::TMouseButton::mbRight));
}

TEST(MainFormLoad, QuietStartShowsTheTemporaryHint) {
  Fixture f;
  f.state.ShowSplash = 0;
  TMainForm& m = f.Make();
  m.Create();
  EXPECT_EQ(f.host.quietHints, std::vector<std::u16string>{u"Quiet Mode"});
  EXPECT_EQ(f.host.quietHidden, 0);
  m.ReadConfig();  // only the first load does it
  EXPECT_EQ(f.host.quietHints.size(), 1u);
}

// The update check of the first load (a quiet start's, before its icon shows) and of
// every load's end: what the page says decides the update result and, in a quiet start
// whose check is due, the icon's second hint line. The executable is 3.2.8.
TEST(MainFormLoad, UpdateCheckOfTheFirstLoadAndTheQuietStartsUpdateLine) {
  constexpr int kAny = -1;
  struct Case {
    const char* name;
    int showSplash;          // 0: quiet start
    bool checkOn;            // CheckUpdate in the registry
    int updateDue;           // as the splash decided it
    std::optional<std::u16string> page;  // the page's version; nothing: the check failed
    const char* iniTexts;    // ScreenWaitMessage lines of the .ini file, or nullptr
    const char16_t* quietHint;  // nullptr: a normal start, no quiet icon
    int stateAtQuietIcon;    // UpdateState when the quiet icon got its hint
    int stateAfterStart;     // UpdateState once the first load has ended (kAny: not looked at)
    int checks;
  };
  const Case cases[] = {
      {"quiet, due, newer page", 0, true, 1, u"3.3", nullptr, u"Quiet Mode\rUpdate 3.3 Available", 1, 1, 2},
      {"quiet, not due, newer page", 0, true, 0, u"3.3", nullptr, u"Quiet Mode", 1, 1, 2},
      // The first check tells only of a newer page; the load's own check then finds the older.
      {"quiet, due, older page", 0, true, 1, u"2.37", nullptr, u"Quiet Mode", 0, 2, 2},
      {"quiet, due, same version", 0, true, 1, u"3.2.8", nullptr, u"Quiet Mode", 0, 0, 2},
      {"quiet, due, check fails", 0, true, 1, std::nullopt, nullptr, u"Quiet Mode", 0, kAny, 2},
      {"quiet, due, check off", 0, false, 1, u"3.3", nullptr, u"Quiet Mode", 0, 0, 0},
      {"quiet, own texts, every %1 replaced", 0, true, 1, u"4.0.1",
       "[ScreenWaitMessage]\r\nAutoStartQuietMode=Resting\r\nQuietModeUpdate=%1 is out: get %1 now\r\n",
       u"Resting\r4.0.1 is out: get 4.0.1 now", 1, 1, 2},
      {"normal start, newer page", 1, true, 1, u"3.3", nullptr, nullptr, kAny, 1, 1},
      {"normal start, older page", 1, true, 1, u"2.37", nullptr, nullptr, kAny, 2, 1},
      {"normal start, same version", 1, true, 1, u"3.2.8.0", nullptr, nullptr, kAny, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (c.iniTexts) f.host.files.files[kIni] += c.iniTexts;
    SettingsStore(f.host.registry, f.host.protection, u"Vantorel").SetCheckUpdate(c.checkOn);
    f.host.pageVersion = c.page;
    f.state.ShowSplash = c.showSplash;
    f.state.UpdateDue = c.updateDue;
    f.Make().Create();

    EXPECT_EQ(f.host.updateChecks, c.checks);
    if (c.quietHint) {
      EXPECT_EQ(f.host.quietHints, std::vector<std::u16string>{c.quietHint});
      EXPECT_EQ(f.host.updateStateAtQuietIcon, std::vector<int>{c.stateAtQuietIcon});
      EXPECT_EQ(f.state.UpdateDue, 0) << "a quiet start clears it";
    } else {
      EXPECT_TRUE(f.host.quietHints.empty());
      EXPECT_EQ(f.host.quietHidden, 1);
      EXPECT_EQ(f.state.UpdateDue, c.updateDue) << "a normal start leaves it to the splash";
    }
    if (c.stateAfterStart != kAny) EXPECT_EQ(f.state.UpdateState, c.stateAfterStart);
    if (c.checks > 0) {
      EXPECT_EQ(f.state.LocalVersionText, u"3.2.8");
      EXPECT_EQ(f.state.WebVersionText, c.page.value_or(u""));
    }
  }
}

// Every later load checks again: a newer page sets the result to 1, an older one to 2, and
// the same version leaves the result of the check before.
TEST(MainFormLoad, EachReloadChecksAgainAndTheSameVersionKeepsTheResult) {
  Fixture f;
  SettingsStore(f.host.registry, f.host.protection, u"Vantorel").SetCheckUpdate(true);
  f.host.pageVersion = u"3.3";
  TMainForm& m = f.Make();
  m.Create();
  ASSERT_EQ(f.state.UpdateState, 1);
  struct Step {
    const char16_t* page;
    int state;
  };
  const Step steps[] = {{u"3.2.8", 1}, {u"2.37", 2}, {u"3.2.8", 2}, {u"3.2.10", 1}, {u"3.2", 2}};
  int checks = f.host.updateChecks;
  for (const Step& s : steps) {
    SCOPED_TRACE(Utf16ToUtf8(s.page));
    f.host.pageVersion = s.page;
    m.ReadConfig();
    EXPECT_EQ(f.host.updateChecks, ++checks);
    EXPECT_EQ(f.state.UpdateState, s.state);
    EXPECT_EQ(f.state.WebVersionText, s.page);
  }
  EXPECT_TRUE(f.host.quietHints.empty());
}

TEST(MainFormLoad, ScriptFileNames) {
  struct Case {
    const char* arg;
    const char16_t* expected;
  };
  const Case cases[] = {
      {nullptr, u"C:\\apps\\Vantorel.ini"},
      {"-scriptfile=demo.ini", u"C:\\apps\\demo.ini"},
      {"-SCRIPTFILE=sub\\demo.ini", u"C:\\apps\\sub\\demo.ini"},
      {"-scriptfile=D:\\cfg\\demo.ini", u"D:\\cfg\\demo.ini"},
      {"-scriptfile=\\\\.\\D:\\cfg\\demo.ini", u"\\\\.\\D:\\cfg\\demo.ini"},
      {"-scriptfile=\\\\server\\share\\demo.ini", u"\\\\server\\share\\demo.ini"},
  };
  for (const auto& c : cases) {
    std::vector<AnsiString> args;
    if (c.arg) args.push_back(c.arg);
    EXPECT_EQ(ScriptFileName(args, kExe), c.expected) << (c.arg ? c.arg : "(none)");
  }
}

TEST(MainFormTray, ExitFromTheMenuStopsTheIniServicesAndEnds) {
  Fixture f;
  TMainForm& m = f.Make();
  m.Create();
  f.host.tray.IniNames = {"svcA", "svcB"};
  TMenuItem& exitItem = m.RightClickPopup().Items().Items(0);
  exitItem.Click();
  EXPECT_EQ(f.host.tray.Stopped, (std::vector<std::u16string>{u"svcA", u"svcB"}));
  EXPECT_EQ(f.host.tray.Terminated, 1);
  EXPECT_TRUE(m.TerminateRequested());
}

TEST(MainFormTray, DoubleClickRunsOnceUntilUnlocked) {
  Fixture f;
  TMainForm& m = f.Make();
  m.Create();
  int runs = 0;
  m.DoubleClickAction().Add(std::make_unique<CountingAction>(runs));
  m.TrayIconDblClick();
  m.TrayIconDblClick();
  EXPECT_EQ(runs, 1);
  m.Flags().DoubleClickLock = 0;  // as closing the options window does
  m.TrayIconDblClick();
  EXPECT_EQ(runs, 2);
}

TEST(MainFormTray, WaitFlagsReachTheActionsWaitState) {
  Fixture f;
  TMainForm& m = f.Make();
  script::TWaitState wait;
  m.WaitState = &wait;
  m.Create();
  script::TActionEnvironment env;
  script::TVRBuiltInAction arm(script::TBuiltInAction::biaParametersServices, env);
  m.BuiltInActionExecute(arm);
  EXPECT_EQ(wait.ParametersServicesWait, 1);
  EXPECT_EQ(wait.ParametersRefreshWait, 0);
  EXPECT_EQ(wait.WaitMessageRestartServicesText, u"Install Services !");
}

// The tick's waits that pump messages: the box of a state that cannot be read, and a
// prompt named in the hint. A reload asked for while one is open (as the main window's
// reload message asks for it, or the prompt's Cancel) waits until the tick has returned:
// the tick never walks services or variables that a reload freed, and a Cancel ends the
// tick without a box.
class AnsweringPrompt : public script::IPromptDialog {
 public:
  std::vector<bool> answers;  // OK (true) or Cancel, in turn; OK once they are used up
  std::function<void()> whileOpen;
  std::function<void()> onCancel;
  int asked = 0;
  bool ShowPromptDialog(const std::u16string&, const std::u16string&, const std::u16string&,
                        std::u16string& value) override {
    const bool ok = asked < static_cast<int>(answers.size()) ? answers[static_cast<size_t>(asked)] : true;
    ++asked;
    if (whileOpen) whileOpen();
    if (!ok) {
      if (onCancel) onCancel();
      return false;
    }
    value = u"Ann";
    return true;
  }
};

TEST(MainFormTray, AReloadAskedForWhileTheTickWaitsRunsAfterTheTick) {
  struct Case {
    const char* name;
    bool failingState;     // the state read fails: the tick shows its box
    bool promptCancelled;  // the hint names a prompt variable, whose dialog is cancelled
  };
  const Case cases[] = {{"state read error box", true, false}, {"prompt in the hint, cancelled", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    AnsweringPrompt prompt;
    if (c.promptCancelled) {
      f.readers.prompt = &prompt;
      f.readers.someRunningHint = "%n running for %Who%";
    }
    TMainForm& m = f.Make();
    m.Create();  // its own tick asks the prompt once: OK
    ASSERT_EQ(f.readers.readers, 1);
    const size_t hintsBefore = f.host.hints.size();
    const int startsBefore = f.readers.startupRuns;

    // While the tick's box or dialog is open, a reload is asked for as the main window asks
    // for one (at once when no action runs, else after it).
    int loadsWhileOpen = -1;
    auto reloadWhileOpen = [&] {
      if (loadsWhileOpen != -1) return;
      f.runner.RequestReload([&m] { m.ReadConfig(); });
      loadsWhileOpen = f.readers.readers;
    };
    if (c.failingState) {
      f.scm.FailQuery = 5;
      f.host.onErrorBox = reloadWhileOpen;
    } else {
      prompt.answers = {true, false};  // the timer's tick is cancelled, the reload's answered
      prompt.whileOpen = reloadWhileOpen;
      // Cancel reads the configuration anew and runs the start-up actions, after the tick.
      prompt.onCancel = [&] {
        f.runner.RequestReload([&] {
          m.ReadConfig();
          f.runner.Execute(m.StartupAction());
        });
      };
    }

    EXPECT_NO_THROW(m.CheckServicesTimerTimer());
    EXPECT_EQ(loadsWhileOpen, 1) << "the reload ran while the tick was still walking";
    EXPECT_EQ(f.readers.readers, 2) << "no reload after the tick";
    EXPECT_EQ(m.Services().size(), 3u);
    if (c.failingState) {
      EXPECT_EQ(f.host.errorBoxes.size(), 1u);
    } else {
      // The cancelled tick set no hint and showed nothing; the reload's tick asked again.
      EXPECT_TRUE(f.host.errorBoxes.empty());
      EXPECT_EQ(prompt.asked, 3);
      EXPECT_EQ(f.readers.startupRuns, startsBefore + 1);
      ASSERT_EQ(f.host.hints.size(), hintsBefore + 1);
      EXPECT_EQ(f.host.hints.back(), u"2 running for Ann");
    }
    EXPECT_FALSE(f.runner.ActionRunning());
    EXPECT_FALSE(f.runner.ReloadPending());
  }
}

TEST(MainFormLook, RegistryLookOfStyleTwoSetsTheBar) {
  TBcBarPopupMenu menu;
  CustomStyleMenuItems = 2;
  CustomLeftBarVisible = true;
  CustomLeftCaptionBarText = u"Left bar";
  CustomLeftFontStyle = 3;
  CustomLeftBarSide = 1;
  CustomLeftBarDirection = 1;
  CustomReadSpinEditLeftBarWidth = 40;
  CustomHotKeysLeft = 2;
  CustomSelectLeftPictureBarText = u"C:\\missing.bmp";
  TSavedSeparatorLook saved;
  TFontStyles styles = 0;
  menu.Separators().SetGradientStart(0x123456);
  ApplyRegistryLook(menu, true, saved, styles, [](const std::u16string&) { return false; }, nullptr);
  EXPECT_TRUE(saved.saved);
  EXPECT_EQ(saved.gradientStart, 0x123456);
  EXPECT_EQ(styles, TFontStyle::fsBold | TFontStyle::fsItalic);
  EXPECT_TRUE(menu.Bar().Visible());
  EXPECT_EQ(menu.Bar().BarCaption().Caption(), u"Left bar");
  EXPECT_EQ(menu.Bar().Side(), TSide::sRight);
  EXPECT_EQ(menu.Bar().BarCaption().Direction(), TDirection::dUpToDown);
  EXPECT_EQ(menu.Bar().Width(), 40);
  EXPECT_EQ(menu.AutoHotkeys(), TMenuAutoFlag::maAutomatic);

  // Another style leaves the bar as the script set it.
  TBcBarPopupMenu other;
  other.Bar().SetWidth(77);
  CustomStyleMenuItems = 1;
  ApplyRegistryLook(other, true, saved, styles, nullptr, nullptr);
  EXPECT_EQ(other.Bar().Width(), 77);
  CustomStyleMenuItems = 2;
}
