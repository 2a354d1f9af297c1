// The task library against Wine's real Task Scheduler. What Wine does (see the
// platform notes): Task Scheduler 1.0 work items fully; Task Scheduler 2.0
// connect, folders, registration from XML, GetTask and deletion. Listing a 2.0
// folder's tasks, most trigger kinds, actions, principals and run state are not
// there: the in-process scheduler stands in for those (tests/tasks/).
#include <windows.h>
#include <mstask.h>
#include <taskschd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "platform/strings.hpp"
#include "platform/win/win_error.hpp"
#include "tasks/task_scheduler.hpp"
#include "tasks/win/com_util.hpp"
#include "tasks/win/task_properties_dialog.hpp"
#include "tasks/win/win_scheduler.hpp"
#include "win/support/platform_kind.hpp"

using namespace vr;
using namespace vr::tasks;

namespace {
// The days of a weekly trigger (mstask's TASK_SUNDAY, TASK_MONDAY, TASK_FRIDAY).
constexpr uint16_t kSunday = 0x01, kMonday = 0x02, kFriday = 0x20;

std::u16string Unique(const char16_t* prefix) {
  return prefix + IntToStr(static_cast<int64_t>(GetCurrentProcessId())) + u"_" + IntToStr(GetTickCount() % 100000);
}
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const vr::Exception& e) {
    return std::string("[") + e.ClassName() + "] " + e.what();
  }
  return "no error";
}
}  // namespace

TEST(WineTaskScheduler2, ConnectFolderRegisterDelete) {
  SchedulerPorts ports = tasks::win::MakeWin32SchedulerPorts();
  ASSERT_TRUE(ports.vistaOrLater);
  TTaskScheduler s(ports);
  s.Open();
  ASSERT_TRUE(s.Active());
  EXPECT_FALSE(s.TargetComputer().empty());

  std::u16string folder = u"\\" + Unique(u"VrTasks");
  auto created = s.CreateFolder(folder);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->path, folder);
  EXPECT_TRUE(s.FolderExists(folder));
  bool listed = false;
  auto subFolders = s.GetSubFolders(u"\\");
  ASSERT_TRUE(subFolders);
  for (const auto& f : *subFolders) listed |= f.path == folder;
  EXPECT_TRUE(listed);
  EXPECT_EQ(Message([&] { s.GetSubFolders(folder + u"\\Missing"); }),
            "[ESchedulerError] Folder \"" + Utf16ToUtf8(folder) + "\\Missing\" not found.");

  // Register a task from the model's XML in the new folder.
  s.CurrentFolderPath = folder;
  TTaskItem* item = s.CreateNewItem(u"Nightly");
  item->SetComment(u"Nightly backup");
  item->SetCreator(u"Vantorel tests");
  item->GetTaskDefinition()->SetText({"Actions", "Exec", "Command"}, u"C:\\windows\\system32\\cmd.exe");
  TTrigger* daily = item->Triggers().Add(TTriggerType::ttDaily);
  TaskTrigger1::Union d{};
  d.Daily_.DaysInterval = 2;
  daily->SetDetails(d);
  daily->SetBeginDate(EncodeDate(2030, 1, 2));
  daily->SetStartTime(EncodeTime(3, 15, 0, 0));
  item->Triggers().UpdateTriggers();
  item->Save();
  ASSERT_NE(item->RegisteredTask(), nullptr);
  EXPECT_EQ(item->TaskLocation(), folder + u"\\");

  // Another scheduler finds it through GetTask and reads its definition.
  {
    TTaskScheduler other(tasks::win::MakeWin32SchedulerPorts());
    other.Open();
    other.CurrentFolderPath = folder;
    TTaskItem* found = other.ActivateTask(u"Nightly");
    ASSERT_NE(found, nullptr);
    found->Activate();
    EXPECT_EQ(found->Comment(), u"Nightly backup");
    EXPECT_EQ(found->Creator(), u"Vantorel tests");
    EXPECT_TRUE(found->Enabled());
    // Wine's Task Scheduler 2.0 keeps no triggers or actions registered from
    // XML; trigger reading is tested against the in-process scheduler.
    EXPECT_EQ(other.ActivateTask(u"Nightly.job"), nullptr);  // no ".job" rule under 2.0
  }

  // Deleting a folder that holds a task is refused by the Task Scheduler.
  EXPECT_THROW(s.DeleteFolder(folder, false), EOleSysError);
  s.DeleteTask(u"Nightly");
  EXPECT_EQ(s.Count(), 0);
  {
    TTaskScheduler other(tasks::win::MakeWin32SchedulerPorts());
    other.Open();
    other.CurrentFolderPath = folder;
    EXPECT_EQ(other.ActivateTask(u"Nightly"), nullptr);
  }
  s.DeleteFolder(folder, false);
  EXPECT_FALSE(s.FolderExists(folder));
  s.Close();
  EXPECT_FALSE(s.Active());
}

