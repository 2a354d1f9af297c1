// Actions over fake ports: every kind with its flags, waits and failure texts, groups,
// and the deferral of a reload asked for while an action runs.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/fake_action_platform.hpp"
#include "fakes/fake_prompt_dialog.hpp"
#include "fakes/fake_service_manager.hpp"
#include "script/actions.hpp"

using namespace vr;
using namespace vr::script;
using vr::fakes::FakeActionPlatform;
using vr::fakes::FakeServiceManager;

namespace {

// Turns the UTF-16 message into UTF-8, so that it can be compared with plain literals.
std::string Msg(const vr::Exception& e) { return Utf16ToUtf8(e.Message()); }

// The actions made here are given p.Env and, where they expand text, the address of vars; both
// have to outlive them. All services opened in a test go through the one manager m.
struct ActionsTest : ::testing::Test {
  FakeActionPlatform p;
  FakeServiceManager m;
  TVariableList vars;
  TActionRunner runner;

  std::unique_ptr<TVRService> OpenService(uint32_t state, uint32_t accepted = acceptStop | acceptPauseContinue) {
    // Every call works on the same "svc" entry, so a second call in a test also changes the state
    // that the first service object reports.
    auto& svc = m.Services["svc"];
    svc.State = state;
    svc.Accepted = accepted;
    auto s = std::make_unique<TVRService>(m);
    s->SetServiceName("svc");
    s->Open();
    return s;
  }
  // The action refers to the service by a plain pointer, which the caller keeps alive. A null
  // service is accepted and is used below as a case of its own.
  std::unique_ptr<TVRServiceAction> ServiceAction(TVRService* s, TServiceAction kind, TActionFlags flags = 0) {
    auto a = std::make_unique<TVRServiceAction>(p.Env);
    a->Service = s;
    a->Action = kind;
    a->Flags = flags;
    return a;
  }
  // Adds a variable that file names and parameters can refer to as %name%. The list lasts for the
  // whole test, through all of its cases.
  void AddVar(const char* name, const char* value) {
    auto v = std::make_unique<TVariable>();
    v->Name = AnsiToUtf16(name);
    v->SetValue(AnsiToUtf16(value));
    vars.push_back(std::move(v));
  }
};

}  // namespace

// ---- Service actions ---------------------------------------------------------------

TEST_F(ActionsTest, ServiceCanExecuteFromTheTable) {
  using SA = TServiceAction;
  // An accepted value of 3 permits both stopping and pausing. Start or resume is possible in the
  // stopped, paused and start-pending states tried here, but not while running; a restart needs
  // the same permission as a stop.
  struct Case {
    bool open;
    uint32_t state;
    uint32_t accepted;
    SA action;
    bool expected;
  } cases[] = {
      {false, ssStopped, 3, SA::saStartResume, false},
      {false, ssRunning, 3, SA::saStop, false},
      {true, ssStopped, 3, SA::saStartResume, true},
      {true, ssPaused, 3, SA::saStartResume, true},
      {true, ssStartPending, 3, SA::saStartResume, true},
      {true, ssRunning, 3, SA::saStartResume, false},
      {true, ssRunning, 3, SA::saPause, true},
      {true, ssRunning, acceptStop, SA::saPause, false},
      {true, ssPaused, 3, SA::saPause, false},
      {true, ssRunning, 3, SA::saStop, true},
      {true, ssRunning, acceptPauseContinue, SA::saStop, false},
      {true, ssPaused, 3, SA::saStop, true},
      {true, ssStopped, 3, SA::saStop, false},  // a stopped service accepts nothing
      {true, ssRunning, 3, SA::saRestart, true},
      {true, ssRunning, acceptPauseContinue, SA::saRestart, false},
      {true, ssStopped, 3, SA::saRestart, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "open " << c.open << " state " << c.state << " accepted " << c.accepted
                                      << " action " << static_cast<int>(c.action));
    auto s = OpenService(c.state, c.accepted);
    // Opened first and then closed, so the state is known to the manager and only the closed
    // service can be the reason for the refusal.
    if (!c.open) s->Close();
    EXPECT_EQ(ServiceAction(s.get(), c.action)->CanExecute(), c.expected);
  }
  EXPECT_FALSE(ServiceAction(nullptr, SA::saStartResume)->CanExecute());
  // Every other kind can always run.
  EXPECT_TRUE(TVRRunAction(p.Env, &vars).CanExecute());
  // Even an empty group counts as executable.
  EXPECT_TRUE(TVRMultiAction().CanExecute());
}

