/*
 * Exercises the tray runtime without real services or windows: timer ticks, popup preparation,
 * menu clicks and built-in actions run against a fake service manager and a platform that records
 * what it is asked to do. A fixture registers services with the fake and opens them; the functions
 * under test then read states or dispatch actions, and the tests compare the returned tick, the
 * menu items or the recorded calls. Menu items carry bare addresses of actions or services in
 * their tags, so those objects must outlive the use of the menu.
 */
#include <gtest/gtest.h>

#include "fakes/fake_service_manager.hpp"
#include "script/variables.hpp"
#include "script/config_reader.hpp"
#include "shell/tray_runtime.hpp"

using namespace vr;
using namespace vr::shell;
using vr::fakes::FakeServiceManager;
using vr::script::TVRService;

namespace {

class FakeAction : public script::TVRAction {
 public:
  bool Can = true;
  std::function<void()> Run;
  int Runs = 0;
  void ExecuteAction() override {
    // Counted before Run is called, so an execution that ends in an exception still counts; the
    // abort test depends on this.
    ++Runs;
    if (Run) Run();
  }
  bool CanExecute() override { return Can; }
};

struct Fixture {
  // Declared before services because members are destroyed in reverse order: the services were
  // built on scm and must be gone before it is.
  FakeServiceManager scm;
  TServiceList services;
  script::TVariableList variables;

  // The vector holds pointers, so the returned reference stays valid when later calls make the
  // vector grow. With installed false the state argument is ignored, as nothing is entered in scm.
  TVRService& Add(const std::string& name, uint32_t state, bool installed = true) {
    if (installed) {
      scm.Services[name].State = state;
      scm.Services[name].DisplayName = "Display " + name;
    }
    services.push_back(std::make_unique<TVRService>(scm));
    services.back()->SetServiceName(name);
    try {
      services.back()->Open();
    } catch (const Exception&) {  // not installed: stays inactive, as the reader leaves it
    }
    return *services.back();
  }
};

class RecordingPlatform : public ITrayPlatform {
 public:
  std::vector<std::u16string> ErrorBoxes, Warnings, Plain;
  std::vector<std::u16string> Stopped;
  std::vector<AnsiString> IniNames;
  // Answers chosen by the test. OpenOptionsWindow does not set OptionsOpen, so a test sets it by
  // hand to act as if the window were up.
  bool OptionsOpen = false, ConsoleOpens = true;
  int OptionsOpened = 0, Terminated = 0, Reads = 0, WaitReloads = 0;
  AnsiString ConsoleFile;

  void ShowErrorBox(const std::u16string& t) override { ErrorBoxes.push_back(t); }
  void ShowWarningBox(const std::u16string& t) override { Warnings.push_back(t); }
  void ShowPlainMessage(const std::u16string& t) override { Plain.push_back(t); }
  bool OptionsWindowOpen() override { return OptionsOpen; }
  void OpenOptionsWindow() override { ++OptionsOpened; }
  std::vector<AnsiString> IniServiceNames() override { return IniNames; }
  // Returns false for each stop, yet the exit test expects both names here and a Terminate
  // afterwards: a false result must not cut the exit short.
  bool StopServiceByName(const std::u16string& machine, const std::u16string& name) override {
    EXPECT_TRUE(machine.empty());
    Stopped.push_back(name);
    return false;
  }
  void Terminate() override { ++Terminated; }
  bool OpenServicesConsole(const AnsiString& f) override {
    ConsoleFile = f;
    return ConsoleOpens;
  }
  void ReadConfig() override { ++Reads; }
  void ReloadConfigWithWait() override { ++WaitReloads; }
};

// A tag is a plain integer, so this kind is what marks it as the address of a service and not of
// an action. It has to be set together with the tag.
constexpr int kServiceSubMenu = static_cast<int>(script::TMenuItemType::itServiceSubMenu);

// The numbers differ from each other, so an expected index tells exactly which field was picked.
// The hints keep their defaults, and the count test checks those texts.
TTrayLook Look() {
  TTrayLook l;
  l.TrayIconAllRunning = 0;
  l.TrayIconSomeRunning = 1;
  l.TrayIconNoneRunning = 2;
  l.ServiceGlyphRunning = 10;
  l.ServiceGlyphPaused = 11;
  l.ServiceGlyphStopped = 12;
  return l;
}

}  // namespace