TEST(WineTaskScheduler1, WorkItemLifecycle) {
  TTaskScheduler s(tasks::win::MakeWin32SchedulerPorts());
  s.UseTaskScheduler1Only = true;
  s.Open();
  ASSERT_TRUE(s.Active());
  std::u16string name = Unique(u"VrJob");

  TTaskItem* item = s.CreateNewItem(name);
  EXPECT_EQ(item->StoredName(), name + u".job");
  EXPECT_TRUE(item->Flags().Has(TTaskFlag::tfKillIfGoingOnBatteries));
  item->SetComment(u"work item comment");
  TTrigger* t = item->Triggers().Add(TTriggerType::ttWeekly);
  TaskTrigger1::Union d{};
  // Every second week on Sunday, Monday and Friday. Wine's job monitor (schedsvc), which
  // reads every .job file, steps a weekly trigger of more than one week from a Sunday to the
  // next Sunday while looking for its next run: one whose days leave out Sunday sends it into
  // an endless loop that burns a core for the rest of the prefix's life, even after the file
  // is gone. Sunday among the days is a trigger it can compute.
  d.Weekly_.WeeksInterval = 2;
  d.Weekly_.rgfDaysOfTheWeek = kSunday | kMonday | kFriday;
  t->SetDetails(d);
  t->SetBeginDate(EncodeDate(2030, 5, 6));
  t->SetStartTime(EncodeTime(22, 45, 0, 0));
  item->Triggers().UpdateTriggers();
  item->Save();

  wchar_t windir[MAX_PATH];
  GetWindowsDirectoryW(windir, MAX_PATH);
  std::wstring file = std::wstring(windir) + L"\\Tasks\\" + std::wstring(name.begin(), name.end()) + L".job";
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);

  s.Refresh();
  TTaskItem* a = s.ActivateTask(name);
  TTaskItem* b = s.ActivateTask(name + u".job");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Name(), name);
  EXPECT_EQ(Message([&] { a->Comment(); }), "[ETaskError] Task \"" + Utf16ToUtf8(name) + "\" is not activated.");
  a->Activate();
  EXPECT_EQ(a->Comment(), u"work item comment");
  // Wine's mstask has no SetPriority; reading gives the default class.
  EXPECT_EQ(a->Priority(), TTaskPriority::tpNormal);
  ASSERT_EQ(a->Triggers().Count(), 1);
  const TaskTrigger1& rec = a->Triggers()[0].Record();
  EXPECT_EQ(rec.TriggerType, 2u);
  EXPECT_EQ(rec.Type.Weekly_.WeeksInterval, 2);
  EXPECT_EQ(rec.Type.Weekly_.rgfDaysOfTheWeek, kSunday | kMonday | kFriday);
  EXPECT_EQ(rec.wBeginYear, 2030);
  EXPECT_EQ(rec.wStartHour, 22);
  EXPECT_TRUE(a->Enabled());
  a->SetEnabled(false);
  EXPECT_TRUE(a->IsDirty());
  a->Deactivate(true);
  a->Activate();
  EXPECT_FALSE(a->Enabled());
  EXPECT_TRUE(a->Flags().Has(TTaskFlag::tfKillIfGoingOnBatteries));  // other flags kept
  a->Deactivate(false);

  // Folder operations answer none under 1.0.
  EXPECT_FALSE(s.CreateFolder(u"\\X"));
  EXPECT_FALSE(s.FolderExists(u"\\"));

  s.DeleteTask(name + u".job");
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(s.ActivateTask(name), nullptr);
}