TEST_F(ActionsTest, ServiceWaitsPollWithoutSpinning) {
  auto s = OpenService(ssStopped);
  // The manager reports a pending state for five polls before a change of state completes.
  m.Services["svc"].PendingPolls = 5;
  runner.Execute(*ServiceAction(s.get(), TServiceAction::saStartResume, afWaitUntilTerminated));
  EXPECT_EQ(s->GetState(), ssRunning);
  EXPECT_GE(p.Pump.Processed, 5);  // messages handled between polls
  // One recorded wait for each round of message handling, so no round goes by without a sleep.
  ASSERT_EQ(p.Pump.Waits.size(), static_cast<size_t>(p.Pump.Processed));
  for (unsigned w : p.Pump.Waits) EXPECT_EQ(w, ServiceWaitPollMs);  // a sleep on the queue between polls

  // Pause, resume, stop, each waiting for its pending state to end.
  runner.Execute(*ServiceAction(s.get(), TServiceAction::saPause, afWaitUntilTerminated));
  EXPECT_EQ(s->GetState(), ssPaused);
  // The idle flag may be set as well; for a service the wait still ends in the running state.
  runner.Execute(*ServiceAction(s.get(), TServiceAction::saStartResume, afWaitUntilTerminated | afWaitUntilIdle));
  EXPECT_EQ(s->GetState(), ssRunning);
  runner.Execute(*ServiceAction(s.get(), TServiceAction::saStop, afWaitUntilTerminated));
  EXPECT_EQ(s->GetState(), ssStopped);

  // Without the flag the action returns while the state is pending.
  p.Pump.Processed = 0;
  runner.Execute(*ServiceAction(s.get(), TServiceAction::saStartResume));
  EXPECT_EQ(p.Pump.Processed, 0);
  // Read from the manager's own entry rather than through GetState.
  EXPECT_EQ(m.Services["svc"].State, ssStartPending);
}

// A restart is a stop followed by a start, and the start can only be sent once the stop has
// finished. That is why it waits with no flags set.
TEST_F(ActionsTest, RestartWaitsForTheStopWhateverTheFlagsAndEndsEarlyWhenTheProgramEnds) {
  auto s = OpenService(ssRunning);
  runner.Execute(*ServiceAction(s.get(), TServiceAction::saRestart));
  EXPECT_EQ(m.Services["svc"].State, ssStartPending);  // started, no wait after the start
  EXPECT_GT(p.Pump.Processed, 0);

  // This puts the shared "svc" entry back to running for the second half.
  auto s2 = OpenService(ssRunning);
  // The wait gives up as soon as the program is ending, instead of holding up its exit.
  p.Pump.IsTerminated = true;
  runner.Execute(*ServiceAction(s2.get(), TServiceAction::saRestart));
  // Lets the pending stop complete at the next query. Had a start been sent, the service would be
  // on its way to running instead.
  m.Services["svc"].PollsLeft = 0;
  EXPECT_EQ(s2->GetState(), ssStopped);  // the start was left out
}

TEST_F(ActionsTest, ServiceFailuresAreWrappedOrIgnored) {
  auto s = OpenService(ssStopped);
  try {
    // The stop comes first in a restart, so a stopped service fails with system error 1062,
    // service not started.
    runner.Execute(*ServiceAction(s.get(), TServiceAction::saRestart));
    FAIL();
  } catch (const vr::Exception& e) {
    // The failure arrives as the plain base type, with the heading put before the system's text.
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(Msg(e), "Could not perform service action:\r\nsystem text 1062");
  }
  EXPECT_NO_THROW(runner.Execute(*ServiceAction(s.get(), TServiceAction::saStop, afIgnoreErrors)));
  // A service that failed to open: nothing happens, nothing is reported.
  s->Close();
  // No flag is set here: an action without an open service returns quietly of its own accord, and
  // the same goes for a null service.
  EXPECT_NO_THROW(runner.Execute(*ServiceAction(s.get(), TServiceAction::saStop)));
  EXPECT_NO_THROW(runner.Execute(*ServiceAction(nullptr, TServiceAction::saStop)));
}

// ---- Groups ------------------------------------------------------------------------------

