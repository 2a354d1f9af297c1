/*
 * Presents a task's properties as a plain form and writes the edits back on OK. The constructor
 * fills the form from the task and keeps a snapshot in initial_, and Ok compares the two so that
 * mostly changed values are written. A 2.0 task is edited in a work copy, which SaveEditedTask
 * commits to the original; a 1.0 work item is changed directly and saved by Deactivate. Trigger
 * and action panels show one row at a time, so their edits must be stored into panels_ or actions_
 * before another row is loaded.
 */
#include "tasks/props_dlg.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/datetime.hpp"
#include "platform/number_text.hpp"
#include "platform/strings.hpp"
#include "tasks/select_actions.hpp"

namespace vr::tasks {

// Turns a list entry into an ISO 8601 duration by the first letter after the blank: "3 days" gives
// P3D, "1 hour" gives PT1H, and other units count as minutes, so "30 minutes" gives PT30M. Text
// without a blank is returned unchanged, which lets an entry that already is a duration through.
std::u16string GetTimeString(const std::u16string& entry) {
  if (entry.empty()) return {};
  if (entry == u"Immediately" || entry == u"Do not wait") return u"PT0S";
  size_t blank = entry.find(u' ');
  if (blank == std::u16string::npos) return entry;
  std::u16string n = entry.substr(0, blank);
  char16_t unit = blank + 1 < entry.size() ? entry[blank + 1] : u'\0';
  if (unit == u'd') return u"P" + n + u"D";
  if (unit == u'h') return u"PT" + n + u"H";
  return u"PT" + n + u"M";
}

// The reverse of GetTimeString: finds the first entry that stands for the same number of minutes,
// however the duration is spelled. An empty duration selects the "indefinitely" entry if the list
// has one, and -1 means that nothing matches.
int GetTimeIndex(const std::vector<std::u16string>& entries, const std::u16string& duration, bool includesZero) {
  if (includesZero && SameTextAscii(duration, u"PT0S")) return 0;
  if (duration.empty()) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == CaptionIndefinitely) return static_cast<int>(i);
    return -1;
  }
  uint32_t minutes = ISODurationToMinutes(duration);
  for (size_t i = 0; i < entries.size(); ++i)
    if (ISODurationToMinutes(GetTimeString(entries[i])) == minutes) return static_cast<int>(i);
  return -1;
}

// An empty user is not a missing password, since the account editor returns the system account
// that way; service accounts need none either.
bool PasswordMissing(const std::u16string& user, const std::u16string& password) {
  return !user.empty() && password.empty() && !IsServiceAccountName(user);
}

// An S4U task runs without a stored password, so for it an empty password means "keep the logon
// type" and is not an error.
bool KeepsS4ULogon(TTaskLogonType logon, const std::u16string& user, const std::u16string& password) {
  return logon == TTaskLogonType::tltS4U && PasswordMissing(user, password);
}

void RegisterS4U(TTaskItem& task, const std::u16string& user) {
  pugi::xml_node principal = task.GetTaskDefinition()->Principal(true);
  // A principal names either a user or a group, so an old GroupId has to go before the UserId is
  // written.
  if (pugi::xml_node group = FindChild(principal, "GroupId")) principal.remove_child(group);
  SetNodeText(EnsureChild(principal, "UserId"), user);
  task.SetRegistrationAccount(user, u"");
  task.Save();
}

// A null account saves the task under the account it has. Otherwise the account goes in as a
// group, as an S4U user or as a user with password, and each of these branches registers the task
// itself, so no separate Save follows.
void SaveEditedTask(TaskWorkCopy& work, const ChosenAccount* account) {
  TTaskItem& task = work.Original();
  work.CommitWith([&] {
    if (!account)
      task.Save();
    else if (account->group)
      task.SetAccountInformation(u"", u"", account->name);
    else if (KeepsS4ULogon(task.TaskLogonType(), account->name, account->password))
      RegisterS4U(task, account->name);
    else
      task.SetAccountInformation(account->name, account->password, u"");  // registers the task
  });
}

TDateTime PropsDlgView::Today() {
  // The clock gives UTC, and the conversion to local time has to come before the floor: late in
  // the evening or early in the morning the two can be on different dates.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return std::floor(UtcToLocal(UnixToDateTime(secs.count())));
}

