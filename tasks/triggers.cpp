/*
 * Links each trigger object to where it is stored: a trigger element in a 2.0 task definition, or
 * an indexed trigger of a work item. TTriggers::ReadTriggers fills a cached TaskTrigger1 structure
 * from that store. Many setters change the cache and, on a 2.0 trigger, the XML at once; changes
 * to the type or the details wait for UpdateTriggers, which calls the Set method for the trigger's
 * type. Unchanged XML triggers are skipped there, so their text survives a load and save. The
 * order of the collection must match the work item's, because triggers there are addressed by
 * position.
 */
#include <cstdio>
#include <map>

#include "tasks/task_scheduler.hpp"

namespace vr::tasks {

namespace {

// The position in this table is the bit number in a day mask, so the order must not change: Sunday
// is bit 0 and Saturday bit 6. The strings are also the element names in the XML.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// As with the days, the position is the bit number: January is bit 0 and December bit 11.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Pairs a session state number with its StateChange text.
struct StateName {
  int value;
  const char* name;
};
// The numbers are those of the Task Scheduler's session state enumeration, which has gaps, so this
// is a searched table and not an array indexed by state.
const StateName kStates[] = {{1, "ConsoleConnect"}, {2, "ConsoleDisconnect"}, {3, "RemoteConnect"},
                             {4, "RemoteDisconnect"}, {7, "SessionLock"},      {8, "SessionUnlock"}};

// The match is exact, including case. Unknown or empty text gives 0, which is no valid state, so
// callers can tell it from the six known ones.
int StateFromText(const std::u16string& t) {
  for (const auto& s : kStates)
    if (t == Utf8ToUtf16(s.name)) return s.value;
  return 0;
}
// A number outside the table gives empty text, and SetVistaText would take that as an order to
// remove the element.
std::u16string StateToText(int v) {
  for (const auto& s : kStates)
    if (s.value == v) return Utf8ToUtf16(s.name);
  return {};
}

// Presence of the child element is what sets a bit; its content is not looked at. With kDayNames,
// <Monday/> and <Friday/> give bits 1 and 5, which is 0x22.
uint32_t ReadNamedMask(const pugi::xml_node& parent, const char* const* names, int count) {
  uint32_t mask = 0;
  for (int i = 0; i < count; ++i)
    if (FindChild(parent, names[i])) mask |= 1u << i;
  return mask;
}

// Adds and removes only the elements that differ from the mask, so names that stay keep their
// nodes and whatever is attached to them. Going from 0x22 to 0x02 removes Friday and leaves Monday
// alone.
void WriteNamedMask(pugi::xml_node parent, const char* const* names, int count, uint32_t mask) {
  if (ReadNamedMask(parent, names, count) == mask) return;
  for (int i = 0; i < count; ++i) {
    pugi::xml_node c = FindChild(parent, names[i]);
    if ((mask & (1u << i)) && !c) {
      // Keep the calendar order among the names already there.
      pugi::xml_node before;
      // Looks for the nearest later name that is present. Adding Tuesday beside Monday and Friday
      // finds Friday and inserts before it; with no later name the new element goes to the end.
      for (int j = i + 1; j < count && !before; ++j) before = FindChild(parent, names[j]);
      if (before)
        parent.insert_child_before(names[i], before);
      else
        parent.append_child(names[i]);
    } else if (!(mask & (1u << i)) && c) {
      parent.remove_child(c);
    }
  }
}

// Repeated numbered children (<Day>1</Day>, <Week>Last</Week>): bit n-1 for n, and "Last".
uint32_t ReadNumbered(const pugi::xml_node& parent, const char* element, bool& last) {
  uint32_t mask = 0;
  last = false;
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    // Comments and elements with other names are passed over, so they do not disturb the mask.
    if (c.type() != pugi::node_element || LocalName(c) != element) continue;
    std::u16string t = NodeText(c);
    if (t == u"Last") {
      last = true;
      continue;
    }
    int32_t n = StrToIntDef(t, 0);
    // Text that is not a number became 0 above and is dropped here along with anything beyond 32,
    // which keeps the shift inside the 32 bits. <Day>15</Day> sets bit 14.
    if (n >= 1 && n <= 32) mask |= 1u << (n - 1);
  }
  return mask;
}

// Unlike WriteNamedMask, this rebuilds the whole list when anything differs: all children with
// that name are removed, then written again in rising order with "Last" at the end. Mask 0x4001
// with last set gives 1, 15, Last.
void WriteNumbered(pugi::xml_node parent, const char* element, uint32_t mask, int maxN, bool last) {
  bool oldLast;
  // An equal list is left untouched, so its order and formatting stay as read.
  if (ReadNumbered(parent, element, oldLast) == mask && oldLast == last) return;
  for (auto c = parent.first_child(); c;) {
    // The next sibling is fetched before the removal, because a removed node can no longer be used
    // to move on.
    auto next = c.next_sibling();
    if (c.type() == pugi::node_element && LocalName(c) == element) parent.remove_child(c);
    c = next;
  }
  for (int n = 1; n <= maxN; ++n)
    if (mask & (1u << (n - 1))) parent.append_child(element).text().set(std::to_string(n).c_str());
  if (last) parent.append_child(element).text().set("Last");
}

std::u16string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return Utf8ToUtf16(buf);
}

bool TryDate(int y, int m, int d, TDateTime& out) { return TryEncodeDate(y, m, d, out); }

// Relies on the enumeration placing the date-based kinds up to ttMonthlyDow before the event-like
// ones; a new kind inserted among them would change which delay element is used.
bool IsScheduleKind(TTriggerType t) { return t <= TTriggerType::ttMonthlyDow; }

}  // namespace

// ------------------------------------------------------------------ TTrigger

TTrigger::TTrigger(TTriggers* collection) : FTaskTriggers(collection) {}
TTrigger::~TTrigger() = default;

// Finds the position by comparing addresses on each call, so it stays right after other triggers
// are deleted. Gives -1 for a trigger that is not in the collection.
int TTrigger::Index() const {
  for (int i = 0; i < FTaskTriggers->Count(); ++i)
    if (FTaskTriggers->items_[static_cast<size_t>(i)].get() == this) return i;
  return -1;
}

WorkItemPort& TTrigger::WorkItem() const { return FTaskTriggers->TaskItem().Need1(); }

