// The scheduler and its task items against the in-process Task Scheduler (our
// own model of its rules; tasks kept as XML files in a temporary folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

#include "tasks/inprocess_scheduler.hpp"
#include "tasks/task_scheduler.hpp"

using namespace vr;
using namespace vr::tasks;
namespace fs = std::filesystem;

namespace {

std::u16string TaskXml(bool hidden, const std::u16string& principal = u"", const std::u16string& comment = u"") {
  return u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         u"<RegistrationInfo><Description>" + comment + u"</Description></RegistrationInfo>" +
         (principal.empty() ? u"" : u"<Principals><Principal id=\"Author\">" + principal + u"</Principal></Principals>") +
         u"<Settings><Hidden>" + (hidden ? u"true" : u"false") +
         u"</Hidden></Settings><Actions><Exec><Command>x.exe</Command></Exec></Actions></Task>";
}

// Gives each test its own folder, ports and active scheduler positioned at the root folder.
// `store` is the same object as `ports.v2`, which is why tasks registered through it are visible
// to `sched` and to any second scheduler built from `ports`.
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes running side by side from sharing task files.
    root = fs::temp_directory_path() / ("vr_tasks_" + std::to_string(std::random_device{}()));
    ports = MakeInProcessPorts(root);
    // The cast is unchecked, so it relies on MakeInProcessPorts building exactly this class for
    // v2.
    store = std::static_pointer_cast<InProcessTaskService2>(ports.v2);
    store->Connect(u"");
    sched = std::make_unique<TTaskScheduler>(ports);
    sched->SetActive(true);
    sched->CurrentFolderPath = u"\\";
  }
  void TearDown() override {
    // The scheduler goes before its files do. The error_code overload of remove_all reports a
    // failed cleanup without throwing, and the result is ignored, so a leftover folder doesn't
    // fail a test.
    sched.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Registers straight in the store, so the scheduler's own list stays as it was until it looks
  // again. The logon type is worked out from the principal XML itself, which keeps the type passed
  // to RegisterTask in agreement with the definition.
  void Put(const std::u16string& folder, const std::u16string& name, bool hidden = false,
           const std::u16string& principal = u"") {
    std::u16string xml = TaskXml(hidden, principal);
    auto type = LogonTypeOfPrincipal(TaskDefinition::FromXml(xml).Principal(false));
    store->RegisterTask(folder, name, xml, kTaskCreateOrUpdate, u"", u"", static_cast<int32_t>(type));
  }
  // Keeps the list order, so comparing the result checks sorting as well as content.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> r;
    for (int i = 0; i < sched->Count(); ++i) r.push_back(sched->Items(i).Name());
    return r;
  }
  // Turns an exception into "[Class] text" so one comparison covers both its type and its wording.
  // A call that returns normally gives "no error"; an exception not derived from vr::Exception
  // passes through and fails the test.
  static std::string Message(const std::function<void()>& f) {
    try {
      f();
    } catch (const vr::Exception& e) {
      return std::string("[") + e.ClassName() + "] " + e.what();
    }
    return "no error";
  }

  fs::path root;
  SchedulerPorts ports;
  std::shared_ptr<InProcessTaskService2> store;
  std::unique_ptr<TTaskScheduler> sched;
};

}  // namespace

TEST_F(SchedulerTest, RefreshSortsIgnoringCaseAndHidesHiddenTasks) {
  Put(u"\\", u"beta");
  Put(u"\\", u"Alpha");
  Put(u"\\", u"gamma", true);
  Put(u"\\", u"Delta");
  sched->Refresh();
  // A case-sensitive sort would give Alpha, Delta, beta, because capitals come before small
  // letters in character order.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Alpha", u"beta", u"Delta"}));
  sched->ShowHidden = true;
  sched->Refresh();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Alpha", u"beta", u"Delta", u"gamma"}));
  EXPECT_EQ(Message([&] { sched->Items(-1); }), "[ESchedulerError] Task index out of bounds (-1)");
  // Four items are listed at this point, so valid indexes run from 0 to 3 and 4 is the first one
  // past the end.
  EXPECT_EQ(Message([&] { sched->Items(4); }), "[ESchedulerError] Task index out of bounds (4)");

  // The handler can veto an item through canAdd, and the item's name is already readable when it
  // runs. Here "beta" is left out while the hidden "gamma" stays, as ShowHidden is still on.
  sched->OnBeforeTaskAdded = [](TTaskScheduler&, TTaskItem& t, bool& canAdd) { canAdd = t.Name() != u"beta"; };
  sched->Refresh();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Alpha", u"Delta", u"gamma"}));
}