namespace {
std::u16string FormatRunTime(TDateTime t) {
  // Values up to 1 stand for "no run time", which includes the zero of an unset date.
  if (t <= 1) return u"Never";
  const TaskLocale& loc = CurrentLocale();
  return loc.formatLongTime(t) + u", " + loc.formatLongDate(t);
}

int64_t Day(TDateTime d) { return static_cast<int64_t>(std::floor(d)); }
// Drops the seconds, so 08:30:00 and 08:30:45 both give 510 and WritePanel sees no change between
// them.
int MinuteOfDay(TDateTime t) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  return h * 60 + m;
}

// Work-item data as lines of 8-bit text and back.
std::u16string BytesToText(const std::string& bytes) { return AnsiToUtf16(bytes); }
std::string TextToBytes(const std::u16string& text) { return Utf16ToAnsi(text); }

// The text of an action's row, taken from the XML element that best identifies that kind; kinds
// not listed are read as messages, by their title.
std::u16string DetailsOf(const pugi::xml_node& a) {
  auto child = [&](const char* n) { return NodeText(FindChild(a, n)); };
  switch (TTaskItem::ActionType(a)) {
    case 0: return child("Command");
    case 5: return child("ClassId");
    case 6: return child("To") + u" " + child("Subject");
    default: return child("Title");
  }
}

std::u16string KindCaption(int kind) {
  switch (kind) {
    case 0: return Utf8ToUtf16(msg::kActionExec);
    case 5: return Utf8ToUtf16(msg::kActionCom);
    case 6: return Utf8ToUtf16(msg::kActionEmail);
    default: return Utf8ToUtf16(msg::kActionMessage);
  }
}
}  // namespace

// Loads the whole form once. The order matters at the end: ReadSchedule fills the schedule part
// first, and only then is the form copied to initial_, the state Ok compares against.
PropsDlgPresenter::PropsDlgPresenter(TTaskItem& task, PropsDlgView& view) : task_(task), view_(view) {
  PropsDlgForm& f = form;
  f.vista = task.TaskScheduler().RunningVistaOrLater();
  f.caption = task.Name() + u" Properties";
  if (f.vista) {
    work_ = std::make_unique<TaskWorkCopy>(task);
    TTaskItem& t = work_->Item();
    TTaskVistaFlags flags = t.VistaFlags();
    // The array index is the numeric value of the TTaskVistaFlag; Ok relies on the same numbering
    // and treats item 12, the logon flag, separately.
    for (int i = 0; i < 13; ++i) f.vistaFlags[static_cast<size_t>(i)] = flags.Has(static_cast<TTaskVistaFlag>(i));
    // actionKinds_, actions_ and form.actionRows are parallel: the same index is the same action
    // in all three, and each later insertion or removal has to touch all of them.
    for (pugi::xml_node a : t.GetTaskDefinition()->Actions()) {
      int kind = TTaskItem::ActionType(a);
      actionKinds_.push_back(kind);
      // Action indexes count from 1, so the first record, read while the list is still empty, gets
      // 0 + 1.
      actions_.push_back(ReadActionRecord(a, static_cast<int32_t>(actions_.size()) + 1));
      f.actionRows.push_back({KindCaption(kind), DetailsOf(a)});
    }
    if (!actions_.empty()) {
      f.actionRow = 0;
      LoadActionPanel();
    }
    std::vector<std::u16string> times;
    // The slots are fixed: 0 is the stop limit, 1 the restart interval, 2 the restart count, 3 the
    // delete delay, 4 the idle time and 5 the idle wait. Ok writes back by the same positions.
    t.GetTimeProperties(times);
    f.stopRunning.index = GetTimeIndex(f.stopRunning.items, times[0], false);
    f.restartTime.index = GetTimeIndex(f.restartTime.items, times[1], false);
    f.deleteAfter.index = GetTimeIndex(f.deleteAfter.items, times[3], false);
    f.idle.index = GetTimeIndex(f.idle.items, times[4], false);
    f.idleWait.index = GetTimeIndex(f.idleWait.items, times[5], false);
    if (!times[2].empty()) {
      f.restartCount = StrToInt(Utf16ToUtf8(times[2]));
    }
    f.comments = t.Comment();
    f.highestVisible = true;
    f.highestEnabled = IsUserAdmin();
    // Without administrator rights the box shows unchecked even for a task with the highest run
    // level. Ok skips the run level in that case, so the task keeps it.
    f.highest = f.highestEnabled && RunLevelOf(t) == 1;
  } else {
    f.taskName = task.Name();
    f.applicationName = task.ApplicationName();
    f.parameters = task.Parameters();
    f.workDir = task.WorkingDirectory();
    f.creator = task.Creator();
    f.comments = task.Comment();
    TTaskFlags flags = task.Flags();
    for (int i = 0; i < 12; ++i) f.flags[static_cast<size_t>(i)] = flags.Has(static_cast<TTaskFlag>(i));
    std::ostringstream data;
    task.GetBinaryData(data);
    f.data = BytesToText(data.str());
    f.priority = static_cast<int>(task.Priority());
    TIdleTime idle = task.IdleTime();
    f.idleMinutes = idle.wIdleMinutes;
    f.deadlineMinutes = idle.wDeadlineMinutes;
  }
  ReadSchedule();
  initial_ = form;
}

