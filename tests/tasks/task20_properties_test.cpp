// The Task Scheduler 2.0 properties dialog's logic against the in-process
// scheduler, compared as task XML (the stored files).
#include "dialog_test_support.hpp"
#include "tasks/edit_trigger.hpp"
#include "tasks/props_dlg.hpp"
#include "tasks/task20_properties.hpp"

using namespace vr;
using namespace vr::tasks;
using namespace vr::tasks::test;

namespace {

class FakeTask20View : public Task20View, public RecordingMessages {
 public:
  std::function<bool(TTrigger&)> editTrigger = [](TTrigger&) { return false; };
  std::function<bool(std::unique_ptr<TActionRecord>&, bool)> editAction = [](auto&, bool) { return false; };
  AccountScript account;
  std::vector<std::u16string> networks{u"Office", u"Home"};
  bool EditTrigger(TTrigger& t) override { return editTrigger(t); }
  bool EditAction(std::unique_ptr<TActionRecord>& r, bool isNew) override { return editAction(r, isNew); }
  bool EditAccount(std::u16string& u, std::u16string& p, bool g) override { return account.Run(u, p, g); }
  std::vector<std::u16string> NetworkProfiles() override { return networks; }
};

class Task20Test : public DialogTest {
 protected:
  FakeTask20View view;
};

// OK saves whenever it is pressed, also with nothing changed: the task is
// registered again as it was, SYSTEM, S4U, a group and a user's interactive
// token each keeping its account and logon, and no account is asked for.
TEST_F(Task20Test, OkWithoutChangesSavesEveryKindOfAccountAsItWas) {
  const char* fixtures[] = {"dialog_system_task.xml", "dialog_s4u_task.xml", "dialog_group_task.xml",
                            "dialog_rich_task.xml"};
  for (const char* f : fixtures) {
    std::u16string name = Utf8ToUtf16(f);
    name.resize(name.size() - 4);
    TTaskItem& task = Load(f, name);
    std::string bytes = StoredBytes(name);
    TTaskLogonType logon = LogonTypeOfPrincipal(Stored(name).Principal(false));
    std::u16string account = task.AccountName();
    std::u16string inMemory = task.GetTaskDefinition()->Xml();
    int registrations = store->registrations;
    {
      Task20PropertiesPresenter p(task, view);
      EXPECT_TRUE(p.Ok()) << f;
    }
    EXPECT_EQ(store->registrations, registrations + 1) << f;
    EXPECT_EQ(DifferenceFrom(bytes, name), "") << f;
    EXPECT_EQ(LogonTypeOfPrincipal(Stored(name).Principal(false)), logon) << f;
    EXPECT_EQ(task.AccountName(), account) << f;
    EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory) << f;
  }
  EXPECT_EQ(view.account.calls, 0);
  EXPECT_TRUE(view.errors.empty());
}

// A password task is saved with the password the task holds, also by an OK
// with nothing changed. Read from the Task Scheduler it holds none, and once
// the Task Scheduler no longer takes the one it holds, OK raises the refusal
// (the window shows it and stays open) and the task stays as it was.
TEST_F(Task20Test, OkWithoutChangesSavesAPasswordTaskWithThePasswordItHolds) {
  std::string xml = Edited(Fixture("dialog_rich_task.xml"), {{"<LogonType>InteractiveToken", "<LogonType>Password"}});
  store->RegisterTask(u"\\", u"Rotate", TaskDefinition::FromXmlBytes(xml).Xml(), kTaskCreateOrUpdate,
                      u"HARBEX\\admin", u"secret", static_cast<int32_t>(TTaskLogonType::tltPassword));
  TTaskItem& task = *sched->ActivateTask(u"Rotate");
  task.Activate();
  auto expectRefusedAsItWas = [&](const char* when) {
    std::string bytes = StoredBytes(u"Rotate");
    std::u16string inMemory = task.GetTaskDefinition()->Xml();
    int registrations = store->registrations;
    {
      Task20PropertiesPresenter p(task, view);
      EXPECT_THROW(p.Ok(), EOleSysError) << when;
    }
    EXPECT_EQ(store->registrations, registrations) << when;
    EXPECT_EQ(StoredBytes(u"Rotate"), bytes) << when;
    EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory) << when;
  };
  expectRefusedAsItWas("read without its password");

  {
    Task20PropertiesPresenter p(task, view);
    view.account.user = u"HARBEX\\admin", view.account.password = u"secret";
    p.ChangeAccount();
    EXPECT_TRUE(p.Ok());
  }
  int registrations = store->registrations;
  {
    Task20PropertiesPresenter p(task, view);
    EXPECT_TRUE(p.Ok());
  }
  EXPECT_EQ(store->registrations, registrations + 1);
  EXPECT_TRUE(store->accounts[u"\\rotate"].credentialsStored);
  EXPECT_EQ(LogonTypeOfPrincipal(Stored(u"Rotate").Principal(false)), TTaskLogonType::tltPassword);

  store->wrongPasswords.insert(u"secret");  // the account's password changed since
  expectRefusedAsItWas("a password no longer taken");
  EXPECT_EQ(view.account.calls, 1);
}

