/*
 * Keeps a list of tasks ordered by name, backed by a task service behind one of two ports (1.0 or
 * 2.0), and manages the folders of the 2.0 service. RunningVistaOrLater picks the port on each
 * call, and Open has to connect that port before tasks or folders are touched. Refresh rebuilds
 * the list, while ActivateTask, CreateNewItem and DeleteTask change single entries at the position
 * FindItem reports. Folder calls go straight to the service and leave both the list and
 * CurrentFolderPath as they were.
 */
#include "tasks/task_scheduler.hpp"

#include <algorithm>
#include <map>

namespace vr::tasks {

const std::u16string& TaskStatusCaption(TTaskStatus status) {
  // Entries stand in TTaskStatus order because the ordinal is the index: ts2Queued is ordinal 10
  // and reads "Queued". A new status needs its caption at the same position.
  static const std::u16string captions[] = {u"Ready",        u"Running",       u"Disabled",   u"Has not run",
                                            u"No more runs", u"Not scheduled", u"Terminated", u"No valid triggers",
                                            u"Unknown",      u"Disabled",      u"Queued",     u"Ready",
                                            u"Running"};
  // The unsigned cast turns a negative value into a huge index, so one comparison catches both
  // ends of the range.
  const size_t i = static_cast<size_t>(status);
  return i < std::size(captions) ? captions[i] : captions[static_cast<size_t>(TTaskStatus::ts2Unknown)];
}

namespace {
[[noreturn]] void NotRunning() { throw ESchedulerError(msg::kServiceNotRunning); }
bool IsRootPath(const std::u16string& p) { return p.empty() || p == u"\\"; }
// The root must not double the separator: parent "\" and name "New" give "\New", while parent
// "\Work" gives "\Work\New".
std::u16string JoinPath(const std::u16string& parent, const std::u16string& name) {
  return parent == u"\\" || parent.empty() ? u"\\" + name : parent + u"\\" + name;
}
}  // namespace

std::u16string ExtractParentFolderPath(const std::u16string& path) {
  size_t p = path.rfind(u'\\');
  // In "\Jobs" the only separator is at 0 and substr would give an empty parent, so the root is
  // returned. A name without a separator counts as lying in the root too.
  if (p == std::u16string::npos || p == 0) return u"\\";
  return path.substr(0, p);
}

std::u16string ExtractFolderName(const std::u16string& path) {
  size_t p = path.rfind(u'\\');
  return p == std::u16string::npos ? path : path.substr(p + 1);
}

TTaskScheduler::TTaskScheduler(SchedulerPorts ports) : ports_(std::move(ports)) {
  // Both flags are still false, so no port is called. Close must not read FVistaOrLater, which
  // gets its value only afterwards.
  Close();
  FVistaOrLater = ports_.vistaOrLater;
}

TTaskScheduler::~TTaskScheduler() {
  // Items go first, while the connection they were obtained through is still open.
  Clear();
  Close();
}

bool TTaskScheduler::RunningVistaOrLater() const { return FVistaOrLater && !UseTaskScheduler1Only; }

bool TTaskScheduler::Active() const { return RunningVistaOrLater() ? Connected2() : Connected1(); }

void TTaskScheduler::SetActive(bool v) {
  if (v)
    Open();
  else
    Close();
}

bool TTaskScheduler::StartScheduler() { return ports_.service ? ports_.service->StartScheduler() : false; }

bool TTaskScheduler::SchedulerServiceRunning() {
  return ports_.service ? ports_.service->SchedulerServiceRunning() : false;
}

void TTaskScheduler::Open() {
  // Turns a repeated Open into a reconnect and drops a connection left from the other mode.
  Close();
  if (!StartScheduler()) NotRunning();
  if (RunningVistaOrLater()) {
    if (!ports_.v2) NotRunning();
    ports_.v2->Connect(u"");
    // Set only after Connect returns, so a connect that throws leaves the scheduler inactive.
    connected2_ = true;
  } else {
    if (!ports_.v1) NotRunning();
    ports_.v1->Connect();
    connected1_ = true;
  }
}

void TTaskScheduler::Close() {
  // Both ports are tested whatever the mode, because UseTaskScheduler1Only may have changed since
  // Open.
  if (ports_.v2 && connected2_) ports_.v2->Disconnect();
  if (ports_.v1 && connected1_) ports_.v1->Disconnect();
  connected1_ = connected2_ = false;
}

TaskService2Port& TTaskScheduler::Need2() {
  if (!Connected2()) NotRunning();
  return *ports_.v2;
}

std::u16string TTaskScheduler::TargetComputer() {
  if (RunningVistaOrLater()) return Need2().TargetServer();
  if (!Connected1()) return {};
  return ports_.v1->TargetComputer();
}

void TTaskScheduler::SetTargetComputer(const std::u16string& name) {
  if (!Active()) NotRunning();
  // Under 2.0 the target belongs to the connection, so changing it means connecting again. The
  // task list is not reloaded here.
  if (RunningVistaOrLater())
    ports_.v2->Connect(name);
  else
    ports_.v1->SetTargetComputer(name);
}

void TTaskScheduler::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

void TTaskScheduler::Sort() {
  std::sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    return CompareNoCase(a->StoredName(), b->StoredName()) < 0;
  });
}

