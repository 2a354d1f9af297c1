// The task properties dialog's logic against the in-process scheduler, both
// interfaces, compared as task XML (the stored files).
#include "dialog_test_support.hpp"
#include "tasks/props_dlg.hpp"

using namespace vr;
using namespace vr::tasks;
using namespace vr::tasks::test;

namespace {

class FakePropsView : public PropsDlgView, public RecordingMessages {
 public:
  int selectResult = 1;
  AccountScript account;
  int sheets = 0;
  int SelectAction() override { return selectResult; }
  bool EditAccount(std::u16string& u, std::u16string& p, bool g) override { return account.Run(u, p, g); }
  bool EditSchedules1() override { return ++sheets, false; }
  TDateTime Today() override { return EncodeDate(2026, 5, 6); }
};

// The weekly trigger of dialog_rich_task.xml, begun on the day the fake calls today.
const std::pair<std::string, std::string> kWeeklyFromToday = {"2024-03-04T22:00:15", "2026-05-06T22:00:15"};

class PropsDlgTest : public DialogTest {
 protected:
  FakePropsView view;
};

TEST(PropsDlgDurations, EntriesAndDurations) {
  const std::pair<const char16_t*, const char16_t*> strings[] = {
      {u"2 hours", u"PT2H"}, {u"180 days", u"P180D"}, {u"15 minutes", u"PT15M"}, {u"Immediately", u"PT0S"},
      {u"Do not wait", u"PT0S"}, {u"0", u"0"}, {u"", u""}, {u"0 minutes", u"PT0M"}};
  for (auto [entry, iso] : strings) EXPECT_EQ(GetTimeString(entry), iso) << Utf16ToUtf8(entry);

  PropsDlgForm f;
  const std::tuple<const ChoiceList*, const char16_t*, bool, int> indexes[] = {
      {&f.stopRunning, u"PT1H", false, 0}, {&f.stopRunning, u"PT2H", false, 1}, {&f.stopRunning, u"PT12H", false, 4},
      {&f.stopRunning, u"P1D", false, 5},  {&f.stopRunning, u"PT72H", false, 6}, {&f.stopRunning, u"PT30M", false, -1},
      {&f.deleteAfter, u"PT0S", false, 0}, {&f.idle, u"PT1M", false, 0},         {&f.idle, u"", false, -1},
      {&f.idleWait, u"PT0S", true, 0}};
  for (auto [list, iso, zero, index] : indexes)
    EXPECT_EQ(GetTimeIndex(list->items, iso, zero), index) << Utf16ToUtf8(iso);
}

// OK saves the task whenever it is pressed, also with nothing edited: the shown
// weekly trigger begins today, and a task that does not run only while its user
// is logged on opens the account editor (cancelled here: the account stays and
// saving goes on). Looking at every schedule and action changes nothing more.
TEST_F(PropsDlgTest, OkWithNothingEditedSavesTheTask) {
  struct Case {
    const char* fixture;
    bool asksForAccount;
    std::initializer_list<std::pair<std::string, std::string>> edits;
  };
  const Case cases[] = {
      {"dialog_system_task.xml", true, {}},
      {"dialog_s4u_task.xml", true, {}},
      {"dialog_group_task.xml", true, {}},
      {"dialog_rich_task.xml", false, {kWeeklyFromToday}},
  };
  view.account.ok = false;
  for (const Case& c : cases) {
    TTaskItem& task = Load(c.fixture, u"Untouched");
    int registrations = store->registrations, calls = view.account.calls;
    {
      PropsDlgPresenter p(task, view);
      for (int i = static_cast<int>(p.form.schedules.size()) - 1; i >= 0; --i) p.SelectSchedule(i);
      for (int i = static_cast<int>(p.form.actionRows.size()) - 1; i >= 0; --i) p.SelectActionRow(i);
      EXPECT_TRUE(p.Ok()) << c.fixture;
    }
    EXPECT_EQ(store->registrations, registrations + 1) << c.fixture;
    EXPECT_EQ(view.account.calls, calls + (c.asksForAccount ? 1 : 0)) << c.fixture;
    EXPECT_EQ(DifferenceFrom(Edited(Fixture(c.fixture), c.edits), u"Untouched"), "") << c.fixture;
    sched->DeleteTask(u"Untouched");
  }
  EXPECT_TRUE(view.errors.empty());
}

// The account editor left with a user and no password would register a
// password task with the user's interactive token, one that runs only while the
// user is logged on, which the window does not show: refused with a message,
// the task as it was, the window open; a second OK with the password saves. An
// S4U task needs no password: it keeps its S4U logon, registered for the user
// entered without a password. The system account named without a password is
// the system account, no refusal.
TEST_F(PropsDlgTest, AUserWithoutAPasswordIsRefusedButAnS4UTaskKeepsItsLogon) {
  struct Case {
    const char* what;
    std::string xml;
    std::u16string user;
    bool refused;
    TTaskLogonType saved;
    std::u16string registeredUser;  // the user the Task Scheduler was given
  };
  const std::string rich = Fixture("dialog_rich_task.xml");
  const Case cases[] = {
      {"password", Edited(rich, {{"InteractiveToken", "Password"}}), u"HARBEX\\admin", true,
       TTaskLogonType::tltPassword, u"HARBEX\\admin"},
      {"S4U", Fixture("dialog_s4u_task.xml"), u"HARBEX\\operator", false, TTaskLogonType::tltS4U,
       u"HARBEX\\operator"},
      {"system named", Fixture("dialog_system_task.xml"), u"SYSTEM", false, TTaskLogonType::tltServiceAccount, u""},
  };
  for (const Case& c : cases) {
    std::u16string xml = TaskDefinition::FromXmlBytes(c.xml).Xml();
    auto type = LogonTypeOfPrincipal(TaskDefinition::FromXml(xml).Principal(false));
    bool password = type == TTaskLogonType::tltPassword;
    store->accounts.erase(u"\\account");
    store->RegisterTask(u"\\", u"Account", xml, kTaskCreateOrUpdate, password ? u"HARBEX\\admin" : u"",
                        password ? u"secret" : u"", static_cast<int32_t>(type));
    TTaskItem& task = *sched->ActivateTask(u"Account");
    task.Activate();
    std::string bytes = StoredBytes(u"Account");
    std::u16string inMemory = task.GetTaskDefinition()->Xml();
    int registrations = store->registrations;
    view.errors.clear();
    view.account.ok = true, view.account.user = c.user, view.account.password = u"";
    PropsDlgPresenter p(task, view);
    p.form.comments = u"changed";
    EXPECT_EQ(p.Ok(), !c.refused) << c.what;
    if (c.refused) {
      EXPECT_EQ(view.account.seenUser, c.user) << c.what;  // the task's own account, left without its password
      EXPECT_EQ(view.errors, std::vector<std::u16string>{kPasswordNeeded}) << c.what;
      EXPECT_EQ(store->registrations, registrations) << c.what;
      EXPECT_EQ(StoredBytes(u"Account"), bytes) << c.what;
      EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory) << c.what;
      view.account.password = u"pw";
      EXPECT_TRUE(p.Ok()) << c.what;
    } else {
      EXPECT_TRUE(view.errors.empty()) << c.what;
    }
    EXPECT_EQ(store->registrations, registrations + 1) << c.what;
    TaskDefinition stored = Stored(u"Account");
    EXPECT_EQ(stored.Text({"RegistrationInfo", "Description"}), u"changed") << c.what;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), c.saved) << c.what;
    EXPECT_EQ(stored.Text({"Principals", "Principal", "UserId"}), c.user) << c.what;
    EXPECT_EQ(task.AccountName(), c.user) << c.what;
    EXPECT_EQ(store->accounts[u"\\account"].user, c.registeredUser) << c.what;
    EXPECT_EQ(store->accounts[u"\\account"].credentialsStored, c.refused) << c.what;  // only the password given later
    sched->DeleteTask(u"Account");
  }
}