TEST(TrayTick, CountsChooseIconAndHint) {
  using script::ssPaused;
  using script::ssRunning;
  using script::ssStopped;
  struct Svc { uint32_t state; bool installed; };
  struct Case {
    std::vector<Svc> svcs;
    int running, icon;
    const char* hint;
  };
  const Case cases[] = {
      {{{ssRunning, true}, {ssRunning, true}, {ssStopped, true}}, 2, 1, "2 of 3 service(s) running"},
      {{{ssRunning, true}, {ssRunning, true}, {ssRunning, true}}, 3, 0, "All services running"},
      {{{ssStopped, true}, {ssPaused, true}}, 0, 2, "None of 2 service(s) running"},
      {{}, 0, 2, "None of 0 service(s) running"},                                  // no services: "none"
      {{{ssRunning, true}, {ssRunning, false}}, 1, 1, "1 of 2 service(s) running"},  // not installed: not running
  };
  for (const auto& c : cases) {
    // A new fixture for each case keeps the services of one row out of the totals of the next.
    Fixture f;
    int i = 0;
    for (const auto& s : c.svcs) f.Add("svc" + std::to_string(i++), s.state, s.installed);
    TServiceTicker ticker;
    TTrayTick t = ticker.Tick(f.services, Look(), f.variables, nullptr);
    EXPECT_EQ(t.ServiceCount, static_cast<int>(c.svcs.size()));
    EXPECT_EQ(t.RunningCount, c.running);
    // With 2 of 3 running the count is neither zero nor the total, which gives icon 1. With no
    // services the count is zero and also equals the total, so "none" has to win over "all" to
    // give icon 2.
    EXPECT_EQ(t.IconIndex, c.icon);
    EXPECT_EQ(t.Hint, c.hint);
  }
}

TEST(TrayTick, PlaceholdersInAnyCaseAndVariablesInTheHint) {
  Fixture f;
  f.Add("a", script::ssRunning);
  f.Add("b", script::ssStopped);
  auto v = std::make_unique<script::TVariable>();
  v->Name = u"Stack";
  v->SetValue(u"Harbex");
  f.variables.push_back(std::move(v));
  TTrayLook look;  // every icon -1: the current icon stays
  // One of two services runs, so this hint is the one chosen. Both spellings of each placeholder
  // must give the same number, 1 for running and 2 for the total.
  look.SomeRunningHint = "%Stack%: %N/%T up (%n of %t)";
  TServiceTicker ticker;
  TTrayTick t = ticker.Tick(f.services, look, f.variables, nullptr);
  EXPECT_EQ(t.IconIndex, -1);
  EXPECT_EQ(t.Hint, "Harbex: 1/2 up (1 of 2)");
}

TEST(TrayTick, AStateReadErrorIsShownOnceUntilATickSucceeds) {
  Fixture f;
  f.Add("a", script::ssRunning);
  // The ticker remembers that an error was already shown, so the same object has to be used for
  // the whole sequence.
  TServiceTicker ticker;
  int shown = 0;
  auto onError = [&](const Exception& e) {
    ++shown;
    EXPECT_STREQ(e.ClassName(), "EServiceException");
  };
  // A nonzero value makes the state queries fail. Tick does not let the exception out: it hands it
  // to onError and reports zero running services.
  f.scm.FailQuery = 5;
  for (int i = 0; i < 4; ++i) {
    TTrayTick t = ticker.Tick(f.services, Look(), f.variables, onError);
    EXPECT_EQ(t.RunningCount, 0);
  }
  EXPECT_EQ(shown, 1);
  f.scm.FailQuery = 0;
  // The clean tick is what arms the message again; without it the next failure would stay silent.
  EXPECT_EQ(ticker.Tick(f.services, Look(), f.variables, onError).RunningCount, 1);
  f.scm.FailQuery = 5;
  ticker.Tick(f.services, Look(), f.variables, onError);
  EXPECT_EQ(shown, 2);  // a new failure after a clean tick is shown again
}

