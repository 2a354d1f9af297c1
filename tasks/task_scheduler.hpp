// The task library: the scheduler (connection, folders, the task list), the task
// item and its triggers, over the Task Scheduler ports.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tasks/task_texts.hpp"
#include "tasks/task_history.hpp"
#include "tasks/scheduler_ports.hpp"
#include "tasks/secret.hpp"
#include "tasks/task_errors.hpp"
#include "tasks/task_xml.hpp"

namespace vr::tasks {

// Declared ahead because triggers, items and the scheduler's event type refer to classes that are
// defined further down.
class TTaskScheduler;
class TTaskItem;
class TTriggers;

// What CreateNewItem does with a name already in use: tdError raises, tdActivateFirst returns an
// item for the existing task.
enum class TTaskDuplicate { tdError, tdActivateFirst };
enum class TTaskPriority { tpIdle, tpNormal, tpHigh, tpRealTime };
// The order is fixed, since TaskStatusCaption uses the ordinal as an index. tsReady and ts2Ready
// are different values although both read "Ready", so code that tests for a state has to consider
// both groups.
enum class TTaskStatus {
  tsReady, tsRunning, tsDisabled, tsHasNotRun, tsNoMoreRuns, tsNotScheduled, tsTerminated, tsNoValidTriggers,
  ts2Unknown, ts2Disabled, ts2Queued, ts2Ready, ts2Running
};
// The status as the task list and the properties dialog show it ("Unknown" for a value
// outside the list).
const std::u16string& TaskStatusCaption(TTaskStatus status);
// The ordinal is both the bit number in TTaskFlags and the index into kTaskFlagValues, so members
// and table must change together. The two numberings differ: tfHidden is ordinal 3, which is 8 in
// the set but 512 in the work-item word.
enum class TTaskFlag {
  tfInteractive, tfDeleteWhenDone, tfDisabled, tfHidden, tfRunOnlyIfLoggedOn, tfStartOnlyIfIdle, tfSystemRequired,
  tfKillOnIdleEnd, tfRestartOnIdleResume, tfDontStartIfOnBatteries, tfKillIfGoingOnBatteries,
  tfRunIfConnectedToInternet
};
// Thirteen members occupy bits 0 to 12 of the sixteen that EnumSet offers.
enum class TTaskVistaFlag {
  tfvAllowDemandStart, tfvAllowHardTerminate, tfvDisallowStartIfOnBatteries, tfvStopIfGoingOnBatteries, tfvEnabled,
  tfvHidden, tfvRunOnlyIfIdle, tfvStopOnIdleEnd, tfvRestartOnIdle, tfvRunOnlyIfNetworkAvailable,
  tfvStartWhenAvailable, tfvWakeToRun, tfvNeedLogon
};
// Ordinals match the policy numbers of the Task Scheduler 2.0 API, from 0 for parallel to 3 for
// stopping the existing instance.
enum class TTaskInstancesPolicy { tipParallel, tipQueue, tipIgnoreNew, tipStopExisting };
enum class TTaskCompatibility {
  tcCompatibilityAT, tcCompatibilityXP, tcCompatibilityVista, tcCompatibilityWin7, tcCompatibilityWin10,
  tcCompatibilityUnkn1, tcCompatibilityUnkn2
};
// MoveFolderContents casts the ordinal straight to the logon number for RegisterTask, so the order
// has to stay that of the 2.0 API, from 0 for none to 6 for interactive token or password.
enum class TTaskLogonType {
  tltNone, tltPassword, tltS4U, tltInteractiveToken, tltGroup, tltServiceAccount, tltInteractiveTokenOrPassword
};

// A set of enumeration members held in 16 bits, bit n for ordinal n.
template <typename E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  // Takes the bits unfiltered: bits that belong to no member are kept and count in ==, so two sets
  // with the same members can compare unequal.
  static constexpr EnumSet FromBits(uint16_t bits) {
    EnumSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr bool Has(E m) const { return bits_ & Bit(m); }
  constexpr void Include(E m) { bits_ = static_cast<uint16_t>(bits_ | Bit(m)); }
  // The complement is computed as an int, hence the cast back to 16 bits. Removing an absent
  // member changes nothing.
  constexpr void Exclude(E m) { bits_ = static_cast<uint16_t>(bits_ & ~Bit(m)); }
  constexpr uint16_t Bits() const { return bits_; }
  constexpr bool operator==(const EnumSet&) const = default;

 private:
  // Ordinal 3 gives 1 << 3 = 8. An ordinal from 16 to 31 would lose its bit in the cast and
  // Include would have no effect, so E is limited to ordinals 0 to 15.
  static constexpr uint16_t Bit(E m) { return static_cast<uint16_t>(1u << static_cast<int>(m)); }
  uint16_t bits_ = 0;
};
using TTaskFlags = EnumSet<TTaskFlag>;
using TTaskVistaFlags = EnumSet<TTaskVistaFlag>;

struct TIdleTime {
  uint16_t wIdleMinutes = 0;
  uint16_t wDeadlineMinutes = 0;
};
using TDateTimeArray = std::vector<TDateTime>;

// The published work-item flag values, by TTaskFlag ordinal.
inline constexpr std::array<uint32_t, 12> kTaskFlagValues = {1, 2, 4, 512, 8192, 16, 4096, 32, 2048, 64, 128, 1024};
uint32_t TaskFlagsToWord(TTaskFlags flags);
TTaskFlags WordToTaskFlags(uint32_t word);
uint32_t PriorityToClass(TTaskPriority p);
TTaskPriority ClassToPriority(uint32_t cls);
// Status maps: every code has a member (codes outside the tables read ts2Unknown).
TTaskStatus StatusFromCode1(int32_t schedCode);
TTaskStatus StatusFromState2(int32_t state);

// The built-in service accounts (SYSTEM, LocalService, NetworkService) by name or SID.
bool IsServiceAccountName(const std::u16string& name);
// LocalService and NetworkService (by name or SID): the service accounts that are not SYSTEM.
bool IsLowRightsServiceAccountName(const std::u16string& name);

// Logon types as task XML writes them.
TTaskLogonType LogonTypeOfPrincipal(const pugi::xml_node& principal);
// A pugi::xml_node is a handle, so a node passed by value still writes to the caller's document.
void SetLogonTypeOfPrincipal(pugi::xml_node principal, TTaskLogonType type);

// ------------------------------------------------------------------ triggers

enum class TVistaMDOWWeek { tvmdowFirst, tvmdowSecond, tvmdowThird, tvmdowFourth, tvmdowLast };
using TVistaMDOWWeeks = uint8_t;  // bit 0 first week ... bit 4 last week

// One trigger, cached as a record in FTaskTrigger under both versions. A 2.0 trigger also holds
// its XML element, and the Set and Get methods per trigger kind carry values between the two. The
// user name, the week mask and the last-day flag are cached in fields of their own beside the
// record.
class TTrigger {
 public:
  explicit TTrigger(TTriggers* collection);
  ~TTrigger();