void TTaskScheduler::AddItem(std::unique_ptr<TTaskItem> item) {
  bool canAdd = true;
  // If the handler sets canAdd to false, the item is destroyed when this method returns, so a
  // handler must not keep its address.
  if (OnBeforeTaskAdded) OnBeforeTaskAdded(*this, *item, canAdd);
  // Appends without regard to order; Refresh sorts once all items are in.
  if (canAdd) FItems.push_back(std::move(item));
}

void TTaskScheduler::Refresh() {
  // Destroys the listed items, so pointers handed out earlier end here even when the reload below
  // fails.
  Clear();
  try {
    if (RunningVistaOrLater()) {
      TaskService2Port& s = Need2();
      // The result is unused: the call is there to raise for a folder that cannot be opened, the
      // behaviour FolderExists relies on.
      s.GetFolder(CurrentFolderPath.empty() ? u"\\" : CurrentFolderPath);
      auto tasks = s.GetTasks(CurrentFolderPath.empty() ? u"\\" : CurrentFolderPath, ShowHidden);
      for (auto& t : tasks) {
        if (!t) continue;
        std::u16string name = t->Name();
        auto item = std::make_unique<TTaskItem>(this, name, TaskDefinition::FromXml(t->Xml()), t);
        AddItem(std::move(item));
      }
    } else {
      if (!Connected1()) NotRunning();
      for (const auto& name : ports_.v1->Enum()) {
        // Activation is only a test here: a job that fails it is left out, and the listed item
        // starts without a work item.
        if (!ports_.v1->Activate(AddJobExtension(name))) continue;
        AddItem(std::make_unique<TTaskItem>(this, name, nullptr));
      }
    }
  } catch (...) {
    // The list stays usable (sorted) for the lookups that follow.
    Sort();
    throw;
  }
  Sort();
}

TTaskItem& TTaskScheduler::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw ESchedulerError(Fmt(msg::kTaskIndexOutOfBounds, {IntToStr(index)}));
  return *FItems[static_cast<size_t>(index)];
}

// Halves the range low..high. With A, C, E and the name D, mid 1 is C, so low becomes 2; mid 2 is
// E, so high becomes 1; the loop ends with index 2, where D belongs. An empty list gives index 0.
bool TTaskScheduler::FindItem(const std::u16string& name, int& index) const {
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = CompareWithCase(FItems[static_cast<size_t>(mid)]->StoredName(), name);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // high is already mid - 1, so this ends the loop with index at the match.
        low = mid;
      }
    }
  }
  index = low;
  return found;
}