TEST(WineEnvironment, LocaleAndErrors) {
  tasks::win::InstallWin32Environment();
  EXPECT_LT(CompareNoCase(u"alpha", u"Beta"), 0);
  EXPECT_EQ(CompareNoCase(u"ALPHA", u"alpha"), 0);
  EXPECT_NE(CompareWithCase(u"ALPHA", u"alpha"), 0);
  EXPECT_FALSE(CurrentLocale().longDayNames[0].empty());
  EXPECT_FALSE(CurrentLocale().formatLongTime(EncodeTime(8, 30, 0, 0)).empty());
  EXPECT_EQ(HResultText(static_cast<int32_t>(0x80070002)), vr::win::SystemErrorMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(IsVistaOrLater());
}

// ---- actions, account, binary data, history, property sheet ----

namespace {
bool FileHolds(const std::wstring& path, const std::string& needle) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string data;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) data.append(buf, n);
  CloseHandle(f);
  return data.find(needle) != std::string::npos;
}
}  // namespace

TEST(WineTaskScheduler1, ProgramAccountAndData) {
  TTaskScheduler s(tasks::win::MakeWin32SchedulerPorts());
  s.UseTaskScheduler1Only = true;
  s.Open();
  std::u16string name = Unique(u"VrJobAct");
  const std::u16string password = u"Vr-Wine-Pw-5120";
  TTaskItem* item = s.CreateNewItem(name);
  item->SetApplicationName(u"C:\\windows\\system32\\cmd.exe");
  item->SetParameters(u"/c exit 3");
  item->SetWorkingDirectory(u"C:\\windows");
  item->SetAccountInformation(u"VANTOREL\\svc", password, u"");
  std::istringstream data(std::string("\x01\x00\x02\x03\x04", 5));
  item->SetBinaryData(data);
  EXPECT_EQ(item->ActionsCount(), 0);
  EXPECT_FALSE(item->InsertAction(0));
  EXPECT_THROW(item->Xml(), ETaskError);
  item->Save();

  s.Clear();
  TTaskItem* a = s.ActivateTask(name);
  ASSERT_NE(a, nullptr);
  a->Activate();
  EXPECT_EQ(a->ApplicationName(), u"C:\\windows\\system32\\cmd.exe");
  EXPECT_EQ(a->Parameters(), u"/c exit 3");
  EXPECT_EQ(a->WorkingDirectory(), u"C:\\windows");
  std::ostringstream back;
  a->GetBinaryData(back);
  EXPECT_EQ(back.str(), std::string("\x01\x00\x02\x03\x04", 5));
  std::istringstream tooLong(std::string(65536, 'x'));
  EXPECT_THROW(a->SetBinaryData(tooLong), ETaskError);
  std::u16string curFile = a->CurFile();
  std::wstring cur(curFile.begin(), curFile.end());
  EXPECT_NE(cur.find(L"\\Tasks\\"), std::wstring::npos);
  a->Deactivate(false);

  s.DeleteTask(name);
}

// The password given with the account is in no file of the Task Scheduler's folder.
// Wine's mstask keeps no account at all, so there the scan could not fail: it runs on
// Windows only (the account rules are tested against the in-process scheduler).
TEST(TaskScheduler1Account, PasswordInNoFileOfTheTasksFolder) {
  if (vr::testsupport::UnderWine())
    GTEST_SKIP() << "Wine's Task Scheduler 1.0 keeps no account, so its folder cannot hold the password";
  TTaskScheduler s(tasks::win::MakeWin32SchedulerPorts());
  s.UseTaskScheduler1Only = true;
  s.Open();
  std::u16string name = Unique(u"VrJobPw");
  const std::u16string password = u"Vr-Wine-Pw-5120";
  TTaskItem* item = s.CreateNewItem(name);
  item->SetApplicationName(u"C:\\windows\\system32\\cmd.exe");
  item->SetAccountInformation(u"VANTOREL\\svc", password, u"");
  item->Save();
  std::string pw8 = Utf16ToUtf8(password);
  std::string pw16(reinterpret_cast<const char*>(password.data()), password.size() * 2);
  wchar_t windir[MAX_PATH];
  GetWindowsDirectoryW(windir, MAX_PATH);
  std::wstring dir = std::wstring(windir) + L"\\Tasks\\";
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int scanned = 0;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ++scanned;
    EXPECT_FALSE(FileHolds(dir + fd.cFileName, pw8));
    EXPECT_FALSE(FileHolds(dir + fd.cFileName, pw16));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  EXPECT_GE(scanned, 1);
  s.DeleteTask(name);
}