  // Decided by the element and not by the scheduler's mode: an empty handle converts to false, and
  // the trigger counts as 1.0.
  bool IsVista() const { return static_cast<bool>(FInterfaceVista); }
  TTriggers& Collection() const { return *FTaskTriggers; }
  // Changes made through this handle go into the XML and leave the cached record as it was.
  pugi::xml_node GetVistaTrigger() const { return FInterfaceVista; }
  int VistaType() const;  // the 2.0 trigger type number of the element

  std::u16string AsString() const;
  // A plain cast, so TTriggerType has to keep the numbers the record uses.
  TTriggerType TriggerType() const { return static_cast<TTriggerType>(FTaskTrigger.TriggerType); }
  void SetTriggerType(TTriggerType t);
  // Returns a copy; editing it has no effect until it is passed to SetDetails.
  TaskTrigger1::Union Details() const { return FTaskTrigger.Type; }
  void SetDetails(const TaskTrigger1::Union& d);
  TDateTime BeginDate() const;
  void SetBeginDate(TDateTime v);
  TDateTime StartTime() const;
  void SetStartTime(TDateTime v);
  TDateTime EndDate() const;
  void SetEndDate(TDateTime v);
  bool HasEndDate() const;
  void SetHasEndDate(bool v);
  uint32_t Duration() const;
  void SetDuration(uint32_t minutes);
  uint32_t Interval() const;
  void SetInterval(uint32_t minutes);
  bool KillAtDurationEnd() const;
  void SetKillAtDurationEnd(bool v);
  bool Enabled() const;
  void SetEnabled(bool v);
  uint32_t TriggerDelayMinutes() const;
  void SetTriggerDelayMinutes(uint32_t minutes);
  std::u16string UserName() const { return FUserName; }
  // Changes and marks the cache; nothing is written to the task here.
  void SetUserName(const std::u16string& v) { FUserName = v; modified_ = true; }
  // A mask and not an ordinal: first and last week together are 1 + 16 = 17.
  TVistaMDOWWeeks VistaMonthlyDOWWeeks() const;
  void SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks v);
  bool RunOnLastDayOfMonth() const;
  void SetRunOnLastDayOfMonth(bool v);
  std::u16string EventTriggerSubscription() const;
  void SetEventTriggerSubscription(const std::u16string& v);
  std::u16string EventTriggerValueQueries() const;
  void SetEventTriggerValueQueries(const std::u16string& v);
  bool SessionTriggerLocal() const;
  void SetSessionTriggerLocal(bool v);