bool TTaskScheduler::HasJobExtension(const std::u16string& name) {
  // Only the text from the last dot counts: "a.JOB" has the extension, "a.job.old" and "job" do
  // not.
  size_t dot = name.rfind(u'.');
  return dot != std::u16string::npos && CompareNoCase(name.substr(dot), u".job") == 0;
}

std::u16string TTaskScheduler::AddJobExtension(const std::u16string& name) {
  return HasJobExtension(name) ? name : name + u".job";
}

std::u16string TTaskScheduler::RemoveJobExtension(const std::u16string& name) {
  return HasJobExtension(name) ? name.substr(0, name.size() - 4) : name;
}

// The ".job" rule belongs to Task Scheduler 1.0; a 2.0 task keeps its name as it is.
std::u16string TTaskScheduler::LookupName(const std::u16string& name) const {
  return RunningVistaOrLater() ? name : AddJobExtension(name);
}

TTaskItem* TTaskScheduler::ActivateTask(const std::u16string& name) {
  if (AutoRefresh) Refresh();
  std::u16string lookup = LookupName(name);
  int index;
  if (FindItem(lookup, index)) return FItems[static_cast<size_t>(index)].get();
  if (RunningVistaOrLater()) {
    TaskService2Port& s = Need2();
    RegisteredTaskRef task;
    try {
      task = s.GetTask(CurrentFolderPath.empty() ? u"\\" : CurrentFolderPath, lookup);
    } catch (const EOleSysError&) {
      // A service error on the lookup gives the same answer as a missing task.
      return nullptr;
    }
    if (!task) return nullptr;
    auto item = std::make_unique<TTaskItem>(this, task->Name(), TaskDefinition::FromXml(task->Xml()), task);
    // The service may spell the name differently from the lookup text, so the insertion point is
    // searched again with the name actually stored.
    FindItem(item->StoredName(), index);
    FItems.insert(FItems.begin() + index, std::move(item));
    return FItems[static_cast<size_t>(index)].get();
  }
  if (!Connected1()) NotRunning();
  if (!ports_.v1->Activate(lookup)) return nullptr;
  // index still comes from the failed search above; nothing has changed the list since.
  FItems.insert(FItems.begin() + index, std::make_unique<TTaskItem>(this, lookup, nullptr));
  return FItems[static_cast<size_t>(index)].get();
}

TTaskItem* TTaskScheduler::CreateNewItem(const std::u16string& name) {
  if (AutoRefresh) Refresh();
  std::u16string lookup = LookupName(name);
  int index;
  if (FindItem(lookup, index)) {
    if (Duplicate == TTaskDuplicate::tdError) throw ETaskError(Fmt(msg::kTaskExists, {name}));
    return FItems[static_cast<size_t>(index)].get();
  }
  if (RunningVistaOrLater()) {
    Need2().GetFolder(CurrentFolderPath.empty() ? u"\\" : CurrentFolderPath);
    TaskDefinition def;
    def.SetBool({"Settings", "Enabled"}, true);
    def.SetBool({"Settings", "Hidden"}, false);
    SetLogonTypeOfPrincipal(def.Principal(true), TTaskLogonType::tltInteractiveToken);
    // The null reference marks a definition that exists only in memory: nothing has been
    // registered with the service yet.
    FItems.insert(FItems.begin() + index, std::make_unique<TTaskItem>(this, name, std::move(def), nullptr));
    return FItems[static_cast<size_t>(index)].get();
  }
  if (!Connected1()) NotRunning();
  // The list can lack a job the service has, for instance one a handler refused, so the service is
  // asked before a new work item is made.
  if (auto existing = ports_.v1->Activate(lookup)) {
    if (Duplicate == TTaskDuplicate::tdError) throw ETaskError(Fmt(msg::kTaskExists, {name}));
    FItems.insert(FItems.begin() + index, std::make_unique<TTaskItem>(this, lookup, std::move(existing)));
    return FItems[static_cast<size_t>(index)].get();
  }
  auto work = ports_.v1->NewWorkItem(lookup);
  FItems.insert(FItems.begin() + index, std::make_unique<TTaskItem>(this, lookup, std::move(work)));
  TTaskItem* item = FItems[static_cast<size_t>(index)].get();
  // Only a new 1.0 work item gets these defaults; an existing job taken over above keeps its own
  // flags.
  item->SetFlags({TTaskFlag::tfDontStartIfOnBatteries, TTaskFlag::tfKillIfGoingOnBatteries});
  return item;
}