PropsDlgPresenter::~PropsDlgPresenter() = default;

// Also called after the 1.0 schedule pages have changed the task, so it rebuilds the panels and
// their snapshot from scratch.
void PropsDlgPresenter::ReadSchedule() {
  TTaskItem& t = Edited();
  // Set before the reads so that a failure leaves "Never". If only the second read fails, the last
  // run already found stays.
  form.lastRun = form.nextRun = u"Never";
  try {
    form.lastRun = FormatRunTime(t.MostRecentRunTime());
    form.nextRun = FormatRunTime(t.NextRunTime());
  } catch (const vr::Exception&) {
    // A task never registered has no run times.
  }
  form.schedules = t.Triggers().GetTriggerStrings();
  form.schedule = form.schedules.empty() ? -1 : 0;
  panels_.clear();
  for (int i = 0; i < t.Triggers().Count(); ++i) panels_.push_back(ReadPanel(i));
  initialPanels_ = panels_;
  form.trigger = panels_.empty() ? TriggerPanel{} : panels_[0];
}

TriggerPanel PropsDlgPresenter::ReadPanel(int index) {
  TriggerPanel p;
  // A default panel under 1.0, where schedules are edited in the pages behind EditSchedules.
  if (!form.vista) return p;
  TTrigger& tr = Edited().Triggers()[index];
  TDateTime start = tr.GetStartVistaDateTime();
  p.date = std::floor(start);
  p.time = start - std::floor(start);
  TaskTrigger1::Union u = tr.Details();
  switch (tr.TriggerType()) {
    case TTriggerType::ttOnce: p.panel = 0; break;
    case TTriggerType::ttDaily:
      p.panel = 1;
      // An interval of 0 is shown as 1, which also selects "every day".
      p.dailyInterval = u.Daily_.DaysInterval < 1 ? 1 : u.Daily_.DaysInterval;
      p.everyDay = p.dailyInterval == 1;
      break;
    case TTriggerType::ttWeekly:
      p.panel = 2;
      p.weekInterval = u.Weekly_.WeeksInterval;
      p.weekDays = u.Weekly_.rgfDaysOfTheWeek;
      break;
    case TTriggerType::ttMonthlyDate:
      p.panel = 3;
      p.months = u.MonthlyDate_.rgfMonths;
      // Keeps bits 0 to 30, the days 1 to 31, and drops bit 31.
      p.monthDays = u.MonthlyDate_.rgfDays & 0x7FFFFFFFu;
      break;
    case TTriggerType::ttMonthlyDow:
      p.panel = 3;
      p.monthlyByDate = false;
      p.months = u.MonthlyDOW_.rgfMonths;
      p.dowDays = static_cast<uint8_t>(u.MonthlyDOW_.rgfDaysOfTheWeek);
      // Read through its own call because a trigger can name several weeks, which the panel keeps
      // as a set.
      p.weeks = tr.VistaMonthlyDOWWeeks();
      break;
    case TTriggerType::ttOnIdle:
    case TTriggerType::ttEvent:
    case TTriggerType::ttRegistration: break;
    default:
      // The kinds not named above share panel 4, which offers only a delay.
      p.panel = 4;
      p.delayMinutes = static_cast<int>(tr.TriggerDelayMinutes());
      break;
  }
  return p;
}

// Stores the shown panel before loading another, or its edits would be lost. Calling it with the
// current index just flushes the panel into panels_, which Ok uses.
void PropsDlgPresenter::SelectSchedule(int index) {
  if (form.schedule >= 0 && form.schedule < static_cast<int>(panels_.size()))
    panels_[static_cast<size_t>(form.schedule)] = form.trigger;
  form.schedule = index;
  form.trigger = index >= 0 && index < static_cast<int>(panels_.size()) ? panels_[static_cast<size_t>(index)]
                                                                        : TriggerPanel{};
}