TEST_F(ActionsTest, GroupOfThreeWhoseSecondFails) {
  auto s = OpenService(ssStopped);
  TVRMultiAction group;
  auto first = std::make_unique<TVRRunAction>(p.Env, &vars);
  first->FileName = "C:\\first.exe";
  group.Add(std::move(first));
  // CanExecute would be false for this action, but the group runs it all the same and takes its
  // failure.
  group.Add(ServiceAction(s.get(), TServiceAction::saStop));  // a stopped service cannot stop
  auto third = std::make_unique<TVRRunAction>(p.Env, &vars);
  third->FileName = "C:\\third.exe";
  // Add returns the index of the new action, here the third.
  EXPECT_EQ(group.Add(std::move(third)), 2);
  try {
    runner.Execute(group);
    FAIL();
  } catch (const vr::Exception& e) {
    // The failure reads exactly as it does for a single action; the group puts no heading of its
    // own around it.
    EXPECT_EQ(Msg(e), "Could not perform service action:\r\nsystem text 1062");
  }
  ASSERT_EQ(p.Processes.Requests.size(), 1u);  // the first ran, the third never did
  EXPECT_EQ(p.Processes.Requests[0].CommandLine, "\"C:\\first.exe\"");
}

TEST_F(ActionsTest, GroupListOperations) {
  TVRMultiAction g;
  // Makes an action that can be recognised by its file name, so that the order of the list can be
  // read as a word.
  auto mk = [&](const char* f) {
    auto a = std::make_unique<TVRRunAction>(p.Env, &vars);
    a->FileName = f;
    return a;
  };
  // The cast holds because only run actions are put into this group.
  auto name = [&](int i) { return static_cast<TVRRunAction&>(g.Items(i)).FileName; };
  g.Add(mk("a"));
  g.Add(mk("c"));
  g.Insert(1, mk("b"));
  EXPECT_EQ(g.Count(), 3);
  EXPECT_EQ(name(0) + name(1) + name(2), "abc");
  // The target is the index after the removal: taking "a" out of "abc" leaves "bc", and position 2
  // is then its end.
  g.Move(0, 2);
  EXPECT_EQ(name(0) + name(1) + name(2), "bca");
  g.Delete(1);
  EXPECT_EQ(name(0) + name(1), "ba");
  EXPECT_THROW(g.Delete(5), vr::Exception);
  EXPECT_THROW(g.Insert(-1, mk("x")), vr::Exception);
  // Reading past the end raises the standard library's exception, while Delete and Insert raise
  // the program's own. Code that catches only one of them misses the other.
  EXPECT_THROW(g.Items(9), std::out_of_range);
  g.Clear();
  EXPECT_EQ(g.Count(), 0);
  EXPECT_NO_THROW(runner.Execute(g));
}

// ---- Run and shell-execute -------------------------------------------------------------------

TEST(ProcessRoutines, WorkingFolderRuleAndCommandLine) {
  struct Case {
    const char* file;
    const char* workingDir;
    const char* expected;
  } cases[] = {
      {"C:\\Tools\\x.exe", "", "C:\\Tools"},
      {"C:\\Tools\\x.exe", "D:\\work", "D:\\work"},
      {"\\x.exe", "D:\\work", "D:\\work"},
      {"C:\\x.exe", "", "C:\\"},  // kept after a drive colon
      {"x.exe", "", ""},          // no folder: the current one is inherited
      {"C:x.exe", "", "C:"},      // up to the colon: the drive's current folder
      {"D:bin\\x.exe", "", "D:bin"},
      {"\\\\server\\share\\bin\\x.exe", "", "\\\\server\\share\\bin"},
      {"Tools\\x.exe", "", "Tools"},
      {"a\\b\\x.exe", "", "a\\b"},
      {"\\x.exe", "", ""},           // the root without a drive: no folder, not "\\"
      {"\\", "", ""},
      {"\\\\x.exe", "", "\\"},      // one backslash taken off, as after any folder
      {"a\\\\x.exe", "", "a\\"},
      {"C:\\Tools\\", "", "C:\\Tools"},
      {"C:\\", "", "C:\\"},
      {"C:", "", "C:"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ProcessWorkingFolder(c.file, c.workingDir), c.expected);
  }
  // The program name is quoted whether or not it contains a blank. Without parameters nothing
  // follows the closing quote, not even a space.
  EXPECT_EQ(ProcessCommandLine("C:\\Program Files\\x.exe", ""), "\"C:\\Program Files\\x.exe\"");
  // The parameters go on as written, with their own quotes.
  EXPECT_EQ(ProcessCommandLine("x.exe", "-a \"b c\""), "\"x.exe\" -a \"b c\"");
}

