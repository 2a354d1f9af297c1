// The Scheduler tab's logic against the in-process Task Scheduler (tasks kept as
// XML files in a temporary folder), with a recording view and stand-in dialogs.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "options/scheduler_tab.hpp"
#include "platform/strings.hpp"
#include "tasks/inprocess_scheduler.hpp"

using namespace vr;
using namespace vr::options;
using namespace vr::tasks;
namespace fs = std::filesystem;

namespace {

// The path FakePlatform reports as the running program, which the ShowOwn test compares with task
// commands.
constexpr char16_t kExe[] = u"C:\\Vantorel\\Vantorel.exe";

// Keeps what the tab last showed and answers its questions from queues. A dialog is answered
// inside the command that opens it, so a test has to queue the reply before calling Execute.
class RecordingView : public SchedulerTabView {
 public:
  std::vector<TaskRow> rows;
  std::vector<int> selected;
  // Starts at a value that is neither a column nor the -1 that stands for no arrow, so an arrow
  // that was never reported can be told apart.
  int arrowColumn = -2;
  bool arrowAscending = false;
  std::u16string target;
  FolderNode folders;
  std::u16string selectedFolder;
  bool treeVisible = false;
  std::deque<bool> answers;
  std::deque<std::optional<std::u16string>> texts;
  std::vector<std::u16string> questions, messages;