// Derives the kind from the element each time and not from the cached TriggerType, so the two can
// differ after SetTriggerType. The numbers are the Task Scheduler's own trigger type values; -1
// means there is no XML element.
int TTrigger::VistaType() const {
  if (!FInterfaceVista) return -1;
  std::string n = LocalName(FInterfaceVista);
  if (n == "EventTrigger") return 0;
  if (n == "TimeTrigger") return 1;
  if (n == "CalendarTrigger") {
    // All four calendar kinds share one element name, so the schedule child decides. They are
    // tested in this fixed order, whatever their order in the XML.
    if (FindChild(FInterfaceVista, "ScheduleByDay")) return 2;
    if (FindChild(FInterfaceVista, "ScheduleByWeek")) return 3;
    if (FindChild(FInterfaceVista, "ScheduleByMonth")) return 4;
    if (FindChild(FInterfaceVista, "ScheduleByMonthDayOfWeek")) return 5;
    // A calendar trigger with no known schedule child counts as custom, and UpdateTriggers then
    // leaves it alone.
    return 12;
  }
  if (n == "IdleTrigger") return 6;
  if (n == "RegistrationTrigger") return 7;
  if (n == "BootTrigger") return 8;
  if (n == "LogonTrigger") return 9;
  if (n == "SessionStateChangeTrigger") return 11;
  return 12;  // a custom trigger
}

std::u16string TTrigger::VistaText(const char* name) const { return NodeText(FindChild(FInterfaceVista, name)); }

// Empty text removes the element instead of leaving an empty one. Equal text returns early, so an
// existing node is not rewritten.
void TTrigger::SetVistaText(const char* name, const std::u16string& value) {
  if (value.empty()) {
    if (auto n = FindChild(FInterfaceVista, name)) FInterfaceVista.remove_child(n);
    return;
  }
  if (VistaText(name) == value && FindChild(FInterfaceVista, name)) return;
  SetNodeText(EnsureChild(FInterfaceVista, name), value);
}

// With create false the result may be a null node, which the readers pass straight on to
// FindChild; only a caller about to write should pass true.
pugi::xml_node TTrigger::Repetition(bool create) const {
  pugi::xml_node r = FindChild(FInterfaceVista, "Repetition");
  if (!r && create) r = EnsureChild(FInterfaceVista, "Repetition");
  return r;
}

// Stores the date part only. The hour and minute are cached separately and must be set by the
// caller if they are to follow the same value.
void TTrigger::CacheBeginDate(TDateTime v) {
  int y, m, d;
  DecodeDate(v, y, m, d);
  FTaskTrigger.wBeginYear = static_cast<uint16_t>(y);
  FTaskTrigger.wBeginMonth = static_cast<uint16_t>(m);
  FTaskTrigger.wBeginDay = static_cast<uint16_t>(d);
}