// A password task read from the Task Scheduler holds no password: OK with
// nothing edited opens the account editor; with it cancelled the save goes on,
// and the Task Scheduler's refusal leaves the task as it was (the window
// reports it and stays open).
TEST_F(PropsDlgTest, ASaveTheTaskSchedulerRefusesLeavesTheTaskAsItWas) {
  std::u16string xml =
      TaskDefinition::FromXmlBytes(Edited(Fixture("dialog_rich_task.xml"), {{"InteractiveToken", "Password"}})).Xml();
  store->RegisterTask(u"\\", u"Stored", xml, kTaskCreateOrUpdate, u"HARBEX\\admin", u"secret",
                      static_cast<int32_t>(TTaskLogonType::tltPassword));
  TTaskItem& task = *sched->ActivateTask(u"Stored");
  task.Activate();
  std::string bytes = StoredBytes(u"Stored");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  view.account.ok = false;
  PropsDlgPresenter p(task, view);
  EXPECT_THROW(p.Ok(), EOleSysError);
  EXPECT_EQ(view.account.calls, 1);
  EXPECT_EQ(StoredBytes(u"Stored"), bytes);
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);
}

// "Add" inserts the kind the action choice's result stands for; any other
// result (none chosen, Cancel) adds nothing.
TEST_F(PropsDlgTest, AddTakesTheKindOfTheActionChoice) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  const std::pair<int, const char16_t*> cases[] = {
      {1, u"Start a programm"}, {6, u"Send an e-mail"}, {14, u"Display a message"}, {-1, nullptr}, {2, nullptr}};
  for (auto [result, kind] : cases) {
    PropsDlgPresenter p(task, view);
    view.selectResult = result;
    EXPECT_EQ(p.AddAction(), kind != nullptr) << result;
    ASSERT_EQ(p.form.actionRows.size(), kind ? 5u : 4u) << result;
    if (kind) EXPECT_EQ(p.form.actionRows.back().kind, kind) << result;
    p.Cancel();
  }
}