// Writes the differences between a panel and its snapshot, so a value the panel cannot show
// exactly is not rewritten merely because it was displayed.
void PropsDlgPresenter::WritePanel(int index, const TriggerPanel& p) {
  const TriggerPanel& i = initialPanels_[static_cast<size_t>(index)];
  TTrigger& tr = Edited().Triggers()[index];
  // Starts from the trigger's current details, so members that no case below assigns keep their
  // values.
  TaskTrigger1::Union u = tr.Details();
  bool details = false;
  switch (tr.TriggerType()) {
    case TTriggerType::ttDaily: {
      // Both sides are reduced to the effective interval first: "every day" with a leftover 3 in
      // the box equals a plain interval of 1 and counts as unchanged.
      int n = p.everyDay ? 1 : p.dailyInterval;
      int n0 = i.everyDay ? 1 : i.dailyInterval;
      if (n != n0) u.Daily_.DaysInterval = static_cast<uint16_t>(n), details = true;
      break;
    }
    case TTriggerType::ttWeekly:
      if (p.weekInterval != i.weekInterval || p.weekDays != i.weekDays) {
        u.Weekly_.WeeksInterval = static_cast<uint16_t>(p.weekInterval);
        u.Weekly_.rgfDaysOfTheWeek = p.weekDays;
        details = true;
      }
      break;
    case TTriggerType::ttMonthlyDate:
      if (p.months != i.months || p.monthDays != i.monthDays) {
        u.MonthlyDate_.rgfMonths = p.months;
        u.MonthlyDate_.rgfDays = p.monthDays;
        details = true;
      }
      break;
    case TTriggerType::ttMonthlyDow:
      if (p.months != i.months || p.dowDays != i.dowDays) {
        u.MonthlyDOW_.rgfMonths = p.months;
        u.MonthlyDOW_.rgfDaysOfTheWeek = p.dowDays;
        details = true;
      }
      break;
    default: break;
  }
  if (details) tr.SetDetails(u);
  // The weeks go through their own setter after SetDetails, because the union passed there still
  // carries the week value read from the trigger.
  if (p.panel == 3 && !p.monthlyByDate && p.weeks != i.weeks) tr.SetVistaMonthlyDOWWeeks(p.weeks);
  if (p.panel == 4 && p.delayMinutes != i.delayMinutes) tr.SetTriggerDelayMinutes(static_cast<uint32_t>(p.delayMinutes));
  if (p.panel >= 0 && p.panel <= 3) {
    // Only the once and daily panels carry a date; the others keep theirs.
    bool dated = p.panel <= 1;
    // Compared by the minute, so a start at 08:30:45 keeps its seconds unless the user picks
    // another minute.
    if (MinuteOfDay(p.time) != MinuteOfDay(i.time)) tr.SetStartTime(p.time);
    if (dated && Day(p.date) != Day(i.date)) tr.SetBeginDate(p.date);
  }
}

// True only for the selected row's kind; with no row selected no panel shows.
bool PropsDlgPresenter::ActionPanelVisible(int kind) const {
  if (form.actionRow < 0 || form.actionRow >= static_cast<int>(actionKinds_.size())) return false;
  return actionKinds_[static_cast<size_t>(form.actionRow)] == kind;
}

void PropsDlgPresenter::LoadActionPanel() {
  // Cleared first, so a row without a panel of its own, or no row at all, does not show the
  // previous action's values.
  form.action = ActionPanel{};
  if (form.actionRow < 0 || form.actionRow >= static_cast<int>(actions_.size())) return;
  const TActionRecord& r = *actions_[static_cast<size_t>(form.actionRow)];
  // The casts here and in StoreActionPanel trust actionKinds_ to match the real record type, which
  // is why the two vectors must stay in step.
  switch (actionKinds_[static_cast<size_t>(form.actionRow)]) {
    case 0: {
      auto& e = static_cast<const TExecActionRecord&>(r);
      form.action.execName = e.Path, form.action.execParams = e.Arguments, form.action.execWorkDir = e.WorkingDirectory;
      break;
    }
    case 6: {
      auto& m = static_cast<const TEmailActionRecord&>(r);
      form.action.mailFrom = m.From, form.action.mailTo = m.To_, form.action.mailSubject = m.Subject;
      form.action.mailMessage = m.Body, form.action.mailServer = m.Server;
      break;
    }
    case 7: {
      auto& s = static_cast<const TShowMessageActionRecord&>(r);
      form.action.msgTitle = s.Title, form.action.msgText = s.MessageBody;
      break;
    }
    default: break;
  }
}