// Builds the boundary from the cached date, hour and minute: 5 March 2024 at 9:07 becomes
// 2024-03-05T09:07:00. Seconds become 00 and a time zone in the old text is lost, which is why
// callers go through WriteStartBoundaryIfChanged when nothing about the start was set.
void TTrigger::WriteStartBoundary() {
  TDateTime date = 0;
  // Cached fields that form no real date, such as all zeros on a new trigger, fall back to
  // TDateTime 0 so that the text is still well formed.
  if (!TryDate(FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay, date)) date = 0;
  int y, m, d;
  DecodeDate(date, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-", y);
  std::u16string text = Utf8ToUtf16(buf) + TwoDigits(m) + u"-" + TwoDigits(d) + u"T" +
                        TwoDigits(FTaskTrigger.wStartHour) + u":" + TwoDigits(FTaskTrigger.wStartMinute) + u":00";
  pugi::xml_node boundary = FindChild(FInterfaceVista, "StartBoundary");
  if (!boundary && VistaType() == 12) {
    // Every trigger has a start boundary, also a kind this library does not
    // know; its own elements follow those every trigger shares, of which only
    // Enabled comes before the start boundary. Nothing else of it changes.
    pugi::xml_node after;
    // Walks over leading Enabled elements and stops at the first other element; comments do not
    // stop it. If `after` stays null, the boundary becomes the first child.
    for (pugi::xml_node c = FInterfaceVista.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (LocalName(c) != "Enabled") break;
      after = c;
    }
    std::string name = FInterfaceVista.name();
    size_t colon = name.find(':');
    // Reuses the trigger's own namespace prefix, colon included, so that the new element lands in
    // the same namespace: t:Foo gives t:StartBoundary, and Foo gives StartBoundary.
    name = (colon == std::string::npos ? std::string() : name.substr(0, colon + 1)) + "StartBoundary";
    boundary = after ? FInterfaceVista.insert_child_after(name.c_str(), after) : FInterfaceVista.prepend_child(name.c_str());
  }
  if (!boundary) boundary = EnsureChild(FInterfaceVista, "StartBoundary");
  SetNodeText(boundary, text);
  startChanged_ = false;
}

// The start boundary keeps its text (seconds, time zone) until a date or time is written.
void TTrigger::WriteStartBoundaryIfChanged() {
  if (startChanged_ || !FindChild(FInterfaceVista, "StartBoundary")) WriteStartBoundary();
}

// The XML text wins over the cache. The fallback to the cached fields carries a date without a
// time, and three zero fields give 0.
TDateTime TTrigger::GetStartVistaDateTime() const {
  std::u16string sb = IsVista() ? VistaText("StartBoundary") : std::u16string();
  if (!sb.empty()) return TaskDateToDateTime(sb);
  TDateTime d = 0;
  if (FTaskTrigger.wBeginYear || FTaskTrigger.wBeginMonth || FTaskTrigger.wBeginDay)
    TryDate(FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay, d);
  return d;
}

// Changes the cache only; the XML element keeps its kind. If a TimeTrigger is set to ttDaily,
// UpdateTriggers calls SetDailyTrigger, which finds kind 1 instead of 2 and raises. Changes among
// the connect, disconnect, lock and unlock types work, since they share one element.
void TTrigger::SetTriggerType(TTriggerType t) {
  FTaskTrigger.TriggerType = static_cast<uint32_t>(t);
  modified_ = true;
}

// Replaces the whole union, whose valid member depends on the trigger type. On a 2.0 trigger the
// XML follows at the next UpdateTriggers.
void TTrigger::SetDetails(const TaskTrigger1::Union& d) {
  FTaskTrigger.Type = d;
  modified_ = true;
}

TDateTime TTrigger::BeginDate() const {
  if (IsVista()) return GetStartVistaDateTime();
  TDateTime d;
  return TryDate(FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay, d) ? d : 0;
}

// The new date is joined with the cached start time when the boundary is written, so date and time
// can be set in either order.
void TTrigger::SetBeginDate(TDateTime v) {
  CacheBeginDate(v);
  modified_ = true;
  if (IsVista()) WriteStartBoundary();
}

// Comes from the cached hour and minute for both stores, so seconds in a start boundary do not
// show up here.
TDateTime TTrigger::StartTime() const {
  TDateTime t;
  return TryEncodeTime(FTaskTrigger.wStartHour, FTaskTrigger.wStartMinute, 0, 0, t) ? t : 0;
}

// Keeps hours and minutes and drops the rest: 09:07:45 is stored as 9 and 7. The cached date is
// written along with them on a 2.0 trigger.
void TTrigger::SetStartTime(TDateTime v) {
  int h, m, s, ms;
  DecodeTime(v, h, m, s, ms);
  FTaskTrigger.wStartHour = static_cast<uint16_t>(h);
  FTaskTrigger.wStartMinute = static_cast<uint16_t>(m);
  modified_ = true;
  if (IsVista()) WriteStartBoundary();
}

TDateTime TTrigger::EndDate() const {
  if (IsVista()) return TaskDateToDateTime(VistaText("EndBoundary"));
  TDateTime d;
  return TryDate(FTaskTrigger.wEndYear, FTaskTrigger.wEndMonth, FTaskTrigger.wEndDay, d) ? d : 0;
}

// On a work item trigger only the date fields change; the flag that HasEndDate tests there is set
// through SetHasEndDate. On a 2.0 trigger, writing EndBoundary is itself what makes HasEndDate
// true.
void TTrigger::SetEndDate(TDateTime v) {
  int y, m, d;
  DecodeDate(v, y, m, d);
  FTaskTrigger.wEndYear = static_cast<uint16_t>(y);
  FTaskTrigger.wEndMonth = static_cast<uint16_t>(m);
  FTaskTrigger.wEndDay = static_cast<uint16_t>(d);
  if (IsVista()) SetVistaText("EndBoundary", Utf8ToUtf16(FormatIsoDateTime(v)));
}

bool TTrigger::HasEndDate() const {
  if (IsVista()) return !VistaText("EndBoundary").empty();
  return FTaskTrigger.rgFlags & kTriggerFlagHasEndDate;
}

void TTrigger::SetHasEndDate(bool v) {
  if (v)
    FTaskTrigger.rgFlags |= kTriggerFlagHasEndDate;
  else
    FTaskTrigger.rgFlags &= ~kTriggerFlagHasEndDate;
  // Clearing removes the boundary. Setting true writes nothing to the XML, since there is no date
  // to write until SetEndDate supplies one.
  if (IsVista() && !v) SetVistaText("EndBoundary", u"");
}

uint32_t TTrigger::Duration() const {
  if (IsVista()) return ISODurationToMinutes(NodeText(FindChild(Repetition(false), "Duration")));
  return FTaskTrigger.MinutesDuration;
}

uint32_t TTrigger::Interval() const {
  if (IsVista()) return ISODurationToMinutes(NodeText(FindChild(Repetition(false), "Interval")));
  return FTaskTrigger.MinutesInterval;
}

namespace {
// Sets or, for empty text, removes one child of Repetition, keeping the parent element in step
// with its content.
void SetRepetitionValue(pugi::xml_node trigger, const char* name, const std::u16string& value) {
  pugi::xml_node rep = FindChild(trigger, "Repetition");
  if (value.empty()) {
    if (!rep) return;
    if (auto n = FindChild(rep, name)) rep.remove_child(n);
    // Repetition goes once its last child is gone; while anything is left, such as Interval after
    // Duration was removed, it stays.
    if (!rep.first_child()) trigger.remove_child(rep);
    return;
  }
  if (!rep) rep = EnsureChild(trigger, "Repetition");
  SetNodeText(EnsureChild(rep, name), value);
}
}  // namespace

// The cache is always updated, but the XML only when its present text reads as a different number
// of minutes. An equal duration spelled another way, such as PT60M for PT1H, therefore keeps its
// spelling.
void TTrigger::SetDuration(uint32_t minutes) {
  FTaskTrigger.MinutesDuration = minutes;
  if (IsVista() && Duration() != minutes) SetRepetitionValue(FInterfaceVista, "Duration", MinutesToISODuration(minutes, false));
}

void TTrigger::SetInterval(uint32_t minutes) {
  FTaskTrigger.MinutesInterval = minutes;
  if (IsVista() && Interval() != minutes) SetRepetitionValue(FInterfaceVista, "Interval", MinutesToISODuration(minutes, false));
}

bool TTrigger::KillAtDurationEnd() const {
  if (IsVista()) return ParseXmlBool(NodeText(FindChild(Repetition(false), "StopAtDurationEnd")), false);
  return FTaskTrigger.rgFlags & kTriggerFlagKillAtDurationEnd;
}

// The flag in the cache and the XML element are both updated. Comparing first means that setting
// false on a trigger without a Repetition does not create one.
void TTrigger::SetKillAtDurationEnd(bool v) {
  if (v)
    FTaskTrigger.rgFlags |= kTriggerFlagKillAtDurationEnd;
  else
    FTaskTrigger.rgFlags &= ~kTriggerFlagKillAtDurationEnd;
  if (IsVista() && KillAtDurationEnd() != v)
    SetNodeText(EnsureChild(Repetition(true), "StopAtDurationEnd"), v ? u"true" : u"false");
}

// A missing Enabled element means enabled, while the work item flag has the opposite sense and
// marks the trigger as disabled.
bool TTrigger::Enabled() const {
  if (IsVista()) return ParseXmlBool(VistaText("Enabled"), true);
  return !(FTaskTrigger.rgFlags & kTriggerFlagDisabled);
}

// Writes only on a real change, so a trigger that is enabled by default does not gain an explicit
// element. The work item flag is not touched on a 2.0 trigger.
void TTrigger::SetEnabled(bool v) {
  if (IsVista()) {
    if (Enabled() != v) SetNodeText(EnsureChild(FInterfaceVista, "Enabled"), v ? u"true" : u"false");
    return;
  }
  if (v)
    FTaskTrigger.rgFlags &= ~kTriggerFlagDisabled;
  else
    FTaskTrigger.rgFlags |= kTriggerFlagDisabled;
}

// Date-based kinds keep their delay in RandomDelay and the others in Delay; idle triggers and work
// item triggers report 0.
uint32_t TTrigger::TriggerDelayMinutes() const {
  if (!IsVista() || TriggerType() == TTriggerType::ttOnIdle) return 0;
  return ISODurationToMinutes(VistaText(IsScheduleKind(TriggerType()) ? "RandomDelay" : "Delay"));
}

// Silently does nothing where there is no delay to set. The element name must be chosen by the
// same test as in TriggerDelayMinutes, or the value would not be read back.
void TTrigger::SetTriggerDelayMinutes(uint32_t minutes) {
  if (!IsVista() || TriggerType() == TTriggerType::ttOnIdle || TriggerDelayMinutes() == minutes) return;
  SetVistaText(IsScheduleKind(TriggerType()) ? "RandomDelay" : "Delay", MinutesToISODuration(minutes, false));
}

// The weeks and the last-day choice are kept in the trigger object and read from
// there on a trigger of any kind. Writing them goes on to the 2.0 trigger through
// the interface of its kind (SetMonthlyDOWTrigger, SetMonthlyTrigger), which a
// trigger of another kind does not have.
TVistaMDOWWeeks TTrigger::VistaMonthlyDOWWeeks() const { return FVistaMDOWWeeks; }

// The value is stored before the kind is checked, so when SetMonthlyDOWTrigger raises on another
// kind of trigger, the object still holds the new weeks.
void TTrigger::SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks v) {
  FVistaMDOWWeeks = v;
  modified_ = true;
  if (IsVista()) SetMonthlyDOWTrigger();
}

