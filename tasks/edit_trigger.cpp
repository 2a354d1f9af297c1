/*
 * Turns a Task Scheduler 2.0 trigger into form values and writes the edits back. The constructor
 * fills form from the trigger's accessors and its XML node, then keeps a copy in initial_. The
 * dialog changes form; Ok checks it, compares it group by group with that copy and writes the
 * groups that differ. Durations travel between list entries, seconds and ISO text through the
 * helpers, and index -1 marks a stored value that no entry stands for. The trigger is held by
 * reference and must outlive the presenter.
 */
#include "tasks/edit_trigger.hpp"

#include <cmath>

#include "platform/strings.hpp"
#include "tasks/select_monthly_settings.hpp"

namespace vr::tasks {

namespace {
// Relies on the enum's order: the schedule kinds must stay together at its start, with
// ttMonthlyDow last.
bool IsSchedule(TTriggerType t) { return t <= TTriggerType::ttMonthlyDow; }

// Whole minutes go through the minute formatter and the rest is written in seconds, so 90 gives
// "PT90S". Zero gives an empty text.
std::u16string SecondsToISODuration(uint32_t seconds) {
  if (seconds == 0) return {};
  if (seconds % 60 == 0) return MinutesToISODuration(seconds / 60, false);
  return u"PT" + IntToStr(seconds) + u"S";
}

int64_t Day(TDateTime d) { return static_cast<int64_t>(std::floor(d)); }
// Seconds are dropped: 13:45:30 gives 13 * 60 + 45 = 825.
int MinuteOfDay(TDateTime t) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  return h * 60 + m;
}
// A TDateTime counts days, so 0.5 gives 43200. Rounding absorbs the small errors of the
// floating-point fraction.
int64_t Seconds(TDateTime t) { return std::llround(t * 86400.0); }
}  // namespace

uint32_t DurationEntrySeconds(const std::u16string& entry) {
  // The parser below works in whole minutes and could not express this entry. Text that yields no
  // positive number of minutes counts as 0.
  if (entry == u"30 seconds") return 30;
  bool empty;
  int32_t minutes = DurationTextToMinutes(entry, empty, u"day", u"hour", u"minute");
  return minutes > 0 ? static_cast<uint32_t>(minutes) * 60 : 0;
}

// Adds up days, hours, minutes and seconds: "P1DT2H30M" gives 86400 + 7200 + 1800 = 95400. A text
// that does not start with P gives 0, and results too large for 32 bits stop at 0xFFFFFFFF.
uint32_t ISODurationToSeconds(const std::u16string& text) {
  if (text.size() < 2 || text[0] != u'P') return 0;
  uint64_t total = 0, n = 0;
  bool time = false;
  for (size_t i = 1; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      n = n * 10 + static_cast<uint64_t>(c - u'0');
      if (n > 0xFFFFFFFFu) return 0xFFFFFFFFu;
      continue;
    }
    // M means minutes only after the T; before it, it means months and adds nothing, as other
    // units without a fixed case here do.
    if (c == u'T') time = true;
    else if (c == u'D') total += n * 86400;
    else if (c == u'H' && time) total += n * 3600;
    else if (c == u'M' && time) total += n * 60;
    else if (c == u'S' && time) total += n;
    // Each letter uses up its number, so an ignored unit does not leak its digits into the next
    // one.
    n = 0;
  }
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

// Returns the first entry of that length, or -1. A missing duration counts as 0 and so selects an
// entry that does not parse as a time, if the list has one.
int EntryForSeconds(const ChoiceList& list, uint32_t seconds) {
  for (size_t i = 0; i < list.items.size(); ++i)
    if (DurationEntrySeconds(list.items[i]) == seconds) return static_cast<int>(i);
  return -1;
}

// The task schema names the delay differently: time-based triggers have RandomDelay, the others
// Delay. Reading and writing both ask here so that they use the same element.
const char* EditTriggerPresenter::DelayElement() const {
  return IsSchedule(trigger_.TriggerType()) ? "RandomDelay" : "Delay";
}

uint32_t EditTriggerPresenter::StoredSeconds(const char* element) const {
  return ISODurationToSeconds(NodeText(FindChild(Node(), element)));
}