TEST_F(ActionsTest, RunStartsTheExpandedProgramAndWaitsAsFlagged) {
  AddVar("Bin", "C:\\Stack\\bin");
  TVRRunAction a(p.Env, &vars);
  // Expanded when the action runs; the field itself keeps the percent signs.
  a.FileName = "%Bin%\\httpd.exe";
  a.Parameters = "-f %Bin%\\conf";
  a.ShowCmd = 0;
  a.Flags = afWaitUntilTerminated | afWaitUntilIdle;
  // The fake process handles three rounds of messages before its wait ends, which the message
  // count below confirms.
  p.Processes.PumpsWhileWaiting = 3;
  runner.Execute(a);
  ASSERT_EQ(p.Processes.Requests.size(), 1u);
  const auto& r = p.Processes.Requests[0];
  EXPECT_EQ(r.CommandLine, "\"C:\\Stack\\bin\\httpd.exe\" -f C:\\Stack\\bin\\conf");
  // Derived from the expanded file name, as no working folder was given.
  EXPECT_EQ(r.WorkingDir, "C:\\Stack\\bin");
  EXPECT_EQ(r.ShowCmd, 0);
  EXPECT_TRUE(r.WaitUntilTerminated);
  EXPECT_TRUE(r.WaitForIdle);
  EXPECT_EQ(p.Pump.Processed, 3);  // the wait pumped messages
  EXPECT_TRUE(p.MsgBox.Shown.empty());
}

TEST_F(ActionsTest, RunFailureReportsThroughTheClipboard) {
  // The report shows the file name and parameters as configured, with %Dir% left in, although the
  // process was asked for with the expanded text.
  const std::string clip =
      "\r\nCould not execute run action: system text 2\r\nAction : Run\r\nFilename: %Dir%\\missing.exe\r\n"
      "Parameters: -x %Dir%\r\n";
  struct Case {
    const char* what;
    std::optional<ClipboardStep> failAt;
    TActionFlags flags;
    const char* raised;  // "" when nothing is raised
    const char* clipboard;
    int boxes;
  };
  // The sentence about the clipboard is only in the raised message, never in the text that is
  // copied.
  const std::string copied = clip + "\r\nMessage copied to the clipboard\r\n";
  // The failures show when the old clipboard content is lost. It is still "before" when opening,
  // emptying, allocating or locking fails, but a failed hand-over comes after the emptying and
  // leaves nothing.
  Case cases[] = {
      {"clipboard available", std::nullopt, 0, copied.c_str(), clip.c_str(), 0},
      {"ignoreerrors", std::nullopt, afIgnoreErrors, "", "before", 0},
      // The report still goes out when the clipboard cannot take it, without the claim.
      {"clipboard cannot be opened", ClipboardStep::Open, 0, clip.c_str(), "before", 0},
      {"clipboard cannot be emptied", ClipboardStep::Empty, 0, clip.c_str(), "before", 0},
      // The text's memory or its hand-over failed: the system's message in a box as well.
      {"memory cannot be allocated", ClipboardStep::Alloc, 0, clip.c_str(), "before", 1},
      {"memory cannot be locked", ClipboardStep::Lock, 0, clip.c_str(), "before", 1},
      {"text cannot be set", ClipboardStep::Set, 0, clip.c_str(), "", 1},
  };
  AddVar("Dir", "C:\\d");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A platform for each case, so that counts, boxes and clipboard text start afresh; only the
    // variables are shared.
    FakeActionPlatform fp;
    fp.Processes.Succeed = false;
    fp.Processes.Code = 2;
    fp.Clipboard.FailAt = c.failAt;
    TVRRunAction a(fp.Env, &vars);
    a.FileName = "%Dir%\\missing.exe";
    a.Parameters = "-x %Dir%";
    a.Flags = c.flags;
    // Stays empty when nothing is thrown, which is what the table expects for ignored errors.
    std::string raised;
    try {
      runner.Execute(a);
    } catch (const vr::Exception& e) {
      raised = Msg(e);
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(Utf16ToUtf8(fp.Clipboard.Text), c.clipboard);
    // Copying is tried once even where it fails, and not at all when errors are ignored.
    EXPECT_EQ(fp.Clipboard.Puts, (c.flags & afIgnoreErrors) ? 0 : 1);
    ASSERT_EQ(fp.MsgBox.Shown.size(), static_cast<size_t>(c.boxes));
    if (c.boxes) {
      // The box holds the system's text alone, without the action's details.
      EXPECT_EQ(fp.MsgBox.Shown[0], u"system text 2");
    }
  }
}

