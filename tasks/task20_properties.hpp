// The Task Scheduler 2.0 properties dialog's logic. It edits a working copy of
// the task; OK writes what the user changed and saves the task whenever it is
// pressed, Cancel leaves the task as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tasks/action_records.hpp"
#include "tasks/task_dialog_support.hpp"

namespace vr::tasks {

class Task20View : public virtual DialogMessages {
 public:
  virtual bool EditTrigger(TTrigger& trigger) = 0;
  virtual bool EditAction(std::unique_ptr<TActionRecord>& record, bool isNew) = 0;
  virtual bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup) = 0;
  virtual std::vector<std::u16string> NetworkProfiles() = 0;
};

struct Task20Form {
  std::u16string caption, name, location, author, description, userGroupName;
  bool runOnLoggedOn = false, runWhetherLogged = false, logonChoiceEnabled = true;
  bool runWithHighest = false, hidden = false;
  int configureFor = 2;
  // Conditions.
  bool startOnIdleOnly = false;
  ChoiceList idleMinutesStart{{u"1 minute", u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes", u"1 hour"}, 2};
  ChoiceList waitForIdle{{u"Do not wait", u"1 minute", u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes",
                          u"1 hour", u"2 hours"},
                         6};
  bool stopIfCeasesIdle = false, restartIfIdleResume = false;
  bool startOnACPower = false, stopOnBattery = false, wakePC = false;
  bool startOnlyOnNetwork = false, networkChangeable = true;
  ChoiceList networks;
  // Settings.
  bool allowRunOnDemand = false, runAsSoonAsPossible = false;
  bool restartIfFails = false;
  ChoiceList restartAttempt{
      {u"1 minute", u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes", u"1 hour", u"2 hours"}, 0};
  int restartAttempts = 3;
  bool stopIfRunningLonger = false;
  ChoiceList stopIfRunning{{u"1 hour", u"2 hours", u"4 hours", u"8 hours", u"12 hours", u"1 day", u"3 days"}, 0};
  bool forceToStop = false;
  bool deleteNonScheduled = false;
  ChoiceList deleteNotScheduled{{u"Immediately", u"30 days", u"90 days", u"180 days", u"365 days"}, 0};
  int newInstance = 2;
  bool operator==(const Task20Form&) const = default;
};

struct Task20TriggerRow {
  std::u16string kind, details, status;
  TTrigger* trigger;
};

inline constexpr int kRestartAttemptsMax = 999;

const std::u16string& TriggerKindCaption(TTriggerType type);

class Task20PropertiesPresenter {
 public:
  Task20PropertiesPresenter(TTaskItem& task, Task20View& view);
  ~Task20PropertiesPresenter();
  Task20Form form;
  std::vector<Task20TriggerRow> triggers;
  std::vector<std::unique_ptr<TActionRecord>> actions;  // one per row of the actions list

  // Enable rules.
  bool IdleControlsEnabled() const { return form.startOnIdleOnly; }
  bool RestartIfIdleResumeEnabled() const { return form.startOnIdleOnly && form.stopIfCeasesIdle; }
  bool StopOnBatteryEnabled() const { return form.startOnACPower; }
  bool NetworkListEnabled() const { return form.networkChangeable && form.startOnlyOnNetwork; }
  bool RestartControlsEnabled() const { return form.restartIfFails; }
  bool StopListEnabled() const { return form.stopIfRunningLonger; }
  bool DeleteListEnabled() const { return form.deleteNonScheduled; }
  static std::u16string ActionRowKind(const TActionRecord& r) { return ActionKindCaption(r.type_); }
  static std::u16string ActionRowDetails(const TActionRecord& r) { return ActionDetails(r); }

  // Commands (row: 0-based; out of range does nothing).
  bool EditTriggerRow(int row);
  bool DeleteTriggerRow(int row);  // asks first
  bool NewAction();
  bool EditActionRow(int row);
  bool DeleteActionRow(int row);  // asks first
  void ChangeAccount();
  // OK: false when the window stays open (the account was not given); a
  // registration the Task Scheduler refuses raises, the task as it was.
  bool Ok();

 private:
  TTaskItem& task_;
  Task20View& view_;
  TaskWorkCopy work_;
  Task20Form initial_;
  std::vector<std::unique_ptr<TActionRecord>> deleted_;
  std::vector<TTrigger*> deletedTriggers_;
  bool actionsChanged_ = false;
  std::u16string account_;  // chosen with "Change User or Group...", empty when unchanged
  SecretString password_;
  bool accountChanged_ = false;
};

}  // namespace vr::tasks