TEST_F(SchedulerTest, ListIsSortedAfterAHandlerRaised) {
  for (auto n : {u"d", u"C", u"b", u"A", u"e"}) Put(u"\\", n);
  int seen = 0;
  sched->OnBeforeTaskAdded = [&](TTaskScheduler&, TTaskItem&, bool&) {
    // Three of the five tasks have been accepted when the fourth call throws, hence the count of 3
    // below. Refresh lets the exception out but must still leave that partial list in order.
    if (++seen == 4) throw ETaskError("stop");
  };
  EXPECT_THROW(sched->Refresh(), ETaskError);
  ASSERT_EQ(sched->Count(), 3);
  for (int i = 1; i < sched->Count(); ++i) EXPECT_LT(CompareNoCase(sched->Items(i - 1).Name(), sched->Items(i).Name()), 0);
  // Lookups over the list still work.
  sched->OnBeforeTaskAdded = nullptr;
  EXPECT_NE(sched->ActivateTask(sched->Items(2).Name()), nullptr);
}

TEST_F(SchedulerTest, JobNamesUnderTaskScheduler2AreNamesOfTheirOwn) {
  Put(u"\\", u"Backup");
  Put(u"\\", u"Backup.job");
  sched->Refresh();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Backup", u"Backup.job"}));
  TTaskItem* plain = sched->ActivateTask(u"Backup");
  TTaskItem* job = sched->ActivateTask(u"Backup.job");
  // Stops the test here if either lookup failed, since both pointers are used further on.
  ASSERT_TRUE(plain && job);
  EXPECT_NE(plain, job);
  // Deleting "Backup.job" leaves "Backup" alone.
  sched->DeleteTask(u"Backup.job");
  EXPECT_FALSE(store->TaskFile(u"\\", u"Backup").empty());
  EXPECT_TRUE(store->TaskFile(u"\\", u"Backup.job").empty());
  // Saving under "Copy.job" registers exactly that name, not "Copy".
  plain->Save(u"Copy.job");
  // Saving under another name makes the item follow the new name, while the task registered as
  // "Backup" stays in place: it acts as a copy, not a rename.
  EXPECT_EQ(plain->Name(), u"Copy.job");
  EXPECT_FALSE(store->TaskFile(u"\\", u"Copy.job").empty());
  EXPECT_TRUE(store->TaskFile(u"\\", u"Copy").empty());
  EXPECT_FALSE(store->TaskFile(u"\\", u"Backup").empty());
  // A task not in the list is found in the folder.
  sched->Clear();
  TTaskItem* found = sched->ActivateTask(u"Copy.job");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Name(), u"Copy.job");
  // An unknown name is answered with a null pointer, not an exception.
  EXPECT_EQ(sched->ActivateTask(u"Nothing"), nullptr);
}