void TTaskScheduler::DeleteTask(const std::u16string& name) {
  std::u16string lookup = LookupName(name);
  if (RunningVistaOrLater()) {
    // The service deletes first: if it throws, the entry stays in the list.
    Need2().DeleteTask(CurrentFolderPath.empty() ? u"\\" : CurrentFolderPath, lookup);
  } else {
    if (!Connected1()) NotRunning();
    ports_.v1->Delete(lookup);
  }
  int index;
  if (FindItem(lookup, index)) FItems.erase(FItems.begin() + index);
}

// ---- folders (2.0 only) ----

std::optional<TaskFolderInfo> TTaskScheduler::VistaRootFolder() {
  if (!RunningVistaOrLater()) return std::nullopt;
  return Need2().GetFolder(u"\\");
}

std::optional<std::vector<TaskFolderInfo>> TTaskScheduler::VistaRootFolders() {
  if (!RunningVistaOrLater()) return std::nullopt;
  Need2().GetFolder(u"\\");
  return ports_.v2->GetFolders(u"\\");
}

std::optional<TaskFolderInfo> TTaskScheduler::CreateFolder(const std::u16string& path) {
  if (!RunningVistaOrLater()) return std::nullopt;
  Need2().GetFolder(u"\\");
  return ports_.v2->CreateFolder(path);
}

bool TTaskScheduler::FolderExists(const std::u16string& path) {
  if (!RunningVistaOrLater()) return false;
  // Stands outside the try block, so a failure to reach the root is raised instead of being read
  // as a missing folder.
  Need2().GetFolder(u"\\");
  try {
    ports_.v2->GetFolder(path);
    return true;
  } catch (const EOleSysError&) {
    return false;
  }
}

std::optional<std::vector<TaskFolderInfo>> TTaskScheduler::GetSubFolders(const std::u16string& path) {
  if (!RunningVistaOrLater()) return std::nullopt;
  Need2().GetFolder(u"\\");
  // The root was opened just above, so it skips the existence test. An empty path counts as the
  // root.
  if (IsRootPath(path)) return ports_.v2->GetFolders(u"\\");
  if (!FolderExists(path)) throw ESchedulerError(Fmt(msg::kFolderNotFound, {path}));
  return ports_.v2->GetFolders(path);
}

// Works bottom-up: the recursion empties each subfolder before it is deleted. The folder at path
// itself is left to the caller, who must also have checked the connection. Hidden tasks are
// included whatever ShowHidden says, or they would be left behind.
void TTaskScheduler::DeleteFolderContents(const std::u16string& path) {
  auto tasks = ports_.v2->GetTasks(path, true);
  auto folders = ports_.v2->GetFolders(path);
  for (auto& t : tasks) ports_.v2->DeleteTask(path, t->Name());
  for (auto& f : folders) {
    DeleteFolderContents(f.path);
    ports_.v2->DeleteFolder(f.path);
  }
}

void TTaskScheduler::DeleteFolder(const std::u16string& path, bool recursive) {
  if (!RunningVistaOrLater()) return;
  Need2().GetFolder(u"\\");
  if (recursive && FolderExists(path)) DeleteFolderContents(path);
  ports_.v2->DeleteFolder(path);
}