// What Wine's event log stub gives; Windows keeps a real history.
TEST(WineHistory, StubEventLogGivesAnEmptyHistory) {
  if (!vr::testsupport::UnderWine()) GTEST_SKIP() << "checks Wine's event log stub; Windows has a real event log";
  SchedulerPorts ports = tasks::win::MakeWin32SchedulerPorts();
  TTaskScheduler s(ports);
  s.Open();
  std::u16string folder = u"\\" + Unique(u"VrHist");
  s.CreateFolder(folder);
  s.CurrentFolderPath = folder;
  TTaskItem* item = s.CreateNewItem(u"It's & more");
  item->GetTaskDefinition()->SetText({"Actions", "Exec", "Command"}, u"cmd.exe");
  item->Save();
  // Wine's EvtQuery answers no handle: no runs, no error.
  EXPECT_EQ(item->GetHistory(0, 0, 0).Count(), 0);
  // A missing event-log library: no runs, no error.
  ports.events = tasks::win::MakeWin32EventSource(L"vr-no-such-eventlog.dll");
  TTaskScheduler other(ports);
  other.Open();
  other.CurrentFolderPath = folder;
  TTaskItem* found = other.ActivateTask(u"It's & more");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetHistory(0, 0, 5).Count(), 0);
  s.DeleteTask(u"It's & more");
  s.DeleteFolder(folder, false);
}

// Errors before any sheet is shown: the same everywhere.
TEST(TaskPropertiesDialog, ErrorsBeforeAnySheet) {
  tasks::win::TTaskPropertiesDialog dlg;
  EXPECT_EQ(dlg.Pages(), (tasks::win::TPageTypes{tasks::win::TPageType::ptSchedule, tasks::win::TPageType::ptSettings}));
  EXPECT_EQ(Message([&] { dlg.SetPages({}); }), "[ETaskDialogError] At least one page must be specified.");
  EXPECT_EQ(Message([&] { dlg.Execute(); }), "[ETaskDialogError] Task Scheduler not found.");

  TTaskScheduler s(tasks::win::MakeWin32SchedulerPorts());
  s.UseTaskScheduler1Only = true;
  s.Open();
  dlg.TaskScheduler = &s;
  dlg.TaskName = u"NoSuchTask";
  EXPECT_EQ(Message([&] { dlg.Execute(); }), "[ETaskDialogError] Could not activate the task \"NoSuchTask\".");
}

// Wine's work items offer no property pages (IProvideTaskPage), so the sheet shows
// nothing and returns at once. On Windows the sheet is shown and waits for the user:
// the case is skipped there.
TEST(WinePropertySheet, NoTaskPagesUnderWine) {
  if (!vr::testsupport::UnderWine())
    GTEST_SKIP() << "Windows shows the task's property sheet and waits for the user; this checks Wine's missing pages";
  tasks::win::TTaskPropertiesDialog dlg;
  TTaskScheduler s(tasks::win::MakeWin32SchedulerPorts());
  s.UseTaskScheduler1Only = true;
  s.Open();
  std::u16string name = Unique(u"VrJobSheet");
  s.CreateNewItem(name)->Save();
  dlg.TaskScheduler = &s;
  dlg.TaskName = name;
  EXPECT_FALSE(dlg.Execute());
  ASSERT_NE(dlg.Task(), nullptr);
  dlg.Task()->Deactivate(false);
  s.DeleteTask(name);

  // Under Task Scheduler 2.0 the sheet is not shown either.
  TTaskScheduler s2(tasks::win::MakeWin32SchedulerPorts());
  s2.Open();
  std::u16string folder = u"\\" + Unique(u"VrSheet");
  s2.CreateFolder(folder);
  s2.CurrentFolderPath = folder;
  TTaskItem* t = s2.CreateNewItem(u"T");
  t->GetTaskDefinition()->SetText({"Actions", "Exec", "Command"}, u"cmd.exe");
  t->Save();
  dlg.TaskScheduler = &s2;
  dlg.TaskName = u"T";
  EXPECT_FALSE(dlg.Execute());
  s2.DeleteTask(u"T");
  s2.DeleteFolder(folder, false);
}

// ---- interfaces of the platform objects, task XML checked by the Task Scheduler ----

namespace {
// The interface `iid` of the task, released again; "no error" when it came.
std::string AskInterface(TTaskItem& task, REFIID iid) {
  return Message([&] {
    IUnknown* p = nullptr;
    task.GetInterface(tasks::win::InterfaceIdOf(iid), reinterpret_cast<void**>(&p));
    if (!p) throw vr::Exception(u"no interface given");
    p->Release();
  });
}
}  // namespace