TEST_F(PropsDlgTest, CancelUndoesActionsAddedAndDeletedInTheGrid) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  std::string bytes = StoredBytes(u"Rotate");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  {
    PropsDlgPresenter p(task, view);
    view.selectResult = 6;
    ASSERT_TRUE(p.AddAction());
    EXPECT_EQ(p.form.actionRows.back().kind, u"Send an e-mail");
    EXPECT_EQ(p.form.actionRows.back().details, u"");
    EXPECT_TRUE(p.ActionPanelVisible(6));
    p.SelectActionRow(0);
    ASSERT_TRUE(p.DeleteAction());
    EXPECT_EQ(p.form.action.execName, u"");  // the COM handler's row: no panel
    p.form.comments = u"changed";
    p.Cancel();
  }
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);
  EXPECT_EQ(StoredBytes(u"Rotate"), bytes);
}

TEST_F(PropsDlgTest, ScheduleEditsSurviveSwitchingAndKeepTheirStartDates) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  {
    PropsDlgPresenter p(task, view);
    ASSERT_EQ(p.form.schedules.size(), 7u);
    EXPECT_EQ(p.form.trigger.panel, 2);
    p.form.trigger.weekDays |= 8;  // Wednesday
    p.SelectSchedule(2);            // the monthly day-of-week trigger
    EXPECT_EQ(p.form.trigger.panel, 3);
    EXPECT_FALSE(p.form.trigger.monthlyByDate);
    p.form.trigger.weeks |= 1;
    p.SelectSchedule(3);  // logon: the delay panel
    EXPECT_EQ(p.form.trigger.panel, 4);
    EXPECT_EQ(p.form.trigger.delayMinutes, 30);
    p.SelectSchedule(0);
    EXPECT_EQ(p.form.trigger.weekDays, 2 | 8 | 32);  // the edit was kept
    p.Ok();
  }
  std::string expected = Edited(Fixture("dialog_rich_task.xml"),
                                {{"<Monday />", "<Monday /><Wednesday />"},
                                 {"<Week>Last</Week>", "<Week>1</Week><Week>Last</Week>"},
                                 kWeeklyFromToday});
  EXPECT_EQ(DifferenceFrom(expected, u"Rotate"), "");  // the monthly day-of-week trigger keeps its date
}

TEST_F(PropsDlgTest, SettingsAndActionsWrittenOnOk) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  {
    PropsDlgPresenter p(task, view);
    EXPECT_EQ(p.form.restartTime.Text(), u"5 minutes");
    EXPECT_EQ(p.form.restartCount, 3);
    EXPECT_EQ(p.form.stopRunning.index, -1);  // PT0S: no limit
    EXPECT_FALSE(p.StopEnabled());
    EXPECT_EQ(p.form.action.execName, u"C:\\Tools\\rotate.exe");
    p.form.action.execParams = u"--all --zip";
    p.CheckTaskFails(false);
    EXPECT_FALSE(p.RestartEnabled());
    p.CheckDeleteAfter(true);
    EXPECT_EQ(p.form.deleteAfter.Text(), u"180 days");
    p.Ok();
  }
  std::string expected = Edited(
      Fixture("dialog_rich_task.xml"),
      {{"--all<", "--all --zip<"},
       {"<RestartOnFailure>\n      <Interval>PT5M</Interval>\n      <Count>3</Count>\n    </RestartOnFailure>", ""},
       {"<IdleSettings>", "<DeleteExpiredTaskAfter>P180D</DeleteExpiredTaskAfter><IdleSettings>"},
       kWeeklyFromToday});
  EXPECT_EQ(DifferenceFrom(expected, u"Rotate"), "");
}