  // A full list replaces the old rows, so the selected indexes no longer mean anything and are
  // dropped.
  void ShowRows(const std::vector<TaskRow>& r) override {
    rows = r;
    selected.clear();
  }
  // at() throws for an index outside the list, which turns a wrong row number into a test failure.
  void ShowRow(int i, const TaskRow& r) override { rows.at(static_cast<size_t>(i)) = r; }
  void RemoveRow(int i) override {
    rows.erase(rows.begin() + i);
    selected.erase(std::remove(selected.begin(), selected.end(), i), selected.end());
  }
  std::vector<int> SelectedRows() override { return selected; }
  void ShowSortArrow(int column, bool ascending) override { arrowColumn = column, arrowAscending = ascending; }
  void ShowTarget(const std::u16string& t) override { target = t; }
  void ShowFolders(const FolderNode& root, const std::u16string& sel) override { folders = root, selectedFolder = sel; }
  void ShowTree(bool v) override { treeVisible = v; }
  void ShowListStyle(TaskListStyle) override {}
  void SetBusy(bool) override {}
  // The question is recorded even when no answer is queued. An empty queue means No, so a
  // confirmation the test did not expect is declined.
  bool AskYesNo(const std::u16string& q) override {
    questions.push_back(q);
    bool a = answers.empty() ? false : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  // Caption, prompt and proposed value are joined with bars so that one comparison covers all
  // three. Both an empty queue and a queued nullopt act as Cancel.
  std::optional<std::u16string> AskText(const std::u16string& caption, const std::u16string& prompt,
                                        const std::u16string& value) override {
    questions.push_back(caption + u"|" + prompt + u"|" + value);
    auto t = texts.empty() ? std::nullopt : texts.front();
    if (!texts.empty()) texts.pop_front();
    return t;
  }
  void ShowError(const std::u16string& t) override { messages.push_back(u"error: " + t); }
  // The caption is stored ahead of the text, the reverse of the parameter order: "warning Task
  // Scheduling Agent: ...".
  void ShowWarning(const std::u16string& t, const std::u16string& c) override {
    messages.push_back(u"warning " + c + u": " + t);
  }
  // The class name in brackets lets a test check the kind of exception without depending on the
  // message text.
  void ShowException(const vr::Exception& e) override {
    messages.push_back(u"[" + Utf8ToUtf16(e.ClassName()) + u"] " + e.Message());
  }
  std::vector<std::u16string> Column(int c) const {
    std::vector<std::u16string> r;
    for (const auto& row : rows) r.push_back(row.texts[static_cast<size_t>(c)]);
    return r;
  }
};

class FakePlatform : public SchedulerTabPlatform {
 public:
  std::map<std::u16string, int> icons;  // existing files and their icons
  std::optional<std::u16string> computer;
  // Replaces the first %SystemRoot%, in exactly this spelling: %SystemRoot%\notepad.exe becomes
  // C:\windows\notepad.exe, the form in which icons has to hold the file.
  std::u16string ExpandEnvironment(const std::u16string& t) override {
    std::u16string r = t;
    const std::u16string var = u"%SystemRoot%";
    if (auto p = r.find(var); p != std::u16string::npos) r.replace(p, var.size(), u"C:\\windows");
    return r;
  }
  // A path that is not in icons counts as a file that does not exist.
  std::optional<int> FileIconIndex(const std::u16string& path) override {
    auto it = icons.find(path);
    if (it == icons.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::u16string> BrowseComputer(const std::u16string&) override { return computer; }
  std::optional<std::u16string> OpenSchedulerConsole() override { return std::nullopt; }
  std::u16string ExecutablePath() override { return kExe; }
};

// Stand-ins for the task dialogs; each runs what the test gives it.
class FakeDialogs : public TaskDialogsPort {
 public:
  // A function left empty makes its dialog return false, as if nothing was saved. The dialogs test
  // for this first because calling an empty std::function throws.
  std::function<bool(TTaskItem&)> edit, edit20;
  std::function<bool(TTaskScheduler&, TTaskItem*&)> newTask;
  std::function<bool(TTaskScheduler&, TTaskItem*)> xml;
  std::vector<std::u16string> calls;
  bool EditTaskProperties(TTaskItem& t) override {
    calls.push_back(u"properties " + t.Name());
    return edit ? edit(t) : false;
  }
  bool EditTask20(TTaskItem& t) override {
    // The name is recorded before the function runs, since the function may refresh the scheduler
    // and so free t.
    calls.push_back(u"properties20 " + t.Name());
    return edit20 ? edit20(t) : false;
  }
  // The task pointer is passed by reference so that the function can hand the created task back to
  // the tab.
  bool NewTask(TTaskScheduler& s, TTaskItem*& t) override {
    calls.push_back(u"new");
    return newTask ? newTask(s, t) : false;
  }
  bool ShowTaskXml(TTaskScheduler& s, TTaskItem* t) override {
    // A null task marks an import; with a task, its name is recorded.
    calls.push_back(t ? u"xml " + t->Name() : u"import");
    return xml ? xml(s, t) : false;
  }
};

// The arguments go into the XML unescaped, so they must be valid XML text already, and trigger
// must be a complete element or empty. The enabled flag is that of the whole task, not of the
// trigger.
std::u16string TaskXml(const std::u16string& command, const std::u16string& author, const std::u16string& trigger,
                       bool enabled = true) {
  return u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         u"<RegistrationInfo><Author>" + author + u"</Author></RegistrationInfo><Triggers>" + trigger +
         u"</Triggers><Settings><Enabled>" + (enabled ? u"true" : u"false") +
         u"</Enabled></Settings><Actions><Exec><Command>" + command + u"</Command></Exec></Actions></Task>";
}

class SchedulerTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sort directions outlive a tab, so without this the order of rows would depend on the tests
    // that ran before.
    ResetSortDirections();
    // The expected dates, such as 1/2/2030 3:00:00 AM, are in the en-US format.
    SetCurrentLocale(EnUsLocale());
    // The random suffix keeps test runs on the same machine out of each other's task files.
    root = fs::temp_directory_path() / ("vr_schedtab_" + std::to_string(std::random_device{}()));
    ports = MakeInProcessPorts(root);
    store = std::static_pointer_cast<InProcessTaskService2>(ports.v2);
    // The service's time stands still at noon on January 1, 2030, so that run times can be
    // compared as fixed texts.
    store->clock = [] { return EncodeDate(2030, 1, 1) + EncodeTime(12, 0, 0, 0); };
    sched = std::make_unique<TTaskScheduler>(ports);
    sched->SetActive(true);
  }
  // The tab works on the scheduler, and the scheduler on the files, so they go in that order. The
  // error_code overload reports a folder that cannot be removed in ec instead of throwing.
  void TearDown() override {
    tab.reset();
    sched.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The new tab is constructed before the assignment destroys an earlier one. A test that needs
  // the old tab gone first has to reset it itself.
  SchedulerTab& Open() {
    tab = std::make_unique<SchedulerTab>(*sched, view, platform, dialogs);
    tab->InitSchedulerTab();
    return *tab;
  }
  // Registers the task directly in the store, past the scheduler object, so an open tab does not
  // show it until its list is read again. An existing task of that name is updated.
  void Put(const std::u16string& folder, const std::u16string& name, const std::u16string& xml) {
    store->Connect(u"");
    store->RegisterTask(folder, name, xml, kTaskCreateOrUpdate, u"", u"", 3);
  }
  // The name must match exactly, including case. Callers that use the result as an index rely on
  // the task being listed, as -1 is not a valid row.
  int RowOf(const std::u16string& name) {
    for (size_t i = 0; i < view.rows.size(); ++i)
      if (view.rows[i].texts[0] == name) return static_cast<int>(i);
    return -1;
  }
  // Replaces the selection, keeping the order of the names. Row numbers are looked up now, so they
  // are stale once the list is sorted or read again.
  void Select(std::initializer_list<const char16_t*> names) {
    view.selected.clear();
    for (auto n : names) view.selected.push_back(RowOf(n));
  }
  std::vector<std::u16string> ChildNames(const FolderNode& n) {
    std::vector<std::u16string> r;
    for (const auto& c : n.children) r.push_back(c.name);
    return r;
  }

  fs::path root;
  SchedulerPorts ports;
  std::shared_ptr<InProcessTaskService2> store;
  std::unique_ptr<TTaskScheduler> sched;
  RecordingView view;
  FakePlatform platform;
  FakeDialogs dialogs;
  // Declared last and therefore destroyed first, while the scheduler, view, platform and dialogs
  // it was built with still exist.
  std::unique_ptr<SchedulerTab> tab;
};

// Starts the day after the fixed clock, at 3:00, so the start boundary itself is the next run.
const char16_t kDaily[] =
    u"<CalendarTrigger><StartBoundary>2030-01-02T03:00:00</StartBoundary><ScheduleByDay><DaysInterval>1"
    u"</DaysInterval></ScheduleByDay></CalendarTrigger>";
const char16_t kOnce[] = u"<TimeTrigger><StartBoundary>2030-03-04T05:06:00</StartBoundary></TimeTrigger>";
// A boot trigger has no time, which is why such a task shows Never as its next run.
const char16_t kBoot[] = u"<BootTrigger/>";

TEST_F(SchedulerTabTest, RowsShowScheduleRunTimesStatusCreatorAndIcon) {
  // The icon is filed under the expanded path while the task names %SystemRoot%, so finding 7
  // proves that the tab expands the command first.
  platform.icons[u"C:\\windows\\notepad.exe"] = 7;
  Put(u"\\", u"Editor", TaskXml(u"%SystemRoot%\\notepad.exe", u"Ann", kDaily));
  Put(u"\\", u"Missing", TaskXml(u"C:\\nowhere\\gone.exe", u"Bob", kBoot, false));
  SchedulerTab& t = Open();
  ASSERT_EQ(view.rows.size(), 2u);
  const TaskRow& editor = view.rows[static_cast<size_t>(RowOf(u"Editor"))];
  EXPECT_EQ(editor.image, 7);
  // Columns 1 to 5 are schedule, next run, last run, status and creator; column 0 is the name.
  EXPECT_EQ(editor.texts[1], u"At 3:00:00 AM every day");
  EXPECT_EQ(editor.texts[2], u"1/2/2030 3:00:00 AM");
  EXPECT_EQ(editor.texts[3], u"Never");
  EXPECT_EQ(editor.texts[4], u"Ready");
  EXPECT_EQ(editor.texts[5], u"Ann");
  const TaskRow& missing = view.rows[static_cast<size_t>(RowOf(u"Missing"))];
  // The command's file is not in icons, so the row gets image 2 instead of an icon of its own.
  EXPECT_EQ(missing.image, 2);
  EXPECT_EQ(missing.texts[2], u"Never");
  EXPECT_EQ(missing.texts[4], u"Disabled");
  EXPECT_EQ(view.target, u" Scheduled tasks on LOCALHOST");

  // Run: the task runs, and a refresh shows when.
  Select({u"Editor"});
  t.Execute(SchedulerCommand::acRun);
  // The store files its run records under the lower-case path, so Editor is found as \editor.
  EXPECT_EQ(store->runs[u"\\editor"].runs, 1);
  t.Execute(SchedulerCommand::acRefresh);
  // The last run is the store's fixed clock, not the real time.
  EXPECT_EQ(view.rows[static_cast<size_t>(RowOf(u"Editor"))].texts[3], u"1/1/2030 12:00:00 PM");
}

TEST_F(SchedulerTabTest, EachColumnSortsAscendingThenDescending) {
  Put(u"\\", u"bravo", TaskXml(u"b.exe", u"Zed", kBoot));
  Put(u"\\", u"Alpha", TaskXml(u"a.exe", u"Mia", kDaily, false));
  Put(u"\\", u"charlie", TaskXml(u"c.exe", u"Abe", kOnce));
  // Written before the tab opens, because that is when the rows are first read. In these texts
  // 11/30/2029 sorts before 12/30/2029, just as the dates do; the checks below compare the shown
  // text.
  store->runs[u"\\bravo"].lastRun = EncodeDate(2029, 12, 30) + EncodeTime(1, 0, 0, 0);
  store->runs[u"\\charlie"].lastRun = EncodeDate(2029, 11, 30) + EncodeTime(1, 0, 0, 0);
  SchedulerTab& t = Open();
  EXPECT_EQ(view.Column(0), (std::vector<std::u16string>{u"Alpha", u"bravo", u"charlie"})) << "by caption at start";
  EXPECT_EQ(view.arrowColumn, 0);

  for (int c = 0; c < kTaskColumns; ++c) {
    SCOPED_TRACE(c);
    // The first click sorts ascending on column 0 too, although the list already opened in that
    // order.
    t.ColumnClick(c);
    std::vector<std::u16string> up = view.Column(c);
    // Equal neighbours pass, so a column may hold repeated texts such as a status shared by two
    // tasks.
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end(), [](auto& a, auto& b) { return CompareWithCase(a, b) < 0; }));
    EXPECT_TRUE(view.arrowAscending);
    t.ColumnClick(c);
    std::vector<std::u16string> down = view.Column(c);
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end(), [](auto& a, auto& b) { return CompareWithCase(b, a) < 0; }));
    // This needs at least two different texts in each column, which is why one task is disabled
    // and the triggers, authors and run times differ.
    EXPECT_NE(up, down);
  }
  // Each column keeps its own direction: Status was clicked twice, Name twice, so
  // Name sorts ascending again after Status.
  t.ColumnClick(4);
  EXPECT_EQ(view.arrowColumn, 4);
  t.ColumnClick(0);
  EXPECT_EQ(view.Column(0), (std::vector<std::u16string>{u"Alpha", u"bravo", u"charlie"}));
  // The arrow: none on the first column coming from another, then alternating.
  EXPECT_EQ(view.arrowColumn, -1);
  t.ColumnClick(0);
  EXPECT_EQ(view.arrowColumn, 0);
  t.ColumnClick(0);
  EXPECT_EQ(view.arrowColumn, -1);
}

