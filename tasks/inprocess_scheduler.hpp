// The in-process Task Scheduler: our own model of the Task Scheduler's rules,
// used by the tests and wherever the platform cannot do the job.
//  - 2.0: folders are directories under a root folder; each registered task is a
//    task XML file "<name>.xml" (UTF-16 with BOM) in its folder's directory.
//    Names compare ignoring case. Passwords are checked for presence and kept
//    nowhere: not in a file, not in memory after the call. The caller's rights
//    are those IsUserAdmin answers: without administrator rights a task that
//    asks for the highest run level is refused with "access denied".
//  - 1.0: work items in memory, edited on a copy until saved, as ITask does.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "tasks/scheduler_ports.hpp"

namespace vr::tasks {

class InProcessTaskService2 : public TaskService2Port, public std::enable_shared_from_this<InProcessTaskService2> {
 public:
  explicit InProcessTaskService2(std::filesystem::path root);

  void Connect(const std::u16string& server) override;
  void Disconnect() override { connected_ = false; }
  bool Connected() override { return connected_; }
  std::u16string TargetServer() override;
  TaskFolderInfo GetFolder(const std::u16string& path) override;
  TaskFolderInfo CreateFolder(const std::u16string& path) override;
  void DeleteFolder(const std::u16string& path) override;
  std::vector<TaskFolderInfo> GetFolders(const std::u16string& path) override;
  std::vector<RegisteredTaskRef> GetTasks(const std::u16string& folder, bool includeHidden) override;
  RegisteredTaskRef GetTask(const std::u16string& folder, const std::u16string& name) override;
  RegisteredTaskRef RegisterTask(const std::u16string& folder, const std::u16string& name, const std::u16string& xml,
                                 int32_t flags, const std::u16string& user, const std::u16string& password,
                                 int32_t logonType) override;
  void DeleteTask(const std::u16string& folder, const std::u16string& name) override;
  void LoadDefinitionXml(const std::u16string& xml) override;

  // Test hooks.
  std::function<TDateTime()> clock;                // "now" for run times (default: the system clock)
  std::u16string computerName = u"LOCALHOST";
  int registrations = 0;                            // registrations accepted so far
  // Who a task runs as, as the last registration left it: the user and whether
  // credentials were given (never the password itself).
  struct Account {
    std::u16string user;
    bool credentialsStored = false;
  };
  std::map<std::u16string, Account> accounts;  // by lower-case task path
  // Passwords refused as wrong ones, as the system refuses a wrong password.
  std::set<std::u16string> wrongPasswords;
  struct RunRecord {
    TDateTime lastRun = 0;
    int32_t lastResult = 0x41303;  // SCHED_S_TASK_HAS_NOT_RUN
    int runs = 0;
  };
  std::map<std::u16string, RunRecord> runs;  // by lower-case task path

  std::filesystem::path Root() const { return root_; }
  // The file of a task, or an empty path when there is none.
  std::filesystem::path TaskFile(const std::u16string& folder, const std::u16string& name) const;

 private:
  friend class InProcessRegisteredTask;
  std::filesystem::path FolderDir(const std::u16string& path, bool mustExist, std::u16string* canonical) const;
  RegisteredTaskRef MakeTask(const std::u16string& folderPath, const std::u16string& name);
  void NeedConnection() const;

  std::filesystem::path root_;
  bool connected_ = false;
};

class InProcessTaskService1 : public TaskService1Port {
 public:
  InProcessTaskService1();
  ~InProcessTaskService1() override;
  void Connect() override { connected_ = true; }
  void Disconnect() override { connected_ = false; }
  bool Connected() override { return connected_; }
  std::vector<std::u16string> Enum() override;
  std::unique_ptr<WorkItemPort> Activate(const std::u16string& name) override;
  std::unique_ptr<WorkItemPort> NewWorkItem(const std::u16string& name) override;
  void Delete(const std::u16string& name) override;
  std::u16string TargetComputer() override { return u"\\\\" + computer_; }
  void SetTargetComputer(const std::u16string& name) override;

  struct WorkItemData;

 private:
  friend class InProcessWorkItem;
  std::map<std::u16string, std::shared_ptr<WorkItemData>> items_;  // by lower-case file name
  bool connected_ = false;
  std::u16string computer_ = u"LOCALHOST";
};

class InProcessSchedulerService : public SchedulerServicePort {
 public:
  bool running = true;
  bool startable = true;
  bool StartScheduler() override {
    if (!running && startable) running = true;
    return running;
  }
  bool SchedulerServiceRunning() override { return running; }
};

// Ports of the in-process scheduler over a root folder.
SchedulerPorts MakeInProcessPorts(const std::filesystem::path& root);

}  // namespace vr::tasks