// A double quote that arrives through a variable would end the run action's quoted
// program name and put the rest on the command line: refused there. The shell takes the
// file apart from its parameters, so it gets the name whole and the parameters alone.
TEST_F(ActionsTest, AQuoteInTheExpandedFileNameIsRefusedForRunAndGoesWholeToTheShell) {
  // Put between quotes this would read "x.exe" & del *.* & "", so the program name would end after
  // x.exe.
  AddVar("Evil", "x.exe\" & del *.* & \"");
  TVRRunAction a(p.Env, &vars);
  a.FileName = "%Evil%";
  try {
    runner.Execute(a);
    FAIL();
  } catch (const vr::Exception& e) {
    // The refusal carries the usual heading of a run failure but not the lines with the file name
    // and parameters.
    EXPECT_EQ(Msg(e), "Could not execute run action: Parameter \"FileName\" cannot include quotes (\")");
  }
  a.Flags = afIgnoreErrors;
  EXPECT_NO_THROW(runner.Execute(a));
  // Ignoring errors silences the refusal but does not let the process start.
  EXPECT_TRUE(p.Processes.Requests.empty());

  AddVar("Page", "http://localhost/find?q=\"a b\"");
  const struct {
    const char* fileName;
    const char* parameters;
    const char* expected;
  } cases[] = {
      {"%Evil%", "", "x.exe\" & del *.* & \""},
      {"%Page%", "-new", "http://localhost/find?q=\"a b\""},
  };
  for (const auto& c : cases) {
    // The fake collects calls across the cases, so the list is emptied to make index 0 the current
    // one.
    p.Shell.Calls.clear();
    TVRShellExecuteAction s(p.Env, &vars);
    s.FileName = c.fileName;
    s.Parameters = c.parameters;
    EXPECT_NO_THROW(runner.Execute(s)) << c.fileName;
    ASSERT_EQ(p.Shell.Calls.size(), 1u) << c.fileName;
    EXPECT_EQ(p.Shell.Calls[0].FileName, c.expected);
    EXPECT_EQ(p.Shell.Calls[0].Parameters, c.parameters);
  }
}

TEST_F(ActionsTest, RunShowsTheArmedRefreshWaitWindow) {
  p.Wait.WaitMessageRestartRefreshText = u"Refreshing...";
  // 1 means that the window is armed. Showing it moves the value on to 2, which keeps it from
  // appearing again.
  p.Wait.ParametersRefreshWait = 1;
  TVRRunAction a(p.Env, &vars);
  a.FileName = "x.exe";
  runner.Execute(a);
  EXPECT_EQ(p.WaitWindow.Shown, std::vector<std::u16string>{u"Refreshing..."});
  EXPECT_EQ(p.Wait.ParametersRefreshWait, 2);
  runner.Execute(a);  // shown once only
  EXPECT_EQ(p.WaitWindow.Shown.size(), 1u);
  // The shell has no wait window.
  p.Wait.ParametersRefreshWait = 1;
  TVRShellExecuteAction s(p.Env, &vars);
  s.FileName = "doc.txt";
  runner.Execute(s);
  // Still armed, so the next run action would be the one to show it.
  EXPECT_EQ(p.Wait.ParametersRefreshWait, 1);
}

TEST_F(ActionsTest, ShellExecuteCallsAndFailureTexts) {
  AddVar("Doc", "C:\\docs");
  TVRShellExecuteAction s(p.Env, &vars);
  // The file name and the parameters are expanded before the call, and the working folder follows
  // from the expanded name.
  s.FileName = "%Doc%\\readme.txt";
  s.Parameters = "%Doc%";
  s.Verb = "%Doc%";  // the verb is used as written
  s.ShowCmd = 3;
  runner.Execute(s);
  ASSERT_EQ(p.Shell.Calls.size(), 1u);
  EXPECT_EQ(p.Shell.Calls[0].FileName, "C:\\docs\\readme.txt");
  EXPECT_EQ(p.Shell.Calls[0].Parameters, "C:\\docs");
  EXPECT_EQ(p.Shell.Calls[0].Verb, "%Doc%");
  EXPECT_EQ(p.Shell.Calls[0].WorkingDir, "C:\\docs");
  EXPECT_EQ(p.Shell.Calls[0].ShowCmd, 3);

  // ShellExecute reports failure by a value of 32 or less; 2 stands for a file that was not found.
  p.Shell.Result = 2;
  const std::string body = "system text 2\r\nAction : shellexecute\r\nFilename: %Doc%\\readme.txt\r\nParameters: %Doc%\r\n";
  try {
    runner.Execute(s);
    FAIL();
  } catch (const vr::Exception& e) {
    // Unlike the run action's message, this one has no line break in front, and the clipboard
    // sentence comes without a blank line before it. The copied text below does start with a line
    // break.
    EXPECT_EQ(Msg(e), "Could not execute shellexecute action: " + body + "Message copied to the clipboard\r\n\r\n");
  }
  EXPECT_EQ(Utf16ToUtf8(p.Clipboard.Text), "\r\nCould not execute shellexecute action: " + body);
  p.Clipboard.FailAt = ClipboardStep::Open;
  try {
    runner.Execute(s);
    FAIL();
  } catch (const vr::Exception& e) {
    // When the clipboard cannot be opened, the sentence about it drops out and only the final line
    // break remains.
    EXPECT_EQ(Msg(e), "Could not execute shellexecute action: " + body + "\r\n");
  }
  s.Flags = afIgnoreErrors;
  EXPECT_NO_THROW(runner.Execute(s));
  p.Shell.Result = 33;  // greater than 32 is success
  s.Flags = 0;
  EXPECT_NO_THROW(runner.Execute(s));
}