bool TTrigger::RunOnLastDayOfMonth() const { return FRunOnLastDayOfMonth; }

// Only a changed value is written.
void TTrigger::SetRunOnLastDayOfMonth(bool v) {
  if (v == FRunOnLastDayOfMonth) return;
  FRunOnLastDayOfMonth = v;
  modified_ = true;
  if (IsVista()) SetMonthlyTrigger();
}

// The event trigger's properties exist on the event trigger's interface only:
// on a 2.0 trigger of another kind they raise, reading as well as writing.
std::u16string TTrigger::EventTriggerSubscription() const {
  if (!IsVista()) return {};
  NeedVistaKind(0);
  return VistaText("Subscription");
}

void TTrigger::SetEventTriggerSubscription(const std::u16string& v) {
  if (!IsVista()) return;
  NeedVistaKind(0);
  // Uses SetNodeText directly and not SetVistaText, so an empty subscription keeps its element
  // with empty text instead of losing it.
  if (EventTriggerSubscription() != v) SetNodeText(EnsureChild(FInterfaceVista, "Subscription"), v);
}

// Returns name=value lines, each ended by CR LF, with one line per name. A later query with the
// same name replaces the value but keeps the first one's place, and an empty value drops the name:
// A=1, B=2, A=3 gives A=3, B=2.
std::u16string TTrigger::EventTriggerValueQueries() const {
  if (!IsVista()) return {};
  NeedVistaKind(0);
  std::vector<std::pair<std::u16string, std::u16string>> list;
  for (auto c = FindChild(FInterfaceVista, "ValueQueries").first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    std::u16string name = Utf8ToUtf16(c.attribute("name").value()), value = NodeText(c);
    auto it = list.begin();
    while (it != list.end() && it->first != name) ++it;
    if (value.empty()) {
      if (it != list.end()) list.erase(it);
    } else if (it != list.end()) {
      it->second = value;
    } else {
      list.emplace_back(name, value);
    }
  }
  std::u16string r;
  for (auto& [n, v] : list) r += n + u"=" + v + u"\r\n";
  return r;
}

// Parses the name=value lines and rebuilds ValueQueries from them. Text equal to what the getter
// returns changes nothing, so passing a read value back keeps the XML as it was.
void TTrigger::SetEventTriggerValueQueries(const std::u16string& v) {
  if (!IsVista()) return;
  NeedVistaKind(0);
  if (EventTriggerValueQueries() == v) return;
  std::vector<std::pair<std::u16string, std::u16string>> lines;
  size_t pos = 0;
  while (pos < v.size()) {
    size_t end = v.find_first_of(u"\r\n", pos);
    std::u16string line = v.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos);
    if (end == std::u16string::npos) {
      pos = v.size();
    } else {
      pos = end + 1;
      // CR LF is taken as one line end; a lone CR or LF also ends a line.
      if (v[end] == u'\r' && pos < v.size() && v[pos] == u'\n') ++pos;
    }
    if (line.empty()) continue;
    // Only the first equals sign splits the line, so a value may contain more of them: q=a=b gives
    // name q and value a=b. A line without one is a name with an empty value.
    size_t eq = line.find(u'=');
    std::u16string name = eq == std::u16string::npos ? line : line.substr(0, eq);
    std::u16string value = eq == std::u16string::npos ? u"" : line.substr(eq + 1);
    lines.emplace_back(name, value);
  }
  // The old element is removed before the empty check, so an empty list leaves no ValueQueries
  // behind.
  if (auto q = FindChild(FInterfaceVista, "ValueQueries")) FInterfaceVista.remove_child(q);
  if (lines.empty()) return;
  pugi::xml_node q = EnsureChild(FInterfaceVista, "ValueQueries");
  for (auto& [name, value] : lines) {
    std::u16string first = value;  // the value of the first line with that name
    for (auto& [n2, v2] : lines)
      if (n2 == name) {
        first = v2;
        break;
      }
    pugi::xml_node e = q.append_child("Value");
    e.append_attribute("name") = Utf16ToUtf8(name).c_str();
    SetNodeText(e, first);
  }
}

// True for the two console states, 1 and 2. Remote, lock and unlock states give false, as does any
// trigger that is not a session trigger.
bool TTrigger::SessionTriggerLocal() const {
  if (!IsVista() || VistaType() != 11) return false;
  int s = StateFromText(VistaText("StateChange"));
  return s == 1 || s == 2;
}