  // 1.0: writes the record to the work item.
  void UpdateTrigger();
  TDateTime GetStartVistaDateTime() const;
  // 2.0: write the cache into the trigger element / read it back.
  void SetTimeTrigger();
  void SetDailyTrigger();
  void SetWeeklyTrigger();
  void SetMonthlyTrigger();
  void SetMonthlyDOWTrigger();
  TaskTrigger1 GetTimeTrigger();
  TaskTrigger1 GetDailyTrigger();
  TaskTrigger1 GetWeeklyTrigger();
  TaskTrigger1 GetMonthlyTrigger();
  TaskTrigger1 GetMonthlyDOWTrigger();
  // Returns the cached record as it stands, without reading the element.
  TaskTrigger1 GetEventTrigger() { return FTaskTrigger; }
  // Refers to the live cache, so later changes show through it.
  const TaskTrigger1& Record() const { return FTaskTrigger; }

 private:
  friend class TTriggers;
  void SetIdleTrigger();
  void SetBootTrigger();
  void SetLogonTrigger();
  void SetSessionTrigger();
  void WriteStartBoundary();
  void WriteStartBoundaryIfChanged();
  void NeedVistaKind(int vistaType) const;  // raises the "no such interface" error for another kind
  void StartWhenAvailable();
  void CacheBeginDate(TDateTime v);
  // No field stores the position. For a 1.0 trigger it is also the index in the work item, so both
  // lists have to keep the same order.
  int Index() const;
  WorkItemPort& WorkItem() const;
  pugi::xml_node Repetition(bool create) const;
  std::u16string VistaText(const char* name) const;
  void SetVistaText(const char* name, const std::u16string& value);

  bool FInterface = false;           // a 1.0 trigger of the work item (at this item's index)
  // A handle that does not own the element: it is usable only while the XML document lives.
  pugi::xml_node FInterfaceVista;    // the 2.0 trigger element
  TaskTrigger1 FTaskTrigger;
  // Not owned. The collection has to outlive its triggers, as Collection() dereferences this
  // without a test.
  TTriggers* FTaskTriggers;
  std::u16string FUserName;
  TVistaMDOWWeeks FVistaMDOWWeeks = 0;
  bool FRunOnLastDayOfMonth = false;
  bool modified_ = false;     // the cache was written since the trigger was read
  bool startChanged_ = false;  // a date or time was written: the start boundary is rewritten
};

// Owns the triggers of one task item. They are held by unique_ptr, so a TTrigger* stays valid
// while other triggers are added and ends when its own entry is destroyed.
class TTriggers {
 public:
  explicit TTriggers(TTaskItem* task);
  ~TTriggers();
  TTrigger* Add(TTriggerType type);
  void Clear();
  void Delete(int index);
  TTrigger& Items(int index) const;
  TTrigger& operator[](int index) const { return Items(index); }
  int Count() const { return static_cast<int>(items_.size()); }
  void InitTriggers();
  void UpdateTriggers();
  std::vector<std::u16string> GetTriggerStrings() const;
  TTaskItem& TaskItem() const { return *FTaskItem; }

 private:
  friend class TTrigger;
  friend class TTaskItem;
  bool Vista() const;
  // The destination is a parameter, so a caller can collect a complete list before touching
  // items_.
  void ReadTriggers(const TaskDefinition* definition, std::vector<std::unique_ptr<TTrigger>>& read);
  TTaskItem* FTaskItem;
  std::vector<std::unique_ptr<TTrigger>> items_;
};

// ------------------------------------------------------------------ task item

