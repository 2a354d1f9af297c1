// The task properties dialog's logic, for both interfaces. Under 2.0 it edits a
// working copy of the task (actions added or deleted in the grid included) and
// OK saves the task whenever it is pressed; under 1.0 the work item is itself a
// copy until it is saved, and OK saves it when it changed. OK writes only the
// values the user changed (and the shown trigger); Cancel leaves the task as it
// was.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tasks/action_records.hpp"
#include "tasks/task_dialog_support.hpp"

namespace vr::tasks {

// A duration list entry as ISO 8601 ("1 hour" PT1H, "90 days" P90D, "Immediately" PT0S).
std::u16string GetTimeString(const std::u16string& entry);
// The first entry standing for the same minutes as the duration, or -1.
int GetTimeIndex(const std::vector<std::u16string>& entries, const std::u16string& duration, bool includesZero);

class PropsDlgView : public virtual DialogMessages {
 public:
  virtual int SelectAction() = 0;  // the action choice's modal result (1, 6, 14, -1, Cancel)
  virtual bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup) = 0;
  virtual bool EditSchedules1() = 0;  // the 1.0 property sheet; True when it saved changes
  virtual TDateTime Today();          // the local date (the system clock's)
};

// The schedule panel of one trigger.
struct TriggerPanel {
  int panel = -1;  // -1 none, 0 once, 1 daily, 2 weekly, 3 monthly, 4 delay
  TDateTime date = 0, time = 0;
  bool everyDay = true;
  int dailyInterval = 1, weekInterval = 1;
  uint16_t weekDays = 0;  // bit 0 Sunday
  bool monthlyByDate = true;
  uint16_t months = 0;
  uint32_t monthDays = 0;  // bit 0 the 1st
  uint8_t weeks = 0;       // bit 0 first ... bit 4 last
  uint8_t dowDays = 0;
  int delayMinutes = 0;
  bool operator==(const TriggerPanel&) const = default;
};

struct ActionPanel {  // the detail panel of the selected action
  std::u16string execName, execParams, execWorkDir;
  std::u16string mailFrom, mailTo, mailSubject, mailMessage, mailServer;
  std::u16string msgTitle, msgText;
};