// ---- Built-in ------------------------------------------------------------------------

TEST_F(ActionsTest, BuiltInCallsItsOwnerAndWrapsItsFailures) {
  TVRBuiltInAction a(TBuiltInAction::biaReadConfig, p.Env);
  EXPECT_NO_THROW(runner.Execute(a));  // no handler: nothing to do
  TVRBuiltInAction* seen = nullptr;
  // The handler is given the action itself, so one handler can serve several actions and tell them
  // apart.
  a.OnExecute = [&](TVRBuiltInAction& sender) { seen = &sender; };
  runner.Execute(a);
  EXPECT_EQ(seen, &a);
  EXPECT_EQ(a.BuiltInAction, TBuiltInAction::biaReadConfig);

  // Ignoring errors and appending a section both swallow the failure. So does a message that
  // contains "No service" anywhere in it, but the match is case-sensitive, and the lower-case text
  // is wrapped like any other.
  struct Case {
    const char* what;
    std::function<void()> raise;
    TActionFlags flags;
    const char* expected;  // "" when swallowed
  } cases[] = {
      {"wrapped", [] { throw vr::Exception("boom"); }, 0, "Could not perform built-in action:\r\nboom"},
      {"ignoreerrors", [] { throw vr::Exception("boom"); }, afIgnoreErrors, ""},
      {"appendsection", [] { throw vr::Exception("boom"); }, afAppendSection, ""},
      {"No service", [] { throw vr::Exception("x No service y"); }, 0, ""},
      {"no service (case)", [] { throw vr::Exception("no service"); }, 0,
       "Could not perform built-in action:\r\nno service"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaced in every round, since it refers to the case of that round.
    a.OnExecute = [&](TVRBuiltInAction&) { c.raise(); };
    a.Flags = c.flags;
    std::string got;
    try {
      runner.Execute(a);
    } catch (const vr::Exception& e) {
      EXPECT_STREQ(e.ClassName(), "Exception");
      got = Msg(e);
    }
    EXPECT_EQ(got, c.expected);
  }
  a.Flags = 0;
  // EAbort derives from Exception, so it has to be let through before the general wrapping;
  // otherwise a silent abort would turn into a reported error.
  a.OnExecute = [](TVRBuiltInAction&) { throw vr::EAbort(""); };
  EXPECT_THROW(runner.Execute(a), vr::EAbort);  // the silent abort passes unchanged
  a.OnExecute = [](TVRBuiltInAction&) { throw std::runtime_error("other"); };
  // Exceptions from outside the program's own family are not wrapped either.
  EXPECT_THROW(runner.Execute(a), std::runtime_error);
}

TEST_F(ActionsTest, BuiltInShowsTheArmedServicesWaitWindow) {
  p.Wait.WaitMessageRestartServicesText = u"Restarting services...";
  TVRBuiltInAction arm(TBuiltInAction::biaParametersServices, p.Env);
  // The wait is armed while this action is already running, after the moment at which it would
  // have shown the window. The window therefore appears with the following action.
  arm.OnExecute = [&](TVRBuiltInAction&) { p.Wait.ParametersServicesWait = 1; };
  runner.Execute(arm);
  EXPECT_TRUE(p.WaitWindow.Shown.empty());
  TVRBuiltInAction next(TBuiltInAction::biaRestartReadConfig, p.Env);
  runner.Execute(next);
  // The window is shown even though this action has no handler.
  EXPECT_EQ(p.WaitWindow.Shown, std::vector<std::u16string>{u"Restarting services..."});
  EXPECT_EQ(p.Wait.ParametersServicesWait, 2);
}

// ---- HTML window -------------------------------------------------------------------------

TEST_F(ActionsTest, HtmlWindowActionHandsItsExpandedRequestToTheWindow) {
  AddVar("Docs", "C:\\docs");
  THtmlActionList html;
  TVRHtmlWindowAction a(p.Env, &vars, &html);
  // Expansion leaves the rest of the text alone, so the backslash from the variable and the
  // slashes of the address end up side by side.
  a.Src = "file:///%Docs%/index.html";
  a.Header = "Docs in %Docs%";
  a.HtmlWindowFlags = hwfNoResize | hwfAlwaysOnTop;
  a.Left = 1, a.Top = 2, a.Width = 300, a.Height = 400;
  runner.Execute(a);
  runner.Execute(a);
  ASSERT_EQ(p.HtmlWindows.Shown.size(), 2u);  // the host replaces its window each time
  for (const auto& r : p.HtmlWindows.Shown) {
    EXPECT_EQ(r.Src, "file:///C:\\docs/index.html");
    EXPECT_EQ(r.Header, "Docs in C:\\docs");
    EXPECT_EQ(r.HtmlWindowFlags, hwfNoResize | hwfAlwaysOnTop);
    // The list is handed on by address, so it has to live as long as the window may use it.
    EXPECT_EQ(r.HtmlActions, &html);
    // Each of the four in its own place: values that no swap leaves as they are.
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Top, 2);
    EXPECT_EQ(r.Width, 300);
    EXPECT_EQ(r.Height, 400);
  }
}