TEST_F(SchedulerTabTest, FoldersAreListedCreatedAndOnlyEmptyOnesDeleted) {
  // The folders are made directly in the store before the tab opens, so the first reading of the
  // tree has to find them.
  store->Connect(u"");
  store->CreateFolder(u"\\Work");
  store->CreateFolder(u"\\Work\\Deep");
  Put(u"\\Work", u"InWork", TaskXml(u"w.exe", u"W", kBoot));
  Put(u"\\", u"AtRoot", TaskXml(u"r.exe", u"R", kBoot));
  SchedulerTab& t = Open();
  EXPECT_TRUE(view.treeVisible);
  EXPECT_EQ(view.selectedFolder, u"\\");
  EXPECT_EQ(ChildNames(view.folders), std::vector<std::u16string>{u"Work"});
  EXPECT_EQ(ChildNames(view.folders.children[0]), std::vector<std::u16string>{u"Deep"});
  EXPECT_EQ(view.Column(0), std::vector<std::u16string>{u"AtRoot"});

  // At the root: no sibling folder and no deletion, a sub-folder only.
  EXPECT_FALSE(t.State(SchedulerCommand::acNewNode).enabled);
  EXPECT_FALSE(t.State(SchedulerCommand::acDeleteNode).enabled);
  EXPECT_TRUE(t.State(SchedulerCommand::acNewSubNode).enabled);
  view.texts.push_back(u"Reports");
  t.Execute(SchedulerCommand::acNewSubNode);
  EXPECT_EQ(view.questions.back(), u"Create sub-folder|Please enter name for new sub-folder:|New Folder");
  EXPECT_EQ(ChildNames(view.folders), (std::vector<std::u16string>{u"Reports", u"Work"}));

  // In \Work: its task; a new folder beside it selects the parent.
  t.SelectFolder(u"\\Work");
  EXPECT_EQ(view.Column(0), std::vector<std::u16string>{u"InWork"});
  view.texts.push_back(u"Archive");
  t.Execute(SchedulerCommand::acNewNode);
  EXPECT_EQ(ChildNames(view.folders), (std::vector<std::u16string>{u"Archive", u"Reports", u"Work"}));
  EXPECT_EQ(t.CurrentFolder(), u"\\");
  EXPECT_EQ(view.selectedFolder, u"\\");

  // A folder with a task (and a sub-folder) is not deleted.
  t.SelectFolder(u"\\Work");
  view.answers.push_back(true);
  t.Execute(SchedulerCommand::acDeleteNode);
  EXPECT_EQ(view.questions.back(), u"This will delete selected folder! Continue?");
  ASSERT_EQ(view.messages.size(), 1u);
  // rfind with position 0 yields 0 only if the message starts with this text. What follows is the
  // scheduler's own error and is left open.
  EXPECT_EQ(view.messages[0].rfind(u"warning Task Scheduling Agent: Could not delete folder!\r\nError: ", 0), 0u)
      << Utf16ToUtf8(view.messages[0]);
  EXPECT_TRUE(sched->FolderExists(u"\\Work"));
  EXPECT_EQ(t.CurrentFolder(), u"\\Work");

  // An empty one is, after Yes only, and its parent is selected.
  t.SelectFolder(u"\\Work\\Deep");
  view.answers.push_back(false);
  t.Execute(SchedulerCommand::acDeleteNode);
  EXPECT_TRUE(sched->FolderExists(u"\\Work\\Deep"));
  view.answers.push_back(true);
  t.Execute(SchedulerCommand::acDeleteNode);
  EXPECT_FALSE(sched->FolderExists(u"\\Work\\Deep"));
  EXPECT_EQ(view.selectedFolder, u"\\Work");
  // Children are sorted, so index 2 is Work, after Archive and Reports.
  EXPECT_TRUE(view.folders.children[2].children.empty());
}