class TTaskItem {
 public:
  // 1.0 items: a name with ".job" and, for a new work item, the work item.
  TTaskItem(TTaskScheduler* manager, std::u16string name, std::unique_ptr<WorkItemPort> workItem);
  // 2.0 items: the name, the definition and, once registered, the registered task.
  TTaskItem(TTaskScheduler* manager, std::u16string name, TaskDefinition definition, RegisteredTaskRef registered);
  ~TTaskItem();
  // Copying is ruled out, and moving with it: the item is the sole owner of its work item and
  // definition, and its trigger collection refers back to it.
  TTaskItem(const TTaskItem&) = delete;
  TTaskItem& operator=(const TTaskItem&) = delete;

  void Activate();
  void Deactivate(bool saveChanges);
  void Save();
  void Save(const std::u16string& aName);
  void Run();
  void Terminate();
  bool GetVistaFlag(TTaskVistaFlag flag);
  void SetVistaFlag(TTaskVistaFlag flag, bool value);
  void GetTimeProperties(std::vector<std::u16string>& arr);
  void SetTimeProperties(const std::vector<std::u16string>& arr);
  void GetRunTimes(TDateTime begin, TDateTime end, uint16_t& count, TDateTimeArray& times);
  // The interface `iid` of the work item (1.0) or of the registered task (2.0), activating
  // the item first when it holds neither; *pUnk is a reference the caller releases.
  void GetInterface(const TInterfaceId& iid, void** pUnk);

  std::u16string Name() const;
  // The list is sorted and searched by this name, so an item whose FTaskName changes while listed
  // may not be found until the list is sorted again.
  const std::u16string& StoredName() const { return FTaskName; }
  std::u16string Comment();
  void SetComment(const std::u16string& v);
  std::u16string Creator();
  void SetCreator(const std::u16string& v);
  bool Enabled();
  void SetEnabled(bool v);
  TTaskFlags Flags();
  void SetFlags(TTaskFlags v);
  TTaskPriority Priority();
  void SetPriority(TTaskPriority v);
  // Counted in milliseconds, whereas TIdleTime holds minutes.
  uint32_t MaxRunTime();
  void SetMaxRunTime(uint32_t ms);
  TIdleTime IdleTime();
  void SetIdleTime(TIdleTime v);
  bool IsDirty();
  uint32_t ExitCode();
  TTaskStatus Status();
  TDateTime MostRecentRunTime();
  TDateTime NextRunTime();
  TTriggers& Triggers();
  std::u16string TriggerString();
  std::u16string TaskLocation();
  TTaskLogonType TaskLogonType();
  void SetTaskLogonType(TTaskLogonType v);
  TTaskInstancesPolicy TaskInstancesPolicy();
  void SetTaskInstancesPolicy(TTaskInstancesPolicy v);
  TTaskCompatibility TaskCompatibility();
  void SetTaskCompatibility(TTaskCompatibility v);
  TTaskVistaFlags VistaFlags();
  void SetVistaFlags(TTaskVistaFlags v);
  // Borrowed and possibly null; the item keeps ownership.
  TaskDefinition* GetTaskDefinition() { return FTaskDefinition.get(); }
  // Null for a 2.0 item from CreateNewItem until it has been registered.
  RegisteredTaskRef RegisteredTask() const { return FInterface2; }
  // Borrowed pointer. Refresh lists 1.0 items without a work item, so a listed item can return
  // null here.
  WorkItemPort* WorkItem() const { return FInterface.get(); }
  TTaskScheduler& TaskScheduler() const { return *FTaskManager; }
  int32_t CurrentTask = 0;

  // The account for every later registration (the password stays in memory).
  void SetRegistrationAccount(const std::u16string& user, const std::u16string& password);