TEST_F(SchedulerTest, JobNamesUnderTaskScheduler1) {
  sched->UseTaskScheduler1Only = true;
  // SetUp activated the scheduler under the 2.0 rules, so it is opened again after the switch.
  sched->Open();
  TTaskItem* created = sched->CreateNewItem(u"Backup");
  // Under 1.0 the stored name carries the extension and Name leaves it out. That is why "Backup"
  // and "Backup.job" reach one and the same item below, whereas under 2.0 they are two tasks.
  EXPECT_EQ(created->StoredName(), u"Backup.job");
  EXPECT_EQ(created->Name(), u"Backup");
  // Both battery flags are set on a new 1.0 item before anything has touched its flags.
  EXPECT_TRUE(created->Flags().Has(TTaskFlag::tfDontStartIfOnBatteries));
  EXPECT_TRUE(created->Flags().Has(TTaskFlag::tfKillIfGoingOnBatteries));
  created->SetComment(u"nightly");
  created->Save();
  sched->Refresh();
  ASSERT_EQ(sched->Count(), 1);
  TTaskItem* a = sched->ActivateTask(u"Backup");
  TTaskItem* b = sched->ActivateTask(u"Backup.job");
  EXPECT_EQ(a, b);
  // Under 1.0, ActivateTask finds the item but doesn't load its work item; reading a property
  // fails until Activate is called.
  EXPECT_EQ(Message([&] { a->Comment(); }), "[ETaskError] Task \"Backup\" is not activated.");
  a->Activate();
  EXPECT_EQ(a->Comment(), u"nightly");
  EXPECT_TRUE(a->Enabled());
  a->SetFlags({TTaskFlag::tfHidden, TTaskFlag::tfInteractive});
  a->SetEnabled(false);
  // The enabled state is kept as one of the flags, so SetEnabled(false) adds tfDisabled to the two
  // set just before.
  EXPECT_EQ(a->Flags(), (TTaskFlags{TTaskFlag::tfHidden, TTaskFlag::tfInteractive, TTaskFlag::tfDisabled}));
  EXPECT_EQ(a->Status(), TTaskStatus::tsDisabled);
  a->Deactivate(false);  // dropped
  a->Activate();
  // Reloading brings back the stored state: enabled, and not scheduled because the task has no
  // trigger yet.
  EXPECT_TRUE(a->Enabled());
  EXPECT_EQ(a->Status(), TTaskStatus::tsNotScheduled);
  a->Triggers().Add(TTriggerType::ttDaily);
  EXPECT_EQ(a->Triggers()[0].TriggerDelayMinutes(), 0u);
  // Passing true saves the pending changes. The new trigger therefore survives the reload, and the
  // status moves from "not scheduled" to "has not run".
  a->Deactivate(true);
  a->Activate();
  EXPECT_EQ(a->Triggers().Count(), 1);
  EXPECT_EQ(a->Status(), TTaskStatus::tsHasNotRun);
  // Folder operations answer none under 1.0, connected or not.
  EXPECT_FALSE(sched->VistaRootFolder());
  EXPECT_FALSE(sched->CreateFolder(u"\\X"));
  EXPECT_FALSE(sched->FolderExists(u"\\"));
  sched->Close();
  EXPECT_FALSE(sched->Active());
  EXPECT_FALSE(sched->RenameFolder(u"\\A", u"B"));
  sched->DeleteFolder(u"\\A", true);
  // Unlike the folder operations above, which quietly answer none, Refresh needs an open
  // connection and throws.
  EXPECT_EQ(Message([&] { sched->Refresh(); }), "[ESchedulerError] Task Scheduler service is not running.");
  sched->Open();
  sched->DeleteTask(u"Backup");
  EXPECT_EQ(sched->Count(), 0);
}

TEST_F(SchedulerTest, DuplicatePolicies) {
  Put(u"\\", u"Report");
  sched->Refresh();
  // No policy has been chosen yet, so this also shows that a name clash is an error by default.
  EXPECT_EQ(Message([&] { sched->CreateNewItem(u"Report"); }),
            "[ETaskError] Task with the name \"Report\" already exists.");
  sched->Duplicate = TTaskDuplicate::tdActivateFirst;
  EXPECT_EQ(sched->CreateNewItem(u"Report"), sched->ActivateTask(u"Report"));
  // A new 2.0 item exists in the Task Scheduler only once saved.
  sched->Duplicate = TTaskDuplicate::tdError;
  TTaskItem* fresh = sched->CreateNewItem(u"Fresh");
  EXPECT_EQ(fresh->TaskLogonType(), TTaskLogonType::tltInteractiveToken);
  // The logon type can be read from the unsaved definition, but Status needs a registered task.
  EXPECT_EQ(Message([&] { fresh->Status(); }), "[ETaskError] Task \"Fresh\" is not activated.");
  // The unsaved item already counts in this scheduler's list, while a second scheduler on the same
  // ports sees just the registered "Report".
  EXPECT_EQ(sched->Count(), 2);
  TTaskScheduler other(ports);
  other.SetActive(true);
  other.CurrentFolderPath = u"\\";
  other.Refresh();
  EXPECT_EQ(other.Count(), 1);
  fresh->Save();
  other.Refresh();
  EXPECT_EQ(other.Count(), 2);
  EXPECT_EQ(fresh->Status(), TTaskStatus::ts2Ready);

  // The same policies under 1.0.
  sched->UseTaskScheduler1Only = true;
  sched->Open();
  sched->Clear();
  sched->CreateNewItem(u"Old")->Save();
  sched->Clear();
  // The list was cleared, so the clash is found among the stored tasks, and it is found although
  // the case differs. The message quotes the name as asked for, not as stored.
  EXPECT_EQ(Message([&] { sched->CreateNewItem(u"old"); }), "[ETaskError] Task with the name \"old\" already exists.");
  sched->Duplicate = TTaskDuplicate::tdActivateFirst;
  EXPECT_EQ(sched->CreateNewItem(u"Old.job")->Name(), u"Old");
}

