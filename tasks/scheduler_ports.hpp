// What the task library needs from the Task Scheduler: one port for the 2.0
// interface (folders and registered tasks, exchanged as task XML), one for the
// 1.0 interface (work items), and the service control of the "Schedule" service.
// Failures cross the ports as EOleSysError with the result code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.hpp"

namespace vr::tasks {

// An interface identifier, laid out as the platform's GUID.
struct TInterfaceId {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0, Data3 = 0;
  uint8_t Data4[8] = {};
};
static_assert(sizeof(TInterfaceId) == 16, "an interface identifier is 16 bytes");

// The answer of a platform object without interfaces to offer: E_NOINTERFACE.
inline constexpr int32_t kResultNoInterface = static_cast<int32_t>(0x80004002);

// ---- Task Scheduler 2.0 ----

struct TaskFolderInfo {
  std::u16string name;  // "\" for the root
  std::u16string path;  // "\" or "\A\B"
};

class RegisteredTaskPort {  // one registered task
 public:
  virtual ~RegisteredTaskPort() = default;
  virtual std::u16string Name() = 0;
  virtual std::u16string Path() = 0;
  virtual std::u16string Xml() = 0;  // the task's definition
  virtual int32_t State() = 0;       // TASK_STATE
  virtual int32_t LastTaskResult() = 0;
  virtual TDateTime LastRunTime() = 0;
  virtual TDateTime NextRunTime() = 0;
  virtual void Run(const std::u16string& parameters) = 0;
  virtual std::vector<SystemTime> GetRunTimes(const SystemTime& begin, const SystemTime& end, uint32_t count) = 0;
  // The platform object's QueryInterface: a result code, and the interface in *out
  // (a reference the caller releases) when it succeeds.
  virtual int32_t QueryInterface(const TInterfaceId&, void** out) {
    *out = nullptr;
    return kResultNoInterface;
  }
};
using RegisteredTaskRef = std::shared_ptr<RegisteredTaskPort>;

// Registration flags and logon types of the 2.0 interface.
inline constexpr int32_t kTaskCreate = 2, kTaskUpdate = 4, kTaskCreateOrUpdate = 6;

class TaskService2Port {
 public:
  virtual ~TaskService2Port() = default;
  virtual void Connect(const std::u16string& server) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() = 0;
  virtual std::u16string TargetServer() = 0;
  // Folders by full path; a missing folder raises.
  virtual TaskFolderInfo GetFolder(const std::u16string& path) = 0;
  virtual TaskFolderInfo CreateFolder(const std::u16string& path) = 0;
  virtual void DeleteFolder(const std::u16string& path) = 0;
  virtual std::vector<TaskFolderInfo> GetFolders(const std::u16string& path) = 0;
  virtual std::vector<RegisteredTaskRef> GetTasks(const std::u16string& folder, bool includeHidden) = 0;
  virtual RegisteredTaskRef GetTask(const std::u16string& folder, const std::u16string& name) = 0;
  // The password is handed on to the Task Scheduler and kept nowhere else.
  virtual RegisteredTaskRef RegisterTask(const std::u16string& folder, const std::u16string& name,
                                         const std::u16string& xml, int32_t flags, const std::u16string& user,
                                         const std::u16string& password, int32_t logonType) = 0;
  virtual void DeleteTask(const std::u16string& folder, const std::u16string& name) = 0;
  // Hands task XML to a new definition of the Task Scheduler's own, as setting its
  // XML text does: XML it rejects raises here, with the Task Scheduler's result
  // code and text. The default takes any text (a scheduler with nothing to check).
  virtual void LoadDefinitionXml(const std::u16string& xml) { (void)xml; }
};

// ---- Task Scheduler 1.0 ----

struct TaskTrigger1 {  // the TASK_TRIGGER record
  uint16_t cbTriggerSize = 48;
  uint16_t Reserved1 = 0;
  uint16_t wBeginYear = 0, wBeginMonth = 0, wBeginDay = 0;
  uint16_t wEndYear = 0, wEndMonth = 0, wEndDay = 0;
  uint16_t wStartHour = 0, wStartMinute = 0;
  uint32_t MinutesDuration = 0, MinutesInterval = 0, rgFlags = 0, TriggerType = 0;
  // The union, as its 8 bytes seen through its views.
  struct Daily {
    uint16_t DaysInterval;
  };
  struct Weekly {
    uint16_t WeeksInterval, rgfDaysOfTheWeek;
  };
  struct MonthlyDate {
    uint32_t rgfDays;
    uint16_t rgfMonths;
  };
  struct MonthlyDOW {
    uint16_t wWhichWeek, rgfDaysOfTheWeek, rgfMonths;
  };
  union Union {
    Daily Daily_;
    Weekly Weekly_;
    MonthlyDate MonthlyDate_;
    MonthlyDOW MonthlyDOW_;
    uint8_t raw[8];
  } Type{};
  uint16_t Reserved2 = 0;
  uint16_t wRandomMinutesInterval = 0;
};
inline constexpr uint32_t kTriggerFlagHasEndDate = 1, kTriggerFlagKillAtDurationEnd = 2, kTriggerFlagDisabled = 4;

class WorkItemPort {  // one activated work item (ITask)
 public:
  virtual ~WorkItemPort() = default;
  virtual std::u16string Comment() = 0;
  virtual void SetComment(const std::u16string& v) = 0;
  virtual std::u16string Creator() = 0;
  virtual void SetCreator(const std::u16string& v) = 0;
  virtual uint32_t Flags() = 0;
  virtual void SetFlags(uint32_t v) = 0;
  virtual uint32_t Priority() = 0;
  virtual void SetPriority(uint32_t v) = 0;
  virtual uint32_t MaxRunTime() = 0;
  virtual void SetMaxRunTime(uint32_t ms) = 0;
  virtual void IdleWait(uint16_t& idleMinutes, uint16_t& deadlineMinutes) = 0;
  virtual void SetIdleWait(uint16_t idleMinutes, uint16_t deadlineMinutes) = 0;
  virtual bool IsDirty() = 0;
  virtual uint32_t ExitCode() = 0;
  virtual int32_t Status() = 0;  // the SCHED_S_ code
  virtual SystemTime MostRecentRunTime() = 0;
  virtual SystemTime NextRunTime() = 0;
  virtual std::vector<SystemTime> GetRunTimes(const SystemTime& begin, const SystemTime* end, uint16_t count) = 0;
  virtual uint16_t TriggerCount() = 0;
  virtual TaskTrigger1 GetTrigger(uint16_t index) = 0;
  virtual void SetTrigger(uint16_t index, const TaskTrigger1& t) = 0;
  virtual uint16_t CreateTrigger() = 0;
  virtual void DeleteTrigger(uint16_t index) = 0;
  virtual std::u16string TriggerString(uint16_t index) = 0;
  virtual void Run() = 0;
  virtual void Terminate() = 0;
  virtual void Save(const std::u16string& fileName) = 0;  // empty: the current file
  virtual std::u16string CurFile() = 0;
  // The work item's program, account and data.
  virtual std::u16string ApplicationName() = 0;
  virtual void SetApplicationName(const std::u16string& v) = 0;
  virtual std::u16string Parameters() = 0;
  virtual void SetParameters(const std::u16string& v) = 0;
  virtual std::u16string WorkingDirectory() = 0;
  virtual void SetWorkingDirectory(const std::u16string& v) = 0;
  virtual std::u16string AccountInformation() = 0;  // raises when no account is set
  // hasPassword False passes no password at all (an empty account: the system account).
  virtual void SetAccountInformation(const std::u16string& account, const std::u16string& password,
                                     bool hasPassword) = 0;
  virtual std::vector<uint8_t> WorkItemData() = 0;
  virtual void SetWorkItemData(const std::vector<uint8_t>& data) = 0;  // at most 65535 bytes
  virtual void EditWorkItem() = 0;
  // The platform work item's QueryInterface: a result code, and the interface in
  // *out (a reference the caller releases) when it succeeds.
  virtual int32_t QueryInterface(const TInterfaceId&, void** out) {
    *out = nullptr;
    return kResultNoInterface;
  }
};

class TaskService1Port {
 public:
  virtual ~TaskService1Port() = default;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() = 0;
  virtual std::vector<std::u16string> Enum() = 0;  // work-item file names with ".job"
  // None when there is no such work item (an answer, not an error).
  virtual std::unique_ptr<WorkItemPort> Activate(const std::u16string& name) = 0;
  virtual std::unique_ptr<WorkItemPort> NewWorkItem(const std::u16string& name) = 0;
  virtual void Delete(const std::u16string& name) = 0;
  virtual std::u16string TargetComputer() = 0;
  virtual void SetTargetComputer(const std::u16string& name) = 0;
};

// ---- The "Schedule" service ----

class SchedulerServicePort {
 public:
  virtual ~SchedulerServicePort() = default;
  virtual bool StartScheduler() = 0;  // true: it runs, or its start was accepted
  virtual bool SchedulerServiceRunning() = 0;
};

class EventSourcePort;

struct SchedulerPorts {
  std::shared_ptr<EventSourcePort> events;  // the run history
  std::shared_ptr<TaskService2Port> v2;
  std::shared_ptr<TaskService1Port> v1;
  std::shared_ptr<SchedulerServicePort> service;
  bool vistaOrLater = true;  // the platform has the 2.0 interface
};

}  // namespace vr::tasks
