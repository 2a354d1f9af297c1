// The new task wizard driven page by page against the in-process Task Scheduler
// (tasks kept as XML files in a temporary folder), with a host that records what
// the wizard shows and answers its questions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/strings.hpp"
#include "tasks/inprocess_scheduler.hpp"
#include "tasks/new_task_wizard.hpp"

using namespace vr;
using namespace vr::tasks;
namespace fs = std::filesystem;

namespace {

// Serves as the wizard's own program and so as the default application. Its name is appended to
// the parameters only when the task starts exactly this path.
constexpr char16_t kExe[] = u"C:\\Program Files\\Vantorel\\Vantorel.exe";

// Stands in for the wizard's window. Questions get the preset answer, and errors and exceptions
// land in one list, so an empty list means that nothing was reported.
class RecordingHost : public NewTaskWizardHost {
 public:
  bool replaceAnswer = true;
  std::vector<std::u16string> questions, errors;
  int taskPagesShown = 0;
  bool ConfirmReplace(const std::u16string& q) override {
    questions.push_back(q);
    return replaceAnswer;
  }
  void ShowError(const std::u16string& text) override { errors.push_back(text); }
  void ShowException(const vr::Exception& e) override {
    // The class name in brackets lets a test check the exception type by searching the text, as
    // for "[EOleSysError]".
    errors.push_back(u"[" + Utf8ToUtf16(e.ClassName()) + u"] " + e.Message());
  }
  void DisplayTaskPages(TTaskItem&, const std::u16string&) override { ++taskPagesShown; }
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vr_wizard_" + std::to_string(std::random_device{}()));
    ports = MakeInProcessPorts(root);
    // The unchecked cast relies on MakeInProcessPorts putting an InProcessTaskService2 into v2.
    // Through it the tests read the registration count, the accounts and the file paths.
    store = std::static_pointer_cast<InProcessTaskService2>(ports.v2);
    sched = std::make_unique<TTaskScheduler>(ports);
    sched->SetActive(true);
    // Fixes the time format of the summary, such as "3:15:00 AM", whatever the machine's own
    // locale is.
    SetCurrentLocale(EnUsLocale());
  }
  void TearDown() override {
    // The wizard was built on a reference to the scheduler, so it has to go first, and the folder
    // goes last.
    wizard.reset();
    sched.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Call this before Start: the wizard's kinds and pages depend on the interface in use.
  void UseTaskScheduler1() {
    sched->UseTaskScheduler1Only = true;
    sched->Open();
  }
  // Replaces the wizard of an earlier call, which leaves references from that call dangling. The
  // fixed date and time keep the environment independent of the clock.
  TNewTaskWizard& Start() {
    NewTaskWizardEnvironment env{u"Vantorel", kExe, u"alice", EncodeDate(2030, 5, 6) + EncodeTime(14, 30, 0, 0)};
    wizard = std::make_unique<TNewTaskWizard>(*sched, host, env);
    return *wizard;
  }
  // Start page to the task-name page, the action confirmed.
  void ToNamePage(TNewTaskWizard& w) {
    w.Next();
    // The confirmation belongs to the custom data page, so it comes after the first Next. Without
    // it the second Next is refused under Task Scheduler 2.
    if (w.Vista()) w.ConfirmApplication(true);
    w.Next();
    // A failed ASSERT leaves just this helper; the calling test runs on.
    ASSERT_EQ(w.Page(), TWizardPage::wpTaskName);
  }
  // Expects the name page. The entry is an index into TriggerEntries, and the kind decides whether
  // Next leads to the details or straight to the account page, so the caller checks the page.
  void NameAndKind(TNewTaskWizard& w, const std::u16string& name, int entry) {
    w.Fields().taskName = name;
    w.Fields().triggerIndex = entry;
    ASSERT_TRUE(w.CanGoNext());
    w.Next();
  }
  // Reads the task back from its stored file, so the checks see what was registered rather than
  // what the wizard holds in memory. EXPECT is used because ASSERT cannot return from a function
  // with a result.
  TaskDefinition Stored(const std::u16string& name) {
    fs::path f = store->TaskFile(u"\\", name);
    EXPECT_FALSE(f.empty()) << Utf16ToUtf8(name) << " is not registered";
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return TaskDefinition::FromXmlBytes(ss.str());
  }
  // Registers a task behind the wizard's back. The actions go into the XML unescaped, so they must
  // be well-formed. The call raises the registration count too.
  void Put(const std::u16string& name, const std::u16string& actions) {
    std::u16string xml =
        u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
        u"<Triggers><BootTrigger/></Triggers><Actions>" + actions + u"</Actions></Task>";
    store->RegisterTask(u"\\", name, xml, kTaskCreateOrUpdate, u"", u"", 3);
  }

  fs::path root;
  SchedulerPorts ports;
  std::shared_ptr<InProcessTaskService2> store;
  std::unique_ptr<TTaskScheduler> sched;
  RecordingHost host;
  std::unique_ptr<TNewTaskWizard> wizard;
};

TEST_F(WizardTest, DailyTaskThroughEveryPageIsRegisteredOnceAtFinish) {
  TNewTaskWizard& w = Start();
  EXPECT_EQ(w.StartText(), u"This wizard helps you to schedule a task for Vantorel.");
  EXPECT_FALSE(w.CanGoBack());
  EXPECT_EQ(w.Fields().applicationName, kExe);
  EXPECT_EQ(w.Fields().account, u"alice");
  EXPECT_EQ(w.TriggerEntries().size(), 13u);
  w.Next();
  EXPECT_TRUE(w.VistaTaskTypeVisible());
  w.Fields().applicationName = u"C:\\Tools\\backup.exe";
  w.Fields().parameters = u"/full";
  w.Fields().workDir = u"C:\\Tools\\";
  w.Fields().comments = u"Nightly backup";
  w.ConfirmApplication(true);
  w.Next();
  NameAndKind(w, u"Nightly Backup", 1);
  ASSERT_EQ(w.Page(), TWizardPage::wpTriggerDetails);
  EXPECT_EQ(w.DetailPanel(), TWizardDetailPanel::dpDaily);
  // The time and the date come from separate fields, and the other half of each is ignored: 03:15
  // from 1999 and 1 June from 09:00 give 2030-06-01T03:15:00.
  w.Fields().startTimeDaily = EncodeDate(1999, 1, 1) + EncodeTime(3, 15, 0, 0);
  w.Fields().startDateDaily = EncodeDate(2030, 6, 1) + EncodeTime(9, 0, 0, 0);
  // With everyDay off the interval counts, hence "every 3 days" in the summary and a DaysInterval
  // of 3.
  w.Fields().everyDay = false;
  w.Fields().intervalDaily = 3;
  w.Next();
  ASSERT_EQ(w.Page(), TWizardPage::wpAccountInfo);
  w.Fields().password1.Assign(u"pw");
  w.Fields().password2.Assign(u"pw");
  w.Next();
  ASSERT_EQ(w.Page(), TWizardPage::wpFinished);
  EXPECT_EQ(w.NextCaption(), u"&Finish");
  EXPECT_EQ(w.SummaryName(), u"Nightly Backup");
  EXPECT_EQ(w.SummaryTrigger(), u"At 3:15:00 AM every 3 days");
  EXPECT_EQ(store->registrations, 0) << "nothing reaches the Task Scheduler before Finish";

  w.Next();
  ASSERT_TRUE(w.Finished());
  ASSERT_NE(w.Task(), nullptr);
  EXPECT_TRUE(host.errors.empty());
  TaskDefinition d = Stored(u"Nightly Backup");
  EXPECT_EQ(d.Text({"Triggers", "CalendarTrigger", "StartBoundary"}), u"2030-06-01T03:15:00");
  EXPECT_EQ(d.Text({"Triggers", "CalendarTrigger", "ScheduleByDay", "DaysInterval"}), u"3");
  EXPECT_EQ(d.Triggers().size(), 1u);
  EXPECT_EQ(d.Actions().size(), 1u);
  EXPECT_EQ(d.Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\backup.exe");
  EXPECT_EQ(d.Text({"Actions", "Exec", "Arguments"}), u"/full");
  EXPECT_EQ(d.Text({"Actions", "Exec", "WorkingDirectory"}), u"C:\\Tools\\");
  EXPECT_EQ(d.Text({"RegistrationInfo", "Author"}), u"Vantorel");
  EXPECT_EQ(d.Text({"RegistrationInfo", "Description"}), u"Nightly backup");
  EXPECT_EQ(d.Text({"Principals", "Principal", "UserId"}), u"alice");
  // The password entered on the account page makes this a password logon.
  EXPECT_EQ(d.Text({"Principals", "Principal", "LogonType"}), u"Password");
  // The store keys accounts by the lower-case path.
  EXPECT_TRUE(store->accounts[u"\\nightly backup"].credentialsStored);
}

TEST_F(WizardTest, CancelOnAnyPageLeavesNothingRegistered) {
  // Values below 3 cancel on the name page, 3 on the details, 4 on the account page and 5 on the
  // last page before Finish.
  for (int stop = 0; stop <= 5; ++stop) {
    SCOPED_TRACE(stop);
    TNewTaskWizard& w = Start();
    ToNamePage(w);
    if (stop >= 3) NameAndKind(w, u"Dropped", 1);  // details
    if (stop >= 4) w.Next();                       // account
    if (stop >= 5) {
      w.Fields().password1.Assign(u"x");
      w.Fields().password2.Assign(u"x");
      w.Next();  // finish
      ASSERT_EQ(w.Page(), TWizardPage::wpFinished);
    }
    w.Cancel();
    EXPECT_EQ(w.Task(), nullptr);
    EXPECT_EQ(store->registrations, 0);
    EXPECT_TRUE(store->TaskFile(u"\\", u"Dropped").empty());
    EXPECT_EQ(sched->ActivateTask(u"Dropped"), nullptr);
  }
}

TEST_F(WizardTest, NextIsEnabledOnlyWithWhatThePageNeeds) {
  TNewTaskWizard& w = Start();
  ToNamePage(w);
  NewTaskWizardFields& f = w.Fields();
  f.taskName.clear();
  EXPECT_FALSE(w.CanGoNext());
  f.taskName = u"T";
  f.triggerIndex = -1;
  EXPECT_FALSE(w.CanGoNext());

  // The fill function supplies what the page lacks, so that CanGoNext must turn from false to true
  // through it.
  struct Case {
    const char* what;
    int entry;
    std::function<void(NewTaskWizardFields&)> fill;
  };
  const Case cases[] = {
      {"weekly needs a day", 2, [](NewTaskWizardFields& f) { f.weekDays = 16; }},
      {"monthly needs a month", 3, [](NewTaskWizardFields& f) { f.months = 2048; }},
      {"monthly day of week needs a month", 3, [](NewTaskWizardFields& f) { f.months = 1; }},
      {"event needs a subscription", 11, [](NewTaskWizardFields& f) { f.eventSubscription = u"<QueryList/>"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.triggerIndex = c.entry;
    f.taskName = u"T";
    w.Next();
    ASSERT_EQ(w.Page(), TWizardPage::wpTriggerDetails);
    // Cleared after the page is open, so that nothing is left from the case before. A subscription
    // of blanks counts as empty.
    f.weekDays = 0, f.months = 0, f.eventSubscription = u" \t ";
    EXPECT_FALSE(w.CanGoNext());
    // Next makes the check itself, so a caller that ignores CanGoNext still cannot leave the page.
    w.Next();  // refused
    EXPECT_EQ(w.Page(), TWizardPage::wpTriggerDetails);
    c.fill(f);
    EXPECT_TRUE(w.CanGoNext());
    // Back on the name page, the next case can choose another kind.
    w.Back();
  }

  f.triggerIndex = 0;
  w.Next();
  w.Next();
  ASSERT_EQ(w.Page(), TWizardPage::wpAccountInfo);
  struct Account {
    const char16_t *account, *p1, *p2;
    bool next;
  };
  // The account must not be empty and the passwords must match, including upper and lower case.
  // Two empty passwords match and are accepted.
  const Account accounts[] = {{u"", u"", u"", false},         {u"bob", u"a", u"b", false},
                              {u"bob", u"Secret", u"secret", false}, {u"bob", u"", u"", true},
                              {u"bob", u"Secret", u"Secret", true}};
  for (const Account& a : accounts) {
    f.account = a.account;
    f.password1.Assign(a.p1);
    f.password2.Assign(a.p2);
    EXPECT_EQ(w.CanGoNext(), a.next) << Utf16ToUtf8(a.account) << "/" << Utf16ToUtf8(a.p1) << "/" << Utf16ToUtf8(a.p2);
  }
  // A blank account is refused by the step itself as well.
  f.account = u"   ";
  // The passwords still match from the last case, so the blank account alone holds the page.
  w.Next();
  EXPECT_EQ(w.Page(), TWizardPage::wpAccountInfo);
}

TEST_F(WizardTest, ActionKindMustBeConfirmedUnderTaskScheduler2) {
  TNewTaskWizard& w = Start();
  w.Next();
  // This Next is refused: it reports one error and stays on the custom data page.
  w.Next();
  EXPECT_EQ(w.Page(), TWizardPage::wpCustomData);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], u"Please specify action for the task type!");
  w.ConfirmApplication(true);
  w.Next();
  EXPECT_EQ(w.Page(), TWizardPage::wpTaskName);
  // Back from the custom data page asks for the confirmation again.
  w.Back();
  EXPECT_EQ(w.Page(), TWizardPage::wpCustomData);
  w.Back();
  EXPECT_EQ(w.Page(), TWizardPage::wpStart);
  // Leaving the page backwards drops the confirmation, so the way forward needs it again.
  EXPECT_FALSE(w.Fields().confirmApplication);
  w.Next();
  EXPECT_TRUE(w.VistaTaskTypeVisible());
}

TEST_F(WizardTest, ParametersOfThisProgramCarryTheTaskNameAsOneQuotedArgument) {
  struct Case {
    const char16_t *program, *params, *name, *expected;
  };
  // For this program the name follows the parameters after a space, even when they are empty. A
  // name with spaces is quoted, with inner quotes escaped and a final backslash doubled, so that
  // it cannot escape the closing quote. Another program's parameters stay as they are.
  const Case cases[] = {
      {kExe, u"-id=x", u"Nightly", u"-id=x Nightly"},
      {kExe, u"", u"Nightly", u" Nightly"},
      {kExe, u"-id=x", u"My task", u"-id=x \"My task\""},
      {kExe, u"", u"a\" -quit \"b", u" \"a\\\" -quit \\\"b\""},
      {kExe, u"", u"ends in\\", u" \"ends in\\\\\""},
      {u"C:\\other.exe", u"-a b", u"My task", u"-a b"},
      {u"c:\\program files\\vantorel\\vantorel.exe", u"", u"x y", u""},  // not this program: compared exactly
  };
  for (const Case& c : cases)
    EXPECT_EQ(WizardTaskParameters(c.program, kExe, c.params, c.name), c.expected) << Utf16ToUtf8(c.name);

  // Through the wizard: the registered action.
  TNewTaskWizard& w = Start();
  // The application is left at its default, this program, so the task name will be appended to the
  // parameters.
  ToNamePage(w);
  w.Fields().parameters = u"-id=main";
  NameAndKind(w, u"Start me now", 4);  // "When my computer starts": no details page
  ASSERT_EQ(w.Page(), TWizardPage::wpAccountInfo);
  w.Next();
  w.Next();
  ASSERT_TRUE(w.Finished());
  EXPECT_EQ(Stored(u"Start me now").Text({"Actions", "Exec", "Arguments"}), u"-id=main \"Start me now\"");
}

TEST_F(WizardTest, ReplacingATaskReplacesItsTriggersAndActions) {
  Put(u"Existing", u"<Exec><Command>old1.exe</Command></Exec><Exec><Command>old2.exe</Command></Exec>");
  // Taken after Put, whose own registration would otherwise satisfy the comparison at the end.
  int before = store->registrations;

  // No: the wizard stays on the name page without a task.
  host.replaceAnswer = false;
  TNewTaskWizard& w = Start();
  ToNamePage(w);
  // The question comes on leaving the name page, not at Finish, so a refusal costs no later input.
  NameAndKind(w, u"Existing", 1);
  EXPECT_EQ(w.Page(), TWizardPage::wpTaskName);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], u"A task with the name Existing already exists.  Do you want to replace it?");