TEST_F(SchedulerTest, DeepFolderRenameMovesHiddenTasks) {
  sched->CreateFolder(u"\\A");
  // The middle folder "Sub" doesn't exist yet; creating the deep path creates it too.
  sched->CreateFolder(u"\\A\\Sub\\Deep");
  Put(u"\\A", u"one");
  Put(u"\\A", u"secret", true);
  Put(u"\\A\\Sub", u"two", true);
  Put(u"\\A\\Sub\\Deep", u"three", false, u"<UserId>S-1-5-18</UserId><RunLevel>HighestAvailable</RunLevel>");
  // The second argument is the new last part of the path, not a full path: "\A" with "B" becomes
  // "\B".
  auto renamed = sched->RenameFolder(u"\\A", u"B");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->path, u"\\B");
  EXPECT_FALSE(sched->FolderExists(u"\\A"));
  EXPECT_FALSE(store->TaskFile(u"\\B", u"secret").empty());
  EXPECT_FALSE(store->TaskFile(u"\\B\\Sub", u"two").empty());
  fs::path three = store->TaskFile(u"\\B\\Sub\\Deep", u"three");
  ASSERT_FALSE(three.empty());
  std::ifstream in(three, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // Read from the moved file itself, to prove that the task's account came through the move
  // unchanged.
  EXPECT_EQ(TaskDefinition::FromXmlBytes(ss.str()).Text({"Principals", "Principal", "UserId"}), u"S-1-5-18");

  // Only the letter case changes.
  renamed = sched->RenameFolder(u"\\B", u"b");
  ASSERT_TRUE(renamed);
  // Lookup ignores case, so "\B" still finds the folder, and the returned path shows its new
  // spelling. The single subfolder checked below rules out a second folder left beside it.
  EXPECT_EQ(store->GetFolder(u"\\B").path, u"\\b");
  EXPECT_FALSE(store->TaskFile(u"\\b\\Sub\\Deep", u"three").empty());
  EXPECT_EQ(sched->GetSubFolders(u"\\")->size(), 1u);
}

TEST_F(SchedulerTest, FolderRenameChecksEveryTaskFirst) {
  sched->CreateFolder(u"\\A\\Sub");
  Put(u"\\A", u"first");
  // Registered with a user and a password, unlike the tasks made by Put. It sits one level below
  // "first", so a rename that checked tasks while moving them could already have moved "first"
  // when it met this one.
  store->RegisterTask(u"\\A\\Sub", u"stored", TaskXml(false, u"<UserId>HX\\svc</UserId>"), kTaskCreateOrUpdate,
                      u"HX\\svc", u"Pw-1", 1);
  EXPECT_EQ(Message([&] { sched->RenameFolder(u"\\A", u"B"); }),
            "[ESchedulerError] Folder \"\\A\" cannot be renamed: task \"stored\" runs with a stored password.");
  // Nothing moved.
  EXPECT_FALSE(sched->FolderExists(u"\\B"));
  EXPECT_FALSE(store->TaskFile(u"\\A", u"first").empty());
  EXPECT_FALSE(store->TaskFile(u"\\A\\Sub", u"stored").empty());
}