TEST(TrayPopup, EnablesByCanExecuteAndMarksServiceSubmenus) {
  Fixture f;
  TVRService& web = f.Add("web", script::ssRunning);
  TVRService& db = f.Add("db", script::ssPaused);
  TVRService& gone = f.Add("gone", 0, false);
  FakeAction can, cannot;
  cannot.Can = false;

  TMenuItem root;
  TMenuItem& a = root.Add(u"Start");
  a.SetTag(reinterpret_cast<intptr_t>(&cannot));
  TMenuItem& plain = root.Add(u"Plain");  // Tag 0 keeps its state
  plain.SetEnabled(false);
  // The empty caption asks for the display name of the service, which Add composed as "Display
  // web".
  TMenuItem& webMenu = root.Add(u"");
  webMenu.SetTag(reinterpret_cast<intptr_t>(&web));
  webMenu.SetTagKind(kServiceSubMenu);
  // Sits one level down, so it is disabled only if the preparation also walks into service
  // submenus.
  TMenuItem& inner = webMenu.Add(u"Stop web");
  inner.SetTag(reinterpret_cast<intptr_t>(&cannot));
  TMenuItem& dbMenu = root.Add(u"Database");
  dbMenu.SetTag(reinterpret_cast<intptr_t>(&db));
  dbMenu.SetTagKind(kServiceSubMenu);
  dbMenu.Add(u"x").SetTag(reinterpret_cast<intptr_t>(&can));
  TMenuItem& goneMenu = root.Add(u"");
  goneMenu.SetTag(reinterpret_cast<intptr_t>(&gone));
  goneMenu.SetTagKind(kServiceSubMenu);
  // A value that no glyph in Look uses, so a glyph written for the inactive service would be
  // noticed.
  goneMenu.SetImageIndex(3);
  TMenuItem& goneInner = goneMenu.Add(u"y");
  goneInner.SetTag(reinterpret_cast<intptr_t>(&cannot));

  PreparePopupItems(root, Look());
  EXPECT_FALSE(a.Enabled());
  EXPECT_FALSE(plain.Enabled());
  EXPECT_EQ(webMenu.Caption(), u"Display web");
  EXPECT_EQ(webMenu.ImageIndex(), 10);
  EXPECT_FALSE(inner.Enabled());
  EXPECT_EQ(dbMenu.Caption(), u"Database");  // a caption of its own stays
  EXPECT_EQ(dbMenu.ImageIndex(), 11);
  EXPECT_EQ(goneMenu.Caption(), u"");         // inactive: no name, no glyph change
  EXPECT_EQ(goneMenu.ImageIndex(), 3);
  EXPECT_FALSE(goneInner.Enabled());          // but its items are still walked
}

// A service submenu whose SubMenu section is empty or missing has no sub-items: it is
// still a service submenu (named and marked by its service), never run or asked as an
// action.
TEST(TrayPopup, ServiceSubmenuWithoutItemsIsNoAction) {
  Fixture f;
  TVRService& web = f.Add("web", script::ssStopped);
  RecordingPlatform p;
  script::TActionRunner runner;
  TMenuItem root;
  TMenuItem& empty = root.Add(u"");
  empty.SetTag(reinterpret_cast<intptr_t>(&web));
  empty.SetTagKind(kServiceSubMenu);
  // Add has already opened the service, so later calls are measured against this count and not
  // against zero.
  const int opens = f.scm.OpenCalls;

  PreparePopupItems(root, Look());
  EXPECT_EQ(empty.Caption(), u"Display web");
  EXPECT_EQ(empty.ImageIndex(), 12);
  // Still enabled because the tag is never asked CanExecute when the kind says service submenu.
  EXPECT_TRUE(empty.Enabled());
  SelectMenuItem(empty, runner, p);
  EXPECT_TRUE(p.ErrorBoxes.empty());
  EXPECT_EQ(f.scm.OpenCalls, opens);  // the service was not opened again
}