// Picks the state from the cached trigger type and the flag: connect gives 1 or 3, disconnect
// gives 2 or 4. Lock and unlock triggers are left as they are.
void TTrigger::SetSessionTriggerLocal(bool v) {
  // Only the connect and disconnect kinds have a local or remote choice.
  if (!IsVista() || VistaType() != 11) return;
  if (TriggerType() == TTriggerType::ttOnConnect)
    SetVistaText("StateChange", StateToText(v ? 1 : 3));
  else if (TriggerType() == TTriggerType::ttOnDisconnect)
    SetVistaText("StateChange", StateToText(v ? 2 : 4));
}

// Sends the whole cached structure to the work item at this trigger's current position. It does
// nothing for a trigger without a work item behind it.
void TTrigger::UpdateTrigger() {
  if (!FInterface) return;
  WorkItem().SetTrigger(static_cast<uint16_t>(Index()), FTaskTrigger);
}

// ---- 2.0 Set methods ----

// A Set method reaches the trigger through the interface of its kind: a trigger
// of another kind has none (the Task Scheduler's "no such interface").
void TTrigger::NeedVistaKind(int vistaType) const {
  if (!IsVista() || VistaType() != vistaType) RaiseOle(hr::kNoInterface);
}

// Turns on a setting of the whole task, not of this trigger alone, then makes sure a start
// boundary exists.
void TTrigger::StartWhenAvailable() {
  FTaskTriggers->TaskItem().NeedDefinition().SetBool({"Settings", "StartWhenAvailable"}, true);
  WriteStartBoundaryIfChanged();
}

void TTrigger::SetTimeTrigger() {
  NeedVistaKind(1);
  WriteStartBoundaryIfChanged();
}

void TTrigger::SetDailyTrigger() {
  NeedVistaKind(2);
  pugi::xml_node s = EnsureChild(FInterfaceVista, "ScheduleByDay");
  // An interval of 0, as in a trigger just added, is written as 1, since a schedule has to advance
  // by at least a day.
  uint16_t n = FTaskTrigger.Type.Daily_.DaysInterval ? FTaskTrigger.Type.Daily_.DaysInterval : 1;
  SetNodeText(EnsureChild(s, "DaysInterval"), IntToStr(n));
  WriteStartBoundaryIfChanged();
}

void TTrigger::SetWeeklyTrigger() {
  NeedVistaKind(3);
  pugi::xml_node s = EnsureChild(FInterfaceVista, "ScheduleByWeek");
  uint16_t n = FTaskTrigger.Type.Weekly_.WeeksInterval ? FTaskTrigger.Type.Weekly_.WeeksInterval : 1;
  SetNodeText(EnsureChild(s, "WeeksInterval"), IntToStr(n));
  WriteNamedMask(EnsureChild(s, "DaysOfWeek"), kDayNames, 7, FTaskTrigger.Type.Weekly_.rgfDaysOfTheWeek);
  WriteStartBoundaryIfChanged();
}

// Takes the days, the months and the last-day choice from the cache. Bit 0 of rgfDays is day 1,
// and the last day is passed separately because it has no number.
void TTrigger::SetMonthlyTrigger() {
  NeedVistaKind(4);
  pugi::xml_node s = EnsureChild(FInterfaceVista, "ScheduleByMonth");
  WriteNumbered(EnsureChild(s, "DaysOfMonth"), "Day", FTaskTrigger.Type.MonthlyDate_.rgfDays, 31,
                FRunOnLastDayOfMonth);
  WriteNamedMask(EnsureChild(s, "Months"), kMonthNames, 12, FTaskTrigger.Type.MonthlyDate_.rgfMonths);
  WriteStartBoundaryIfChanged();
}

void TTrigger::SetMonthlyDOWTrigger() {
  NeedVistaKind(5);
  pugi::xml_node s = EnsureChild(FInterfaceVista, "ScheduleByMonthDayOfWeek");
  uint32_t weeks;
  bool last;
  // A nonzero week mask takes precedence over wWhichWeek, which can name only one week. Mask 0x12
  // writes week 2 and Last; with mask 0, a wWhichWeek of 3 writes week 3 and 5 writes Last. A new
  // wWhichWeek set through SetDetails therefore has no effect while the mask is nonzero.
  if (FVistaMDOWWeeks != 0) {
    weeks = FVistaMDOWWeeks & 0x0F;
    last = FVistaMDOWWeeks & 0x10;
  } else {
    uint16_t w = FTaskTrigger.Type.MonthlyDOW_.wWhichWeek;
    weeks = w >= 1 && w <= 4 ? 1u << (w - 1) : 0;
    last = w == 5;
  }
  WriteNumbered(EnsureChild(s, "Weeks"), "Week", weeks, 4, last);
  WriteNamedMask(EnsureChild(s, "DaysOfWeek"), kDayNames, 7, FTaskTrigger.Type.MonthlyDOW_.rgfDaysOfTheWeek);
  WriteNamedMask(EnsureChild(s, "Months"), kMonthNames, 12, FTaskTrigger.Type.MonthlyDOW_.rgfMonths);
  WriteStartBoundaryIfChanged();
}

void TTrigger::SetIdleTrigger() {
  NeedVistaKind(6);
  StartWhenAvailable();
}

void TTrigger::SetBootTrigger() {
  NeedVistaKind(8);
  StartWhenAvailable();
}

void TTrigger::SetLogonTrigger() {
  NeedVistaKind(9);
  StartWhenAvailable();
  // An empty cached user leaves an existing UserId in place; this method cannot clear it.
  if (!FUserName.empty()) SetVistaText("UserId", FUserName);
}

void TTrigger::SetSessionTrigger() {
  NeedVistaKind(11);
  StartWhenAvailable();
  // A console state is kept when it fits the trigger type; otherwise connect and disconnect become
  // the remote form. A new connect trigger has no state yet, so current is 0 and it gets 3,
  // RemoteConnect.
  int current = StateFromText(VistaText("StateChange")), next = 8;
  switch (TriggerType()) {
    case TTriggerType::ttOnConnect: next = current == 1 ? 1 : 3; break;
    case TTriggerType::ttOnDisconnect: next = current == 2 ? 2 : 4; break;
    case TTriggerType::ttOnLock: next = 7; break;
    default: next = 8; break;
  }
  SetVistaText("StateChange", StateToText(next));
  if (!FUserName.empty()) SetVistaText("UserId", FUserName);
}

// ---- 2.0 Get methods: they fill the cache and leave the trigger as it is ----