TEST_F(SchedulerTest, FolderErrors) {
  sched->CreateFolder(u"\\A\\B");
  sched->CreateFolder(u"\\A\\C");
  EXPECT_EQ(Message([&] { sched->RenameFolder(u"\\", u"X"); }), "[ESchedulerError] The root folder cannot be renamed.");
  // An empty path means the root folder, here and in GetSubFolders.
  EXPECT_EQ(Message([&] { sched->RenameFolder(u"", u"X"); }), "[ESchedulerError] The root folder cannot be renamed.");
  EXPECT_EQ(Message([&] { sched->RenameFolder(u"\\A\\B", u"C"); }),
            "[ESchedulerError] A folder named \"C\" already exists in \"\\A\".");
  EXPECT_EQ(Message([&] { sched->RenameFolder(u"\\Nope", u"C"); }), "[ESchedulerError] Folder \"\\Nope\" not found.");
  EXPECT_EQ(Message([&] { sched->GetSubFolders(u"\\Nope"); }), "[ESchedulerError] Folder \"\\Nope\" not found.");
  EXPECT_EQ(sched->GetSubFolders(u"")->size(), 1u);
  EXPECT_EQ(sched->GetSubFolders(u"\\")->size(), 1u);
  EXPECT_EQ(sched->GetSubFolders(u"\\A")->size(), 2u);
  // The scheduler's own checks raise ESchedulerError, while refusals by the service arrive as
  // EOleSysError with the system's text.
  EXPECT_EQ(Message([&] { sched->CreateFolder(u"\\A"); }),
            "[EOleSysError] Cannot create a file when that file already exists.");

  Put(u"\\A\\B", u"t");
  // The flag decides whether contents go too. "\A" holds two subfolders and a task in one of them,
  // so false is refused and true removes the whole tree.
  EXPECT_EQ(Message([&] { sched->DeleteFolder(u"\\A", false); }), "[EOleSysError] The directory is not empty.");
  sched->DeleteFolder(u"\\A", true);
  EXPECT_FALSE(sched->FolderExists(u"\\A"));

  sched->Close();
  // With the 2.0 rules a closed scheduler throws here; under 1.0 the same kind of question is
  // answered with none.
  EXPECT_EQ(Message([&] { sched->FolderExists(u"\\"); }), "[ESchedulerError] Task Scheduler service is not running.");
  EXPECT_EQ(Message([&] { sched->SetTargetComputer(u"X"); }), "[ESchedulerError] Task Scheduler service is not running.");
}

TEST_F(SchedulerTest, ServiceThatCannotStart) {
  auto service = std::static_pointer_cast<InProcessSchedulerService>(ports.service);
  service->running = false;
  service->startable = false;
  // A separate scheduler is needed because SetUp has already activated `sched`. With the service
  // neither running nor startable, Open must fail and leave the scheduler inactive.
  TTaskScheduler s(ports);
  EXPECT_EQ(Message([&] { s.Open(); }), "[ESchedulerError] Task Scheduler service is not running.");
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(TTaskScheduler::Version(), u"2.1.32");
}

TEST_F(SchedulerTest, ItemLifecycleUnder2) {
  sched->CreateFolder(u"\\Tools");
  sched->CurrentFolderPath = u"\\Tools";
  TTaskItem* t = sched->CreateNewItem(u"Backup");
  t->SetComment(u"first");
  t->Save();
  // The location ends in a backslash even though CurrentFolderPath was set without one.
  EXPECT_EQ(t->TaskLocation(), u"\\Tools\\");
  t->SetComment(u"second");
  t->Deactivate(false);
  TTaskScheduler other(ports);
  other.SetActive(true);
  other.CurrentFolderPath = u"\\Tools";
  // Deactivate(false) has not written "second", so the other scheduler still reads "first". The
  // item itself keeps the change, and the Save that follows stores it; a 1.0 item would have lost
  // it.
  EXPECT_EQ(other.ActivateTask(u"Backup")->Comment(), u"first");
  t->Save();
  // Drops the other scheduler's item so that the next lookup reads the registered task afresh.
  other.Clear();
  EXPECT_EQ(other.ActivateTask(u"Backup")->Comment(), u"second");
  t->Save(u"Copy");
  EXPECT_EQ(t->Name(), u"Copy");
  EXPECT_FALSE(store->TaskFile(u"\\Tools", u"Backup").empty());

  t->SetMaxRunTime(0xFFFFFFFFu);
  // The largest value stands for no limit, which the task format writes as PT0S.
  EXPECT_EQ(t->GetTaskDefinition()->Text({"Settings", "ExecutionTimeLimit"}), u"PT0S");
  t->SetMaxRunTime(90000);
  // Milliseconds are cut down to whole minutes: 90000 is one and a half minutes and becomes PT1M.
  EXPECT_EQ(t->GetTaskDefinition()->Text({"Settings", "ExecutionTimeLimit"}), u"PT1M");
  t->SetMaxRunTime(59999);
  // 59999 comes to zero whole minutes. The element is then removed, because writing PT0S would
  // turn a short limit into none at all.
  EXPECT_FALSE(FindChild(FindChild(t->GetTaskDefinition()->Root(), "Settings"), "ExecutionTimeLimit"));

  t->SetTaskCompatibility(TTaskCompatibility::tcCompatibilityWin7);
  EXPECT_EQ(t->TaskCompatibility(), TTaskCompatibility::tcCompatibilityWin7);
  sched->UseTaskScheduler1Only = true;
  // The mode is looked at on each call, so an item made under 2.0 refuses this member as soon as
  // the switch is set, without reopening.
  EXPECT_THROW(t->TaskCompatibility(), ETaskError);
  sched->UseTaskScheduler1Only = false;

  t->Run();
  // The store files its run records under the full path in lower case, so the key is not spelled
  // like the task "\Tools\Copy".
  EXPECT_EQ(store->runs[u"\\tools\\copy"].runs, 1);
  t->SetEnabled(false);
  // Disabling is a change to the definition and reaches the registered task through Save; after
  // that the service refuses to run it.
  t->Save();
  EXPECT_EQ(t->Status(), TTaskStatus::ts2Disabled);
  EXPECT_THROW(t->Run(), EOleSysError);
  // 1.0-only members on a registered 2.0 task: the interface-cast error.
  EXPECT_THROW(t->Flags(), EOleSysError);
}

