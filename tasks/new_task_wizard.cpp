/*
 * Walks the user through six pages and turns the collected field values into one scheduled task
 * with one trigger and one action. Next runs the leave step of the current page, and page_ moves
 * on only when that step succeeds. Leaving the name page creates or takes over task_, leaving the
 * details page fills its trigger, and leaving the account page merely stores the credentials.
 * Finish then sets the account and saves. vista_, fixed at construction, chooses between the 2.0
 * and 1.0 paths throughout, and library exceptions raised in a step are shown through the host.
 */
#include "shell/command_line.hpp"
#include "tasks/new_task_wizard.hpp"

#include <cmath>

#include "platform/strings.hpp"

namespace vr::tasks {

namespace {
// An entry's position is its meaning: KindOfEntry uses the same index into kEntryKinds, and
// UserGroupVisible and ComputerGroupVisible test raw positions. An entry inserted in the middle
// has to be carried into all of them.
const char* const kEntries[] = {"One time only",
                                "Daily",
                                "Weekly",
                                "Monthly",
                                "When my computer starts",
                                "When I log on",
                                "Wnen Idle",
                                "On connection to user session",
                                "On disconnect from user session",
                                "On workstation lock",
                                "On workstation unlock",
                                "On an event",
                                "At task creation/modification"};
// Under 1.0 the first eight entries, to "On connection to user session".
constexpr int kEntries1 = 8;

// Parallel to kEntries. "Monthly" (index 3) stands here for the by-date kind; KindOfEntry swaps in
// the day-of-week kind when that option is chosen.
const TTriggerType kEntryKinds[] = {TTriggerType::ttOnce,        TTriggerType::ttDaily,      TTriggerType::ttWeekly,
                                    TTriggerType::ttMonthlyDate, TTriggerType::ttAtStartup,  TTriggerType::ttAtLogon,
                                    TTriggerType::ttOnIdle,      TTriggerType::ttOnConnect,  TTriggerType::ttOnDisconnect,
                                    TTriggerType::ttOnLock,      TTriggerType::ttOnUnlock,   TTriggerType::ttEvent,
                                    TTriggerType::ttRegistration};

// Tests a range of enum values, so it depends on the declaration order of TTriggerType: each kind
// declared between ttOnIdle and ttOnUnlock counts.
bool IsStartupToUnlock(TTriggerType t) {
  int n = static_cast<int>(t);
  return n >= static_cast<int>(TTriggerType::ttOnIdle) && n <= static_cast<int>(TTriggerType::ttOnUnlock);
}

// A TDateTime counts days, with the time of day as the fraction: 45000.75 splits into the date
// 45000 and the time 0.75, which is 18:00.
TDateTime DatePart(TDateTime v) { return std::floor(v); }
TDateTime TimePart(TDateTime v) { return v - std::floor(v); }
}  // namespace

std::u16string WizardTaskParameters(const std::u16string& program, const std::u16string& executablePath,
                                    const std::u16string& parameters, const std::u16string& taskName) {
  // The comparison is exact, including case. Only a task that starts this very executable gets its
  // own name as an extra argument.
  if (program != executablePath) return parameters;
  return parameters + u" " + shell::QuoteArgument(taskName);
}

TNewTaskWizard::TNewTaskWizard(TTaskScheduler& scheduler, NewTaskWizardHost& host, NewTaskWizardEnvironment env)
    : scheduler_(scheduler), host_(host), env_(std::move(env)), vista_(scheduler.RunningVistaOrLater()) {
  // 1.0 gets a prefix of the list, so an index means the same entry under both versions.
  int count = vista_ ? static_cast<int>(std::size(kEntries)) : kEntries1;
  for (int i = 0; i < count; ++i) entries_.push_back(Utf8ToUtf16(kEntries[i]));
  // One snapshot of the clock serves the defaults here and Today later, so the dates stay
  // consistent even if the wizard is open past midnight.
  TDateTime now = env_.now;
  f_.startTimeOnce = f_.startDateOnce = f_.startTimeDaily = f_.startDateDaily = now;
  f_.startTimeWeekly = f_.startTimeMonthly = now;
  f_.account = env_.userName;
  f_.applicationName = env_.executablePath;
  f_.creator = env_.applicationTitle;
  f_.comments = Utf8ToUtf16(wizard_text::kCommentsPlaceholder);
  f_.triggerIndex = 0;
}

// Covers a wizard destroyed without Finish or Cancel, which would otherwise leave the copied
// password to be released unwiped.
TNewTaskWizard::~TNewTaskWizard() { passwordToSet_.Wipe(); }

TDateTime TNewTaskWizard::Today() const { return DatePart(env_.now); }

std::u16string TNewTaskWizard::StartText() const { return Fmt(wizard_text::kStartLabel, {env_.applicationTitle}); }

TTriggerType TNewTaskWizard::KindOfEntry(int index) const {
  // No selection (-1) reads as a one-time trigger, so callers always get a usable kind; CanGoNext
  // does its own range check to refuse such an index.
  if (index < 0 || index >= static_cast<int>(entries_.size())) return TTriggerType::ttOnce;
  if (index == 3 && f_.monthlyDow) return TTriggerType::ttMonthlyDow;
  return kEntryKinds[index];
}

TTriggerType TNewTaskWizard::SelectedTriggerType() const { return KindOfEntry(f_.triggerIndex); }

TWizardDetailPanel TNewTaskWizard::DetailPanel() const {
  switch (SelectedTriggerType()) {
    case TTriggerType::ttOnce: return TWizardDetailPanel::dpOneTimeOnly;
    case TTriggerType::ttDaily: return TWizardDetailPanel::dpDaily;
    case TTriggerType::ttWeekly: return TWizardDetailPanel::dpWeekly;
    case TTriggerType::ttMonthlyDate:
    case TTriggerType::ttMonthlyDow: return TWizardDetailPanel::dpMonthly;
    case TTriggerType::ttEvent: return TWizardDetailPanel::dpEvent;
    default: return TWizardDetailPanel::dpNone;
  }
}

// Next and Back both ask this, so a details page skipped on the way forward is also skipped on the
// way back.
bool TNewTaskWizard::KindSkipsDetails(TTriggerType t) const {
  return IsStartupToUnlock(t) || t == TTriggerType::ttRegistration;
}

bool TNewTaskWizard::UserGroupVisible() const {
  if (!vista_) return false;
  int i = f_.triggerIndex;
  // Positions in kEntries: 5 is logon, 7 connect, 8 disconnect, 9 lock and 10 unlock.
  return i == 5 || i == 7 || i == 8 || i == 9 || i == 10;
}

bool TNewTaskWizard::ComputerGroupVisible() const {
  return vista_ && (f_.triggerIndex == 7 || f_.triggerIndex == 8);
}

bool TNewTaskWizard::HighestPrivilegesEnabled() const { return vista_ && IsUserAdmin(); }

bool TNewTaskWizard::CanGoNext() const {
  switch (page_) {
    case TWizardPage::wpTaskName:
      return f_.triggerIndex >= 0 && f_.triggerIndex < static_cast<int>(entries_.size()) && !f_.taskName.empty();
    case TWizardPage::wpTriggerDetails:
      switch (SelectedTriggerType()) {
        // The low seven bits are the weekdays and, below, the low twelve are the months. Stray
        // higher bits do not count as a selection.
        case TTriggerType::ttWeekly: return (f_.weekDays & 0x7F) != 0;
        case TTriggerType::ttMonthlyDate:
        case TTriggerType::ttMonthlyDow: return (f_.months & 0xFFF) != 0;
        case TTriggerType::ttEvent: return !TrimCtl(f_.eventSubscription).empty();
        default: return true;
      }
    case TWizardPage::wpAccountInfo:
      // Two empty passwords are equal, so an account without a password passes this page.
      return !f_.account.empty() && f_.password1.Reveal() == f_.password2.Reveal();
    default: return true;
  }
}

std::u16string TNewTaskWizard::NextCaption() const {
  return Utf8ToUtf16(page_ == TWizardPage::wpFinished ? wizard_text::kFinish : wizard_text::kNext);
}

// Either answer hides the panel, which is what lets Next leave the custom data page under 2.0. The
// answer itself decides in FillTask whether the task runs a program or shows a message.
void TNewTaskWizard::ConfirmApplication(bool checked) {
  f_.confirmApplication = checked;
  vistaTaskTypeVisible_ = false;
}

void TNewTaskWizard::Next() {
  try {
    switch (page_) {
      case TWizardPage::wpStart:
        // Set on each departure from the start page, so going back there means the action kind
        // must be confirmed again.
        vistaTaskTypeVisible_ = vista_;
        page_ = TWizardPage::wpCustomData;
        break;
      case TWizardPage::wpCustomData:
        if (vista_ && vistaTaskTypeVisible_) {
          host_.ShowError(Utf8ToUtf16(wizard_text::kNeedActionType));
          return;
        }
        page_ = TWizardPage::wpTaskName;
        break;
      case TWizardPage::wpTaskName:
        if (!CanGoNext()) return;
        LeaveTaskName();
        break;
      case TWizardPage::wpTriggerDetails:
        if (!CanGoNext()) return;
        LeaveDetails();
        break;
      case TWizardPage::wpAccountInfo:
        LeaveAccount();
        break;
      case TWizardPage::wpFinished:
        Finish();
        return;
    }
  } catch (const vr::Exception& e) {
    // The wizard stays on its page; a task half built on the name page is dropped
    // so that the next Next builds it again.
    if (page_ == TWizardPage::wpTaskName) DropTask();
    host_.ShowException(e);
    return;
  }
  RefreshSummary();
}

// Gives the new task its trigger. Kinds without a details page get all their values here and go
// straight to the account page.
void TNewTaskWizard::LeaveTaskName() {
  // Has to be set before CreateOrReuseTask, which adds the task's first trigger with this kind.
  triggerType_ = SelectedTriggerType();
  // When the user declines the replacement the page stays, so another name can be entered.
  if (!task_ && !CreateOrReuseTask()) return;
  TTrigger& t = task_->Triggers()[0];
  t.SetTriggerType(triggerType_);
  t.SetBeginDate(Today());
  if (IsStartupToUnlock(triggerType_)) {
    t.SetStartTime(env_.now);
    t.SetBeginDate(Today());
    t.SetUserName(f_.specificUser ? f_.user : u"");
    task_->Triggers().UpdateTriggers();
    // This uses the reference t after UpdateTriggers, so that call must leave the trigger object
    // in place.
    if (triggerType_ == TTriggerType::ttOnConnect || triggerType_ == TTriggerType::ttOnDisconnect)
      t.SetSessionTriggerLocal(f_.localComputer);
  }
  page_ = KindSkipsDetails(triggerType_) ? TWizardPage::wpAccountInfo : TWizardPage::wpTriggerDetails;
}

void TNewTaskWizard::LeaveDetails() {
  triggerType_ = SelectedTriggerType();
  TTriggers& triggers = task_->Triggers();
  // Going Back from the account page and pressing Next runs this step again. Clearing first keeps
  // the task at one trigger; under 1.0 the trigger added on the name page is reused.
  if (vista_) {
    triggers.Clear();
    triggers.Add(triggerType_)->SetBeginDate(Today());
  }
  TTrigger& t = triggers[0];
  t.SetTriggerType(triggerType_);
  // Starts zeroed, so members a case does not set reach SetDetails as zero.
  TaskTrigger1::Union d{};
  switch (triggerType_) {
    case TTriggerType::ttOnce:
      t.SetStartTime(TimePart(f_.startTimeOnce));
      t.SetBeginDate(DatePart(f_.startDateOnce));
      break;
    case TTriggerType::ttDaily:
      t.SetStartTime(TimePart(f_.startTimeDaily));
      t.SetBeginDate(DatePart(f_.startDateDaily));
      // "Every day" overrides the interval box: with everyDay set, an interval of 3 is still
      // written as 1.
      d.Daily_.DaysInterval = static_cast<uint16_t>(f_.everyDay ? 1 : f_.intervalDaily);
      break;
    case TTriggerType::ttWeekly:
      t.SetStartTime(TimePart(f_.startTimeWeekly));
      t.SetBeginDate(Today());
      d.Weekly_.WeeksInterval = static_cast<uint16_t>(f_.weekInterval);
      d.Weekly_.rgfDaysOfTheWeek = static_cast<uint16_t>(f_.weekDays & 0x7F);
      break;
    case TTriggerType::ttMonthlyDate:
      t.SetStartTime(TimePart(f_.startTimeMonthly));
      t.SetBeginDate(Today());
      // Day n is bit n - 1: day 15 gives 1 << 14, or 0x4000. monthDay must lie between 1 and 31
      // for the shift to be valid.
      d.MonthlyDate_.rgfDays = 1u << (f_.monthDay - 1);
      d.MonthlyDate_.rgfMonths = static_cast<uint16_t>(f_.months & 0xFFF);
      break;
    case TTriggerType::ttMonthlyDow:
      // No begin date is set in this case; the trigger keeps Today from the earlier steps.
      t.SetStartTime(TimePart(f_.startTimeMonthly));
      // The control counts weeks from 0 and the trigger from 1, so "First" becomes 1. Weekdays
      // become bits: Sunday (0) gives 1, Saturday (6) gives 64.
      d.MonthlyDOW_.wWhichWeek = static_cast<uint16_t>(f_.whichWeek + 1);
      d.MonthlyDOW_.rgfDaysOfTheWeek = static_cast<uint16_t>(1u << f_.dayOfWeek);
      d.MonthlyDOW_.rgfMonths = static_cast<uint16_t>(f_.months & 0xFFF);
      break;
    case TTriggerType::ttEvent:
      t.SetEventTriggerSubscription(f_.eventSubscription);
      t.SetEventTriggerValueQueries(f_.eventQueries);
      break;
    default: break;
  }
  t.SetDetails(d);
  triggers.UpdateTriggers();
  page_ = TWizardPage::wpAccountInfo;
}

// The account is only kept here: it reaches the Task Scheduler with Finish, so that
// a wizard cancelled afterwards leaves nothing registered.
void TNewTaskWizard::LeaveAccount() {
  std::u16string account(TrimCtl(f_.account));
  // Returns without moving page_, so the wizard simply stays on the account page.
  if (account.empty() || f_.password1.Reveal() != f_.password2.Reveal()) return;
  accountToSet_ = account;
  passwordToSet_.Assign(f_.password1.Reveal());
  page_ = TWizardPage::wpFinished;
}

// Returns false only when the user refuses to replace a task of the same name; that task is then
// left as it was. On success the task has exactly one trigger, which LeaveTaskName reads as
// Triggers()[0].
bool TNewTaskWizard::CreateOrReuseTask() {
  const std::u16string& name = f_.taskName;
  if (TTaskItem* existing = scheduler_.ActivateTask(name)) {
    if (!host_.ConfirmReplace(Fmt(wizard_text::kReplaceQuestion, {name}))) {
      task_ = nullptr;
      return false;
    }
    task_ = existing;
    task_->Activate();
    task_->Triggers().Clear();
    task_->Triggers().Add(triggerType_);
    // The replaced task keeps none of its old actions.
    if (vista_)
      while (task_->ActionsCount() > 0) task_->RemoveAction(task_->ActionsCount());
  } else {
    task_ = scheduler_.CreateNewItem(name);
    task_->Triggers().Add(triggerType_);
  }
  FillTask();
  return true;
}

void TNewTaskWizard::FillTask() {
  std::u16string parameters =
      WizardTaskParameters(f_.applicationName, env_.executablePath, f_.parameters, f_.taskName);
  if (vista_) {
    task_->SetCurrentAction(1);
    if (f_.confirmApplication) {
      // Action kind 0 starts a program and 7, below, shows a message; PropsDlgPresenter uses the
      // same numbers.
      task_->InsertAction(0);
      task_->SetApplicationName(f_.applicationName);
      task_->SetParameters(parameters);
      task_->SetWorkingDirectory(f_.workDir);
      if (f_.highestPrivileges && IsUserAdmin())
        SetNodeText(EnsureChild(task_->GetTaskDefinition()->Principal(true), "RunLevel"), u"HighestAvailable");
    } else {
      task_->InsertAction(7);
    }
  } else {
    task_->SetApplicationName(f_.applicationName);
    task_->SetParameters(parameters);
    task_->SetWorkingDirectory(f_.workDir);
  }
  task_->SetComment(f_.comments);
  task_->SetCreator(f_.creator);
}

void TNewTaskWizard::DropTask() {
  if (!task_) return;
  // The scheduler's list owns the item, and the pointer is given up before Refresh so that it
  // cannot outlive an item the refresh replaces.
  task_ = nullptr;
  scheduler_.Refresh();
}

void TNewTaskWizard::Back() {
  try {
    switch (page_) {
      case TWizardPage::wpStart: return;
      case TWizardPage::wpCustomData:
        if (vista_) f_.confirmApplication = false;
        page_ = TWizardPage::wpStart;
        break;
      case TWizardPage::wpTaskName: page_ = TWizardPage::wpCustomData; break;
      case TWizardPage::wpTriggerDetails: page_ = TWizardPage::wpTaskName; break;
      case TWizardPage::wpAccountInfo:
        // Uses the kind stored when the earlier page was left, which is the one that decided the
        // way forward.
        page_ = KindSkipsDetails(triggerType_) ? TWizardPage::wpTaskName : TWizardPage::wpTriggerDetails;
        break;
      case TWizardPage::wpFinished: page_ = TWizardPage::wpAccountInfo; break;
    }
    // Back on the name page the task is built anew by the next Next.
    if (page_ == TWizardPage::wpTaskName) DropTask();
  } catch (const vr::Exception& e) {
    host_.ShowException(e);
  }
}

// Registers the task. On failure the page, the task and the passwords are kept, so the user can
// press Finish again.
bool TNewTaskWizard::Finish() {
  if (page_ != TWizardPage::wpFinished || !task_) return false;
  try {
    task_->SetAccountInformation(accountToSet_, passwordToSet_.Reveal(), u"");
    if (!vista_) {
      TTaskFlags flags = task_->Flags();
      flags.Include(TTaskFlag::tfRunOnlyIfLoggedOn);
      task_->SetFlags(flags);
    }
    task_->Deactivate(true);
  } catch (const vr::Exception& e) {
    host_.ShowException(e);
    return false;
  }
  // Wiped only after the save has succeeded, because a retry still needs them.
  passwordToSet_.Wipe();
  f_.password1.Wipe();
  f_.password2.Wipe();
  finished_ = true;
  return true;
}

void TNewTaskWizard::Cancel() {
  passwordToSet_.Wipe();
  // After a successful Finish, task_ must survive because Task() hands it out.
  if (finished_) return;
  try {
    DropTask();
  } catch (const vr::Exception& e) {
    host_.ShowException(e);
  }
}

void TNewTaskWizard::Advanced() {
  if (vista_ || !task_) return;
  try {
    host_.DisplayTaskPages(*task_, Fmt(wizard_text::kAdvancedCaption, {task_->Name()}));
  } catch (const vr::Exception& e) {
    host_.ShowException(e);
  }
  // The pages may have changed the schedule, so the summary is read again, even after a failure.
  RefreshSummary();
}

// Without a task the previous summary stays. A trigger that cannot be described leaves its text
// empty and does not disturb the step that called this.
void TNewTaskWizard::RefreshSummary() {
  if (!task_) return;
  summaryName_ = f_.taskName;
  try {
    summaryTrigger_ = task_->TriggerString();
  } catch (const vr::Exception&) {
    summaryTrigger_.clear();
  }
}

}  // namespace vr::tasks