TEST_F(Task20Test, CancelLeavesTheTaskAsItWasInMemoryAndOnDisk) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  std::string bytes = StoredBytes(u"Rotate");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  RecordingMessages messages;
  view.editTrigger = [&](TTrigger& t) {
    EditTriggerPresenter e(t, messages, 46000);
    e.form.weekDays[3] = true;
    return e.Ok();
  };
  view.editAction = [](std::unique_ptr<TActionRecord>& r, bool) {
    auto e = std::make_unique<TExecActionRecord>();
    e->Path = u"C:\\new.exe";
    r = std::move(e);
    return true;
  };
  {
    Task20PropertiesPresenter p(task, view);
    p.form.description = u"changed";
    p.form.hidden = true;
    EXPECT_TRUE(p.EditTriggerRow(0));
    EXPECT_TRUE(p.NewAction());
    EXPECT_TRUE(p.DeleteActionRow(0));
    EXPECT_TRUE(p.DeleteTriggerRow(1));
  }  // closed without OK
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);
  EXPECT_EQ(StoredBytes(u"Rotate"), bytes);
  EXPECT_EQ(task.Triggers().Count(), 7);
}

TEST_F(Task20Test, ReadsThePagesFromTheTask) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  Task20PropertiesPresenter p(task, view);
  const Task20Form& f = p.form;
  EXPECT_EQ(f.caption, u"Rotate Properties (LOCALHOST)");
  EXPECT_EQ(f.location, u"\\");
  EXPECT_TRUE(f.runOnLoggedOn);
  EXPECT_FALSE(f.runWhetherLogged);
  EXPECT_TRUE(f.startOnIdleOnly);
  EXPECT_EQ(f.idleMinutesStart.Text(), u"1 hour");  // the wait timeout
  EXPECT_EQ(f.waitForIdle.Text(), u"5 minutes");    // the idle duration
  EXPECT_TRUE(f.restartIfFails);
  EXPECT_EQ(f.restartAttempt.Text(), u"5 minutes");
  EXPECT_EQ(f.restartAttempts, 3);
  // PT0S is no limit: the box unchecked.
  EXPECT_FALSE(f.stopIfRunningLonger);
  EXPECT_EQ(f.newInstance, static_cast<int>(TTaskInstancesPolicy::tipIgnoreNew));
  ASSERT_EQ(p.triggers.size(), 7u);
  EXPECT_EQ(p.triggers[0].kind, u"Weekly");
  EXPECT_EQ(p.triggers[4].kind, u"On Session Connect");
  ASSERT_EQ(p.actions.size(), 4u);
  EXPECT_EQ(Task20PropertiesPresenter::ActionRowKind(*p.actions[0]), u"Start a program");
  EXPECT_EQ(Task20PropertiesPresenter::ActionRowDetails(*p.actions[0]), u"C:\\Tools\\rotate.exe --all");
  EXPECT_EQ(Task20PropertiesPresenter::ActionRowKind(*p.actions[1]), u"Display a message (deprecated)");
  EXPECT_EQ(Task20PropertiesPresenter::ActionRowKind(*p.actions[2]), u"Send an e-mail (deprecated)");
  auto& mail = static_cast<TEmailActionRecord&>(*p.actions[2]);
  EXPECT_EQ(mail.Attachments, (std::vector<std::u16string>{u"C:\\Logs\\rotate.log"}));
  EXPECT_TRUE(p.IdleControlsEnabled());
}