TaskTrigger1 TTrigger::GetTimeTrigger() {
  // With no start boundary this caches the date it already had, since GetStartVistaDateTime falls
  // back to the cached fields.
  CacheBeginDate(GetStartVistaDateTime());
  return FTaskTrigger;
}

TaskTrigger1 TTrigger::GetDailyTrigger() {
  CacheBeginDate(GetStartVistaDateTime());
  // A missing or unreadable interval counts as 1.
  FTaskTrigger.Type.Daily_.DaysInterval = static_cast<uint16_t>(
      StrToIntDef(NodeText(FindChild(FindChild(FInterfaceVista, "ScheduleByDay"), "DaysInterval")), 1));
  return FTaskTrigger;
}

TaskTrigger1 TTrigger::GetWeeklyTrigger() {
  pugi::xml_node s = FindChild(FInterfaceVista, "ScheduleByWeek");
  FTaskTrigger.Type.Weekly_.WeeksInterval =
      static_cast<uint16_t>(StrToIntDef(NodeText(FindChild(s, "WeeksInterval")), 1));
  FTaskTrigger.Type.Weekly_.rgfDaysOfTheWeek =
      static_cast<uint16_t>(ReadNamedMask(FindChild(s, "DaysOfWeek"), kDayNames, 7));
  CacheBeginDate(GetStartVistaDateTime());
  return FTaskTrigger;
}

TaskTrigger1 TTrigger::GetMonthlyTrigger() {
  pugi::xml_node s = FindChild(FInterfaceVista, "ScheduleByMonth");
  bool last;
  // "Last" comes back through its own flag and not in the day mask; it is kept in
  // FRunOnLastDayOfMonth below, where SetMonthlyTrigger picks it up.
  FTaskTrigger.Type.MonthlyDate_.rgfDays = ReadNumbered(FindChild(s, "DaysOfMonth"), "Day", last);
  FTaskTrigger.Type.MonthlyDate_.rgfMonths =
      static_cast<uint16_t>(ReadNamedMask(FindChild(s, "Months"), kMonthNames, 12));
  CacheBeginDate(GetStartVistaDateTime());
  FRunOnLastDayOfMonth = last;
  return FTaskTrigger;
}

TaskTrigger1 TTrigger::GetMonthlyDOWTrigger() {
  pugi::xml_node s = FindChild(FInterfaceVista, "ScheduleByMonthDayOfWeek");
  FTaskTrigger.Type.MonthlyDOW_.rgfDaysOfTheWeek =
      static_cast<uint16_t>(ReadNamedMask(FindChild(s, "DaysOfWeek"), kDayNames, 7));
  bool last;
  // Only weeks 1 to 4 have a numbered bit, so anything higher is masked off.
  uint32_t w = ReadNumbered(FindChild(s, "Weeks"), "Week", last) & 0x0F;
  if (last) w |= 0x10;  // the last week is bit 4 of the weeks-of-month mask
  if (w != 0) {
    // wWhichWeek holds a single week, so it gets the highest one found, while the mask keeps them
    // all. Weeks 1 and 3 give w = 0x05 and wWhichWeek 3; adding Last gives 0x15 and 5.
    int high = 0;
    for (int b = 0; b < 5; ++b)
      if (w & (1u << b)) high = b + 1;
    FTaskTrigger.Type.MonthlyDOW_.wWhichWeek = static_cast<uint16_t>(high);
    FVistaMDOWWeeks = static_cast<TVistaMDOWWeeks>(w & 0x1F);
  } else {
    FTaskTrigger.Type.MonthlyDOW_.wWhichWeek = last ? 5 : 0;
  }
  if (last) FVistaMDOWWeeks |= 0x10;
  FTaskTrigger.Type.MonthlyDOW_.rgfMonths =
      static_cast<uint16_t>(ReadNamedMask(FindChild(s, "Months"), kMonthNames, 12));
  CacheBeginDate(GetStartVistaDateTime());
  return FTaskTrigger;
}

// ---- description ----

std::u16string TTrigger::AsString() const {
  // A work item describes its own triggers. For a 2.0 task the text is put together here from the
  // XML, not from the cache, so details still waiting for UpdateTriggers do not show.
  if (!FTaskTriggers->Vista()) return WorkItem().TriggerString(static_cast<uint16_t>(Index()));
  if (!IsVista()) return {};
  const TaskLocale& loc = CurrentLocale();
  std::u16string sb = VistaText("StartBoundary");
  TDateTime start = sb.empty() ? 0 : TaskDateToDateTime(sb);
  std::u16string time = loc.formatLongTime(start), date = loc.formatShortDate(start);
  int type = VistaType();
  switch (type) {
    case 1: return Fmt(msg::kAtOn, {time, date});
    case 2: {
      int32_t n = StrToIntDef(NodeText(FindChild(FindChild(FInterfaceVista, "ScheduleByDay"), "DaysInterval")), 1);
      // An interval of 0 or 1 is described as every day.
      return n < 2 ? Fmt(msg::kEveryDay, {time}) : Fmt(msg::kEveryNDays, {time, IntToStr(n)});
    }
    case 3: {
      pugi::xml_node s = FindChild(FInterfaceVista, "ScheduleByWeek");
      std::u16string days = DaysOfWeekToText(ReadNamedMask(FindChild(s, "DaysOfWeek"), kDayNames, 7));
      int32_t n = StrToIntDef(NodeText(FindChild(s, "WeeksInterval")), 1);
      return n < 2 ? Fmt(msg::kEveryWeek, {time, days, date}) : Fmt(msg::kEveryNWeeks, {time, days, IntToStr(n), date});
    }
    case 4: {
      pugi::xml_node s = FindChild(FInterfaceVista, "ScheduleByMonth");
      bool last;
      uint32_t mask = ReadNumbered(FindChild(s, "DaysOfMonth"), "Day", last);
      // Last is put in front of the numbered days, so days 1 and 15 with the last day read as
      // Last, 1, 15. The monthly weekday text below differs: Last is the highest bit there and
      // comes after the numbered weeks.
      std::u16string days = last ? u"Last" : u"";
      for (int d = 1; d <= 31; ++d)
        if (mask & (1u << (d - 1))) days += (days.empty() ? u"" : u", ") + IntToStr(d);
      std::u16string months = MonthsToText(ReadNamedMask(FindChild(s, "Months"), kMonthNames, 12));
      return Fmt(msg::kMonthly, {time, days, months, date});
    }
    case 5: {
      pugi::xml_node s = FindChild(FInterfaceVista, "ScheduleByMonthDayOfWeek");
      bool last;
      uint32_t w = ReadNumbered(FindChild(s, "Weeks"), "Week", last) & 0x0F;
      if (last) w |= 0x10;
      std::u16string weeks;
      for (int b = 0; b < 5; ++b)
        if (w & (1u << b)) weeks += (weeks.empty() ? u"" : u", ") + Utf8ToUtf16(msg::kWeekNames[b]);
      std::u16string days = DaysOfWeekToText(ReadNamedMask(FindChild(s, "DaysOfWeek"), kDayNames, 7));
      std::u16string months = MonthsToText(ReadNamedMask(FindChild(s, "Months"), kMonthNames, 12));
      return Fmt(msg::kMonthlyDow, {time, weeks, days, months, date});
    }
    case 6: return Utf8ToUtf16(msg::kIdle);
    case 7: return Utf8ToUtf16(msg::kRegistration);
    case 8: return Utf8ToUtf16(msg::kBoot);
    case 9: return Utf8ToUtf16(msg::kLogon);
    case 11: {
      int s = StateFromText(VistaText("StateChange"));
      if (s == 1 || s == 3) return Utf8ToUtf16(msg::kConnect);
      if (s == 2 || s == 4) return Utf8ToUtf16(msg::kDisconnect);
      if (s == 7) return Utf8ToUtf16(msg::kLock);
      return Utf8ToUtf16(msg::kUnlock);
    }
    case 0: {
      std::u16string r = Utf8ToUtf16(msg::kEvent), path, provider;
      int32_t qid = 0, eid = 0;
      // The log, source and event number are added only when the subscription can be parsed;
      // otherwise the general event text stands alone. An empty source or an event number below 1
      // is left out.
      if (ParseEventSubscription(VistaText("Subscription"), path, provider, qid, eid)) {
        r += u" - " + Fmt("Log: %s", {path});
        if (!provider.empty()) r += Fmt(", Source: %s ", {provider});
        if (eid >= 1) r += Fmt(", Event ID: %d ", {IntToStr(eid)});
      }
      return r;
    }
    default: return Fmt(msg::kTriggerN, {IntToStr(type)});
  }
}