TEST(TrayMenuClick, ErrorBoxShowsClassNameAndAbortShowsNothing) {
  RecordingPlatform p;
  script::TActionRunner runner;
  FakeAction failing, aborting;
  failing.Run = [] { throw EInvalidOperation("it broke"); };
  aborting.Run = [] { throw EAbort("cancelled"); };
  TMenuItem root;
  TMenuItem& i1 = root.Add(u"a");
  i1.SetTag(reinterpret_cast<intptr_t>(&failing));
  TMenuItem& i2 = root.Add(u"b");
  i2.SetTag(reinterpret_cast<intptr_t>(&aborting));

  SelectMenuItem(i1, runner, p);
  SelectMenuItem(i2, runner, p);
  // Stops the test here if the count is wrong, since the next line reads element 0. The abort must
  // add no second box, while its run count below proves that the action did start.
  ASSERT_EQ(p.ErrorBoxes.size(), 1u);
  EXPECT_EQ(p.ErrorBoxes[0], u"Could not execute menu item (internal error)\r\n[EInvalidOperation] it broke");
  EXPECT_EQ(aborting.Runs, 1);
}

TEST(TrayBuiltIns, Dispatch) {
  using script::TBuiltInAction;
  Fixture f;
  f.Add("a", script::ssRunning);
  // The services console is looked up in the folder this variable holds: its value plus
  // "\services.msc" is the path expected below.
  auto sys = std::make_unique<script::TVariable>();
  sys->Name = u"System";
  sys->SetValue(u"C:\\windows\\system32");
  f.variables.push_back(std::move(sys));
  RecordingPlatform p;
  TTrayFlags flags;
  script::TActionRunner runner;
  auto run = [&](TBuiltInAction a) { BuiltInActionExecute(a, flags, f.services, f.variables, runner, p); };

  // The names to stop come from the platform and not from f.services: service "a" is open there
  // but must not appear in Stopped.
  p.IniNames = {"Apache", "MariaDB"};
  run(TBuiltInAction::biaExit);
  EXPECT_EQ(p.Stopped, (std::vector<std::u16string>{u"Apache", u"MariaDB"}));
  EXPECT_EQ(p.Terminated, 1);
  p.IniNames.clear();
  run(TBuiltInAction::biaExit);  // an empty Services section still ends the program
  EXPECT_EQ(p.Terminated, 2);

  run(TBuiltInAction::biaOptions);
  p.OptionsOpen = true;
  run(TBuiltInAction::biaOptions);
  EXPECT_EQ(p.OptionsOpened, 1);

  run(TBuiltInAction::biaControlPanelServices);
  EXPECT_EQ(p.ConsoleFile, "C:\\windows\\system32\\services.msc");
  p.ConsoleOpens = false;
  try {
    run(TBuiltInAction::biaControlPanelServices);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Could not open Services applet");
  }

  run(TBuiltInAction::biaParametersServices);
  run(TBuiltInAction::biaParametersRefresh);
  EXPECT_EQ(flags.ParametersServicesWait, 1);
  EXPECT_EQ(flags.ParametersRefreshWait, 1);

  run(TBuiltInAction::biaTextKey);
  ASSERT_EQ(p.Warnings.size(), 1u);
  // The first 29 characters are the 28 of the opening sentence and the carriage return after it;
  // the rest of the text is not checked.
  EXPECT_EQ(p.Warnings[0].substr(0, 29), u"A syntax error has occurred.\r");

  run(TBuiltInAction::biaCloseServices);
  EXPECT_FALSE(f.services[0]->Active());
  // Runs on the service that the previous action closed, so this shows that a reset also opens
  // services that were inactive.
  run(TBuiltInAction::biaResetServices);
  EXPECT_TRUE(f.services[0]->Active());
}

TEST(TrayBuiltIns, AReloadAskedForByAMenuCommandRunsAfterTheCommandReturns) {
  Fixture f;
  RecordingPlatform p;
  TTrayFlags flags;
  script::TActionRunner runner;
  FakeAction command;
  // Starts at -1 so that a command that never ran cannot pass for one that saw zero reads.
  int readsDuringCommand = -1;
  command.Run = [&] {
    // The request goes to the same runner that is executing the command, which is how the reload
    // can be held back until SelectMenuItem has finished the command.
    BuiltInActionExecute(script::TBuiltInAction::biaReadConfig, flags, f.services, f.variables, runner, p);
    readsDuringCommand = p.Reads;
  };
  TMenuItem root;
  TMenuItem& item = root.Add(u"Reload");
  item.SetTag(reinterpret_cast<intptr_t>(&command));
  SelectMenuItem(item, runner, p);
  EXPECT_EQ(readsDuringCommand, 0);
  EXPECT_EQ(p.Reads, 1);
}