  // Actions (the current action counts from 1).
  int32_t CurrentAction() const { return CurrentTask; }
  // Stores the number unchecked in the public CurrentTask, the field CurrentAction reads. Refusing
  // a number that names no action is left to ActionAt.
  void SetCurrentAction(int32_t v) { CurrentTask = v; }
  std::u16string ApplicationName();
  void SetApplicationName(const std::u16string& v);
  std::u16string Parameters();
  void SetParameters(const std::u16string& v);
  std::u16string WorkingDirectory();
  void SetWorkingDirectory(const std::u16string& v);
  // The number is the API's action type, 6 for an e-mail and 7 for a message, and the text names
  // the element inside that action. The name alone would not do, because MailContent and MessText
  // both use "Body".
  std::u16string MailServer() { return ActionText(6, "Server"); }
  void SetMailServer(const std::u16string& v) { SetActionText(6, "Server", v); }
  std::u16string MailSendTo() { return ActionText(6, "To"); }
  void SetMailSendTo(const std::u16string& v) { SetActionText(6, "To", v); }
  std::u16string MailSendFrom() { return ActionText(6, "From"); }
  void SetMailSendFrom(const std::u16string& v) { SetActionText(6, "From", v); }
  std::u16string MailSubject() { return ActionText(6, "Subject"); }
  void SetMailSubject(const std::u16string& v) { SetActionText(6, "Subject", v); }
  std::u16string MailContent() { return ActionText(6, "Body"); }
  void SetMailContent(const std::u16string& v) { SetActionText(6, "Body", v); }
  std::u16string MessTitle() { return ActionText(7, "Title"); }
  void SetMessTitle(const std::u16string& v) { SetActionText(7, "Title", v); }
  std::u16string MessText() { return ActionText(7, "Body"); }
  void SetMessText(const std::u16string& v) { SetActionText(7, "Body", v); }
  int32_t ActionsCount();
  pugi::xml_node InsertAction(int32_t type);  // empty under 1.0
  void RemoveAction(int32_t index);
  void GetTasksLists(std::vector<std::u16string>& list1, std::vector<std::u16string>& list2);
  void GetTasksLists(std::vector<std::u16string>& list1, std::vector<std::u16string>& list2,
                     std::vector<int32_t>& actions);
  // The numbers are those of the 2.0 API: 0 runs a program, 5 calls a COM handler, 6 sends mail
  // and 7 shows a message.
  static int32_t ActionType(const pugi::xml_node& action);  // 0, 5, 6, 7 or -1

  // Account, XML, binary data.
  void SetAccountInformation(const std::u16string& account, const std::u16string& password,
                             const std::u16string& group);
  std::u16string AccountName();
  std::u16string Xml();
  void SetXml(const std::u16string& xml);
  void GetBinaryData(std::ostream& out);
  void SetBinaryData(std::istream& in);
  std::u16string CurFile();
  void EditWorkItem();

  // The task's runs between two local times (below 1: no bound / now), newest first.
  TTaskHistory GetHistory(TDateTime begin, TDateTime end, int32_t maxRuns);

 private:
  friend class TTriggers;
  friend class TTrigger;
  bool V2() const;
  // The attribute lets a method that has to return a value end in this call.
  [[noreturn]] void NotActivated() const;
  WorkItemPort& Need1() const;
  // Constness does not pass through the unique_ptr, so this const method can hand out a definition
  // that may be changed.
  TaskDefinition& NeedDefinition() const;
  RegisteredTaskPort& NeedRegistered() const;
  void Register(const std::u16string& path);
  bool VistaFlagValue(TTaskVistaFlag f) const;
  pugi::xml_node ActionAt(int32_t index) const;  // raises for an index that names no action
  pugi::xml_node ExecAction(bool ensure);
  std::u16string ActionText(int type, const char* field);
  void SetActionText(int type, const char* field, const std::u16string& v);
  void RegisterWith(const std::u16string& user, const std::u16string& password, TTaskLogonType type);
  void WriteVistaFlag(TTaskVistaFlag f, bool v);

  std::unique_ptr<WorkItemPort> FInterface;  // 1.0
  RegisteredTaskRef FInterface2;             // 2.0
  // Not owned: the scheduler owns its listed items and destroys them before it goes itself.
  TTaskScheduler* FTaskManager;
  std::u16string FTaskName;
  std::unique_ptr<TTriggers> FTriggers;
  // The elements held by 2.0 triggers are handles into this XML, so replacing the definition means
  // reading the triggers again.
  std::unique_ptr<TaskDefinition> FTaskDefinition;
  std::u16string FTaskSched2UserID;
  SecretString FTaskSched2Pw;
};

// ------------------------------------------------------------------ scheduler

using TOnBeforeTaskAddedEvent = std::function<void(TTaskScheduler& sender, TTaskItem& task, bool& canAdd)>;

// Holds the connection and owns the listed items. One interface covers two modes: methods test
// RunningVistaOrLater and then use the 2.0 or the 1.0 port. Item pointers and references are
// borrowed; Refresh, Clear, DeleteTask of that item and destruction of the scheduler end them.
class TTaskScheduler {
 public:
  // Takes over the ports but connects nothing; that waits for Open.
  explicit TTaskScheduler(SchedulerPorts ports);
  ~TTaskScheduler();
  // Items store the scheduler's address, so the object has to stay where it was built.
  TTaskScheduler(const TTaskScheduler&) = delete;
  TTaskScheduler& operator=(const TTaskScheduler&) = delete;