TEST_F(SchedulerTabTest, FolderNameTheSchedulerRefusesChangesNothing) {
  store->Connect(u"");
  store->CreateFolder(u"\\Work");
  SchedulerTab& t = Open();
  t.SelectFolder(u"\\Work");
  // One name holds a forbidden character, one is taken and one means the parent directory.
  // acNewNode creates beside the current folder, so Work collides with the selected folder itself.
  for (const char16_t* name : {u"bad:name", u"Work", u".."}) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    // Emptied each round so that the count of one below refers to this name alone.
    view.messages.clear();
    view.texts.push_back(name);
    t.Execute(SchedulerCommand::acNewNode);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].rfind(u"[EOleSysError] ", 0), 0u);
    EXPECT_EQ(t.CurrentFolder(), u"\\Work");
    EXPECT_EQ(ChildNames(t.Folders()), std::vector<std::u16string>{u"Work"});
  }
  // Cancel asks nothing of the scheduler.
  view.messages.clear();
  view.texts.push_back(std::nullopt);
  t.Execute(SchedulerCommand::acNewSubNode);
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(SchedulerTabTest, DeleteAsksAndGoesOnPastAFailure) {
  for (auto n : {u"One", u"Two", u"Three", u"Four"}) Put(u"\\", n, TaskXml(u"x.exe", u"X", kBoot));
  SchedulerTab& t = Open();
  Select({u"One", u"Two"});
  view.answers.push_back(false);
  t.Execute(SchedulerCommand::acDelete);
  EXPECT_EQ(view.questions.back(), u"Are you sure you want to delete the selected task(s)?");
  EXPECT_EQ(view.rows.size(), 4u);

  // "Three" goes away behind the tab's back: its deletion fails, the others go.
  Select({u"One", u"Three", u"Two"});
  // Deleted in the store alone, so the row stays and the tab still tries to delete the task.
  store->DeleteTask(u"\\", u"Three");
  view.answers.push_back(true);
  t.Execute(SchedulerCommand::acDelete);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].rfind(u"error: Unable to delete the selected task(s)! Error message:\r\n", 0), 0u);
  // The failed row stays listed, since the tab removes just the rows whose tasks it deleted.
  EXPECT_EQ(view.Column(0), (std::vector<std::u16string>{u"Four", u"Three"}));
  EXPECT_TRUE(store->TaskFile(u"\\", u"One").empty());
  EXPECT_TRUE(store->TaskFile(u"\\", u"Two").empty());
  EXPECT_FALSE(store->TaskFile(u"\\", u"Four").empty());
}