// GetInterface asks the work item itself, activating a listed item first.
TEST(WineTaskScheduler1, GetInterfaceOfTheWorkItem) {
  TTaskScheduler s(tasks::win::MakeWin32SchedulerPorts());
  s.UseTaskScheduler1Only = true;
  s.Open();
  std::u16string name = Unique(u"VrJobIntf");
  s.CreateNewItem(name)->Save();
  s.Refresh();
  TTaskItem* item = s.ActivateTask(name);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->WorkItem(), nullptr);
  EXPECT_EQ(AskInterface(*item, IID_IPersistFile), "no error");
  EXPECT_NE(item->WorkItem(), nullptr);
  EXPECT_EQ(AskInterface(*item, IID_ITask), "no error");
  // Wine's work items offer no property pages; Windows's do.
  EXPECT_EQ(AskInterface(*item, IID_IProvideTaskPage),
            vr::testsupport::UnderWine() ? "[EOleSysError] " + Utf16ToUtf8(HResultText(E_NOINTERFACE)) : "no error");
  item->Deactivate(false);
  s.DeleteTask(name);
}

// A registered 2.0 task: GetInterface asks the registered task; Terminate, a work
// item's member, is the interface-cast error; a task not registered yet has
// neither and raises the activation error.
TEST(WineTaskScheduler2, RegisteredTaskInterfaces) {
  tasks::win::InstallWin32Environment();
  TTaskScheduler s(tasks::win::MakeWin32SchedulerPorts());
  s.Open();
  std::u16string folder = u"\\" + Unique(u"VrIntf");
  s.CreateFolder(folder);
  s.CurrentFolderPath = folder;
  TTaskItem* item = s.CreateNewItem(u"T");
  item->GetTaskDefinition()->SetText({"Actions", "Exec", "Command"}, u"cmd.exe");
  const std::string notActivated = "[ETaskError] Task \"T\" is not activated.";
  EXPECT_EQ(AskInterface(*item, IID_IRegisteredTask), notActivated);
  EXPECT_EQ(Message([&] { item->Terminate(); }), notActivated);
  item->Save();
  EXPECT_EQ(AskInterface(*item, IID_IRegisteredTask), "no error");
  const std::string noInterface = "[EOleSysError] " + Utf16ToUtf8(HResultText(E_NOINTERFACE));
  EXPECT_EQ(AskInterface(*item, IID_ITask), noInterface);
  EXPECT_EQ(Message([&] { item->Terminate(); }), noInterface);
  s.DeleteTask(u"T");
  s.DeleteFolder(folder, false);
}

// SetXml hands the text to a definition of the Task Scheduler's own: a text it
// refuses fails there with the Task Scheduler's code and text, the same as
// registering that text fails, and the item keeps its definition.
TEST(WineTaskScheduler2, XmlTheTaskSchedulerRefusesFailsOnWriting) {
  tasks::win::InstallWin32Environment();
  SchedulerPorts ports = tasks::win::MakeWin32SchedulerPorts();
  TTaskScheduler s(ports);
  s.Open();
  std::u16string folder = u"\\" + Unique(u"VrXml");
  s.CreateFolder(folder);
  s.CurrentFolderPath = folder;
  TTaskItem* item = s.CreateNewItem(u"T");
  item->SetComment(u"kept");
  const std::u16string before = item->Xml();
  const std::u16string task = u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">";
  // Not XML; task XML outside the task namespace; a setting that is no Boolean. The
  // last two are well-formed XML with a Task element, which the library alone takes.
  for (const std::u16string& text :
       {std::u16string(u"no XML at all"),
        std::u16string(u"<Task version=\"1.2\"><RegistrationInfo><Description>x</Description></RegistrationInfo></Task>"),
        task + u"<Settings><Enabled>maybe</Enabled></Settings></Task>"}) {
    std::string registering = Message([&] {
      ports.v2->RegisterTask(folder, u"Refused", text, kTaskCreateOrUpdate, u"", u"", 3);
    });
    ASSERT_NE(registering, "no error") << Utf16ToUtf8(text);
    EXPECT_EQ(Message([&] { item->SetXml(text); }), registering) << Utf16ToUtf8(text);
    EXPECT_EQ(item->Xml(), before) << Utf16ToUtf8(text);
  }
  // A text it takes is taken.
  item->SetXml(task + u"<RegistrationInfo><Description>taken</Description></RegistrationInfo>"
                      u"<Actions><Exec><Command>cmd.exe</Command></Exec></Actions></Task>");
  EXPECT_EQ(item->Comment(), u"taken");
  s.DeleteFolder(folder, false);
}