  bool Active() const;
  void SetActive(bool v);
  // When true, ActivateTask and CreateNewItem reload the list first, which destroys the items
  // returned by earlier calls.
  bool AutoRefresh = false;
  TTaskDuplicate Duplicate = TTaskDuplicate::tdError;
  // Raised only for tasks that Refresh finds; ActivateTask and CreateNewItem insert without
  // asking. canAdd arrives as true, and with no handler set every such task is added.
  TOnBeforeTaskAddedEvent OnBeforeTaskAdded;
  // Read on each mode test and not just by Open. Setting it after a 2.0 Open makes Active() look
  // at the 1.0 connection, which is not there, so the scheduler has to be opened again.
  bool UseTaskScheduler1Only = false;
  // Affects only the list Refresh builds under 2.0.
  bool ShowHidden = false;
  // Used only under 2.0; empty stands for the root "\".
  std::u16string CurrentFolderPath;
  static std::u16string Version() { return u"2.1.32"; }
  // Accepts and ignores the value, so Version() stays fixed.
  void SetVersion(const std::u16string&) {}

  bool RunningVistaOrLater() const;
  bool StartScheduler();
  bool SchedulerServiceRunning();
  void Open();
  void Close();
  void Refresh();
  void Clear();
  TTaskItem& GetItem(int index) const;
  TTaskItem& Items(int index) const { return GetItem(index); }
  TTaskItem& operator[](int index) const { return GetItem(index); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Returns null when the task cannot be activated, so test the result. CreateNewItem raises
  // instead.
  TTaskItem* ActivateTask(const std::u16string& name);
  TTaskItem* CreateNewItem(const std::u16string& name);
  void DeleteTask(const std::u16string& name);
  std::u16string TargetComputer();
  void SetTargetComputer(const std::u16string& name);
  // Stores the path without checking it or reloading the list; the next Refresh reads the new
  // folder.
  void SetVistaSelectedFolder(const TaskFolderInfo& folder) { CurrentFolderPath = folder.path; }

  // Here and in the folder calls below, an empty optional means 1.0 mode, which has no folders. A
  // 2.0 call that fails raises instead.
  std::optional<TaskFolderInfo> VistaRootFolder();
  std::optional<std::vector<TaskFolderInfo>> VistaRootFolders();
  std::optional<TaskFolderInfo> CreateFolder(const std::u16string& path);
  void DeleteFolder(const std::u16string& path, bool recursive);
  bool FolderExists(const std::u16string& path);
  std::optional<std::vector<TaskFolderInfo>> GetSubFolders(const std::u16string& path);
  std::optional<TaskFolderInfo> RenameFolder(const std::u16string& path, const std::u16string& newName);

  static std::u16string AddJobExtension(const std::u16string& name);
  static std::u16string RemoveJobExtension(const std::u16string& name);
  static bool HasJobExtension(const std::u16string& name);

  // This and the next two return borrowed pointers, null where no port was supplied. A pointer
  // that is not null does not mean connected.
  TaskService2Port* Service2() const { return ports_.v2.get(); }
  TaskService1Port* Service1() const { return ports_.v1.get(); }
  EventSourcePort* Events() const { return ports_.events.get(); }
  bool Connected1() const { return ports_.v1 && connected1_; }
  // The port test is what lets Need2 dereference ports_.v2 without a check of its own.
  bool Connected2() const { return ports_.v2 && connected2_; }

 private:
  // On a hit, index is the match; on a miss, it is the place to insert the name. Callers insert at
  // that index, so the list must not change in between.
  bool FindItem(const std::u16string& name, int& index) const;
  void Sort();
  std::u16string LookupName(const std::u16string& name) const;
  TaskService2Port& Need2();
  void AddItem(std::unique_ptr<TTaskItem> item);
  void DeleteFolderContents(const std::u16string& path);
  void MoveFolderContents(const std::u16string& source, const std::u16string& target);

  // Declared before FItems: members are destroyed in reverse order, so items can never outlive the
  // ports.
  SchedulerPorts ports_;
  bool connected1_ = false, connected2_ = false;
  // Holding items by unique_ptr keeps their addresses fixed while inserts and sorting move the
  // entries, so pointers returned earlier stay usable.
  std::vector<std::unique_ptr<TTaskItem>> FItems;
  bool FVistaOrLater;
};

// Folder path helpers.
std::u16string ExtractParentFolderPath(const std::u16string& path);
std::u16string ExtractFolderName(const std::u16string& path);

}  // namespace vr::tasks