TEST_F(SchedulerTabTest, CommandsFollowTheSelectionAndTheInterface) {
  Put(u"\\", u"A", TaskXml(u"a.exe", u"A", kBoot));
  Put(u"\\", u"B", TaskXml(u"b.exe", u"B", kBoot));
  // The three flags are the expected enabled state with no row, one row and two rows selected.
  struct Case {
    SchedulerCommand c;
    bool none, one, two;
  };
  const Case v2[] = {{SchedulerCommand::acProperties, false, true, false},
                     {SchedulerCommand::acPropertiesNew, false, true, false},
                     {SchedulerCommand::acRun, false, true, true},
                     {SchedulerCommand::acDelete, false, true, true},
                     {SchedulerCommand::acViewXml, false, true, true},
                     {SchedulerCommand::acImportXml, true, true, true},
                     {SchedulerCommand::acNew, true, true, true},
                     {SchedulerCommand::acUseTaskScheduler2, false, false, false}};
  SchedulerTab& t = Open();
  for (const Case& c : v2) {
    SCOPED_TRACE(static_cast<int>(c.c));
    // The selection is changed without telling the tab, so State has to ask the view each time it
    // is called.
    view.selected = {};
    EXPECT_EQ(t.State(c.c).enabled, c.none);
    view.selected = {0};
    EXPECT_EQ(t.State(c.c).enabled, c.one);
    view.selected = {0, 1};
    EXPECT_EQ(t.State(c.c).enabled, c.two);
  }
  // Two rows are still selected from the last round of the loop.
  EXPECT_EQ(t.ContextMenu(), SchedulerMenu::Selected);
  view.selected = {};
  EXPECT_EQ(t.ContextMenu(), SchedulerMenu::View);
  EXPECT_TRUE(t.State(SchedulerCommand::acDetails).checked);
  t.Execute(SchedulerCommand::acList);
  EXPECT_TRUE(t.State(SchedulerCommand::acList).checked);
  EXPECT_FALSE(t.State(SchedulerCommand::acDetails).checked);

  // Under 1.0: no tree, and no 2.0 dialogs or XML.
  tab.reset();
  // Set before the scheduler is opened again, so that the new connection is made with it.
  sched->UseTaskScheduler1Only = true;
  sched->Open();
  // The first tab is destroyed, so t must not be used any more and the new one gets its own
  // reference.
  SchedulerTab& t1 = Open();
  EXPECT_FALSE(view.treeVisible);
  // Import was enabled with nothing selected before, so its being disabled now comes from the
  // interface and not from the selection.
  view.selected = {};
  EXPECT_FALSE(t1.State(SchedulerCommand::acImportXml).enabled);
  EXPECT_FALSE(t1.State(SchedulerCommand::acNewSubNode).enabled);
}