// Copies the panel into the selected record. It has to run before actionRow changes, otherwise the
// text would land in a different action. Kinds without a panel, such as 5, are left untouched.
void PropsDlgPresenter::StoreActionPanel() {
  if (form.actionRow < 0 || form.actionRow >= static_cast<int>(actions_.size())) return;
  TActionRecord& r = *actions_[static_cast<size_t>(form.actionRow)];
  switch (actionKinds_[static_cast<size_t>(form.actionRow)]) {
    case 0: {
      auto& e = static_cast<TExecActionRecord&>(r);
      e.Path = form.action.execName, e.Arguments = form.action.execParams, e.WorkingDirectory = form.action.execWorkDir;
      break;
    }
    case 6: {
      auto& m = static_cast<TEmailActionRecord&>(r);
      m.From = form.action.mailFrom, m.To_ = form.action.mailTo, m.Subject = form.action.mailSubject;
      m.Body = form.action.mailMessage, m.Server = form.action.mailServer;
      break;
    }
    case 7: {
      auto& s = static_cast<TShowMessageActionRecord&>(r);
      s.Title = form.action.msgTitle, s.MessageBody = form.action.msgText;
      break;
    }
    default: break;
  }
}

void PropsDlgPresenter::SelectActionRow(int row) {
  StoreActionPanel();
  form.actionRow = row;
  LoadActionPanel();
}

bool PropsDlgPresenter::AddAction() {
  if (!form.vista) return false;
  int kind = SelectActionsPresenter::KindOfResult(view_.SelectAction());
  // A cancelled choice returns before anything is stored or added.
  if (kind < 0) return false;
  StoreActionPanel();
  std::unique_ptr<TActionRecord> r;
  if (kind == 0) r = std::make_unique<TExecActionRecord>();
  else if (kind == 6) r = std::make_unique<TEmailActionRecord>();
  else r = std::make_unique<TShowMessageActionRecord>();
  // Not part of the task yet: Ok inserts records that have no OriginalAction.
  r->ActionIndex = -1;
  actions_.push_back(std::move(r));
  actionKinds_.push_back(kind);
  form.actionRows.push_back({KindCaption(kind), u""});
  form.actionRow = static_cast<int>(actions_.size()) - 1;
  LoadActionPanel();
  return true;
}

bool PropsDlgPresenter::DeleteAction() {
  if (form.actionRow < 0 || form.actionRow >= static_cast<int>(actions_.size())) return false;
  auto row = static_cast<size_t>(form.actionRow);
  // The record is kept, not destroyed, because Ok needs its OriginalAction to remove the node from
  // the task definition.
  deleted_.push_back(std::move(actions_[row]));
  actions_.erase(actions_.begin() + form.actionRow);
  actionKinds_.erase(actionKinds_.begin() + form.actionRow);
  form.actionRows.erase(form.actionRows.begin() + form.actionRow);
  // The next action moves up into the selection. Deleting the last of three moves the row from 2
  // to 1, and deleting the only one leaves -1, for which LoadActionPanel shows an empty panel.
  if (form.actionRow >= static_cast<int>(actions_.size())) form.actionRow = static_cast<int>(actions_.size()) - 1;
  LoadActionPanel();
  return true;
}

void PropsDlgPresenter::EditSchedules() {
  if (form.vista) return;
  // Reloads only when the pages report a change.
  if (view_.EditSchedules1()) ReadSchedule();
}