// "Stop if the computer ceases to be idle" follows "Start the task only if
// computer is idle for:"; "Restart if the idle state resumes" needs both.
TEST_F(Task20Test, TheIdleBoxesEnableEachOther) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  Task20PropertiesPresenter p(task, view);
  const std::tuple<bool, bool, bool> cases[] = {
      {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (auto [idleOnly, stopOnIdleEnd, restartEnabled] : cases) {
    p.form.startOnIdleOnly = idleOnly, p.form.stopIfCeasesIdle = stopOnIdleEnd;
    EXPECT_EQ(p.IdleControlsEnabled(), idleOnly) << idleOnly << stopOnIdleEnd;
    EXPECT_EQ(p.RestartIfIdleResumeEnabled(), restartEnabled) << idleOnly << stopOnIdleEnd;
  }
}

struct Task20Edit {
  const char* what;
  std::function<void(Task20PropertiesPresenter&)> edit;
  std::initializer_list<std::pair<std::string, std::string>> xmlEdits;
};

TEST_F(Task20Test, OkWritesWhatWasChangedAndSaves) {
  const std::string fixture = Fixture("dialog_rich_task.xml");
  view.editAction = [](std::unique_ptr<TActionRecord>& r, bool isNew) {
    if (!isNew) return false;
    auto e = std::make_unique<TExecActionRecord>();
    e->Path = u"C:\\Tools\\after.exe", e->Arguments = u"-v", e->WorkingDirectory = u"C:\\Temp";
    r = std::move(e);
    return true;
  };
  const Task20Edit cases[] = {
      {"description", [](auto& p) { p.form.description = u"Rotate and zip"; },
       {{"Rotate the logs", "Rotate and zip"}}},
      {"a time limit of 8 hours", [](auto& p) { p.form.stopIfRunningLonger = true, p.form.stopIfRunning.index = 3; },
       {{"<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>", "<ExecutionTimeLimit>PT8H</ExecutionTimeLimit>"}}},
      {"no restart on failure", [](auto& p) { p.form.restartIfFails = false; },
       {{"<RestartOnFailure>\n      <Interval>PT5M</Interval>\n      <Count>3</Count>\n    </RestartOnFailure>", ""}}},
      {"delete when expired, immediately",
       [](auto& p) { p.form.deleteNonScheduled = true, p.form.deleteNotScheduled.index = 0; },
       {{"<IdleSettings>", "<DeleteExpiredTaskAfter>PT0S</DeleteExpiredTaskAfter><IdleSettings>"}}},
      {"first and third of four actions deleted (the COM handler kept as it is)",
       [](auto& p) {
         ASSERT_TRUE(p.DeleteActionRow(2));
         ASSERT_TRUE(p.DeleteActionRow(0));
       },
       {{"<Exec>\n      <Command>C:\\Tools\\rotate.exe</Command>\n      <Arguments>--all</Arguments>\n      "
         "<WorkingDirectory>C:\\Logs</WorkingDirectory>\n    </Exec>",
         ""},
        {"<SendEmail>\n      <Server>smtp.example.org</Server>\n      <Subject>Logs rotated</Subject>\n      "
         "<To>ops@example.org</To>\n      <From>tasks@example.org</From>\n      <Body>Done.</Body>\n      "
         "<Attachments>\n        <File>C:\\Logs\\rotate.log</File>\n      </Attachments>\n    </SendEmail>",
         ""}}},
      {"a program action added", [](auto& p) { ASSERT_TRUE(p.NewAction()); },
       {{"<Command>C:\\Tools\\notify.exe</Command>\n    </Exec>",
         "<Command>C:\\Tools\\notify.exe</Command>\n    </Exec><Exec><Command>C:\\Tools\\after.exe</Command>"
         "<Arguments>-v</Arguments><WorkingDirectory>C:\\Temp</WorkingDirectory></Exec>"}}},
      {"the session trigger deleted", [](auto& p) { ASSERT_TRUE(p.DeleteTriggerRow(4)); },
       {{"<SessionStateChangeTrigger>\n      <StartBoundary>2024-01-01T00:00:00</StartBoundary>\n      "
         "<StateChange>ConsoleConnect</StateChange>\n    </SessionStateChangeTrigger>",
         ""}}},
      {"highest privileges, hidden, queue",
       [](auto& p) { p.form.runWithHighest = true, p.form.hidden = true, p.form.newInstance = 1; },
       {{"LeastPrivilege", "HighestAvailable"}, {"IgnoreNew", "Queue"}, {"<Hidden>false", "<Hidden>true"}}},
      {"a network condition",
       [](auto& p) { p.form.startOnlyOnNetwork = true, p.form.networks.index = 1; },
       {{"<RunOnlyIfIdle>", "<NetworkSettings><Name>Home</Name></NetworkSettings><RunOnlyIfIdle>"}}},
  };
  for (const auto& c : cases) {
    TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
    Task20PropertiesPresenter p(task, view);
    c.edit(p);
    ASSERT_TRUE(p.Ok()) << c.what;
    EXPECT_EQ(DifferenceFrom(Edited(fixture, c.xmlEdits), u"Rotate"), "") << c.what;
    // What the task holds in memory is what was saved.
    EXPECT_EQ(XmlDifference(task.GetTaskDefinition()->Root(), Stored(u"Rotate").Root()), "") << c.what;
    sched->DeleteTask(u"Rotate");
  }
  EXPECT_EQ(view.account.calls, 0);
}

TEST_F(Task20Test, AccountChangesAndTheLogonTypeOnlyWhenTheUserChangesThem) {
  // A group task: both logon choices disabled; a new group keeps the group logon.
  TTaskItem& group = Load("dialog_group_task.xml", u"Welcome");
  {
    Task20PropertiesPresenter p(group, view);
    EXPECT_FALSE(p.form.logonChoiceEnabled);
    EXPECT_TRUE(p.form.runOnLoggedOn);
    view.account.user = u"S-1-5-32-544";
    p.ChangeAccount();
    EXPECT_TRUE(view.account.seenGroup);
    EXPECT_EQ(view.account.seenUser, u"S-1-5-32-545");
    EXPECT_TRUE(p.Ok());
  }
  EXPECT_EQ(NodeText(FindChild(Stored(u"Welcome").Principal(false), "GroupId")), u"S-1-5-32-544");
  EXPECT_EQ(LogonTypeOfPrincipal(Stored(u"Welcome").Principal(false)), TTaskLogonType::tltGroup);

  // "Run whether user is logged on or not" needs the password: cancelled, the window stays open.
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  std::string bytes = StoredBytes(u"Rotate");
  Task20PropertiesPresenter p(task, view);
  p.form.runOnLoggedOn = false, p.form.runWhetherLogged = true;
  view.account.ok = false;
  EXPECT_FALSE(p.Ok());
  EXPECT_EQ(StoredBytes(u"Rotate"), bytes);
  view.account.ok = true;
  view.account.user = u"HARBEX\\svc", view.account.password = u"pw";
  EXPECT_TRUE(p.Ok());
  EXPECT_EQ(view.account.seenUser, u"HARBEX\\admin");
  EXPECT_EQ(LogonTypeOfPrincipal(Stored(u"Rotate").Principal(false)), TTaskLogonType::tltPassword);
  EXPECT_TRUE(store->accounts[u"\\rotate"].credentialsStored);
}

// "Run whether user is logged on or not": the system account chosen in the
// account editor registers the task as the system account; a user without a
// password is told and the window stays open; a password the system refuses
// leaves the task as it was, so Cancel still undoes everything.
TEST_F(Task20Test, RunWhetherLoggedOnTakesTheSystemAccountOrAUserWithAPassword) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  std::string bytes = StoredBytes(u"Rotate");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  {
    Task20PropertiesPresenter p(task, view);
    p.form.runOnLoggedOn = false, p.form.runWhetherLogged = true;
    p.form.description = u"changed";
    view.account.user = u"HARBEX\\svc", view.account.password = u"";
    EXPECT_FALSE(p.Ok());
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_NE(view.errors[0].find(u"password"), std::u16string::npos);
    EXPECT_EQ(StoredBytes(u"Rotate"), bytes);

    store->wrongPasswords.insert(u"wrong");
    view.account.password = u"wrong";
    p.ChangeAccount();
    EXPECT_THROW(p.Ok(), EOleSysError);
    EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);
    EXPECT_EQ(StoredBytes(u"Rotate"), bytes);
  }  // Cancel
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);

  Task20PropertiesPresenter p(task, view);
  p.form.runOnLoggedOn = false, p.form.runWhetherLogged = true;
  view.account.user = u"", view.account.password = u"";  // "Use SYSTEM account"
  EXPECT_TRUE(p.Ok());
  TaskDefinition stored = Stored(u"Rotate");
  pugi::xml_node principal = stored.Principal(false);
  EXPECT_EQ(NodeText(FindChild(principal, "UserId")), u"System");
  EXPECT_EQ(LogonTypeOfPrincipal(principal), TTaskLogonType::tltServiceAccount);
  EXPECT_EQ(store->accounts[u"\\rotate"].user, u"");
  EXPECT_FALSE(store->accounts[u"\\rotate"].credentialsStored);
  EXPECT_EQ(task.AccountName(), u"System");
}