TEST(HtmlActionList, SortedCaseInsensitiveWithoutDuplicates) {
  THtmlActionList list;
  list.Entry("zeta") = std::make_unique<TVRMultiAction>();
  list.Entry("Alpha") = std::make_unique<TVRMultiAction>();
  // A different case finds the existing entry: the count stays at 2 and the name keeps the
  // spelling it was first given.
  auto* alpha = list.Entry("ALPHA").get();
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Names(), (std::vector<AnsiString>{"Alpha", "zeta"}));
  EXPECT_EQ(list.Find("alpha"), alpha);
  // Find returns null for an unknown name and adds nothing.
  EXPECT_EQ(list.Find("beta"), nullptr);
}

// ---- Reload while an action runs ---------------------------------------------------------------

namespace {

// What one configuration load builds: services, variables and a group using both.
struct Configuration {
  FakeServiceManager& manager;
  // Members are destroyed in reverse order, so the group goes first, before the services and
  // variables that its actions point to. Keep startup below both of them.
  TVariableList vars;
  std::vector<std::unique_ptr<TVRService>> services;
  TVRMultiAction startup;
  // Counts the configurations in existence, which lets the tests see that a replaced one was
  // really freed.
  static inline int alive = 0;
  Configuration(FakeServiceManager& m, TActionEnvironment& env, vr::fakes::FakePromptDialog* dialog) : manager(m) {
    ++alive;
    auto s = std::make_unique<TVRService>(m);
    s->SetServiceName("svc");
    s->Open();
    auto sa = std::make_unique<TVRServiceAction>(env);
    sa->Service = s.get();
    sa->Action = TServiceAction::saRestart;
    sa->Flags = afWaitUntilTerminated;
    // Moving the unique_ptr does not move the service, so the pointer stored in the action stays
    // good.
    services.push_back(std::move(s));
    // A variable whose value comes from the dialog when it is expanded.
    auto v = std::make_unique<TPromptVariable>(dialog);
    v->Name = u"Ask";
    vars.push_back(std::move(v));
    auto run = std::make_unique<TVRRunAction>(env, &vars);
    run->FileName = "C:\\bin\\tool.exe";
    run->Parameters = "%Ask%";
    run->Flags = afWaitUntilTerminated;
    // The restart is item 0 and the run action item 1; the test of the cancelled prompt picks the
    // latter by its index.
    startup.Add(std::move(sa));
    startup.Add(std::move(run));
  }
  ~Configuration() { --alive; }
};

}  // namespace