EditTriggerPresenter::EditTriggerPresenter(TTrigger& trigger, DialogMessages& messages, TDateTime now)
    : trigger_(trigger), messages_(messages) {
  if (!trigger.IsVista()) throw ETriggerError(u"The trigger editor edits Task Scheduler 2.0 triggers only.");
  TTriggerType kind = trigger.TriggerType();
  EditTriggerForm& f = form;
  f.kindCaption = TriggerTypeCaption(kind);
  int y, m, d;
  DecodeDate(now, y, m, d);
  TDateTime nextYear;
  // 29 February has no counterpart in the next year, so 28 is used: 29.02.2024 leads to
  // 28.02.2025. The time of day is added afterwards.
  if (!TryEncodeDate(y + 1, m, d, nextYear)) nextYear = EncodeDate(y + 1, m, 28);
  f.expireDateTime = nextYear + (now - std::floor(now));

  // Repetition.
  pugi::xml_node rep = FindChild(Node(), "Repetition");
  f.repeat = trigger.Interval() != 0;
  if (f.repeat) {
    f.repeatTime.index = EntryForSeconds(f.repeatTime, ISODurationToSeconds(NodeText(FindChild(rep, "Interval"))));
    std::u16string dur = NodeText(FindChild(rep, "Duration"));
    f.repeatDuration.index = EntryForSeconds(f.repeatDuration, ISODurationToSeconds(dur));
    f.stopAtDurationEnd = trigger.KillAtDurationEnd();
  }
  // Time limit.
  std::u16string limit = NodeText(FindChild(Node(), "ExecutionTimeLimit"));
  // PT0S stands for no limit, just like a missing element, so neither ticks the box.
  f.stopIfLonger = !limit.empty() && !SameTextAscii(limit, u"PT0S");
  if (f.stopIfLonger) f.stopIfLongerList.index = EntryForSeconds(f.stopIfLongerList, ISODurationToSeconds(limit));
  // Expiry and state.
  f.expire = trigger.HasEndDate();
  if (f.expire) f.expireDateTime = trigger.EndDate();
  f.enabled = trigger.Enabled();
  f.delayAllowed = kind != TTriggerType::ttOnIdle;

  if (IsSchedule(kind)) {
    f.page = 0;
    // ttMonthlyDow is shown as kind 3, with monthlyByDays false to mark it.
    f.scheduleKind = kind == TTriggerType::ttMonthlyDow ? 3 : static_cast<int>(kind);
    TaskTrigger1::Union u = trigger.Details();
    // The union's members overlap, so only the one for the trigger's kind has a meaning. Values
    // read through the others stay unchanged in form and are not written back by Ok.
    f.recurDays = u.Daily_.DaysInterval;
    f.recurWeeks = u.Weekly_.WeeksInterval;
    if (kind == TTriggerType::ttWeekly)
      for (int i = 0; i < 7; ++i) f.weekDays[static_cast<size_t>(i)] = (u.Weekly_.rgfDaysOfTheWeek >> i) & 1;
    // An interval below 1 is raised before initial_ is taken, so this correction alone does not
    // count as an edit.
    if (kind == TTriggerType::ttDaily && f.recurDays < 1) f.recurDays = 1;
    if (kind == TTriggerType::ttWeekly && f.recurWeeks < 1) f.recurWeeks = 1;
    f.monthlyByDays = kind != TTriggerType::ttMonthlyDow;
    if (kind == TTriggerType::ttMonthlyDate) {
      f.months = u.MonthlyDate_.rgfMonths;
      // The last day of the month is bit 31 here and a flag of its own in the trigger.
      f.monthDays = (u.MonthlyDate_.rgfDays & 0x7FFFFFFFu) | (trigger.RunOnLastDayOfMonth() ? kLastDayBit : 0);
    } else if (kind == TTriggerType::ttMonthlyDow) {
      f.months = u.MonthlyDOW_.rgfMonths;
      f.dowWeekDays = u.MonthlyDOW_.rgfDaysOfTheWeek;
      // The weeks come from the trigger's own mask instead of the union, and Ok returns them the
      // same way.
      f.dowWeeks = trigger.VistaMonthlyDOWWeeks() & 0x1Fu;
    }
    TDateTime start = trigger.GetStartVistaDateTime();
    f.startDate = std::floor(start);
    f.startTime = start - std::floor(start);
  } else {
    f.delayCaption = u"Delay task for:";
    switch (kind) {
      case TTriggerType::ttAtLogon: f.page = 1; break;
      case TTriggerType::ttAtStartup:
      case TTriggerType::ttRegistration: f.page = 2; break;
      case TTriggerType::ttOnIdle: f.page = 3; break;
      case TTriggerType::ttEvent:
        f.page = 4;
        f.subscription = trigger.EventTriggerSubscription();
        f.valueQueries = trigger.EventTriggerValueQueries();
        break;
      default:
        f.page = 5;
        // Only connect and disconnect triggers offer the choice between local and remote sessions;
        // other kinds on this page leave it hidden.
        f.showConnectionFrom = kind == TTriggerType::ttOnConnect || kind == TTriggerType::ttOnDisconnect;
        if (f.showConnectionFrom) f.localComputer = trigger.SessionTriggerLocal();
        break;
    }
    // Read for each kind that is not a schedule, but Ok writes it back only for pages 1 and 5.
    f.userName = trigger.UserName();
    f.specificUser = !f.userName.empty();
  }
  if (f.delayAllowed) {
    uint32_t s = StoredSeconds(DelayElement());
    f.delay = s != 0;
    if (f.delay) f.delayList.index = EntryForSeconds(f.delayList, s);
  }
  // Must stay last: Ok takes any difference from this copy as an edit by the user.
  initial_ = form;
}