// A password the Task Scheduler refuses keeps the window open; the user gives
// the right one and the second OK leaves exactly the actions the list shows.
TEST_F(Task20Test, ASecondOkAfterARefusedPasswordKeepsTheRemainingActions) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  store->wrongPasswords.insert(u"wrong");
  Task20PropertiesPresenter p(task, view);
  ASSERT_TRUE(p.DeleteActionRow(2));  // the e-mail
  ASSERT_TRUE(p.DeleteActionRow(0));  // the first program
  p.form.runOnLoggedOn = false, p.form.runWhetherLogged = true;
  view.account.user = u"HARBEX\\svc", view.account.password = u"wrong";
  EXPECT_THROW(p.Ok(), EOleSysError);
  view.account.password = u"pw";
  p.ChangeAccount();
  EXPECT_TRUE(p.Ok());
  TaskDefinition stored = Stored(u"Rotate");
  std::vector<std::u16string> kinds;
  for (pugi::xml_node a : stored.Actions()) kinds.push_back(Utf8ToUtf16(LocalName(a)));
  EXPECT_EQ(kinds, (std::vector<std::u16string>{u"ComHandler", u"Exec"}));
  EXPECT_EQ(stored.Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\notify.exe");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltPassword);
}

// "Start the task only if computer is idle for:" ticked on a task without idle
// durations: OK saves the two durations the lists show, untouched as they are.
TEST_F(Task20Test, TickingIdleSavesTheDurationsTheListsShow) {
  std::string xml = Edited(Fixture("dialog_rich_task.xml"), {{"<RunOnlyIfIdle>true", "<RunOnlyIfIdle>false"},
                                                             {"<Duration>PT5M</Duration>", ""},
                                                             {"<WaitTimeout>PT1H</WaitTimeout>", ""}});
  std::u16string text = TaskDefinition::FromXmlBytes(xml).Xml();
  store->RegisterTask(u"\\", u"Idle", text, kTaskCreateOrUpdate, u"", u"",
                      static_cast<int32_t>(TTaskLogonType::tltInteractiveToken));
  TTaskItem& task = *sched->ActivateTask(u"Idle");
  task.Activate();
  {
    Task20PropertiesPresenter p(task, view);
    EXPECT_FALSE(p.form.startOnIdleOnly);
    p.form.startOnIdleOnly = true;
    EXPECT_EQ(p.form.idleMinutesStart.Text(), u"10 minutes");
    EXPECT_EQ(p.form.waitForIdle.Text(), u"1 hour");
    EXPECT_TRUE(p.Ok());
  }
  TaskDefinition stored = Stored(u"Idle");
  EXPECT_EQ(stored.Text({"Settings", "RunOnlyIfIdle"}), u"true");
  EXPECT_EQ(stored.Text({"Settings", "IdleSettings", "WaitTimeout"}), u"PT10M");
  EXPECT_EQ(stored.Text({"Settings", "IdleSettings", "Duration"}), u"PT1H");
}