  host.replaceAnswer = true;
  // Changed although the custom data page is already behind: the task is built on Next from the
  // name page, so the new value still counts.
  w.Fields().applicationName = u"new.exe";
  w.Next();
  ASSERT_EQ(w.Page(), TWizardPage::wpTriggerDetails);
  w.Next();
  w.Next();
  w.Next();
  ASSERT_TRUE(w.Finished());
  TaskDefinition d = Stored(u"Existing");
  // Neither of the two old actions is left, and the calendar trigger has taken the place of the
  // boot trigger.
  ASSERT_EQ(d.Actions().size(), 1u);
  EXPECT_EQ(d.Text({"Actions", "Exec", "Command"}), u"new.exe");
  ASSERT_EQ(d.Triggers().size(), 1u);
  EXPECT_EQ(LocalName(d.Triggers()[0]), "CalendarTrigger");
  EXPECT_GT(store->registrations, before);
}

TEST_F(WizardTest, MonthlyDayOfWeekStartsValidAndWritesItsChoice) {
  struct Case {
    int week, day;
    uint16_t months;
    const char* weekElement;
    const char* dayElement;
  };
  // A week of -1 leaves the fields at their starting values. Weeks count from 0, so 2 is written
  // as "3" and 4 as "Last"; days count from 0 for Sunday, so 5 is Friday.
  const Case cases[] = {{-1, -1, 1, "1", "Sunday"},  // as the page starts
                        {2, 5, 1 | 64, "3", "Friday"},
                        {4, 6, 4095, "Last", "Saturday"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    std::u16string name = u"Monthly" + IntToStr(n++);
    TNewTaskWizard& w = Start();
    EXPECT_EQ(w.Fields().whichWeek, 0);
    EXPECT_EQ(w.Fields().dayOfWeek, 0);
    ToNamePage(w);
    NameAndKind(w, name, 3);
    // Entry 3 covers both monthly kinds, and this field turns the selected type into ttMonthlyDow.
    w.Fields().monthlyDow = true;
    if (c.week >= 0) w.Fields().whichWeek = c.week, w.Fields().dayOfWeek = c.day;
    w.Fields().months = c.months;
    EXPECT_EQ(w.SelectedTriggerType(), TTriggerType::ttMonthlyDow);
    w.Next();
    w.Next();
    w.Next();
    ASSERT_TRUE(w.Finished());
    TaskDefinition d = Stored(name);
    pugi::xml_node s = FindChild(FindChild(d.Triggers()[0], "ScheduleByMonthDayOfWeek"), "Weeks");
    ASSERT_TRUE(s);
    EXPECT_EQ(Utf16ToUtf8(NodeText(FindChild(s, "Week"))), c.weekElement);
    pugi::xml_node days = FindChild(FindChild(d.Triggers()[0], "ScheduleByMonthDayOfWeek"), "DaysOfWeek");
    EXPECT_TRUE(FindChild(days, c.dayElement));
    // Reads the task back through the scheduler, so the month mask must survive the way through
    // XML: 1 | 64 goes in as 65 and has to come out as 65.
    sched->Refresh();
    TTaskItem* t = sched->ActivateTask(name);
    ASSERT_NE(t, nullptr);
    t->Activate();
    EXPECT_EQ(t->Triggers()[0].TriggerType(), TTriggerType::ttMonthlyDow);
    EXPECT_EQ(t->Triggers()[0].Details().MonthlyDOW_.rgfMonths, c.months);
  }
}

TEST_F(WizardTest, SessionKindsSkipTheDetailsPageBothWays) {
  TNewTaskWizard& w = Start();
  ToNamePage(w);
  // Setting the index is enough to change which groups show; no Next is needed. Entry 7 shows both
  // the user and the computer group, entry 9 the user group alone.
  w.Fields().triggerIndex = 7;
  EXPECT_TRUE(w.UserGroupVisible());
  EXPECT_TRUE(w.ComputerGroupVisible());
  w.Fields().triggerIndex = 9;
  EXPECT_TRUE(w.UserGroupVisible());
  EXPECT_FALSE(w.ComputerGroupVisible());
  w.Fields().specificUser = true;
  w.Fields().user = u"carol";
  w.Fields().localComputer = true;
  NameAndKind(w, u"Session", 7);
  ASSERT_EQ(w.Page(), TWizardPage::wpAccountInfo);
  // Back goes to the name page, and the task is built again on Next, with
  // the kind chosen then.
  w.Back();
  ASSERT_EQ(w.Page(), TWizardPage::wpTaskName);
  // The single ConsoleDisconnect trigger checked below shows that the one built for entry 7 is
  // gone, while the user entered before is kept.
  NameAndKind(w, u"Session", 8);
  ASSERT_EQ(w.Page(), TWizardPage::wpAccountInfo);
  w.Next();
  w.Next();
  ASSERT_TRUE(w.Finished());
  TaskDefinition d = Stored(u"Session");
  ASSERT_EQ(d.Triggers().size(), 1u);
  EXPECT_EQ(d.Text({"Triggers", "SessionStateChangeTrigger", "StateChange"}), u"ConsoleDisconnect");
  EXPECT_EQ(d.Text({"Triggers", "SessionStateChangeTrigger", "UserId"}), u"carol");
}

TEST_F(WizardTest, NameTheSchedulerRefusesIsReportedAndChangesNothing) {
  TNewTaskWizard& w = Start();
  ToNamePage(w);
  // The name page accepts the colon; the refusal comes at Finish, when the scheduler is first
  // asked to register the task.
  NameAndKind(w, u"bad:name", 0);
  w.Next();
  w.Next();
  ASSERT_EQ(w.Page(), TWizardPage::wpFinished);
  w.Next();
  // A failed Finish keeps the wizard on its last page with the input intact, so the user can go
  // back and correct it.
  EXPECT_FALSE(w.Finished());
  EXPECT_EQ(w.Page(), TWizardPage::wpFinished);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(u"EOleSysError"), std::u16string::npos);
  EXPECT_EQ(store->registrations, 0);
  // Back to the name page and a name it takes.
  w.Back();
  w.Back();
  w.Back();
  ASSERT_EQ(w.Page(), TWizardPage::wpTaskName);
  NameAndKind(w, u"good name", 0);
  w.Next();
  w.Next();
  w.Next();
  EXPECT_TRUE(w.Finished());
  sched->Refresh();
  // A count of 1 shows that the refused name left no task behind.
  ASSERT_EQ(sched->Count(), 1);
  EXPECT_EQ(sched->Items(0).Name(), u"good name");
}