// ------------------------------------------------------------------ TTriggers

TTriggers::TTriggers(TTaskItem* task) : FTaskItem(task) {}
TTriggers::~TTriggers() = default;

bool TTriggers::Vista() const { return FTaskItem->V2(); }

// The bounds check raises ETriggerError, and Delete relies on it to reject a bad index before
// anything is removed.
TTrigger& TTriggers::Items(int index) const {
  if (index < 0 || index >= Count()) throw ETriggerError(Fmt(msg::kTriggerIndexOutOfBounds, {IntToStr(index)}));
  return *items_[static_cast<size_t>(index)];
}

// Creates the trigger in the store at once and appends it to the collection, which owns it. The
// returned pointer stays good while the list grows, because the list holds pointers to the
// objects, but not after Delete, Clear or InitTriggers has dropped the trigger.
TTrigger* TTriggers::Add(TTriggerType type) {
  auto t = std::make_unique<TTrigger>(this);
  t->FTaskTrigger.TriggerType = static_cast<uint32_t>(type);
  // Marks the new trigger so that UpdateTriggers writes its schedule details and start boundary.
  t->modified_ = true;
  if (Vista()) {
    TaskDefinition& def = FTaskItem->NeedDefinition();
    const char* element = "TimeTrigger";
    const char* schedule = nullptr;
    switch (type) {
      case TTriggerType::ttOnce: element = "TimeTrigger"; break;
      case TTriggerType::ttDaily: element = "CalendarTrigger"; schedule = "ScheduleByDay"; break;
      case TTriggerType::ttWeekly: element = "CalendarTrigger"; schedule = "ScheduleByWeek"; break;
      case TTriggerType::ttMonthlyDate: element = "CalendarTrigger"; schedule = "ScheduleByMonth"; break;
      case TTriggerType::ttMonthlyDow: element = "CalendarTrigger"; schedule = "ScheduleByMonthDayOfWeek"; break;
      case TTriggerType::ttOnIdle: element = "IdleTrigger"; break;
      case TTriggerType::ttAtStartup: element = "BootTrigger"; break;
      case TTriggerType::ttAtLogon: element = "LogonTrigger"; break;
      case TTriggerType::ttOnConnect:
      case TTriggerType::ttOnDisconnect:
      case TTriggerType::ttOnLock:
      case TTriggerType::ttOnUnlock: element = "SessionStateChangeTrigger"; break;
      case TTriggerType::ttEvent: element = "EventTrigger"; break;
      case TTriggerType::ttRegistration: element = "RegistrationTrigger"; break;
    }
    t->FInterfaceVista = def.AddTrigger(element);
    // Without the schedule child, VistaType would report this calendar trigger as 12 and
    // UpdateTriggers would skip it.
    if (schedule) EnsureChild(t->FInterfaceVista, schedule);
  } else {
    FTaskItem->Need1().CreateTrigger();
    t->FInterface = true;
  }
  items_.push_back(std::move(t));
  return items_.back().get();
}

void TTriggers::Clear() {
  if (Vista()) {
    TaskDefinition& def = FTaskItem->NeedDefinition();
    auto all = def.Triggers();
    // Runs over a list of nodes collected beforehand, so removing one does not disturb the walk.
    for (auto it = all.rbegin(); it != all.rend(); ++it) def.RemoveTrigger(*it);
  } else {
    WorkItemPort& w = FTaskItem->Need1();
    // Counts down because deleting a trigger moves the later ones to lower positions.
    for (int i = static_cast<int>(w.TriggerCount()) - 1; i >= 0; --i) w.DeleteTrigger(static_cast<uint16_t>(i));
  }
  items_.clear();
}

void TTriggers::Delete(int index) {
  TTrigger& t = Items(index);
  if (Vista()) {
    FTaskItem->NeedDefinition();
    // The XML node is removed first, since its handle lives in the object that the erase below
    // destroys; `t` must not be used after that.
    if (t.FInterfaceVista) t.FInterfaceVista.parent().remove_child(t.FInterfaceVista);
  } else {
    FTaskItem->Need1().DeleteTrigger(static_cast<uint16_t>(index));
  }
  items_.erase(items_.begin() + index);
}