// The work-item members on a 2.0 task: the activation error while it is not
// registered, then the interface-cast error (a registered task is no work item).
// GetInterface activates first, and asks the registered task.
TEST_F(SchedulerTest, WorkItemMembersUnder2) {
  const TInterfaceId someInterface{0x148BD52A, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
  // One table serves both passes, before and after Save, so a member added here is checked in both
  // states. `what` names the failing member in the test output.
  struct Member {
    const char* what;
    std::function<void(TTaskItem&)> call;
  } members[] = {
      {"Terminate", [](TTaskItem& t) { t.Terminate(); }},
      {"Flags", [](TTaskItem& t) { (void)t.Flags(); }},
      {"Priority", [](TTaskItem& t) { (void)t.Priority(); }},
      {"IdleTime", [](TTaskItem& t) { (void)t.IdleTime(); }},
      {"IsDirty", [](TTaskItem& t) { (void)t.IsDirty(); }},
      {"MaxRunTime", [](TTaskItem& t) { (void)t.MaxRunTime(); }},
      {"GetInterface", [&](TTaskItem& t) {
         // Starts as a non-null value so the check below proves that a failing GetInterface clears
         // the pointer. The exception is thrown on for the outer loop to judge.
         void* p = reinterpret_cast<void*>(1);
         try {
           t.GetInterface(someInterface, &p);
         } catch (...) {
           EXPECT_EQ(p, nullptr);
           throw;
         }
       }},
  };
  TTaskItem* t = sched->CreateNewItem(u"Work");
  for (const auto& m : members)
    EXPECT_EQ(Message([&] { m.call(*t); }), "[ETaskError] Task \"Work\" is not activated.") << m.what;
  t->Save();
  for (const auto& m : members) {
    // Caught by hand instead of through Message because the error code matters here. Any other
    // exception type escapes and fails the test.
    try {
      m.call(*t);
      ADD_FAILURE() << m.what;
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), hr::kNoInterface) << m.what;
    }
  }
}

// GetInterface on a 1.0 item that is not activated activates it first.
TEST_F(SchedulerTest, GetInterfaceActivatesAWorkItem) {
  sched->UseTaskScheduler1Only = true;
  sched->Open();
  sched->CreateNewItem(u"Job")->Save();
  // Rebuilds the list from the stored tasks, so the item found next is one that hasn't been
  // activated.
  sched->Refresh();
  TTaskItem* t = sched->ActivateTask(u"Job");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->WorkItem(), nullptr);
  void* p = nullptr;
  // The in-process work item offers no platform interface.
  EXPECT_EQ(Message([&] { t->GetInterface(TInterfaceId{}, &p); }), "[EOleSysError] No such interface supported");
  // Activation happened before the interface was asked for, and it stays in force although that
  // request failed.
  EXPECT_NE(t->WorkItem(), nullptr);
}