// "Change User or Group..." saves the account with the logon the radio buttons
// show: the interactive token keeps no password.
TEST_F(Task20Test, TheChosenAccountRunsAsTheRadioButtonsSay) {
  const std::pair<bool, TTaskLogonType> cases[] = {{true, TTaskLogonType::tltInteractiveToken},
                                                    {false, TTaskLogonType::tltPassword}};
  for (const auto& [loggedOn, logon] : cases) {
    TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
    {
      Task20PropertiesPresenter p(task, view);
      p.form.runOnLoggedOn = loggedOn, p.form.runWhetherLogged = !loggedOn;
      view.account.user = u"HARBEX\\svc", view.account.password = u"pw";
      p.ChangeAccount();
      EXPECT_TRUE(p.Ok()) << loggedOn;
    }
    TaskDefinition stored = Stored(u"Rotate");
    EXPECT_EQ(NodeText(FindChild(stored.Principal(false), "UserId")), u"HARBEX\\svc") << loggedOn;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), logon) << loggedOn;
    EXPECT_EQ(store->accounts[u"\\rotate"].credentialsStored, !loggedOn) << loggedOn;
    sched->DeleteTask(u"Rotate");
  }
}

// ... and a task that runs whether the user is logged on or not, given another
// user without a password: a password task is refused with the message and
// nothing is saved; an S4U task needs no password and keeps its S4U logon,
// registered for the user entered without a password, whether "Run whether
// user is logged on or not" was chosen or neither button touched. "Run only
// when user is logged on" chosen still gives the user's interactive token.
TEST_F(Task20Test, AUserWithoutAPasswordIsRefusedButAnS4UTaskKeepsItsLogon) {
  struct Case {
    const char* what;
    TTaskLogonType logon;  // of the task as registered
    bool runOnLoggedOn, runWhetherLogged;
    bool refused;
    TTaskLogonType saved;
  };
  const Case cases[] = {
      {"password", TTaskLogonType::tltPassword, false, true, true, TTaskLogonType::tltPassword},
      {"S4U, run whether logged on", TTaskLogonType::tltS4U, false, true, false, TTaskLogonType::tltS4U},
      {"S4U, neither button", TTaskLogonType::tltS4U, false, false, false, TTaskLogonType::tltS4U},
      {"S4U, run only when logged on", TTaskLogonType::tltS4U, true, false, false,
       TTaskLogonType::tltInteractiveToken},
  };
  for (const Case& c : cases) {
    bool password = c.logon == TTaskLogonType::tltPassword;
    std::string xml = password ? Edited(Fixture("dialog_rich_task.xml"),
                                        {{"<LogonType>InteractiveToken", "<LogonType>Password"}})
                               : Fixture("dialog_s4u_task.xml");
    store->accounts.erase(u"\\rotate");
    store->RegisterTask(u"\\", u"Rotate", TaskDefinition::FromXmlBytes(xml).Xml(), kTaskCreateOrUpdate,
                        password ? u"HARBEX\\admin" : u"", password ? u"secret" : u"", static_cast<int32_t>(c.logon));
    TTaskItem& task = *sched->ActivateTask(u"Rotate");
    task.Activate();
    std::string bytes = StoredBytes(u"Rotate");
    std::u16string inMemory = task.GetTaskDefinition()->Xml();
    int registrations = store->registrations;
    view.errors.clear();
    {
      Task20PropertiesPresenter p(task, view);
      EXPECT_EQ(p.form.runWhetherLogged, password) << c.what;
      p.form.runOnLoggedOn = c.runOnLoggedOn, p.form.runWhetherLogged = c.runWhetherLogged;
      p.form.description = u"changed";
      view.account.user = u"HARBEX\\svc", view.account.password = u"";
      p.ChangeAccount();
      EXPECT_EQ(p.Ok(), !c.refused) << c.what;
    }
    if (c.refused) {
      EXPECT_EQ(view.errors, std::vector<std::u16string>{kPasswordNeeded}) << c.what;
      EXPECT_EQ(store->registrations, registrations) << c.what;
      EXPECT_EQ(StoredBytes(u"Rotate"), bytes) << c.what;
      EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory) << c.what;
      EXPECT_EQ(store->accounts[u"\\rotate"].user, u"HARBEX\\admin") << c.what;
      EXPECT_TRUE(store->accounts[u"\\rotate"].credentialsStored) << c.what;
    } else {
      EXPECT_TRUE(view.errors.empty()) << c.what;
      EXPECT_EQ(store->registrations, registrations + 1) << c.what;
      TaskDefinition stored = Stored(u"Rotate");
      EXPECT_EQ(stored.Text({"RegistrationInfo", "Description"}), u"changed") << c.what;
      EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), c.saved) << c.what;
      EXPECT_EQ(stored.Text({"Principals", "Principal", "UserId"}), u"HARBEX\\svc") << c.what;
      EXPECT_EQ(task.AccountName(), u"HARBEX\\svc") << c.what;
      // S4U is registered for the user; the interactive token without one.
      EXPECT_EQ(store->accounts[u"\\rotate"].user,
                c.saved == TTaskLogonType::tltS4U ? u"HARBEX\\svc" : u"") << c.what;
      EXPECT_FALSE(store->accounts[u"\\rotate"].credentialsStored) << c.what;
    }
    sched->DeleteTask(u"Rotate");
  }
}

TEST(ActionRecords, ACOMHandlerIsListedButNeverRewritten) {
  TaskDefinition d = TaskDefinition::FromXmlBytes(Fixture("dialog_rich_task.xml"));
  pugi::xml_node com = d.Actions()[1];
  std::u16string before = d.Xml();
  auto r = ReadActionRecord(com, 2);
  auto& m = static_cast<TShowMessageActionRecord&>(*r);
  m.Title = u"would overwrite", m.MessageBody = u"the class";
  r->WriteToAction(com);
  EXPECT_EQ(d.Xml(), before);
  EXPECT_EQ(ActionKindCaption(r->type_), u"Display a message (deprecated)");
}

}  // namespace