// Drops the current objects and reads them again, so pointers and references to old triggers end
// here. If reading raises, the triggers read before the failure stay in the list.
void TTriggers::InitTriggers() {
  items_.clear();
  ReadTriggers(Vista() ? &FTaskItem->NeedDefinition() : nullptr, items_);
}

// Appends the triggers of the 2.0 definition, or of the work item when there is
// none, to `read` (a trigger that cannot be read raises, after those before it).
void TTriggers::ReadTriggers(const TaskDefinition* definition, std::vector<std::unique_ptr<TTrigger>>& read) {
  if (definition) {
    for (pugi::xml_node n : definition->Triggers()) {
      auto t = std::make_unique<TTrigger>(this);
      // The handle points into the definition's own tree and does not keep it alive, so the
      // definition must outlast the trigger.
      t->FInterfaceVista = n;
      // The start time is cached from the start boundary, which keeps its text.
      std::u16string sb = t->VistaText("StartBoundary");
      TDateTime start = sb.empty() ? 0 : TaskDateToDateTime(sb);
      int h, m, s, ms;
      DecodeTime(start, h, m, s, ms);
      t->FTaskTrigger.wStartHour = static_cast<uint16_t>(h);
      t->FTaskTrigger.wStartMinute = static_cast<uint16_t>(m);
      // Without a boundary the date fields are left alone here, so the date of TDateTime 0 is not
      // cached as if it had been read.
      if (!sb.empty()) t->CacheBeginDate(start);
      TTriggerType type = TTriggerType::ttOnce;
      switch (t->VistaType()) {
        case 0: type = TTriggerType::ttEvent; break;
        case 1: type = TTriggerType::ttOnce; break;
        case 2: type = TTriggerType::ttDaily; t->GetDailyTrigger(); break;
        case 3: type = TTriggerType::ttWeekly; t->GetWeeklyTrigger(); break;
        case 4: type = TTriggerType::ttMonthlyDate; t->GetMonthlyTrigger(); break;
        case 5: type = TTriggerType::ttMonthlyDow; t->GetMonthlyDOWTrigger(); break;
        case 6: type = TTriggerType::ttOnIdle; break;
        case 7: type = TTriggerType::ttRegistration; break;
        case 8: type = TTriggerType::ttAtStartup; break;
        case 9:
          type = TTriggerType::ttAtLogon;
          t->FUserName = t->VistaText("UserId");
          break;
        case 11: {
          int sc = StateFromText(t->VistaText("StateChange"));
          // A state that is missing or not in the table falls to the last branch and is read as
          // unlock.
          type = sc == 1 || sc == 3 ? TTriggerType::ttOnConnect
                 : sc == 2 || sc == 4 ? TTriggerType::ttOnDisconnect
                 : sc == 7            ? TTriggerType::ttOnLock
                                      : TTriggerType::ttOnUnlock;
          t->FUserName = t->VistaText("UserId");
          break;
        }
        // A kind this library does not know: read as ttOnce; only a start written
        // through BeginDate or StartTime changes it.
        default: break;
      }
      t->FTaskTrigger.TriggerType = static_cast<uint32_t>(type);
      // Reading must leave the trigger unmarked, or the next UpdateTriggers would write over text
      // that nobody changed.
      t->modified_ = false;
      t->startChanged_ = false;
      read.push_back(std::move(t));
    }
  } else {
    WorkItemPort& w = FTaskItem->Need1();
    uint16_t count = w.TriggerCount();
    for (uint16_t i = 0; i < count; ++i) {
      auto t = std::make_unique<TTrigger>(this);
      // The work item supplies the whole structure in one call, so there is nothing to take apart
      // as with the XML.
      t->FTaskTrigger = w.GetTrigger(i);
      t->FInterface = true;
      read.push_back(std::move(t));
    }
  }
}

void TTriggers::UpdateTriggers() {
  if (!Vista()) {
    FTaskItem->Need1();
    // Every work item trigger is sent, changed or not; modified_ matters only for the 2.0 branch
    // below.
    for (auto& t : items_) t->UpdateTrigger();
    return;
  }
  FTaskItem->NeedDefinition();
  for (auto& t : items_) {
    // Triggers read and not changed, and kinds this library does not know, are
    // written back as they were read.
    if (!t->modified_ || !t->FInterfaceVista || t->VistaType() == 12 || t->VistaType() < 0) continue;
    // Selects by the cached type, while each Set method checks the XML element's kind. On a
    // mismatch it raises, with earlier triggers already written and this one still marked as
    // modified.
    switch (t->TriggerType()) {
      case TTriggerType::ttOnce: t->SetTimeTrigger(); break;
      case TTriggerType::ttDaily: t->SetDailyTrigger(); break;
      case TTriggerType::ttWeekly: t->SetWeeklyTrigger(); break;
      case TTriggerType::ttMonthlyDate: t->SetMonthlyTrigger(); break;
      case TTriggerType::ttMonthlyDow: t->SetMonthlyDOWTrigger(); break;
      case TTriggerType::ttOnIdle: t->SetIdleTrigger(); break;
      case TTriggerType::ttAtStartup: t->SetBootTrigger(); break;
      case TTriggerType::ttAtLogon: t->SetLogonTrigger(); break;
      case TTriggerType::ttOnConnect:
      case TTriggerType::ttOnDisconnect:
      case TTriggerType::ttOnLock:
      case TTriggerType::ttOnUnlock: t->SetSessionTrigger(); break;
      // No Set method exists for these two kinds here; the start boundary and the event properties
      // are written by their own setters when they are called.
      case TTriggerType::ttEvent:
      case TTriggerType::ttRegistration: break;
    }
    t->modified_ = false;
  }
}

// Numbers the lines from 1 only when there are several triggers; a single one is given as plain
// text, and none gives one line saying the task is not scheduled.
std::vector<std::u16string> TTriggers::GetTriggerStrings() const {
  std::vector<std::u16string> r;
  if (Count() == 0) {
    r.push_back(Utf8ToUtf16(msg::kAngleNotScheduled));
  } else if (Count() == 1) {
    r.push_back(items_[0]->AsString());
  } else {
    for (int i = 0; i < Count(); ++i) r.push_back(IntToStr(i + 1) + u". " + items_[static_cast<size_t>(i)]->AsString());
  }
  return r;
}

}  // namespace vr::tasks