TEST_F(SchedulerTest, VistaFlagsAndAccounts) {
  TTaskItem* t = sched->CreateNewItem(u"Flags");
  t->SetVistaFlags({TTaskVistaFlag::tfvEnabled, TTaskVistaFlag::tfvNeedLogon});
  EXPECT_EQ(t->VistaFlags(), (TTaskVistaFlags{TTaskVistaFlag::tfvEnabled, TTaskVistaFlag::tfvNeedLogon}));
  EXPECT_FALSE(t->GetVistaFlag(TTaskVistaFlag::tfvAllowHardTerminate));
  EXPECT_EQ(t->TaskLogonType(), TTaskLogonType::tltInteractiveToken);
  t->SetVistaFlags({TTaskVistaFlag::tfvEnabled});
  // The need-logon flag and the logon type are tied together: with the flag the task uses the
  // interactive token, and dropping it turns the type into a password logon.
  EXPECT_EQ(t->TaskLogonType(), TTaskLogonType::tltPassword);

  // SYSTEM, S4U and group tasks read and written back keep their accounts.
  struct Case {
    const char16_t* name;
    const char16_t* principal;
    // The type expected from the principal alone. Only "s4u" names a LogonType; the other two have
    // to be recognised by the system account's SID and by the presence of a GroupId.
    TTaskLogonType type;
  } cases[] = {
      {u"sys", u"<UserId>S-1-5-18</UserId><RunLevel>HighestAvailable</RunLevel>", TTaskLogonType::tltServiceAccount},
      {u"s4u", u"<UserId>HX\\batch</UserId><LogonType>S4U</LogonType>", TTaskLogonType::tltS4U},
      {u"grp", u"<GroupId>S-1-5-32-545</GroupId>", TTaskLogonType::tltGroup},
  };
  for (const auto& c : cases) {
    Put(u"\\", c.name, false, c.principal);
    sched->Clear();
    TTaskItem* item = sched->ActivateTask(c.name);
    ASSERT_NE(item, nullptr);
    item->Activate();
    EXPECT_EQ(item->TaskLogonType(), c.type) << Utf16ToUtf8(c.name);
    std::u16string before = store->GetTask(u"\\", c.name)->Xml();
    // Each value is written back exactly as read, so saving must not alter the definition. Mapping
    // flags or logon types carelessly would show up as a changed account.
    item->SetVistaFlags(item->VistaFlags());
    item->SetTaskLogonType(item->TaskLogonType());
    item->Triggers().UpdateTriggers();
    item->Deactivate(true);
    TaskDefinition a = TaskDefinition::FromXml(before), b = TaskDefinition::FromXml(store->GetTask(u"\\", c.name)->Xml());
    // Compares the parsed trees, and an empty string means no difference; otherwise the text tells
    // where they part.
    EXPECT_EQ(XmlDifference(a.Root(), b.Root()), "") << Utf16ToUtf8(c.name);
  }
}

TEST_F(SchedulerTest, PasswordReachesNoFile) {
  const std::u16string password = u"Vr-Secret-7731";
  TTaskItem* t = sched->CreateNewItem(u"Account");
  t->SetTaskLogonType(TTaskLogonType::tltPassword);
  EXPECT_THROW(t->Save(), EOleSysError);  // a password logon without a password is refused
  t->SetRegistrationAccount(u"HX\\svc", password);
  t->Save();
  EXPECT_TRUE(store->accounts[u"\\account"].credentialsStored);
  EXPECT_EQ(store->accounts[u"\\account"].user, u"HX\\svc");
  sched->Clear();  // the item, and the password with it, goes
  std::string needle8 = Utf16ToUtf8(password);
  // The same password as raw two-byte characters, 28 bytes for its 14 letters, so a file written
  // in UTF-16 is searched as well as one in UTF-8.
  std::string needle16(reinterpret_cast<const char*>(password.data()), password.size() * 2);
  // Walks everything under the root, not just this task's file, so a copy left anywhere else in
  // the folder is found too.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str().find(needle8), std::string::npos) << e.path();
    EXPECT_EQ(ss.str().find(needle16), std::string::npos) << e.path();
  }
}