void TTaskScheduler::MoveFolderContents(const std::u16string& source, const std::u16string& target) {
  auto tasks = ports_.v2->GetTasks(source, true);
  for (auto& t : tasks) {
    std::u16string name = t->Name(), xml = t->Xml();
    TaskDefinition def = TaskDefinition::FromXml(xml);
    // The logon type comes from the task's own XML. User and password are passed empty, which is
    // why RenameFolder turns away password tasks before it moves anything.
    int32_t logon = static_cast<int32_t>(LogonTypeOfPrincipal(def.Principal(false)));
    ports_.v2->RegisterTask(target, name, xml, kTaskCreateOrUpdate, u"", u"", logon);
    // Deleted only after the copy is registered: a failure in between leaves the task in two
    // places rather than in none.
    ports_.v2->DeleteTask(source, name);
  }
  for (auto& f : ports_.v2->GetFolders(source)) {
    auto created = ports_.v2->CreateFolder(JoinPath(target, f.name));
    MoveFolderContents(f.path, created.path);
    ports_.v2->DeleteFolder(f.path);
  }
}

std::optional<TaskFolderInfo> TTaskScheduler::RenameFolder(const std::u16string& path, const std::u16string& newName) {
  if (!RunningVistaOrLater()) return std::nullopt;
  Need2().GetFolder(u"\\");
  if (IsRootPath(path)) throw ESchedulerError(msg::kRootCannotBeRenamed);
  if (!FolderExists(path)) throw ESchedulerError(Fmt(msg::kFolderNotFound, {path}));
  std::u16string parent = ExtractParentFolderPath(path);
  std::u16string newPath = JoinPath(parent, newName);
  // Taken from the folder the service returns, since the caller's text may differ in case. With
  // "\Jobs" returned and "\jobs" wanted, the rename is case-only.
  std::u16string oldPath = ports_.v2->GetFolder(path).path;
  bool caseOnly = CompareNoCase(oldPath, newPath) == 0;
  if (caseOnly && oldPath == newPath) return ports_.v2->GetFolder(path);
  // A case-only rename would find the folder itself here, so it skips this test.
  if (!caseOnly && FolderExists(newPath)) throw ESchedulerError(Fmt(msg::kFolderExists, {newName, parent}));

  // Every task below the folder is checked before anything moves: a task that
  // needs its stored password cannot be registered again without it.
  std::function<void(const std::u16string&)> check = [&](const std::u16string& folder) {
    for (auto& t : ports_.v2->GetTasks(folder, true)) {
      TaskDefinition def = TaskDefinition::FromXml(t->Xml());
      if (LogonTypeOfPrincipal(def.Principal(false)) == TTaskLogonType::tltPassword)
        throw ESchedulerError(Fmt(msg::kFolderTaskNotMovable, {path, t->Name()}));
    }
    for (auto& f : ports_.v2->GetFolders(folder)) check(f.path);
  };
  // Runs before any folder is created, so a refused rename leaves the service unchanged.
  check(oldPath);

  if (caseOnly) {
    // The Task Scheduler compares folder names ignoring case: move through a
    // temporary folder.
    std::u16string temp;
    // Counts up to a free name: "jobs.rename~1", then "jobs.rename~2" and so on.
    for (int i = 1;; ++i) {
      temp = JoinPath(parent, newName + u".rename~" + IntToStr(i));
      if (!FolderExists(temp)) break;
    }
    auto t = ports_.v2->CreateFolder(temp);
    MoveFolderContents(oldPath, t.path);
    // The old folder has to be gone before newPath is created, because both names are the same to
    // the service.
    ports_.v2->DeleteFolder(oldPath);
    auto created = ports_.v2->CreateFolder(newPath);
    MoveFolderContents(t.path, created.path);
    ports_.v2->DeleteFolder(t.path);
    return ports_.v2->GetFolder(newPath);
  }
  auto created = ports_.v2->CreateFolder(newPath);
  MoveFolderContents(oldPath, created.path);
  ports_.v2->DeleteFolder(oldPath);
  return created;
}

}  // namespace vr::tasks