TEST_F(SchedulerTabTest, AfterADialogTheTabReadsTasksAgainByName) {
  Put(u"\\", u"Keep", TaskXml(u"k.exe", u"Before", kBoot));
  SchedulerTab& t = Open();
  Select({u"Keep"});
  // The dialog saves a change and refreshes the scheduler's list, which frees the
  // task object it was given: the tab must not use it afterwards.
  dialogs.edit20 = [&](TTaskItem& task) {
    task.SetCreator(u"After");
    task.Save();
    // After this, task refers to a freed object, so nothing below may touch it.
    sched->Refresh();
    return true;
  };
  t.DoubleClick();
  EXPECT_EQ(dialogs.calls.back(), u"properties20 Keep");
  EXPECT_EQ(view.rows[0].texts[5], u"After");

  // The 1.0-style properties dialog without saving: the list is read again.
  Put(u"\\", u"Added", TaskXml(u"a.exe", u"A", kBoot));
  Select({u"Keep"});
  // No edit function is set, so the dialog returns false, and the list is still expected to
  // include Added.
  t.Execute(SchedulerCommand::acProperties);
  EXPECT_EQ(view.Column(0), (std::vector<std::u16string>{u"Added", u"Keep"}));

  // New, import, view: the list is read again only when the dialog saved.
  dialogs.newTask = [&](TTaskScheduler& s, TTaskItem*& created) {
    Put(u"\\", u"Created", TaskXml(u"c.exe", u"C", kBoot));
    // The refresh has to come before ActivateTask, because it would free the object handed back
    // through created.
    s.Refresh();
    created = s.ActivateTask(u"Created");
    return true;
  };
  t.Execute(SchedulerCommand::acNew);
  EXPECT_EQ(view.rows.size(), 3u);
  Put(u"\\", u"Imported", TaskXml(u"i.exe", u"I", kBoot));
  t.Execute(SchedulerCommand::acImportXml);
  // The xml function is still empty and returns false, so Imported is in the store but not in the
  // view.
  EXPECT_EQ(view.rows.size(), 3u);
  dialogs.xml = [](TTaskScheduler&, TTaskItem*) { return true; };
  t.Execute(SchedulerCommand::acImportXml);
  EXPECT_EQ(view.rows.size(), 4u);
}