TEST(TaskTables, FlagsPriorityStatus) {
  EXPECT_EQ(TaskFlagsToWord({TTaskFlag::tfHidden, TTaskFlag::tfRunOnlyIfLoggedOn}), 512u | 8192u);
  // Flags are single bits of one word: 1 and 1024 together come back as exactly two flags.
  EXPECT_EQ(WordToTaskFlags(1 | 1024), (TTaskFlags{TTaskFlag::tfInteractive, TTaskFlag::tfRunIfConnectedToInternet}));
  EXPECT_EQ(PriorityToClass(TTaskPriority::tpRealTime), 256u);
  EXPECT_EQ(ClassToPriority(64), TTaskPriority::tpIdle);
  EXPECT_EQ(ClassToPriority(16384), TTaskPriority::tpNormal);
  EXPECT_EQ(StatusFromCode1(0x41303), TTaskStatus::tsHasNotRun);
  EXPECT_EQ(StatusFromCode1(0x41307), TTaskStatus::tsNoValidTriggers);
  EXPECT_EQ(StatusFromCode1(0x4130B), TTaskStatus::ts2Unknown);  // outside the table: mapped, not cast
  EXPECT_EQ(StatusFromState2(4), TTaskStatus::ts2Running);
  EXPECT_EQ(StatusFromState2(9), TTaskStatus::ts2Unknown);
  // A negative state must be caught as well as one that is too large, or a lookup by index would
  // read before the table.
  EXPECT_EQ(StatusFromState2(-1), TTaskStatus::ts2Unknown);
  // An extension already there is recognised in any case and left as typed, so none is added
  // twice.
  EXPECT_EQ(TTaskScheduler::AddJobExtension(u"a.JOB"), u"a.JOB");
  EXPECT_EQ(TTaskScheduler::RemoveJobExtension(u"a.Job"), u"a");
  // Only a full ".job" ending is removed; "a.jobs" merely contains it.
  EXPECT_EQ(TTaskScheduler::RemoveJobExtension(u"a.jobs"), u"a.jobs");
  EXPECT_EQ(ExtractParentFolderPath(u"\\A\\B"), u"\\A");
  // The parent of a top-level folder is the root "\", not an empty string.
  EXPECT_EQ(ExtractParentFolderPath(u"\\A"), u"\\");
  EXPECT_EQ(ExtractFolderName(u"\\A\\B"), u"B");
}

TEST_F(SchedulerTest, RunTimesAndNextRunTime) {
  // Fixes "now" at noon on 6 March 2024, so the next run time doesn't depend on the day the test
  // is run.
  store->clock = [] { return EncodeDate(2024, 3, 6) + EncodeTime(12, 0, 0, 0); };
  const std::u16string xml =
      u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Triggers>"
      u"<CalendarTrigger><StartBoundary>2024-03-04T08:30:00</StartBoundary><ScheduleByDay><DaysInterval>2"
      u"</DaysInterval></ScheduleByDay></CalendarTrigger>"
      u"<TimeTrigger><StartBoundary>2024-03-07T01:00:00Z</StartBoundary></TimeTrigger></Triggers>"
      u"<Actions><Exec><Command>x.exe</Command></Exec></Actions></Task>";
  store->RegisterTask(u"\\", u"Every2", xml, kTaskCreateOrUpdate, u"", u"", 3);
  TTaskItem* t = sched->ActivateTask(u"Every2");
  ASSERT_NE(t, nullptr);
  // The count works both ways: going in it is the most run times wanted, coming out it is the
  // number found.
  uint16_t count = 5;
  TDateTimeArray times;
  // An end of 0 sets no upper limit. From 5 March the two-day trigger gives 6, 8, 10 and 12 March
  // at 08:30, and the single trigger falls between the first two, which makes five.
  t->GetRunTimes(EncodeDate(2024, 3, 5), 0, count, times);
  ASSERT_EQ(count, 5);
  ASSERT_EQ(times.size(), 5u);
  const TDateTime at = EncodeTime(8, 30, 0, 0);
  // Times count in days, so the tolerance of 1e-6 is just under a tenth of a second.
  EXPECT_NEAR(times[0], EncodeDate(2024, 3, 6) + at, 1e-6);
  EXPECT_NEAR(times[1], EncodeDate(2024, 3, 7) + EncodeTime(1, 0, 0, 0), 1e-6);
  EXPECT_NEAR(times[2], EncodeDate(2024, 3, 8) + at, 1e-6);
  EXPECT_NEAR(times[4], EncodeDate(2024, 3, 12) + at, 1e-6);
  count = 50;
  t->GetRunTimes(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 9), count, times);
  // Up to 9 March only the runs on the 6th, 7th and 8th fit, so the count drops from 50 to 3.
  EXPECT_EQ(count, 3);
  // The 08:30 run on 6 March is already past at noon, so the single trigger on the 7th comes next.
  EXPECT_NEAR(t->NextRunTime(), EncodeDate(2024, 3, 7) + EncodeTime(1, 0, 0, 0), 1e-6);
  TTaskItem* unsaved = sched->CreateNewItem(u"Unsaved");
  EXPECT_THROW(unsaved->GetRunTimes(0, 0, count, times), ETaskError);
}