// Hands out a reference into form, so a change made through it is seen by Ok. Any kind not listed
// selects the weekday mask.
uint32_t& EditTriggerPresenter::Mask(int kind) {
  switch (kind) {
    case mkMonths: return form.months;
    case mkDays: return form.monthDays;
    case mkWeeks: return form.dowWeeks;
    default: return form.dowWeekDays;
  }
}

// Always false, so Ok can show the message and leave in one statement.
bool EditTriggerPresenter::Refuse(const char* text) {
  messages_.ShowError(Utf8ToUtf16(text));
  return false;
}

// The checks come before the first write, so a refused form leaves the trigger untouched. After
// that, each group is written only if it was edited.
bool EditTriggerPresenter::Ok() {
  const EditTriggerForm& f = form;
  const EditTriggerForm& i = initial_;
  TTriggerType kind = trigger_.TriggerType();
  uint16_t weekMask = 0;
  // Day d becomes bit d: entries 1 and 3 give 0x0A.
  for (int d = 0; d < 7; ++d)
    if (f.weekDays[static_cast<size_t>(d)]) weekMask = static_cast<uint16_t>(weekMask | (1u << d));
  // Refuse schedules that would never run.
  if (kind == TTriggerType::ttWeekly && weekMask == 0) return Refuse("Select at least one day of the week.");
  if ((kind == TTriggerType::ttMonthlyDate || kind == TTriggerType::ttMonthlyDow) && (f.months & 0xFFF) == 0)
    return Refuse("Select at least one month.");
  // The last-day bit counts too, so the last day of the month alone is enough.
  if (kind == TTriggerType::ttMonthlyDate && f.monthDays == 0) return Refuse("Select at least one day of the month.");
  if (kind == TTriggerType::ttMonthlyDow && (f.dowWeeks & 0x1F) == 0) return Refuse("Select at least one week of the month.");
  if (kind == TTriggerType::ttMonthlyDow && (f.dowWeekDays & 0x7F) == 0) return Refuse("Select at least one day of the week.");

  TTrigger& t = trigger_;
  // Repetition: a list the user left alone keeps the stored value, also one no entry stands for.
  if (f.repeat != i.repeat || f.repeatTime != i.repeatTime || f.repeatDuration != i.repeatDuration ||
      f.stopAtDurationEnd != i.stopAtDurationEnd) {
    if (f.repeat) {
      // When repetition has just been switched on, the entry is written even if it equals the
      // initial one, because no interval was stored before. The setters take minutes, hence the
      // division.
      if (f.repeatTime.index >= 0 && (!i.repeat || f.repeatTime != i.repeatTime))
        t.SetInterval(DurationEntrySeconds(f.repeatTime.Text()) / 60);
      if (f.repeatDuration.index >= 0 && (!i.repeat || f.repeatDuration != i.repeatDuration))
        t.SetDuration(DurationEntrySeconds(f.repeatDuration.Text()) / 60);
      t.SetKillAtDurationEnd(f.stopAtDurationEnd);
    } else {
      t.SetInterval(0);
      t.SetDuration(0);
      t.SetKillAtDurationEnd(false);
    }
  }
  // A changed list matters only while its box is ticked. If no entry is selected, the stored limit
  // stays.
  if (f.stopIfLonger != i.stopIfLonger || (f.stopIfLonger && f.stopIfLongerList != i.stopIfLongerList)) {
    if (!f.stopIfLonger)
      SetChildText(Node(), "ExecutionTimeLimit", u"");
    else if (f.stopIfLongerList.index >= 0)
      SetChildText(Node(), "ExecutionTimeLimit", SecondsToISODuration(DurationEntrySeconds(f.stopIfLongerList.Text())));
  }
  // Compared in whole seconds, so a tiny floating-point difference does not rewrite the date.
  if (f.expire != i.expire || (f.expire && Seconds(f.expireDateTime) != Seconds(i.expireDateTime))) {
    if (f.expire)
      t.SetEndDate(f.expireDateTime);
    else
      t.SetHasEndDate(false);
  }
  if (f.enabled != i.enabled) t.SetEnabled(f.enabled);

  if (IsSchedule(kind)) {
    // Works on a local copy and changes only the member for this kind; nothing reaches the trigger
    // before SetDetails.
    TaskTrigger1::Union u = t.Details();
    switch (kind) {
      case TTriggerType::ttDaily: u.Daily_.DaysInterval = static_cast<uint16_t>(f.recurDays); break;
      case TTriggerType::ttWeekly:
        u.Weekly_.WeeksInterval = static_cast<uint16_t>(f.recurWeeks);
        u.Weekly_.rgfDaysOfTheWeek = weekMask;
        break;
      case TTriggerType::ttMonthlyDate:
        u.MonthlyDate_.rgfMonths = static_cast<uint16_t>(f.months & 0xFFF);
        // Bit 31 is cut off here and goes into the trigger's flag below: 0x80000001 gives rgfDays
        // 1 and the last day switched on.
        u.MonthlyDate_.rgfDays = f.monthDays & 0x7FFFFFFFu;
        break;
      case TTriggerType::ttMonthlyDow:
        u.MonthlyDOW_.rgfMonths = static_cast<uint16_t>(f.months & 0xFFF);
        u.MonthlyDOW_.rgfDaysOfTheWeek = static_cast<uint16_t>(f.dowWeekDays & 0x7F);
        break;
      default: break;
    }
    // The weeks of the month are left out because the union is not given them; they have their own
    // setter.
    bool detailsChanged = f.recurDays != i.recurDays || f.recurWeeks != i.recurWeeks || f.weekDays != i.weekDays ||
                          f.months != i.months || f.monthDays != i.monthDays || f.dowWeekDays != i.dowWeekDays;
    if (detailsChanged) t.SetDetails(u);
    if (kind == TTriggerType::ttMonthlyDate && f.monthDays != i.monthDays)
      t.SetRunOnLastDayOfMonth((f.monthDays & kLastDayBit) != 0);
    if (kind == TTriggerType::ttMonthlyDow && f.dowWeeks != i.dowWeeks)
      t.SetVistaMonthlyDOWWeeks(static_cast<TVistaMDOWWeeks>(f.dowWeeks & 0x1F));
    // Only the day and the minute are compared, so an untouched start of 08:15:40 keeps its
    // seconds. A change of either part writes both.
    if (Day(f.startDate) != Day(i.startDate) || MinuteOfDay(f.startTime) != MinuteOfDay(i.startTime)) {
      t.SetStartTime(f.startTime);
      t.SetBeginDate(f.startDate);
    }
  } else if (kind == TTriggerType::ttEvent) {
    if (f.subscription != i.subscription) t.SetEventTriggerSubscription(f.subscription);
    if (f.valueQueries != i.valueQueries) t.SetEventTriggerValueQueries(f.valueQueries);
  } else if (f.page == 1 || f.page == 5) {
    // Compared with the trigger's present name. A specific user with an empty name changes
    // nothing.
    std::u16string stored = t.UserName();
    if (f.specificUser && !f.userName.empty() && f.userName != stored) {
      t.SetUserName(f.userName);
    } else if (!f.specificUser && !stored.empty()) {
      // "Any user": the stored user goes.
      t.SetUserName(u"");
      SetChildText(Node(), "UserId", u"");
    }
  }
  // Follows the time limit's rule: a changed entry counts only while the delay is on, and index -1
  // keeps the stored delay.
  if (f.delayAllowed && (f.delay != i.delay || (f.delay && f.delayList != i.delayList))) {
    if (!f.delay)
      SetChildText(Node(), DelayElement(), u"");
    else if (f.delayList.index >= 0)
      SetChildText(Node(), DelayElement(), SecondsToISODuration(DurationEntrySeconds(f.delayList.Text())));
  }
  // Reached after each accepted form, even when no group differed.
  t.Collection().UpdateTriggers();
  if (f.showConnectionFrom && f.localComputer != i.localComputer) t.SetSessionTriggerLocal(f.localComputer);
  return true;
}

}  // namespace vr::tasks