// OK that saves writes the shown trigger back: a weekly or a monthly (by date)
// trigger then begins today, the others keep their dates.
TEST_F(PropsDlgTest, OkBeginsTheShownWeeklyOrMonthlyTriggerToday) {
  const std::pair<int, std::pair<std::string, std::string>> cases[] = {
      {0, kWeeklyFromToday},                                     // weekly
      {1, {"2024-01-01T06:30:00", "2026-05-06T06:30:00"}},       // monthly by date
      {2, {"2024-01-01T07:00:00", "2024-01-01T07:00:00"}},       // monthly by day of the week
      {5, {"2024-03-05T08:30:15", "2024-03-05T08:30:15"}},       // once
  };
  for (const auto& [schedule, boundary] : cases) {
    TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
    {
      PropsDlgPresenter p(task, view);
      p.SelectSchedule(schedule);
      p.form.comments = u"changed";
      p.Ok();
    }
    std::string expected = Edited(Fixture("dialog_rich_task.xml"), {{"Rotate the logs", "changed"}, boundary});
    EXPECT_EQ(DifferenceFrom(expected, u"Rotate"), "") << schedule;
    sched->DeleteTask(u"Rotate");
  }
  EXPECT_EQ(view.account.calls, 0);
}

// Saving a task that does not run only while its user is logged on registers its
// account again: the editor opens with the account and an empty password (a
// group for a group task). Cancel there keeps the account; the rest is saved.
TEST_F(PropsDlgTest, SavingATaskWithAStoredAccountAsksForIt) {
  struct Case {
    const char* fixture;
    std::u16string account;
    bool group;
    TTaskLogonType logon;
  };
  const Case cases[] = {
      {"dialog_system_task.xml", u"S-1-5-18", false, TTaskLogonType::tltServiceAccount},
      {"dialog_s4u_task.xml", u"HARBEX\\backup", false, TTaskLogonType::tltS4U},
      {"dialog_group_task.xml", u"S-1-5-32-545", true, TTaskLogonType::tltGroup},
  };
  view.account.ok = false;
  for (const auto& c : cases) {
    TTaskItem& task = Load(c.fixture, u"Stored");
    int calls = view.account.calls;
    {
      PropsDlgPresenter p(task, view);
      EXPECT_FALSE(p.form.vistaFlags[12]) << c.fixture;
      p.form.comments = u"changed";
      p.Ok();
    }
    EXPECT_EQ(view.account.calls, calls + 1) << c.fixture;
    EXPECT_EQ(view.account.seenUser, c.account) << c.fixture;
    EXPECT_EQ(view.account.seenPassword, u"") << c.fixture;
    EXPECT_EQ(view.account.seenGroup, c.group) << c.fixture;
    TaskDefinition stored = Stored(u"Stored");
    EXPECT_EQ(stored.Text({"RegistrationInfo", "Description"}), u"changed") << c.fixture;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), c.logon) << c.fixture;
    sched->DeleteTask(u"Stored");
  }
  // A group given in the editor is the task's new group.
  TTaskItem& task = Load("dialog_group_task.xml", u"Welcome");
  view.account.ok = true, view.account.user = u"S-1-5-32-544";
  {
    PropsDlgPresenter p(task, view);
    p.form.comments = u"changed";
    p.Ok();
  }
  EXPECT_EQ(task.AccountName(), u"S-1-5-32-544");
  EXPECT_EQ(LogonTypeOfPrincipal(Stored(u"Welcome").Principal(false)), TTaskLogonType::tltGroup);
}

// A password the Task Scheduler refuses keeps the window open; the second OK
// leaves exactly the actions the grid shows.
TEST_F(PropsDlgTest, ASecondOkAfterARefusedPasswordKeepsTheRemainingActions) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  store->wrongPasswords.insert(u"wrong");
  PropsDlgPresenter p(task, view);
  ASSERT_TRUE(p.DeleteAction());  // the first program
  p.SelectActionRow(1);
  ASSERT_TRUE(p.DeleteAction());  // the e-mail
  p.form.vistaFlags[12] = false;
  view.account.user = u"HARBEX\\svc", view.account.password = u"wrong";
  EXPECT_THROW(p.Ok(), EOleSysError);
  view.account.password = u"pw";
  p.Ok();
  TaskDefinition stored = Stored(u"Rotate");
  std::vector<std::u16string> kinds;
  for (pugi::xml_node a : stored.Actions()) kinds.push_back(Utf8ToUtf16(LocalName(a)));
  EXPECT_EQ(kinds, (std::vector<std::u16string>{u"ComHandler", u"Exec"}));
  EXPECT_EQ(stored.Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\notify.exe");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltPassword);
}