struct PropsDlgForm {
  bool vista = true;
  std::u16string caption;
  // Task (1.0).
  std::u16string taskName, applicationName, parameters, workDir, creator;
  // Task (2.0): the actions grid and the panel of the selected row.
  struct Row {
    std::u16string kind, details;
  };
  std::vector<Row> actionRows;
  int actionRow = -1;
  ActionPanel action;
  bool highestVisible = false, highestEnabled = false, highest = false;
  // Schedule.
  std::u16string lastRun, nextRun;
  std::vector<std::u16string> schedules;
  int schedule = -1;
  TriggerPanel trigger;
  // Settings (1.0).
  std::array<bool, 12> flags{};
  int idleMinutes = 0, deadlineMinutes = 0, priority = 1;
  // Settings (2.0).
  std::array<bool, 13> vistaFlags{};
  ChoiceList idle{{u"1 minute", u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes", u"1 hour"}, 3};
  ChoiceList idleWait{{u"0 minutes", u"1 minute", u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes",
                       u"1 hour", u"2 hours"},
                      4};
  ChoiceList restartTime{{u"1 minute", u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes", u"1 hour"}, 3};
  int restartCount = 0;
  ChoiceList stopRunning{{u"1 hour", u"2 hours", u"4 hours", u"8 hours", u"12 hours", u"1 day", u"3 days"}, 4};
  ChoiceList deleteAfter{{u"Immediately", u"30 days", u"90 days", u"180 days", u"365 days"}, 2};
  // Custom.
  std::u16string comments, data;
};

inline constexpr int kDelayMinutesMax = 10000;

// The refusal of a user without a password for a task that runs whether the
// user is logged on or not (both properties windows and the XML import).
inline constexpr char16_t kPasswordNeeded[] =
    u"A task that runs whether the user is logged on or not needs the account's password.";

// A user named without a password for a task that is to run whether the user
// is logged on or not: registered so, the task would get the user's
// interactive token and run only while the user is logged on. The system
// account (an empty name) and the service accounts need no password.
bool PasswordMissing(const std::u16string& user, const std::u16string& password);

// The account a properties window's OK registers the task with, when the user
// chose one: a group by its name, or a user (empty: the system account) with
// the password (empty: the user's interactive token).
struct ChosenAccount {
  bool group = false;
  std::u16string name, password;
};

// A user without a password (`PasswordMissing`) for a task whose logon is S4U:
// such a task runs whether the user is logged on or not without a stored
// password, so it keeps its S4U logon for that user instead of being refused
// or turned into the user's interactive token.
bool KeepsS4ULogon(TTaskLogonType logon, const std::u16string& user, const std::u16string& password);

// Registers the task with the S4U logon for the user: the principal names the
// user (no group), and the Task Scheduler is given the user without a
// password. The task's logon type must already be S4U.
void RegisterS4U(TTaskItem& task, const std::u16string& user);

// OK of both properties windows under 2.0: saves whenever it is pressed, also
// with nothing changed. The working copy goes back to the task, which is then
// registered: with the chosen account, or without one under the account and
// logon it has (SYSTEM, S4U and a group keep theirs; a password logon takes
// the password the task holds, and the Task Scheduler may refuse it). A user
// chosen without a password for an S4U task keeps the S4U logon
// (`KeepsS4ULogon`, `RegisterS4U`). A refusal raises and leaves the task's
// definition as it was.
void SaveEditedTask(TaskWorkCopy& work, const ChosenAccount* account);

class PropsDlgPresenter {
 public:
  PropsDlgPresenter(TTaskItem& task, PropsDlgView& view);
  ~PropsDlgPresenter();
  PropsDlgForm form;

  // Enable rules.
  bool RestartEnabled() const { return form.restartTime.index >= 0; }
  bool StopEnabled() const { return form.stopRunning.index >= 0; }
  bool DeleteEnabled() const { return form.deleteAfter.index >= 0; }
  bool IdleListsEnabled() const { return form.vistaFlags[6]; }
  // Items 7 ("Stop on idle end") and 8 ("Restart if the idle resume") follow item 6.
  bool VistaFlagEnabled(int item) const { return (item != 7 && item != 8) || IdleListsEnabled(); }
  bool IdleMinutesEnabled() const { return form.flags[5]; }     // 1.0
  bool DailyIntervalEnabled() const { return !form.trigger.everyDay; }
  bool ActionPanelVisible(int kind) const;  // 0 exec, 6 e-mail, 7 message

  // The three settings boxes: checking selects an entry, unchecking none.
  void CheckTaskFails(bool checked) { form.restartTime.index = checked ? 3 : -1; }
  void CheckStopRunning(bool checked) { form.stopRunning.index = checked ? 3 : -1; }
  void CheckDeleteAfter(bool checked) { form.deleteAfter.index = checked ? 3 : -1; }

  void SelectSchedule(int index);  // the shown panel's edits are kept for OK
  void SelectActionRow(int row);   // the shown action's edits are kept for OK
  bool AddAction();
  bool DeleteAction();
  void EditSchedules();  // 1.0: the property sheet, then the schedule list again
  // The schedule tab from the task: run times, schedule list, the first trigger's panel.
  void ReadSchedule();

  // OK writes and saves; false when the window stays open (the account editor
  // was left with a user and no password: the task is as it was).
  bool Ok();
  void Cancel();

 private:
  TriggerPanel ReadPanel(int index);
  void WritePanel(int index, const TriggerPanel& p);
  void LoadActionPanel();
  void StoreActionPanel();
  TTaskItem& Edited() { return work_ ? work_->Item() : task_; }

  TTaskItem& task_;
  PropsDlgView& view_;
  std::unique_ptr<TaskWorkCopy> work_;  // 2.0
  PropsDlgForm initial_;
  std::vector<TriggerPanel> panels_, initialPanels_;
  std::vector<std::unique_ptr<TActionRecord>> actions_;
  std::vector<int> actionKinds_;
  std::vector<std::unique_ptr<TActionRecord>> deleted_;
};

}  // namespace vr::tasks