TEST_F(WizardTest, TaskScheduler1OffersItsOwnKindsAndTheAdvancedPages) {
  UseTaskScheduler1();
  TNewTaskWizard& w = Start();
  ASSERT_FALSE(w.Vista());
  std::vector<std::u16string> expected = {u"One time only", u"Daily", u"Weekly", u"Monthly",
                                          u"When my computer starts", u"When I log on", u"Wnen Idle",
                                          u"On connection to user session"};
  // Eight kinds here against 13 under Task Scheduler 2, so an index from 6 up means another kind
  // under each interface.
  EXPECT_EQ(w.TriggerEntries(), expected);
  EXPECT_TRUE(w.AdvancedVisible());
  EXPECT_FALSE(w.HighestPrivilegesVisible());
  ToNamePage(w);
  NameAndKind(w, u"Weekly job", 2);
  // Monday is 2 and Friday 32, which makes the 34 read back from the trigger below.
  w.Fields().weekDays = 2 | 32;
  w.Fields().weekInterval = 2;
  w.Fields().startTimeWeekly = EncodeTime(22, 0, 0, 0);
  w.Next();
  w.Fields().password1.Assign(u"pw");
  w.Fields().password2.Assign(u"pw");
  w.Next();
  ASSERT_EQ(w.Page(), TWizardPage::wpFinished);
  // The host is asked for the task pages at once, before Finish, and the wizard can still be
  // finished afterwards.
  w.Advanced();
  EXPECT_EQ(host.taskPagesShown, 1);
  w.Next();
  ASSERT_TRUE(w.Finished()) << (host.errors.empty() ? "" : Utf16ToUtf8(host.errors[0]));

  sched->Refresh();
  TTaskItem* t = sched->ActivateTask(u"Weekly job");
  ASSERT_NE(t, nullptr);
  t->Activate();
  EXPECT_EQ(t->ApplicationName(), kExe);
  // The parameters were empty and the program is this one, so a space and the quoted name are what
  // remains.
  EXPECT_EQ(t->Parameters(), u" \"Weekly job\"");
  EXPECT_EQ(t->AccountName(), u"alice");
  EXPECT_TRUE(t->Flags().Has(TTaskFlag::tfRunOnlyIfLoggedOn));
  ASSERT_EQ(t->Triggers().Count(), 1);
  EXPECT_EQ(t->Triggers()[0].TriggerType(), TTriggerType::ttWeekly);
  EXPECT_EQ(t->Triggers()[0].Details().Weekly_.rgfDaysOfTheWeek, 34);
  EXPECT_EQ(t->Triggers()[0].Details().Weekly_.WeeksInterval, 2);
  t->Deactivate(false);
}

}  // namespace