// Applies the form and saves. Returns false only when a needed password is missing, with the
// message shown; a failed save leaves by exception. The caller should keep the window open in both
// cases.
bool PropsDlgPresenter::Ok() {
  const PropsDlgForm& f = form;
  const PropsDlgForm& i = initial_;
  if (!f.vista) {
    TTaskItem& t = task_;
    if (f.applicationName != i.applicationName) t.SetApplicationName(f.applicationName);
    if (f.parameters != i.parameters) t.SetParameters(f.parameters);
    if (f.workDir != i.workDir) t.SetWorkingDirectory(f.workDir);
    if (f.creator != i.creator) t.SetCreator(f.creator);
    if (f.comments != i.comments) t.SetComment(f.comments);
    if (f.flags != i.flags) {
      // Flags are set as a whole, so one changed box means building the full set from the array.
      TTaskFlags flags;
      for (int k = 0; k < 12; ++k)
        if (f.flags[static_cast<size_t>(k)]) flags.Include(static_cast<TTaskFlag>(k));
      t.SetFlags(flags);
    }
    if (f.priority != i.priority) t.SetPriority(static_cast<TTaskPriority>(f.priority));
    // Emptied data is not written, so the work item keeps what it had.
    if (f.data != i.data && !f.data.empty()) {
      std::istringstream in(TextToBytes(f.data));
      t.SetBinaryData(in);
    }
    if (f.idleMinutes != i.idleMinutes || f.deadlineMinutes != i.deadlineMinutes)
      t.SetIdleTime({static_cast<uint16_t>(f.idleMinutes), static_cast<uint16_t>(f.deadlineMinutes)});
    t.Deactivate(true);  // saves only a work item that changed
    return true;
  }

  TTaskItem& t = work_->Item();
  if (f.comments != i.comments) t.SetComment(f.comments);
  if (f.highestEnabled && f.highest != i.highest) SetRunLevel(t, f.highest ? 1 : 0);
  // Time properties: only the lists the user changed are written.
  std::vector<std::u16string> times;
  // Read again from the task, so slots the user did not touch go back with their original text.
  t.GetTimeProperties(times);
  // With nothing selected the limit is written as an explicit zero duration, not as an empty text.
  if (f.stopRunning != i.stopRunning) times[0] = f.stopRunning.index >= 0 ? GetTimeString(f.stopRunning.Text()) : u"PT0S";
  // Interval and count belong to one setting, so a change to either writes both.
  if (f.restartTime != i.restartTime || f.restartCount != i.restartCount) {
    times[1] = GetTimeString(f.restartTime.Text());
    times[2] = IntToStr(f.restartCount);
  }
  if (f.deleteAfter != i.deleteAfter) times[3] = GetTimeString(f.deleteAfter.Text());
  // With "Start if the computer is idle" checked both idle lists are what the
  // task gets, touched or not (a duration already standing for the same minutes
  // stays as written).
  if (f.vistaFlags[6]) {
    auto idleTime = [&](const ChoiceList& list, std::u16string& value) {
      if (list.index < 0) return;
      std::u16string shown = GetTimeString(list.Text());
      // Compares minutes, not spelling: a stored PT60M stays as it is when the list shows "1
      // hour", because both are 60.
      if (value.empty() || ISODurationToMinutes(value) != ISODurationToMinutes(shown)) value = shown;
    };
    idleTime(f.idle, times[4]);
    idleTime(f.idleWait, times[5]);
  }
  t.SetTimeProperties(times);
  // Without an interval there is nothing to restart by, so the whole element is removed, including
  // its count.
  if (times[1].empty()) t.GetTaskDefinition()->Remove({"Settings", "RestartOnFailure"});

  // Actions.
  StoreActionPanel();
  // Existing actions are rewritten first, then deleted ones are removed and new ones inserted. All
  // three steps go by node and not by position, so a removal cannot shift the target of a later
  // write.
  for (auto& r : actions_)
    if (r->OriginalAction) r->WriteToAction(r->OriginalAction);
  for (auto& r : deleted_)
    if (r->OriginalAction) t.GetTaskDefinition()->RemoveAction(r->OriginalAction);
  deleted_.clear();  // gone from the copy: a second OK after a refused save must not remove them again
  for (auto& r : actions_)
    if (!r->OriginalAction) {
      // Remembering the node makes a second OK, after a refused save, update this action and not
      // insert it twice.
      r->OriginalAction = t.InsertAction(static_cast<int32_t>(r->type_));
      r->WriteToAction(r->OriginalAction);
    }
  t.SetCurrentAction(t.ActionsCount() > 0 ? 1 : 0);

  // Flags, but the logon (item 12) only with an account.
  for (int k = 0; k < 12; ++k)
    if (f.vistaFlags[static_cast<size_t>(k)] != i.vistaFlags[static_cast<size_t>(k)])
      t.SetVistaFlag(static_cast<TTaskVistaFlag>(k), f.vistaFlags[static_cast<size_t>(k)]);
  // Triggers: every panel the user changed, also those no longer shown.
  SelectSchedule(form.schedule);
  // The shown panel was flushed into panels_ just before, so this comparison covers it too.
  for (size_t k = 0; k < panels_.size(); ++k)
    if (panels_[k] != initialPanels_[k]) WritePanel(static_cast<int>(k), panels_[k]);
  t.Triggers().UpdateTriggers();

  // True only when the logon box was switched on in this session; the logon type itself is changed
  // later, once no password check can refuse the OK.
  bool toLogon = f.vistaFlags[12] && !i.vistaFlags[12];
  // OK saves whenever it is pressed, also with nothing edited. A weekly or
  // monthly (by date) trigger written back begins today: the one shown and
  // every one whose panel changed. Only the date of its start boundary
  // changes; the time and its zone stay as written.
  TDateTime today = std::floor(view_.Today());
  int y, m, d;
  DecodeDate(today, y, m, d);
  char day[16];
  // Formatted like the date part of a start boundary: four-digit year, month and day, ten
  // characters in all.
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", y, m, d);
  const std::u16string todayText = Utf8ToUtf16(day);
  bool begun = false;
  for (size_t k = 0; k < panels_.size(); ++k) {
    // form.schedule is -1 for a task without triggers and then matches no index.
    bool written = static_cast<int>(k) == form.schedule || panels_[k] != initialPanels_[k];
    TTrigger& tr = t.Triggers()[static_cast<int>(k)];
    TTriggerType type = tr.TriggerType();
    if (!written || (type != TTriggerType::ttWeekly && type != TTriggerType::ttMonthlyDate)) continue;
    pugi::xml_node boundary = FindChild(tr.GetVistaTrigger(), "StartBoundary");
    std::u16string text = NodeText(boundary);
    // Fewer than ten characters cannot hold a date, so there is no time or zone to preserve and
    // the ordinary setter builds the boundary.
    if (text.size() < 10) {
      tr.SetBeginDate(today);
      begun = true;
    } else if (text.compare(0, 10, todayText) != 0) {
      // Replaces characters 0 to 9 and keeps the rest: for a boundary ending in "T08:30:00Z" that
      // whole tail stays. Writing the node directly avoids reformatting the time.
      SetNodeText(boundary, todayText + text.substr(10));
    }
  }
  // Needed only after SetBeginDate; the other branch has already changed the XML itself.
  if (begun) t.Triggers().UpdateTriggers();

  // A task that does not run only when its user is logged on is registered with
  // its account again, which for a password logon takes the password: the
  // editor asks for it (for a group, the group). The system account chosen in
  // the editor comes back as an empty user and password; Cancel keeps the
  // account as it was. A user without a password would be registered with an
  // interactive token, a task that runs only while the user is logged on,
  // which is not what the window shows: refused, the task as it was. An S4U
  // task needs no password: it keeps its S4U logon for the user entered.
  bool account = false;
  ChosenAccount chosen;
  if (!f.vistaFlags[12]) {
    // The editor starts from the account of the original task, and its answer overwrites these
    // same fields.
    chosen.name = task_.AccountName();
    chosen.group = task_.TaskLogonType() == TTaskLogonType::tltGroup;
    account = view_.EditAccount(chosen.name, chosen.password, chosen.group);
    if (account && !chosen.group && PasswordMissing(chosen.name, chosen.password) &&
        !KeepsS4ULogon(t.TaskLogonType(), chosen.name, chosen.password)) {
      view_.ShowError(kPasswordNeeded);
      return false;
    }
  }
  // Reached only with item 12 checked, when no account was asked for, so the save below keeps the
  // account and changes just the logon type.
  if (toLogon) t.SetTaskLogonType(TTaskLogonType::tltInteractiveToken);
  try {
    SaveEditedTask(*work_, account ? &chosen : nullptr);
  } catch (...) {
    // The entered password is overwritten on both ways out, and the rethrow lets the caller still
    // learn why the save failed.
    std::fill(chosen.password.begin(), chosen.password.end(), u'\0');
    throw;
  }
  std::fill(chosen.password.begin(), chosen.password.end(), u'\0');
  return true;
}

// Under 2.0 the edits exist only in the work copy, which goes away with the presenter. A 1.0 work
// item is released here without saving.
void PropsDlgPresenter::Cancel() {
  if (!form.vista) task_.Deactivate(false);
}

}  // namespace vr::tasks