TEST_F(SchedulerTabTest, TargetComputerThatCannotBeReachedChangesNothing) {
  Put(u"\\", u"Local", TaskXml(u"l.exe", u"L", kBoot));
  SchedulerTab& t = Open();
  platform.computer = u"FARAWAY";
  t.Execute(SchedulerCommand::acTarget);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].rfind(u"warning Task Scheduling Agent: Could not connect to remote machine \"FARAWAY\".\r\nError: ", 0),
            0u);
  // The failed attempt must leave the existing connection open, which the refresh below then uses.
  EXPECT_TRUE(sched->Active());
  t.Execute(SchedulerCommand::acRefresh);
  EXPECT_EQ(view.Column(0), std::vector<std::u16string>{u"Local"});

  platform.computer = u"localhost";
  t.Execute(SchedulerCommand::acTarget);
  // Still the one message from FARAWAY: connecting to localhost added none.
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.Column(0), std::vector<std::u16string>{u"Local"});
  t.Execute(SchedulerCommand::acSetTargetToLocal);
  EXPECT_EQ(view.target, u" Scheduled tasks on LOCALHOST");
}

TEST_F(SchedulerTabTest, ShowOwnListsOnlyThisProgramsTasks) {
  // The same path as kExe in other letter case, so the filter has to ignore case.
  Put(u"\\", u"Mine", TaskXml(u"c:\\vantorel\\VANTOREL.EXE", u"M", kBoot));
  Put(u"\\", u"Other", TaskXml(u"other.exe", u"O", kBoot));
  {
    SchedulerTab& t = Open();
    t.Execute(SchedulerCommand::acShowOwn);
    EXPECT_TRUE(t.State(SchedulerCommand::acShowOwn).checked);
    EXPECT_EQ(view.Column(0), std::vector<std::u16string>{u"Mine"});
    t.Execute(SchedulerCommand::acShowOwn);
    EXPECT_EQ(view.rows.size(), 2u);
    // Switched on a third time so that the filter is active when the tab is destroyed.
    t.Execute(SchedulerCommand::acShowOwn);
  }
  // A tab that is gone filters no more.
  tab.reset();
  sched->Refresh();
  // Both tasks count again; a filter left behind in the scheduler would give 1.
  EXPECT_EQ(sched->Count(), 2);
}

}  // namespace