TEST_F(ActionsTest, AReloadAskedForDuringAWaitRunsAfterTheActionReturns) {
  m.Services["svc"].State = ssRunning;
  m.Services["svc"].Accepted = 3;
  vr::fakes::FakePromptDialog dialog;
  auto config = std::make_unique<Configuration>(m, p.Env, &dialog);
  Configuration* first = config.get();
  int reloads = 0;
  auto reload = [&] {
    ++reloads;
    // The new configuration is complete before the assignment frees the old one, together with its
    // group, services and variables.
    config = std::make_unique<Configuration>(m, p.Env, &dialog);  // frees the running group
  };

  // During the service wait (pumped messages) the user picks "reload"; during the
  // process wait a second menu action runs and asks again.
  int asked = 0;
  // Called from within the service wait, while the group is still on the call stack. Only the
  // first call asks for a reload.
  p.Pump.OnProcess = [&] {
    if (asked++ == 0) {
      runner.RequestReload(reload);
      EXPECT_TRUE(runner.ReloadPending());
      EXPECT_EQ(config.get(), first);  // not yet
    }
  };
  p.Processes.PumpsWhileWaiting = 2;
  // Each poll of the service must still see the old configuration.
  m.Services["svc"].OnPoll = [&] { EXPECT_EQ(config.get(), first); };

  // The group passed here belongs to the configuration that the reload frees, so the reload has to
  // wait until the runner is done with it.
  runner.Execute(config->startup);
  EXPECT_EQ(reloads, 1);
  EXPECT_NE(config.get(), first);
  // The old configuration is gone and just the new one is left.
  EXPECT_EQ(Configuration::alive, 1);
  EXPECT_FALSE(runner.ReloadPending());
  ASSERT_EQ(p.Processes.Requests.size(), 1u);  // the group ran to its end on the old objects
  EXPECT_EQ(p.Processes.Requests[0].CommandLine, "\"C:\\bin\\tool.exe\" answer");

  // Without a running action the reload happens at once.
  runner.RequestReload(reload);
  // By the time RequestReload returns, the reload has been carried out.
  EXPECT_EQ(reloads, 2);
}

TEST_F(ActionsTest, ACancelledPromptReloadsOnlyAfterTheActionHasUnwound) {
  m.Services["svc"].State = ssStopped;
  vr::fakes::FakePromptDialog dialog;
  dialog.Cancel = true;
  auto config = std::make_unique<Configuration>(m, p.Env, &dialog);
  // The prompt dialog reloads the configuration on Cancel (through the runner).
  struct ReloadingDialog : vr::fakes::FakePromptDialog {
    std::function<void()> onCancel;
    bool ShowPromptDialog(const std::u16string& c, const std::u16string& t, const std::u16string& n,
                          std::u16string& v) override {
      FakePromptDialog::ShowPromptDialog(c, t, n, v);
      // This happens in the middle of expanding %Ask%, when the variable and the run action are
      // both in use. Freeing them at this point would pull them away from under the code that is
      // running.
      onCancel();
      return false;
    }
  } reloading;
  int reloads = 0;
  reloading.onCancel = [&] {
    runner.RequestReload([&] {
      ++reloads;
      config = std::make_unique<Configuration>(m, p.Env, &dialog);
    });
  };
  // Only the first configuration gets the reloading dialog; its replacement is built with the
  // plain one.
  static_cast<TPromptVariable&>(*config->vars[0]).SetDialog(&reloading);
  // This reference is dead once Execute has carried out the reload, so nothing below may use it.
  TVRRunAction& run = static_cast<TVRRunAction&>(config->startup.Items(1));
  // The cancelled prompt ends the action with the silent abort, which still reaches the caller
  // after the reload.
  EXPECT_THROW(runner.Execute(run), vr::EAbort);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(Configuration::alive, 1);
  // The prompt comes before the process is started, so a cancel leaves nothing running.
  EXPECT_TRUE(p.Processes.Requests.empty());
}

TEST_F(ActionsTest, AFailingActionStillCarriesOutThePendingReload) {
  auto s = OpenService(ssStopped);
  int reloads = 0;
  TVRBuiltInAction a(TBuiltInAction::biaReadConfig, p.Env);
  a.OnExecute = [&](TVRBuiltInAction&) {
    // Asked for first and then thrown, so the request is already pending when the action fails.
    runner.RequestReload([&] { ++reloads; });
    throw vr::Exception("bad");
  };
  EXPECT_THROW(runner.Execute(a), vr::Exception);
  // The reload is done by the time the exception arrives here; the failure neither drops nor
  // delays it.
  EXPECT_EQ(reloads, 1);
  // The mark for a running action is cleared on the way out by exception too. If it stayed set,
  // later reload requests would be put off instead of being carried out at once.
  EXPECT_FALSE(runner.ActionRunning());
}