TEST_F(PropsDlgTest, LeavingLogonOnlyAsksForTheAccount) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  {
    PropsDlgPresenter p(task, view);
    EXPECT_TRUE(p.form.vistaFlags[12]);
    p.form.vistaFlags[12] = false;
    view.account.user = u"HARBEX\\svc", view.account.password = u"pw";
    p.Ok();
  }
  EXPECT_EQ(view.account.calls, 1);
  EXPECT_EQ(view.account.seenUser, u"HARBEX\\admin");
  EXPECT_EQ(view.account.seenPassword, u"");
  EXPECT_FALSE(view.account.seenGroup);
  EXPECT_EQ(LogonTypeOfPrincipal(Stored(u"Rotate").Principal(false)), TTaskLogonType::tltPassword);
  EXPECT_TRUE(store->accounts[u"\\rotate"].credentialsStored);
}

// The system account chosen in the account editor registers the task as the
// system account; a refused password leaves the task as it was.
TEST_F(PropsDlgTest, TheAccountEditorsSystemAccountAndARefusedPassword) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  std::string bytes = StoredBytes(u"Rotate");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  store->wrongPasswords.insert(u"wrong");
  {
    PropsDlgPresenter p(task, view);
    p.form.vistaFlags[12] = false;
    p.form.comments = u"changed";
    view.account.user = u"HARBEX\\svc", view.account.password = u"wrong";
    EXPECT_THROW(p.Ok(), EOleSysError);
    p.Cancel();
  }
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);
  EXPECT_EQ(StoredBytes(u"Rotate"), bytes);
  {
    PropsDlgPresenter p(task, view);
    p.form.vistaFlags[12] = false;
    view.account.user = u"", view.account.password = u"";  // "Use SYSTEM account"
    p.Ok();
  }
  TaskDefinition stored = Stored(u"Rotate");
  pugi::xml_node principal = stored.Principal(false);
  EXPECT_EQ(NodeText(FindChild(principal, "UserId")), u"System");
  EXPECT_EQ(LogonTypeOfPrincipal(principal), TTaskLogonType::tltServiceAccount);
  EXPECT_FALSE(store->accounts[u"\\rotate"].credentialsStored);
}

// The run times use the long date; the idle items 7 and 8 follow item 6.
TEST_F(PropsDlgTest, RunTimesAndTheIdleItems) {
  store->clock = [] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 5, 0, 0); };
  TTaskItem& task = Load("dialog_rich_task.xml", u"Rotate");
  task.Run();
  PropsDlgPresenter p(task, view);
  EXPECT_EQ(p.form.lastRun, u"9:05:00 AM, Tuesday, March 5, 2024");
  for (bool idle : {false, true}) {
    p.form.vistaFlags[6] = idle;
    for (int item = 0; item < 13; ++item)
      EXPECT_EQ(p.VistaFlagEnabled(item), idle || (item != 7 && item != 8)) << item;
  }
}

TEST_F(PropsDlgTest, WorkItemOfTaskScheduler1) {
  sched.reset();
  ports.vistaOrLater = false;
  sched = std::make_unique<TTaskScheduler>(ports);
  sched->SetActive(true);
  TTaskItem* item = sched->CreateNewItem(u"Legacy");
  item->SetApplicationName(u"C:\\old.exe");
  item->SetIdleTime({10, 5});
  item->Save();
  item->Deactivate(false);
  item->Activate();
  {
    PropsDlgPresenter p(*item, view);
    EXPECT_FALSE(p.form.vista);
    EXPECT_EQ(p.form.applicationName, u"C:\\old.exe");
    EXPECT_EQ(p.form.idleMinutes, 10);
    EXPECT_EQ(p.form.deadlineMinutes, 5);
    EXPECT_EQ(p.form.schedules, std::vector<std::u16string>{u"<Task not scheduled>"});
    EXPECT_EQ(p.form.trigger.panel, -1);
    EXPECT_TRUE(p.form.flags[9]);  // "Dont Start If On Batteries", set for every new work item
    p.EditSchedules();
    EXPECT_EQ(view.sheets, 1);
    p.form.parameters = u"/x";
    p.form.idleMinutes = 12;
    p.Ok();
  }
  item->Activate();
  EXPECT_EQ(item->Parameters(), u"/x");
  EXPECT_EQ(item->IdleTime().wIdleMinutes, 12);
  EXPECT_EQ(item->IdleTime().wDeadlineMinutes, 5);
  {
    PropsDlgPresenter p(*item, view);
    p.form.parameters = u"/y";
    p.Cancel();
  }
  item->Activate();
  EXPECT_EQ(item->Parameters(), u"/x");
}

}  // namespace
