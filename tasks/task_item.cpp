/*
 * Presents one task item over two scheduler generations. Under 1.0 the calls go to a work item;
 * under 2.0 settings are read from and written to an XML task definition held in memory, while
 * status, results and run times come from the registered task. V2() picks the branch on each call,
 * and the Need... methods raise when the object that branch works on is absent. Changes to the 2.0
 * definition reach the scheduler only when it is registered, through Save, or through Deactivate
 * with saveChanges. The free functions at the top translate between enums and the numbers or names
 * the scheduler uses.
 */
#include "platform/number_text.hpp"
#include "tasks/task_scheduler.hpp"

namespace vr::tasks {

// ---- tables ----

uint32_t TaskFlagsToWord(TTaskFlags flags) {
  // The enum value is the index into kTaskFlagValues, so the two must stay in the same order.
  uint32_t w = 0;
  for (size_t i = 0; i < kTaskFlagValues.size(); ++i)
    if (flags.Has(static_cast<TTaskFlag>(i))) w |= kTaskFlagValues[i];
  return w;
}

// Bits that kTaskFlagValues does not list are dropped, so they do not survive a trip through
// TTaskFlags and back.
TTaskFlags WordToTaskFlags(uint32_t word) {
  TTaskFlags f;
  for (size_t i = 0; i < kTaskFlagValues.size(); ++i)
    if (word & kTaskFlagValues[i]) f.Include(static_cast<TTaskFlag>(i));
  return f;
}

// These are the Win32 priority class values. Whatever is not idle, high or real time is written as
// the normal class, 32.
uint32_t PriorityToClass(TTaskPriority p) {
  switch (p) {
    case TTaskPriority::tpIdle: return 64;
    case TTaskPriority::tpHigh: return 128;
    case TTaskPriority::tpRealTime: return 256;
    default: return 32;
  }
}

// Classes without a value of their own read as tpNormal, and writing that back stores 32.
TTaskPriority ClassToPriority(uint32_t cls) {
  switch (cls) {
    case 64: return TTaskPriority::tpIdle;
    case 128: return TTaskPriority::tpHigh;
    case 256: return TTaskPriority::tpRealTime;
    default: return TTaskPriority::tpNormal;
  }
}

// The 1.0 statuses take the enum values 0 to 7 in the order of the codes: 0x41303 gives 3.
TTaskStatus StatusFromCode1(int32_t code) {
  // SCHED_S_TASK_READY (0x00041300) ... SCHED_S_TASK_NO_VALID_TRIGGERS (0x00041307).
  if (code >= 0x41300 && code <= 0x41307) return static_cast<TTaskStatus>(code - 0x41300);
  return TTaskStatus::ts2Unknown;
}

// The 2.0 states follow the eight 1.0 statuses in the enum, so state 3 becomes 11. Inserting a
// value before them would shift the result.
TTaskStatus StatusFromState2(int32_t state) {
  if (state >= 0 && state <= 4) return static_cast<TTaskStatus>(state + 8);
  return TTaskStatus::ts2Unknown;
}

namespace {
// The position is the TTaskLogonType value. Register passes that same number to the scheduler, so
// neither the names nor the enum can be reordered alone.
const char* const kLogonNames[] = {"None", "Password", "S4U", "InteractiveToken", "Group", "ServiceAccount",
                                   "InteractiveTokenOrPassword"};
// Indexed by TTaskInstancesPolicy in the same way, both for reading and for writing.
const char* const kPolicyNames[] = {"Parallel", "Queue", "IgnoreNew", "StopExisting"};

}  // namespace

bool IsLowRightsServiceAccountName(const std::u16string& user) {
  static const char16_t* const names[] = {u"S-1-5-19", u"S-1-5-20", u"LocalService", u"NT AUTHORITY\\LocalService",
                                          u"NetworkService", u"NT AUTHORITY\\NetworkService", u"LOCAL SERVICE",
                                          u"NETWORK SERVICE", u"NT AUTHORITY\\LOCAL SERVICE",
                                          u"NT AUTHORITY\\NETWORK SERVICE"};
  for (auto n : names)
    if (CompareNoCase(user, n) == 0) return true;
  return false;
}

// Covers the system account and, through the last call, the two lesser service accounts as well. A
// caller that must tell them apart asks IsLowRightsServiceAccountName first.
bool IsServiceAccountName(const std::u16string& user) {
  static const char16_t* const names[] = {u"S-1-5-18", u"SYSTEM", u"NT AUTHORITY\\SYSTEM", u"LocalSystem"};
  for (auto n : names)
    if (CompareNoCase(user, n) == 0) return true;
  return IsLowRightsServiceAccountName(user);
}

// A LogonType element with a known name wins. Without one the type is derived: a GroupId means a
// group, a service account in UserId means a service account, and the rest, an empty node
// included, reads as tltNone.
TTaskLogonType LogonTypeOfPrincipal(const pugi::xml_node& principal) {
  if (!principal) return TTaskLogonType::tltNone;
  std::u16string t = NodeText(FindChild(principal, "LogonType"));
  for (int i = 0; i < 7; ++i)
    if (FindChild(principal, "LogonType") && t == Utf8ToUtf16(kLogonNames[i])) return static_cast<TTaskLogonType>(i);
  if (FindChild(principal, "GroupId")) return TTaskLogonType::tltGroup;
  if (IsServiceAccountName(NodeText(FindChild(principal, "UserId")))) return TTaskLogonType::tltServiceAccount;
  return TTaskLogonType::tltNone;
}

// The implied types are set by removing LogonType. For a principal with a GroupId and the text
// "Password", setting tltGroup deletes the element, and the next read derives tltGroup from
// GroupId. The caller must have put GroupId or UserId in place, since this function does not write
// them.
void SetLogonTypeOfPrincipal(pugi::xml_node principal, TTaskLogonType type) {
  if (LogonTypeOfPrincipal(principal) == type) return;
  // Group and service-account logons are implied by GroupId and by the account.
  if (type == TTaskLogonType::tltNone || type == TTaskLogonType::tltGroup ||
      type == TTaskLogonType::tltServiceAccount) {
    if (auto n = FindChild(principal, "LogonType")) principal.remove_child(n);
    return;
  }
  SetNodeText(EnsureChild(principal, "LogonType"), Utf8ToUtf16(kLogonNames[static_cast<int>(type)]));
}

// ---- item ----

// 1.0-only members under 2.0: the activation error without a registered task,
// else the interface-cast error (a registered task is no work item).
static void NotAWorkItem() { RaiseOle(hr::kNoInterface); }

// Builds a 1.0 item. It has no definition, so NeedDefinition raises on it.
TTaskItem::TTaskItem(TTaskScheduler* manager, std::u16string name, std::unique_ptr<WorkItemPort> workItem)
    : FInterface(std::move(workItem)), FTaskManager(manager), FTaskName(std::move(name)) {
  FTriggers = std::make_unique<TTriggers>(this);
}

// Builds a 2.0 item. The registered task may be empty for a task that exists only as a definition;
// Register fills it in later.
TTaskItem::TTaskItem(TTaskScheduler* manager, std::u16string name, TaskDefinition definition,
                     RegisteredTaskRef registered)
    : FInterface2(std::move(registered)), FTaskManager(manager), FTaskName(std::move(name)),
      FTaskDefinition(std::make_unique<TaskDefinition>(std::move(definition))) {
  FTriggers = std::make_unique<TTriggers>(this);
}

TTaskItem::~TTaskItem() {
  // The triggers were built with a pointer to this item, so they are destroyed first, while its
  // other members still exist.
  FTriggers.reset();
  FTaskSched2Pw.Wipe();
}

bool TTaskItem::V2() const { return FTaskManager->RunningVistaOrLater(); }

void TTaskItem::NotActivated() const { throw ETaskError(Fmt(msg::kTaskNotActivated, {Name()})); }

WorkItemPort& TTaskItem::Need1() const {
  if (!FInterface) NotActivated();
  return *FInterface;
}

TaskDefinition& TTaskItem::NeedDefinition() const {
  if (!FTaskDefinition) NotActivated();
  return *FTaskDefinition;
}

// Raises for every 1.0 item, whatever it holds, because only the 2.0 branch has a registered task.
RegisteredTaskPort& TTaskItem::NeedRegistered() const {
  if (V2()) {
    if (!FInterface2) NotActivated();
    return *FInterface2;
  }
  NotActivated();
}

std::u16string TTaskItem::Name() const {
  return V2() ? FTaskName : TTaskScheduler::RemoveJobExtension(FTaskName);
}

// Only stores the account. It takes effect the next time Register runs.
void TTaskItem::SetRegistrationAccount(const std::u16string& user, const std::u16string& password) {
  FTaskSched2UserID = user;
  FTaskSched2Pw.Assign(password);
}

// Under 1.0 the work item is opened afresh and changes not yet saved to the old one are lost. The
// old one is released first, so after a failure the item holds none and Need1 raises until an
// activation succeeds. Under 2.0 only the triggers are initialised again.
void TTaskItem::Activate() {
  if (!V2()) {
    if (!FTaskManager->Connected1()) throw ESchedulerError(msg::kServiceNotRunning);
    FInterface.reset();
    FInterface = FTaskManager->Service1()->Activate(FTaskName);
    if (!FInterface) throw ESchedulerError(Fmt(msg::kCouldNotActivate, {Name()}));
  }
  FTriggers->InitTriggers();
}

// Sends the whole definition, with the stored account, to the current folder; an empty folder path
// means the root. The create-or-update mode makes this serve both for a new task and for one that
// already exists under that name.
void TTaskItem::Register(const std::u16string& path) {
  TaskDefinition& def = NeedDefinition();
  TaskService2Port* s = FTaskManager->Service2();
  if (!FTaskManager->Connected2()) throw ESchedulerError(msg::kServiceNotRunning);
  std::u16string folder = FTaskManager->CurrentFolderPath.empty() ? u"\\" : FTaskManager->CurrentFolderPath;
  s->GetFolder(folder);
  int32_t logon = static_cast<int32_t>(LogonTypeOfPrincipal(def.Principal(false)));
  auto registered =
      s->RegisterTask(folder, path, def.Xml(), kTaskCreateOrUpdate, FTaskSched2UserID, FTaskSched2Pw.Reveal(), logon);
  // An empty result keeps the earlier registered task, so an item that had one does not lose it
  // here.
  if (registered) FInterface2 = registered;
}

// Under 1.0 the work item is released even when nothing is saved, and the item needs Activate
// before further use. Under 2.0 nothing is released: the call registers the definition or does
// nothing.
void TTaskItem::Deactivate(bool saveChanges) {
  if (!V2()) {
    WorkItemPort& w = Need1();
    if (saveChanges && w.IsDirty()) {
      // Must come before Save, so that what it writes to the work item is part of the saved file.
      FTriggers->UpdateTriggers();
      w.Save(u"");
    }
    FInterface.reset();
    return;
  }
  if (saveChanges) Register(FTaskName);
}

void TTaskItem::Save() {
  if (V2()) {
    Register(FTaskName);
    return;
  }
  Need1().Save(u"");
}

// Saves under a new name. In both branches FTaskName changes only after the save has returned, so
// an exception leaves the item with its old name.
void TTaskItem::Save(const std::u16string& aName) {
  if (V2()) {
    // A 2.0 task name is kept as given: "X.job" is a name of its own.
    Register(aName);
    FTaskName = aName;
    return;
  }
  WorkItemPort& w = Need1();
  std::u16string cur = w.CurFile();
  size_t sep = cur.find_last_of(u"\\/");
  // Keeps the folder of the current file: with C:\Tasks\a.job open, the name b goes to
  // C:\Tasks\b.job. Without a separator in the path, the bare file name is used.
  std::u16string file = (sep == std::u16string::npos ? std::u16string() : cur.substr(0, sep + 1)) +
                        TTaskScheduler::AddJobExtension(aName);
  w.Save(file);
  FTaskName = TTaskScheduler::AddJobExtension(aName);
}

void TTaskItem::Run() {
  if (V2()) {
    NeedRegistered().Run(u"");
    return;
  }
  Need1().Run();
}

// Under 2.0 one of the two calls in the block raises, so control never reaches Need1. Their order
// decides the error: a missing registration is reported before the missing interface. The other
// members with this block work the same way.
void TTaskItem::Terminate() {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  Need1().Terminate();
}

// Tries one activation when no interface is held. The pointer is null whenever this raises, so a
// caller never sees a stale value.
void TTaskItem::GetInterface(const TInterfaceId& iid, void** pUnk) {
  *pUnk = nullptr;
  bool held = V2() ? static_cast<bool>(FInterface2) : static_cast<bool>(FInterface);
  if (!held) {
    Activate();
    held = V2() ? static_cast<bool>(FInterface2) : static_cast<bool>(FInterface);
    if (!held) NotActivated();  // a 2.0 task not registered yet
  }
  int32_t result = V2() ? FInterface2->QueryInterface(iid, pUnk) : FInterface->QueryInterface(iid, pUnk);
  if (result < 0) {
    *pUnk = nullptr;
    RaiseOle(result);
  }
}

std::u16string TTaskItem::Comment() {
  if (V2()) return NeedDefinition().Text({"RegistrationInfo", "Description"});
  return Need1().Comment();
}

void TTaskItem::SetComment(const std::u16string& v) {
  if (V2())
    NeedDefinition().SetText({"RegistrationInfo", "Description"}, v);
  else
    Need1().SetComment(v);
}

std::u16string TTaskItem::Creator() {
  if (V2()) return NeedDefinition().Text({"RegistrationInfo", "Author"});
  return Need1().Creator();
}

void TTaskItem::SetCreator(const std::u16string& v) {
  if (V2())
    NeedDefinition().SetText({"RegistrationInfo", "Author"}, v);
  else
    Need1().SetCreator(v);
}

// A definition without the Enabled element counts as enabled. Under 1.0 the state is the inverse
// of tfDisabled.
bool TTaskItem::Enabled() {
  if (V2()) return NeedDefinition().Bool({"Settings", "Enabled"}, true);
  return !Flags().Has(TTaskFlag::tfDisabled);
}

void TTaskItem::SetEnabled(bool v) {
  if (V2()) {
    NeedDefinition().SetBool({"Settings", "Enabled"}, v);
    return;
  }
  // The 1.0 flags are written as one word, so the present set is read first and only tfDisabled
  // changes in it.
  TTaskFlags f = Flags();
  if (v)
    f.Exclude(TTaskFlag::tfDisabled);
  else
    f.Include(TTaskFlag::tfDisabled);
  SetFlags(f);
}

TTaskFlags TTaskItem::Flags() {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  return WordToTaskFlags(Need1().Flags());
}

void TTaskItem::SetFlags(TTaskFlags v) {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  Need1().SetFlags(TaskFlagsToWord(v));
}

TTaskPriority TTaskItem::Priority() {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  return ClassToPriority(Need1().Priority());
}

void TTaskItem::SetPriority(TTaskPriority v) {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  Need1().SetPriority(PriorityToClass(v));
}

// Under 2.0 the limit cannot be read here; GetTimeProperties returns it as duration text at index
// 0.
uint32_t TTaskItem::MaxRunTime() {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  return Need1().MaxRunTime();
}

void TTaskItem::SetMaxRunTime(uint32_t ms) {
  if (V2()) {
    TaskDefinition& d = NeedDefinition();
    // The largest value means no limit, which the scheduler writes as PT0S. Other values are cut
    // to whole minutes: 150000 ms gives 2. An empty conversion removes the element, and reads then
    // fall back to the default.
    std::u16string text = ms == 0xFFFFFFFFu ? u"PT0S" : MinutesToISODuration(ms / 60000, false);
    if (text.empty())
      d.Remove({"Settings", "ExecutionTimeLimit"});
    else
      d.SetText({"Settings", "ExecutionTimeLimit"}, text);
    return;
  }
  Need1().SetMaxRunTime(ms);
}

TIdleTime TTaskItem::IdleTime() {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  TIdleTime t;
  Need1().IdleWait(t.wIdleMinutes, t.wDeadlineMinutes);
  return t;
}

void TTaskItem::SetIdleTime(TIdleTime v) {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  Need1().SetIdleWait(v.wIdleMinutes, v.wDeadlineMinutes);
}

bool TTaskItem::IsDirty() {
  if (V2()) {
    NeedRegistered();
    NotAWorkItem();
  }
  return Need1().IsDirty();
}

uint32_t TTaskItem::ExitCode() {
  // The cast keeps the bit pattern, so a negative result such as -1 reads as 0xFFFFFFFF.
  if (V2()) return static_cast<uint32_t>(NeedRegistered().LastTaskResult());
  return Need1().ExitCode();
}

TTaskStatus TTaskItem::Status() {
  if (V2()) return StatusFromState2(NeedRegistered().State());
  return StatusFromCode1(Need1().Status());
}

TDateTime TTaskItem::MostRecentRunTime() {
  // The detour through SystemTime limits the value to whole milliseconds, the resolution the 1.0
  // branch has.
  if (V2()) return EncodeSystemTime(DateTimeToSystemTime(NeedRegistered().LastRunTime()));
  return EncodeSystemTime(Need1().MostRecentRunTime());
}

TDateTime TTaskItem::NextRunTime() {
  if (V2()) return EncodeSystemTime(DateTimeToSystemTime(NeedRegistered().NextRunTime()));
  return EncodeSystemTime(Need1().NextRunTime());
}

// count goes in as the number of times wanted and comes back as the number found. An end below 1
// means no end: the 1.0 call takes a null pointer for that, the 2.0 call a date far in the future.
void TTaskItem::GetRunTimes(TDateTime begin, TDateTime end, uint16_t& count, TDateTimeArray& times) {
  std::vector<SystemTime> got;
  SystemTime b = DateTimeToSystemTime(begin);
  if (V2()) {
    // SystemTime holds the day of the week between month and day, so the 0 is the weekday and 31
    // the day: 9999-12-31 23:59:59.
    SystemTime e = end < 1.0 ? SystemTime{9999, 12, 0, 31, 23, 59, 59, 0} : DateTimeToSystemTime(end);
    got = NeedRegistered().GetRunTimes(b, e, count);
  } else {
    WorkItemPort& w = Need1();
    SystemTime e = DateTimeToSystemTime(end);
    got = w.GetRunTimes(b, end < 1.0 ? nullptr : &e, count);
  }
  count = static_cast<uint16_t>(got.size());
  times.clear();
  for (const auto& st : got) times.push_back(EncodeSystemTime(st));
}

// Need1 is called only for its check: under 1.0 the triggers are not handed out without an active
// work item.
TTriggers& TTaskItem::Triggers() {
  if (!V2()) Need1();
  return *FTriggers;
}

std::u16string TTaskItem::TriggerString() {
  TTriggers& t = Triggers();
  if (t.Count() == 0) return Utf8ToUtf16(msg::kNotScheduled);
  if (t.Count() == 1) return t[0].AsString();
  return Utf8ToUtf16(msg::kMultipleSchedules);
}

// Cuts the task name off the end of the path and keeps the separator: \Work\Backup gives \Work\.
// The comparison is case-sensitive, and a path that does not end in the name is returned whole.
std::u16string TTaskItem::TaskLocation() {
  if (!V2()) return {};
  std::u16string path = NeedRegistered().Path();
  std::u16string name = Name();
  if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
    return path.substr(0, path.size() - name.size());
  return path;
}

TTaskLogonType TTaskItem::TaskLogonType() {
  if (!V2()) return TTaskLogonType::tltNone;
  return LogonTypeOfPrincipal(NeedDefinition().Principal(false));
}

void TTaskItem::SetTaskLogonType(TTaskLogonType v) {
  if (!V2()) return;
  // Compared first, so that Principal(true) is called only when there is a change to write.
  if (TaskLogonType() != v) SetLogonTypeOfPrincipal(NeedDefinition().Principal(true), v);
}

// A missing or unknown policy text reads as tipIgnoreNew, as does a 1.0 task.
TTaskInstancesPolicy TTaskItem::TaskInstancesPolicy() {
  if (!V2()) return TTaskInstancesPolicy::tipIgnoreNew;
  std::u16string t = NeedDefinition().Text({"Settings", "MultipleInstancesPolicy"});
  for (int i = 0; i < 4; ++i)
    if (t == Utf8ToUtf16(kPolicyNames[i])) return static_cast<TTaskInstancesPolicy>(i);
  return TTaskInstancesPolicy::tipIgnoreNew;
}

// Setting tipIgnoreNew on a definition without the element writes nothing, because the getter
// already reports that value.
void TTaskItem::SetTaskInstancesPolicy(TTaskInstancesPolicy v) {
  if (!V2() || TaskInstancesPolicy() == v) return;
  NeedDefinition().SetText({"Settings", "MultipleInstancesPolicy"}, Utf8ToUtf16(kPolicyNames[static_cast<int>(v)]));
}

TTaskCompatibility TTaskItem::TaskCompatibility() {
  if (FTaskManager->UseTaskScheduler1Only) throw ETaskError(msg::kNeedTaskService2);
  if (!V2()) return TTaskCompatibility::tcCompatibilityXP;
  // The schema version "1.n" names the level n.
  std::string v = NeedDefinition().Root().attribute("version").value();
  // Accepts exactly 1.0 to 1.6: "1.3" gives level 3, while "1.10" is too long and falls back to
  // Vista, as a missing version does.
  if (v.size() == 3 && v[0] == '1' && v[1] == '.' && v[2] >= '0' && v[2] <= '6')
    return static_cast<TTaskCompatibility>(v[2] - '0');
  return TTaskCompatibility::tcCompatibilityVista;
}

void TTaskItem::SetTaskCompatibility(TTaskCompatibility v) {
  if (FTaskManager->UseTaskScheduler1Only) throw ETaskError(msg::kNeedTaskService2);
  // A version that already reads as the wanted level stays as written, even when it is missing or
  // unknown and Vista is asked for.
  if (!V2() || TaskCompatibility() == v) return;
  pugi::xml_node root = NeedDefinition().Root();
  std::string text = "1." + std::to_string(static_cast<int>(v));
  if (!root.attribute("version")) root.append_attribute("version");
  root.attribute("version").set_value(text.c_str());
}

namespace {
struct FlagPath {
  // An initializer_list does not own its strings' array. The array lives as long as the static
  // table because the list is initialised directly inside it; in a temporary it would dangle.
  std::initializer_list<const char*> path;
  // The value that counts when the definition does not hold the element.
  bool def;
};
// Rows follow the order of TTaskVistaFlag. tfvNeedLogon has no row and would index past the end,
// so callers must handle it before they come here.
const FlagPath& PathOf(TTaskVistaFlag f) {
  static const FlagPath table[] = {
      {{"Settings", "AllowStartOnDemand"}, true},       {{"Settings", "AllowHardTerminate"}, true},
      {{"Settings", "DisallowStartIfOnBatteries"}, true}, {{"Settings", "StopIfGoingOnBatteries"}, true},
      {{"Settings", "Enabled"}, true},                  {{"Settings", "Hidden"}, false},
      {{"Settings", "RunOnlyIfIdle"}, false},           {{"Settings", "IdleSettings", "StopOnIdleEnd"}, true},
      {{"Settings", "IdleSettings", "RestartOnIdle"}, false}, {{"Settings", "RunOnlyIfNetworkAvailable"}, false},
      {{"Settings", "StartWhenAvailable"}, false},      {{"Settings", "WakeToRun"}, false},
  };
  return table[static_cast<int>(f)];
}
}  // namespace

// tfvNeedLogon is no element of its own: it is set exactly when the principal's logon type is the
// interactive token.
bool TTaskItem::VistaFlagValue(TTaskVistaFlag f) const {
  TaskDefinition& d = NeedDefinition();
  if (f == TTaskVistaFlag::tfvNeedLogon)
    return LogonTypeOfPrincipal(d.Principal(false)) == TTaskLogonType::tltInteractiveToken;
  const FlagPath& p = PathOf(f);
  return d.Bool(p.path, p.def);
}

void TTaskItem::WriteVistaFlag(TTaskVistaFlag f, bool v) {
  TaskDefinition& d = NeedDefinition();
  if (f == TTaskVistaFlag::tfvNeedLogon) {
    // The logon type follows the flag only when the flag changes, so a SYSTEM,
    // S4U or group task written back keeps its account.
    if (VistaFlagValue(f) != v)
      SetLogonTypeOfPrincipal(d.Principal(true),
                              v ? TTaskLogonType::tltInteractiveToken : TTaskLogonType::tltPassword);
    return;
  }
  const FlagPath& p = PathOf(f);
  // Only a changed value is written: a value read stays as it was written.
  if (d.Bool(p.path, p.def) == v) return;
  d.SetBool(p.path, v);
}

TTaskVistaFlags TTaskItem::VistaFlags() {
  TTaskVistaFlags s;
  if (!V2()) return s;
  NeedDefinition();
  // The loop bound takes tfvNeedLogon as the last enum value; a flag added after it would be
  // skipped here and in SetVistaFlags.
  for (int i = 0; i <= static_cast<int>(TTaskVistaFlag::tfvNeedLogon); ++i)
    if (VistaFlagValue(static_cast<TTaskVistaFlag>(i))) s.Include(static_cast<TTaskVistaFlag>(i));
  return s;
}

// Replaces the whole set: flags missing from v are written as false. An empty set therefore also
// turns off Enabled, so change single flags with SetVistaFlag or start from VistaFlags.
void TTaskItem::SetVistaFlags(TTaskVistaFlags v) {
  if (!V2()) return;
  NeedDefinition();
  for (int i = 0; i <= static_cast<int>(TTaskVistaFlag::tfvNeedLogon); ++i)
    WriteVistaFlag(static_cast<TTaskVistaFlag>(i), v.Has(static_cast<TTaskVistaFlag>(i)));
}

bool TTaskItem::GetVistaFlag(TTaskVistaFlag flag) {
  if (!V2()) return false;
  return VistaFlagValue(flag);
}

void TTaskItem::SetVistaFlag(TTaskVistaFlag flag, bool value) {
  if (!V2()) return;
  WriteVistaFlag(flag, value);
}

namespace {
// Callers address these six values by index, so the order is part of the interface and must match
// kTimeDefaults.
const std::initializer_list<const char*> kTimePaths[6] = {
    {"Settings", "ExecutionTimeLimit"},           {"Settings", "RestartOnFailure", "Interval"},
    {"Settings", "RestartOnFailure", "Count"},    {"Settings", "DeleteExpiredTaskAfter"},
    {"Settings", "IdleSettings", "WaitTimeout"},  {"Settings", "IdleSettings", "Duration"}};
// Returned when the definition has no such element. An empty text stands for a setting without a
// default.
const char16_t* const kTimeDefaults[6] = {u"PT72H", u"", u"0", u"", u"PT1H", u"PT10M"};
}  // namespace

void TTaskItem::GetTimeProperties(std::vector<std::u16string>& arr) {
  if (!V2()) return;
  TaskDefinition& d = NeedDefinition();
  // A longer array keeps its size and its entries from index 6 on; under 1.0 the array is not
  // touched at all.
  if (arr.size() < 6) arr.resize(6);
  for (int i = 0; i < 6; ++i) arr[i] = d.Text(kTimePaths[i], kTimeDefaults[i]);
}

void TTaskItem::SetTimeProperties(const std::vector<std::u16string>& arr) {
  if (!V2()) return;
  TaskDefinition& d = NeedDefinition();
  // A shorter array is accepted and leaves the settings beyond its end alone.
  for (int i = 0; i < 6 && i < static_cast<int>(arr.size()); ++i) {
    std::u16string v = arr[i];
    // Index 2 is the restart count, the one plain number among durations. Going through an integer
    // gives it a uniform form, so "03" compares equal to a stored "3".
    if (i == 2) {
      v = IntToStr(StrToInt(Utf16ToUtf8(v)));
    }
    if (d.Text(kTimePaths[i], kTimeDefaults[i]) == v) continue;  // unchanged values stay as written
    // An empty text removes the element, so the next read gives the default: clearing index 4
    // reads back as PT1H.
    if (v.empty())
      d.Remove(kTimePaths[i]);
    else
      d.SetText(kTimePaths[i], v);
  }
}

}  // namespace vr::tasks
