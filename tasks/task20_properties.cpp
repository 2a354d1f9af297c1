/*
 * Loads a task into a plain form and two row lists, lets the commands change those, and on OK
 * carries the differences into the working copy and saves it. The constructor fills the form and
 * then keeps a snapshot of it, and Ok compares the two to decide what to write. Trigger rows point
 * into the copy, and deletions are only queued until Ok applies them. A newly chosen account stays
 * beside the form, its password in a SecretString, until a save succeeds or the presenter goes
 * away.
 */
#include "tasks/task20_properties.hpp"

#include <algorithm>

#include "platform/strings.hpp"
#include "tasks/props_dlg.hpp"

namespace vr::tasks {

namespace {
using Path = std::initializer_list<const char*>;
// These lists are initialised straight from braces at namespace scope, so their backing arrays
// live as long as they do. A Path that outlives the braces it was copied from would dangle.
const Path kIdleWait = {"Settings", "IdleSettings", "WaitTimeout"};
const Path kIdleDuration = {"Settings", "IdleSettings", "Duration"};
const Path kNetworkName = {"Settings", "NetworkSettings", "Name"};
const Path kRestartInterval = {"Settings", "RestartOnFailure", "Interval"};
const Path kRestartCount = {"Settings", "RestartOnFailure", "Count"};
const Path kTimeLimit = {"Settings", "ExecutionTimeLimit"};
const Path kDeleteAfter = {"Settings", "DeleteExpiredTaskAfter"};

// An empty value removes the element instead of leaving an empty one behind, so "not set" has one
// form in the XML.
void SetTextIfChanged(TaskDefinition& d, Path path, const std::u16string& v) {
  if (d.Text(path) == v) return;
  if (v.empty())
    d.Remove(path);
  else
    d.SetText(path, v);
}
}  // namespace

const std::u16string& TriggerKindCaption(TTriggerType type) {
  // Indexed by the numeric value of the type, so the order here must match TTriggerType and a new
  // type needs an entry.
  static const std::u16string captions[] = {
      u"Once",     u"Daily",          u"Weekly",   u"Monthly date",          u"Monthly day of the week",
      u"On idle",  u"At startup",     u"At logon", u"On Session Connect",    u"On Session Disconnect",
      u"On lock",  u"On unlock",      u"At event", u"At task creation/modification"};
  return captions[static_cast<size_t>(type)];
}

Task20PropertiesPresenter::Task20PropertiesPresenter(TTaskItem& task, Task20View& view)
    : task_(task), view_(view), work_(task) {
  TTaskItem& t = work_.Item();
  // A task without a definition does not get this far: TaskWorkCopy throws for it while work_ is
  // being built.
  TaskDefinition& d = *t.GetTaskDefinition();
  Task20Form& f = form;
  std::u16string computer;
  // The computer name only decorates the caption. If it cannot be read, the parentheses stay empty
  // and the dialog still opens.
  try {
    computer = task.TaskScheduler().TargetComputer();
  } catch (const vr::Exception&) {
  }
  f.caption = t.Name() + u" Properties (" + computer + u")";
  f.name = t.Name();
  if (t.RegisteredTask()) f.location = t.TaskLocation();
  f.author = t.Creator();
  f.description = t.Comment();
  f.userGroupName = t.AccountName();
  TTaskLogonType logon = t.TaskLogonType();
  // A group task counts as running only when logged on. A logon type other than these three leaves
  // both flags false, so choosing "whether logged on or not" for it counts as a change in Ok.
  f.runOnLoggedOn = logon == TTaskLogonType::tltInteractiveToken || logon == TTaskLogonType::tltGroup;
  f.runWhetherLogged = logon == TTaskLogonType::tltPassword;
  f.logonChoiceEnabled = logon != TTaskLogonType::tltGroup && logon != TTaskLogonType::tltServiceAccount;
  f.runWithHighest = RunLevelOf(t) == 1;
  f.hidden = t.GetVistaFlag(TTaskVistaFlag::tfvHidden);
  TTaskCompatibility c = t.TaskCompatibility();
  // Any level other than Win10 and Win7 shows as 2. Ok writes the level only when this index
  // changes, so a level the list cannot show survives an edit of other fields.
  f.configureFor = c == TTaskCompatibility::tcCompatibilityWin10 ? 0 : c == TTaskCompatibility::tcCompatibilityWin7 ? 1 : 2;

  TTaskStatus status = TTaskStatus::ts2Unknown;
  // The status belongs to the task, not to a trigger, so all rows show the same one. An
  // unregistered task keeps ts2Unknown.
  if (t.RegisteredTask()) status = t.Status();
  for (int i = 0; i < t.Triggers().Count(); ++i) {
    TTrigger& tr = t.Triggers()[i];
    // The row keeps the address of the copy's own trigger, used later to edit it and to find it
    // for deletion. The copy's trigger list must not be rebuilt while rows still hold these
    // addresses.
    triggers.push_back({TriggerKindCaption(tr.TriggerType()), tr.AsString(), TaskStatusCaption(status), &tr});
  }
  int index = 1;
  for (pugi::xml_node a : d.Actions()) actions.push_back(ReadActionRecord(a, index++));

  f.startOnIdleOnly = t.GetVistaFlag(TTaskVistaFlag::tfvRunOnlyIfIdle);
  if (f.startOnIdleOnly) {
    f.idleMinutesStart.index = GetTimeIndex(f.idleMinutesStart.items, d.Text(kIdleWait, u"PT1H"), false);
    f.waitForIdle.index = GetTimeIndex(f.waitForIdle.items, d.Text(kIdleDuration, u"PT10M"), true);
  }
  f.stopIfCeasesIdle = t.GetVistaFlag(TTaskVistaFlag::tfvStopOnIdleEnd);
  f.restartIfIdleResume = t.GetVistaFlag(TTaskVistaFlag::tfvRestartOnIdle);
  f.startOnACPower = t.GetVistaFlag(TTaskVistaFlag::tfvDisallowStartIfOnBatteries);
  f.stopOnBattery = t.GetVistaFlag(TTaskVistaFlag::tfvStopIfGoingOnBatteries);
  f.wakePC = t.GetVistaFlag(TTaskVistaFlag::tfvWakeToRun);
  std::u16string network = d.Text(kNetworkName);
  f.startOnlyOnNetwork = !network.empty();
  f.networks.items = view.NetworkProfiles();
  // A stored network that is not among the profiles selects nothing here, and Ok then keeps its
  // name as stored.
  for (size_t i = 0; i < f.networks.items.size(); ++i)
    if (f.networks.items[i] == network) f.networks.index = static_cast<int>(i);
  f.networkChangeable = IsUserAdmin();
  f.allowRunOnDemand = t.GetVistaFlag(TTaskVistaFlag::tfvAllowDemandStart);
  f.runAsSoonAsPossible = t.GetVistaFlag(TTaskVistaFlag::tfvStartWhenAvailable);
  std::u16string restart = d.Text(kRestartInterval);
  f.restartIfFails = !restart.empty();
  if (f.restartIfFails) {
    // The count is forced into the range the form allows: a stored 0 shows as 1 and 5000 as 999.
    // The stored value itself stays until the user changes a restart field.
    f.restartAttempts = std::clamp(StrToIntDef(d.Text(kRestartCount), 3), 1, kRestartAttemptsMax);
    f.restartAttempt.index = GetTimeIndex(f.restartAttempt.items, restart, false);
  }
  // An empty limit is the Task Scheduler's default of three days; PT0S is no limit (the box unchecked).
  std::u16string limit = d.Text(kTimeLimit);
  if (limit.empty()) limit = u"PT72H";
  f.stopIfRunningLonger = !SameTextAscii(limit, u"PT0S");
  if (f.stopIfRunningLonger) f.stopIfRunning.index = GetTimeIndex(f.stopIfRunning.items, limit, false);
  f.forceToStop = t.GetVistaFlag(TTaskVistaFlag::tfvAllowHardTerminate);
  std::u16string del = d.Text(kDeleteAfter);
  f.deleteNonScheduled = !del.empty();
  if (f.deleteNonScheduled) f.deleteNotScheduled.index = GetTimeIndex(f.deleteNotScheduled.items, del, true);
  f.newInstance = static_cast<int>(t.TaskInstancesPolicy());
  // Must come last: whatever differs from this snapshot later is taken for a user's edit and
  // written by Ok.
  initial_ = form;
}

// Covers Cancel and a failed save, where Ok did not reach its own wipe.
Task20PropertiesPresenter::~Task20PropertiesPresenter() { password_.Wipe(); }

bool Task20PropertiesPresenter::EditTriggerRow(int row) {
  if (row < 0 || row >= static_cast<int>(triggers.size())) return false;
  // The view changes the copy's trigger in place, so an edit, unlike a deletion, leaves nothing
  // for Ok to apply.
  return view_.EditTrigger(*triggers[static_cast<size_t>(row)].trigger);
}

bool Task20PropertiesPresenter::DeleteTriggerRow(int row) {
  if (row < 0 || row >= static_cast<int>(triggers.size())) return false;
  if (!view_.AskYesNo(u"This will delete the selected trigger! Continue?")) return false;
  // Only the row goes now. The trigger stays in the copy until Ok looks it up by this address,
  // which still identifies it after row numbers have shifted.
  deletedTriggers_.push_back(triggers[static_cast<size_t>(row)].trigger);
  triggers.erase(triggers.begin() + row);
  return true;
}

bool Task20PropertiesPresenter::NewAction() {
  std::unique_ptr<TActionRecord> record;
  if (!view_.EditAction(record, true) || !record) return false;
  record->ActionIndex = -1;
  // An empty OriginalAction marks the record as new; Ok inserts such records and updates the
  // others.
  record->OriginalAction = {};
  actions.push_back(std::move(record));
  actionsChanged_ = true;
  return true;
}

bool Task20PropertiesPresenter::EditActionRow(int row) {
  if (row < 0 || row >= static_cast<int>(actions.size())) return false;
  // The view gets the owning pointer itself, so it can put another record in the row. Ok then goes
  // by that record's OriginalAction.
  return view_.EditAction(actions[static_cast<size_t>(row)], false);
}

bool Task20PropertiesPresenter::DeleteActionRow(int row) {
  if (row < 0 || row >= static_cast<int>(actions.size())) return false;
  if (!view_.AskYesNo(u"This will delete the selected action! Continue?")) return false;
  // The record is kept because its OriginalAction is what Ok needs to remove the action from the
  // definition. It must be moved out before the erase destroys the row.
  deleted_.push_back(std::move(actions[static_cast<size_t>(row)]));
  actions.erase(actions.begin() + row);
  actionsChanged_ = true;
  return true;
}

void Task20PropertiesPresenter::ChangeAccount() {
  // The window starts from the user shown in the form and from a password given earlier in this
  // dialog, if there is one. Nothing reaches the task here.
  std::u16string user = form.userGroupName, password = password_.Reveal();
  bool group = work_.Item().TaskLogonType() == TTaskLogonType::tltGroup;
  bool ok = view_.EditAccount(user, password, group);
  if (ok) {
    account_ = user;
    password_.Assign(password);
    // account_ is empty both before a choice and after choosing SYSTEM, so only this flag tells
    // the two apart.
    accountChanged_ = true;
  }
  // The plain copy is overwritten whether the window was confirmed or cancelled.
  std::fill(password.begin(), password.end(), u'\0');
}

bool Task20PropertiesPresenter::Ok() {
  TTaskItem& t = work_.Item();
  TaskDefinition& d = *t.GetTaskDefinition();
  const Task20Form& f = form;
  const Task20Form& i = initial_;
  bool group = t.TaskLogonType() == TTaskLogonType::tltGroup;

  // A change to "Run whether user is logged on or not" needs an account: the
  // system account, or a user with the password. An S4U task needs no
  // password: given a user without one, it keeps its S4U logon for that user.
  bool toPassword = f.logonChoiceEnabled && f.runWhetherLogged && !i.runWhetherLogged;
  // An account chosen earlier is not asked for again. Declining the window ends OK before anything
  // has been written to the copy.
  if (toPassword && !accountChanged_) {
    ChangeAccount();
    if (!accountChanged_) return false;
  }
  // This test also comes before the first write. The account stays chosen when it fails, so the
  // next OK does not open the account window by itself but comes straight back to this test.
  if (f.logonChoiceEnabled && f.runWhetherLogged && accountChanged_ && !group &&
      PasswordMissing(account_, password_.Reveal()) &&
      !KeepsS4ULogon(t.TaskLogonType(), account_, password_.Reveal())) {
    view_.ShowError(kPasswordNeeded);
    return false;
  }

  // General.
  if (f.description != i.description) t.SetComment(f.description);
  if (f.runWithHighest != i.runWithHighest) SetRunLevel(t, f.runWithHighest ? 1 : 0);
  // Only the switch to the interactive token is written here. The opposite switch needs an account
  // and travels with the one handed to the save below.
  if (f.logonChoiceEnabled && f.runOnLoggedOn && !i.runOnLoggedOn)
    t.SetTaskLogonType(TTaskLogonType::tltInteractiveToken);
  if (f.hidden != i.hidden) t.SetVistaFlag(TTaskVistaFlag::tfvHidden, f.hidden);
  if (f.configureFor != i.configureFor)
    t.SetTaskCompatibility(f.configureFor == 0   ? TTaskCompatibility::tcCompatibilityWin10
                           : f.configureFor == 1 ? TTaskCompatibility::tcCompatibilityWin7
                                                 : TTaskCompatibility::tcCompatibilityVista);
  // Conditions.
  if (f.startOnIdleOnly != i.startOnIdleOnly) t.SetVistaFlag(TTaskVistaFlag::tfvRunOnlyIfIdle, f.startOnIdleOnly);
  // While the idle condition is off, changes to the options below it are not written, in line with
  // IdleControlsEnabled.
  if (f.startOnIdleOnly) {
    // Both lists are what the task gets, touched or not: the page shows them. A
    // duration already standing for the same minutes stays as written.
    auto idleTime = [&](const ChoiceList& list, Path path) {
      // With nothing selected there is no duration to write, so the stored one stays.
      if (list.index < 0) return;
      std::u16string shown = GetTimeString(list.Text()), stored = d.Text(path);
      if (stored.empty() || ISODurationToMinutes(stored) != ISODurationToMinutes(shown)) d.SetText(path, shown);
    };
    idleTime(f.idleMinutesStart, kIdleWait);
    idleTime(f.waitForIdle, kIdleDuration);
    if (f.stopIfCeasesIdle != i.stopIfCeasesIdle) t.SetVistaFlag(TTaskVistaFlag::tfvStopOnIdleEnd, f.stopIfCeasesIdle);
    if (f.restartIfIdleResume != i.restartIfIdleResume)
      t.SetVistaFlag(TTaskVistaFlag::tfvRestartOnIdle, f.restartIfIdleResume);
  }
  if (f.startOnACPower != i.startOnACPower)
    t.SetVistaFlag(TTaskVistaFlag::tfvDisallowStartIfOnBatteries, f.startOnACPower);
  if (f.stopOnBattery != i.stopOnBattery) t.SetVistaFlag(TTaskVistaFlag::tfvStopIfGoingOnBatteries, f.stopOnBattery);
  if (f.wakePC != i.wakePC) t.SetVistaFlag(TTaskVistaFlag::tfvWakeToRun, f.wakePC);
  if (f.networkChangeable && (f.startOnlyOnNetwork != i.startOnlyOnNetwork || f.networks != i.networks)) {
    std::u16string name = f.startOnlyOnNetwork ? f.networks.Text() : u"";
    // Unchecking the box passes an empty name, which removes the element. A checked box with no
    // selection writes nothing, so a stored network missing from the list is not lost.
    if (!f.startOnlyOnNetwork || f.networks.index >= 0) SetTextIfChanged(d, kNetworkName, name);
  }
  // Settings.
  if (f.allowRunOnDemand != i.allowRunOnDemand) t.SetVistaFlag(TTaskVistaFlag::tfvAllowDemandStart, f.allowRunOnDemand);
  if (f.runAsSoonAsPossible != i.runAsSoonAsPossible)
    t.SetVistaFlag(TTaskVistaFlag::tfvStartWhenAvailable, f.runAsSoonAsPossible);
  if (f.restartIfFails != i.restartIfFails || f.restartAttempt != i.restartAttempt ||
      f.restartAttempts != i.restartAttempts) {
    if (!f.restartIfFails) {
      d.Remove({"Settings", "RestartOnFailure"});  // interval and count belong together
    } else if (f.restartAttempt.index >= 0) {
      // A change to either value writes both, so an interval does not end up without a count.
      // Checking the box on a task without restarts and touching nothing else gives "1 minute" and
      // 3 attempts.
      SetTextIfChanged(d, kRestartInterval, GetTimeString(f.restartAttempt.Text()));
      SetTextIfChanged(d, kRestartCount, IntToStr(std::clamp(f.restartAttempts, 1, kRestartAttemptsMax)));
    }
  }
  if (f.stopIfRunningLonger != i.stopIfRunningLonger || f.stopIfRunning != i.stopIfRunning) {
    // "No limit" has to be written out as PT0S: removing the element would bring back the default
    // of three days.
    if (!f.stopIfRunningLonger)
      SetTextIfChanged(d, kTimeLimit, u"PT0S");
    else if (f.stopIfRunning.index >= 0)
      SetTextIfChanged(d, kTimeLimit, GetTimeString(f.stopIfRunning.Text()));
  }
  if (f.forceToStop != i.forceToStop) t.SetVistaFlag(TTaskVistaFlag::tfvAllowHardTerminate, f.forceToStop);
  if (f.deleteNonScheduled != i.deleteNonScheduled || f.deleteNotScheduled != i.deleteNotScheduled) {
    // Here a missing element is what "off" means, so the empty value that removes it is right,
    // unlike for the time limit.
    if (!f.deleteNonScheduled)
      SetTextIfChanged(d, kDeleteAfter, u"");
    else if (f.deleteNotScheduled.index >= 0)
      SetTextIfChanged(d, kDeleteAfter, GetTimeString(f.deleteNotScheduled.Text()));
  }
  // The form holds the policy's numeric value, so the order of the window's choices must follow
  // TTaskInstancesPolicy.
  if (f.newInstance != i.newInstance) t.SetTaskInstancesPolicy(static_cast<TTaskInstancesPolicy>(f.newInstance));

  // Actions: kept ones write their changes, deleted ones go, new ones are added.
  for (auto& r : actions)
    if (r->OriginalAction) r->WriteToAction(r->OriginalAction);
  // A record added and deleted in the same session has no OriginalAction, so there is nothing to
  // remove from the definition.
  for (auto& r : deleted_)
    if (r->OriginalAction) d.RemoveAction(r->OriginalAction);
  deleted_.clear();  // gone from the copy: a second OK after a refused save must not remove them again
  for (auto& r : actions)
    if (!r->OriginalAction) {
      // Storing the new node turns the record into a kept one: if the save is refused, the next OK
      // updates this action instead of inserting it twice.
      r->OriginalAction = t.InsertAction(static_cast<int32_t>(r->type_));
      r->WriteToAction(r->OriginalAction);
    }
  // Triggers.
  for (TTrigger* del : deletedTriggers_)
    for (int k = 0; k < t.Triggers().Count(); ++k)
      if (&t.Triggers()[k] == del) {
        // Deleting shifts the later indexes, so the inner search stops here and starts from 0
        // again for the next queued trigger.
        t.Triggers().Delete(k);
        break;
      }
  deletedTriggers_.clear();

  // OK saves whenever it is pressed, also with nothing changed (a password
  // the Task Scheduler no longer takes is refused here, in the window). The
  // account is saved with the logon the radio buttons show: "Run only when
  // user is logged on" is the user's interactive token, whatever password was
  // typed with it.
  ChosenAccount chosen;
  if (accountChanged_) {
    chosen.group = group;
    chosen.name = account_;
    if (!group && !f.runOnLoggedOn) chosen.password = password_.Reveal();
  }
  try {
    // A null account tells the save that no other account was chosen.
    SaveEditedTask(work_, accountChanged_ ? &chosen : nullptr);
  } catch (...) {
    // Only the local plain copy is cleared. password_ and accountChanged_ stay for another try,
    // and since initial_ is not refreshed, that try writes the same form values again.
    std::fill(chosen.password.begin(), chosen.password.end(), u'\0');
    throw;
  }
  std::fill(chosen.password.begin(), chosen.password.end(), u'\0');
  // Done only after a successful save, since a retry would need the password.
  password_.Wipe();
  accountChanged_ = false;
  return true;
}

}  // namespace vr::tasks
