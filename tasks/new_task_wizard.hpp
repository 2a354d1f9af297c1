// The new task wizard's logic: its six pages, what each page asks for before Next
// is enabled, and what the wizard builds and registers. The window binds its
// controls to NewTaskWizardFields and calls Next, Back, Finish and Cancel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.hpp"
#include "platform/exceptions.hpp"
#include "tasks/secret.hpp"
#include "tasks/task_scheduler.hpp"

namespace vr::tasks {

enum class TWizardPage { wpStart, wpCustomData, wpTaskName, wpTriggerDetails, wpAccountInfo, wpFinished };

// The trigger-detail panel shown on the details page.
enum class TWizardDetailPanel { dpNone, dpOneTimeOnly, dpDaily, dpWeekly, dpMonthly, dpEvent };

namespace wizard_text {
inline constexpr char kCaption[] = "Scheduled task wizard";
inline constexpr char kStartLabel[] = "This wizard helps you to schedule a task for %s.";
inline constexpr char kCommentsPlaceholder[] = "Type your comments here...";
inline constexpr char kNeedActionType[] = "Please specify action for the task type!";
inline constexpr char kReplaceQuestion[] = "A task with the name %s already exists.  Do you want to replace it?";
inline constexpr char kAdvancedCaption[] = "%s Properties";
inline constexpr char kNext[] = "&Next >";
inline constexpr char kFinish[] = "&Finish";
}  // namespace wizard_text

// What the wizard asks of its window.
class NewTaskWizardHost {
 public:
  virtual ~NewTaskWizardHost() = default;
  virtual bool ConfirmReplace(const std::u16string& question) = 0;  // Yes / No
  virtual void ShowError(const std::u16string& text) = 0;
  // A failure of the task library or of the Task Scheduler during a step.
  virtual void ShowException(const vr::Exception& e) = 0;
  // Task Scheduler 1.0: the work item's schedule and settings pages.
  virtual void DisplayTaskPages(TTaskItem& task, const std::u16string& caption) = 0;
};

// The values of the wizard's controls.
struct NewTaskWizardFields {
  // custom data
  bool confirmApplication = false;  // rbtApplication (2.0)
  std::u16string applicationName, parameters, workDir, creator, comments;
  bool highestPrivileges = false;
  // task name
  std::u16string taskName;
  int triggerIndex = 0;  // -1: none selected
  bool specificUser = false;  // RadioButton8 ("Specific User"), else "Any User"
  std::u16string user;
  bool localComputer = false;  // RadioButton10 ("Local computer"), else "Remote computer"
  // trigger details
  TDateTime startTimeOnce = 0, startDateOnce = 0;
  TDateTime startTimeDaily = 0, startDateDaily = 0;
  bool everyDay = true;  // rbEveryDay, else rbEvery
  int intervalDaily = 1;
  TDateTime startTimeWeekly = 0;
  int weekInterval = 1;
  uint16_t weekDays = 0;  // Sunday 1 ... Saturday 64
  TDateTime startTimeMonthly = 0;
  bool monthlyDow = false;  // rbMonthlyDow, else rbMonthlyDate
  int monthDay = 1;
  int whichWeek = 0;   // First ... Last
  int dayOfWeek = 0;   // Sunday ... Saturday
  uint16_t months = 0;  // Jan 1 ... Dec 2048
  std::u16string eventSubscription, eventQueries;
  // account
  std::u16string account;
  SecretString password1, password2;
};

struct NewTaskWizardEnvironment {
  std::u16string applicationTitle;
  std::u16string executablePath;
  std::u16string userName;
  TDateTime now = 0;
};

class TNewTaskWizard {
 public:
  TNewTaskWizard(TTaskScheduler& scheduler, NewTaskWizardHost& host, NewTaskWizardEnvironment env);
  ~TNewTaskWizard();
  TNewTaskWizard(const TNewTaskWizard&) = delete;
  TNewTaskWizard& operator=(const TNewTaskWizard&) = delete;

  NewTaskWizardFields& Fields() { return f_; }
  const NewTaskWizardFields& Fields() const { return f_; }
  TWizardPage Page() const { return page_; }
  bool Vista() const { return vista_; }

  // The entries of the trigger-kind list (thirteen under 2.0, the seven whose
  // kinds 1.0 knows under 1.0) and the kind the current choice stands for.
  const std::vector<std::u16string>& TriggerEntries() const { return entries_; }
  TTriggerType SelectedTriggerType() const;
  TWizardDetailPanel DetailPanel() const;

  std::u16string StartText() const;
  bool VistaTaskTypeVisible() const { return vistaTaskTypeVisible_; }
  bool UserGroupVisible() const;      // GroupBox1
  bool ComputerGroupVisible() const;  // GroupBox2
  bool HighestPrivilegesVisible() const { return vista_; }
  bool HighestPrivilegesEnabled() const;
  bool AdvancedVisible() const { return !vista_; }
  bool CanGoBack() const { return page_ != TWizardPage::wpStart; }
  bool CanGoNext() const;
  std::u16string NextCaption() const;
  std::u16string SummaryName() const { return summaryName_; }
  std::u16string SummaryTrigger() const { return summaryTrigger_; }

  // The confirmation of the action kind (2.0): hides the panel that asks for it.
  void ConfirmApplication(bool checked);
  void Next();  // on the finish page: Finish
  void Back();
  // Saves the task. False (with the failure shown) keeps the wizard open and
  // the scheduler as it was.
  bool Finish();
  // Drops the task built so far: nothing is registered.
  void Cancel();
  void Advanced();
  bool Finished() const { return finished_; }
  // The task that Finish saved (none before).
  TTaskItem* Task() const { return finished_ ? task_ : nullptr; }

 private:
  TTriggerType KindOfEntry(int index) const;
  bool KindSkipsDetails(TTriggerType t) const;
  void LeaveTaskName();
  void LeaveDetails();
  void LeaveAccount();
  bool CreateOrReuseTask();
  void FillTask();
  void DropTask();
  void RefreshSummary();
  TDateTime Today() const;

  TTaskScheduler& scheduler_;
  NewTaskWizardHost& host_;
  NewTaskWizardEnvironment env_;
  NewTaskWizardFields f_;
  std::vector<std::u16string> entries_;
  TWizardPage page_ = TWizardPage::wpStart;
  bool vista_;
  bool vistaTaskTypeVisible_ = false;
  TTaskItem* task_ = nullptr;  // FTask: owned by the scheduler's list
  TTriggerType triggerType_ = TTriggerType::ttOnce;
  std::u16string accountToSet_;
  SecretString passwordToSet_;
  std::u16string summaryName_, summaryTrigger_;
  bool finished_ = false;
};

// The parameters a task of this program gets: the typed parameters and the task
// name as one more argument, quoted by the command-line rules; other programs get
// the typed parameters as they are.
std::u16string WizardTaskParameters(const std::u16string& program, const std::u16string& executablePath,
                                    const std::u16string& parameters, const std::u16string& taskName);

}  // namespace vr::tasks
