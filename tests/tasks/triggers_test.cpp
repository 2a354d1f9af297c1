// Triggers: descriptions (locale en-US), the 2.0 cache and what writing changes.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tasks/task_scheduler.hpp"

using namespace vr;
using namespace vr::tasks;

namespace {

// A task item over the model alone, holding the given triggers.
struct ModelTask {
  // Wraps the fragment in a complete version 1.2 task, so a test only spells out the triggers it
  // is about; an empty fragment gives a task with an empty Triggers element. The scheduler has no
  // ports, so what the tests see comes from the XML and the trigger objects alone.
  explicit ModelTask(const std::u16string& triggersXml)
      : scheduler(SchedulerPorts{}),
        item(&scheduler, u"T",
             TaskDefinition::FromXml(u"<Task version=\"1.2\" "
                                     u"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Triggers>" +
                                     triggersXml + u"</Triggers></Task>"),
             nullptr) {
    // The expected descriptions hold times and dates such as "8:30:00 AM" and "3/5/2024", which
    // depend on the current locale, so it is set before a test asks for any text.
    SetCurrentLocale(EnUsLocale());
    // Builds the trigger objects from the XML; the count and the index operator work on that list,
    // so this has to come before a test body uses them.
    item.Triggers().InitTriggers();
  }
  // Goes through the list's own index check, so an index outside the list raises ETriggerError
  // here too.
  TTrigger& operator[](int i) { return item.Triggers()[i]; }
  // Fetches the element from the definition on each call, so a test can compare what was written
  // to the XML with what the trigger object says. Index i here and in operator[] mean the same
  // trigger as long as list and XML keep the same order.
  pugi::xml_node Node(int i) { return item.GetTaskDefinition()->Triggers()[static_cast<size_t>(i)]; }
  // Must stay declared before the item: members are built in declaration order and the item is
  // given this object's address. In the reverse order of destruction the item also goes first.
  TTaskScheduler scheduler;
  TTaskItem item;
};

// Shared start of the calendar and time triggers. In en-US it reads as 8:30:00 AM on 3/5/2024,
// month first, and the expected texts below rely on exactly these values.
const char16_t kStart[] = u"<StartBoundary>2024-03-05T08:30:00</StartBoundary>";

}  // namespace

// Each case is a single trigger with the text and the kind it must give. The cases pin the wording
// at its edges: an interval of 1 drops the number ("every day") while 3 keeps it ("every 3 days"),
// "Last" comes before the numbered days although the XML has it last, and months appear as
// numbers.
TEST(Triggers, Descriptions) {
  struct Case {
    std::u16string xml;
    const char16_t* want;
    TTriggerType type;
  } cases[] = {
      {u"<TimeTrigger>" + std::u16string(kStart) + u"</TimeTrigger>", u"At 8:30:00 AM on 3/5/2024", TTriggerType::ttOnce},
      {u"<CalendarTrigger>" + std::u16string(kStart) + u"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger>",
       u"At 8:30:00 AM every day", TTriggerType::ttDaily},
      {u"<CalendarTrigger>" + std::u16string(kStart) + u"<ScheduleByDay><DaysInterval>3</DaysInterval></ScheduleByDay></CalendarTrigger>",
       u"At 8:30:00 AM every 3 days", TTriggerType::ttDaily},
      {u"<CalendarTrigger>" + std::u16string(kStart) +
           u"<ScheduleByWeek><WeeksInterval>1</WeeksInterval><DaysOfWeek><Sunday/></DaysOfWeek></ScheduleByWeek></CalendarTrigger>",
       u"At 8:30:00 AM every Sunday of every week, starting 3/5/2024", TTriggerType::ttWeekly},
      {u"<CalendarTrigger>" + std::u16string(kStart) +
           u"<ScheduleByWeek><WeeksInterval>2</WeeksInterval><DaysOfWeek><Monday/><Friday/></DaysOfWeek></ScheduleByWeek></CalendarTrigger>",
       u"At 8:30:00 AM every Monday, Friday of every 2 weeks, starting 3/5/2024", TTriggerType::ttWeekly},
      {u"<CalendarTrigger>" + std::u16string(kStart) +
           u"<ScheduleByMonth><DaysOfMonth><Day>1</Day><Day>15</Day><Day>Last</Day></DaysOfMonth><Months><January/><June/><December/></Months></ScheduleByMonth></CalendarTrigger>",
       u"At 8:30:00 AM on day Last, 1, 15 of month 1, 6, 12, starting 3/5/2024", TTriggerType::ttMonthlyDate},
      {u"<CalendarTrigger>" + std::u16string(kStart) +
           u"<ScheduleByMonthDayOfWeek><Weeks><Week>1</Week><Week>2</Week></Weeks><DaysOfWeek><Tuesday/></DaysOfWeek><Months><March/></Months></ScheduleByMonthDayOfWeek></CalendarTrigger>",
       u"Runs at 8:30:00 AM on the First, Second Tuesday of month 3, starting 3/5/2024", TTriggerType::ttMonthlyDow},
      {u"<CalendarTrigger>" + std::u16string(kStart) +
           u"<ScheduleByMonthDayOfWeek><Weeks><Week>Last</Week></Weeks><DaysOfWeek><Friday/></DaysOfWeek><Months><March/></Months></ScheduleByMonthDayOfWeek></CalendarTrigger>",
       u"Runs at 8:30:00 AM on the Last Friday of month 3, starting 3/5/2024", TTriggerType::ttMonthlyDow},
      {u"<IdleTrigger/>", u"When computer is idle", TTriggerType::ttOnIdle},
      {u"<RegistrationTrigger/>", u"At task creation/modification", TTriggerType::ttRegistration},
      {u"<BootTrigger/>", u"On system startup", TTriggerType::ttAtStartup},
      {u"<LogonTrigger><UserId>HX\\op</UserId></LogonTrigger>", u"At logon", TTriggerType::ttAtLogon},
      {u"<SessionStateChangeTrigger><StateChange>ConsoleConnect</StateChange></SessionStateChangeTrigger>",
       u"At connect to user session", TTriggerType::ttOnConnect},
      {u"<SessionStateChangeTrigger><StateChange>RemoteDisconnect</StateChange></SessionStateChangeTrigger>",
       u"At disconnect from user session", TTriggerType::ttOnDisconnect},
      {u"<SessionStateChangeTrigger><StateChange>SessionLock</StateChange></SessionStateChangeTrigger>",
       u"At session lock", TTriggerType::ttOnLock},
      {u"<SessionStateChangeTrigger><StateChange>SessionUnlock</StateChange></SessionStateChangeTrigger>",
       u"At session unlock", TTriggerType::ttOnUnlock},
      {u"<EventTrigger><Subscription>&lt;QueryList&gt;&lt;Query Id=\"0\" Path=\"Application\"&gt;&lt;Select "
       u"Path=\"Application\"&gt;*&lt;/Select&gt;&lt;/Query&gt;&lt;/QueryList&gt;</Subscription></EventTrigger>",
       u"At event - Log: Application", TTriggerType::ttEvent},
      {u"<EventTrigger><Subscription>nothing</Subscription></EventTrigger>", u"At event", TTriggerType::ttEvent},
      {u"<WnfStateChangeTrigger><StateName>1</StateName></WnfStateChangeTrigger>", u"Trigger 12", TTriggerType::ttOnce},
  };
  // A new task for every case keeps exactly one trigger in the list, which the TriggerString check
  // below needs: with two it would answer "Multiple schedule times".
  for (auto& c : cases) {
    ModelTask t(c.xml);
    // Asserted rather than expected, because the lines below index trigger 0, which would throw on
    // an empty list.
    ASSERT_EQ(t.item.Triggers().Count(), 1);
    EXPECT_EQ(t[0].AsString(), c.want) << Utf16ToUtf8(c.xml);
    // Text and kind are checked apart because they can disagree: the WnfStateChangeTrigger case is
    // described as "Trigger 12" but has the kind ttOnce.
    EXPECT_EQ(t[0].TriggerType(), c.type) << Utf16ToUtf8(c.xml);
    // With a single trigger the item gives that trigger's text as it is, without the "1. " that
    // GetTriggerStrings puts in front.
    EXPECT_EQ(t.item.TriggerString(), c.want);
  }
}

// Covers the summary for none and for several triggers, then the index check at both ends of the
// list.
TEST(Triggers, TriggerStringsAndIndex) {
  ModelTask none(u"");
  // The list form is never empty: without triggers it holds one line in angle brackets, while the
  // item's own summary has the same words without them.
  EXPECT_EQ(none.item.Triggers().GetTriggerStrings(), std::vector<std::u16string>{u"<Task not scheduled>"});
  EXPECT_EQ(none.item.TriggerString(), u"Task not scheduled");
  ModelTask two(u"<BootTrigger/><IdleTrigger/>");
  // The numbers in the text start at 1 although the index starts at 0.
  EXPECT_EQ(two.item.Triggers().GetTriggerStrings(),
            (std::vector<std::u16string>{u"1. On system startup", u"2. When computer is idle"}));
  EXPECT_EQ(two.item.TriggerString(), u"Multiple schedule times");
  try {
    // Two triggers have the indexes 0 and 1, so 2 is the first one past the end. FAIL is reached
    // only if the operator returns instead of throwing.
    two.item.Triggers()[2];
    FAIL();
  } catch (const ETriggerError& e) {
    EXPECT_STREQ(e.what(), "Trigger index out of bounds (2)");
  }
  // The index is signed, so a negative one has to be refused as well and not just one that is too
  // large.
  EXPECT_THROW(two.item.Triggers()[-1], ETriggerError);
}

// A day-of-week trigger keeps its weeks twice: wWhichWeek has room for one week, the mask from
// VistaMonthlyDOWWeeks has a bit for each. This checks how both are filled from the XML and that
// writing the mask reaches the XML.
TEST(Triggers, MonthlyDayOfWeekCache) {
  ModelTask t(u"<CalendarTrigger>" + std::u16string(kStart) +
              u"<ScheduleByMonthDayOfWeek><Weeks><Week>1</Week><Week>2</Week></Weeks><DaysOfWeek><Monday/></DaysOfWeek>"
              u"<Months><May/></Months></ScheduleByMonthDayOfWeek></CalendarTrigger>"
              u"<CalendarTrigger>" + std::u16string(kStart) +
              u"<ScheduleByMonthDayOfWeek><Weeks><Week>Last</Week></Weeks><DaysOfWeek><Monday/></DaysOfWeek>"
              u"<Months><May/></Months></ScheduleByMonthDayOfWeek></CalendarTrigger>");
  // With weeks 1 and 2 in the XML the single field ends up with 2, while the mask keeps both: 0x01
  // | 0x02 = 0x03.
  EXPECT_EQ(t[0].Details().MonthlyDOW_.wWhichWeek, 2);
  EXPECT_EQ(t[0].VistaMonthlyDOWWeeks(), 0x03);
  // "Last" is week 5 in the single field and the fifth bit, 0x10, in the mask.
  EXPECT_EQ(t[1].Details().MonthlyDOW_.wWhichWeek, 5);
  EXPECT_EQ(t[1].VistaMonthlyDOWWeeks(), 0x10);
  // First and last week.
  t[0].SetVistaMonthlyDOWWeeks(0x11);
  pugi::xml_node weeks = FindChild(FindChild(t.Node(0), "ScheduleByMonthDayOfWeek"), "Weeks");
  // Collects every Week in document order, so a leftover week 2 or a wrong order would show. The
  // mask 0x11 is 0x01 | 0x10, hence "1" and "Last".
  std::vector<std::u16string> got;
  for (auto w = weeks.first_child(); w; w = w.next_sibling()) got.push_back(NodeText(w));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"1", u"Last"}));
  // The text follows the written mask at once; the triggers are not read again in between.
  EXPECT_EQ(t[0].AsString(), u"Runs at 8:30:00 AM on the First, Last Monday of month 5, starting 3/5/2024");
}

TEST(Triggers, MonthlyLastDayWrittenWhenChanged) {
  ModelTask t(u"<CalendarTrigger>" + std::u16string(kStart) +
              u"<ScheduleByMonth><DaysOfMonth><Day>1</Day></DaysOfMonth><Months><January/></Months></ScheduleByMonth>"
              u"</CalendarTrigger>");
  EXPECT_FALSE(t[0].RunOnLastDayOfMonth());
  // The value differs from the one held, and only such a change is written on to the trigger.
  t[0].SetRunOnLastDayOfMonth(true);
  EXPECT_EQ(t[0].AsString(), u"At 8:30:00 AM on day Last, 1 of month 1, starting 3/5/2024");
}

TEST(Triggers, WritingScheduleValues) {
  ModelTask t(u"<TimeTrigger><StartBoundary>2024-03-05T08:30:00</StartBoundary>"
              u"<EndBoundary>2024-04-01T00:00:00</EndBoundary></TimeTrigger>");
  // One reference serves for all the writes below: they change this trigger and its element in
  // place, with no new reading of the list.
  TTrigger& tr = t[0];
  // The start keeps its date and loses its seconds: 9:05:30 is written as 09:05:00.
  tr.SetStartTime(EncodeTime(9, 5, 30, 0));
  EXPECT_EQ(NodeText(FindChild(t.Node(0), "StartBoundary")), u"2024-03-05T09:05:00");
  EXPECT_TRUE(tr.HasEndDate());
  // Clearing the flag takes the whole EndBoundary element away, as the next checks show, rather
  // than leaving an empty one.
  tr.SetHasEndDate(false);
  EXPECT_FALSE(tr.HasEndDate());
  EXPECT_FALSE(FindChild(t.Node(0), "EndBoundary"));
  // A date and a time of day add up to one moment. Unlike the start, the end keeps its seconds, so
  // 03:04:05 is written in full.
  tr.SetEndDate(EncodeDate(2025, 1, 2) + EncodeTime(3, 4, 5, 0));
  EXPECT_EQ(NodeText(FindChild(t.Node(0), "EndBoundary")), u"2025-01-02T03:04:05");
  // Intervals are given in minutes and written as an ISO 8601 duration: 90 becomes one hour and 30
  // minutes, PT1H30M.
  tr.SetInterval(90);
  EXPECT_EQ(NodeText(FindChild(FindChild(t.Node(0), "Repetition"), "Interval")), u"PT1H30M");
  // A duration of 0 is expressed by having no Duration element; the interval beside it must
  // survive, so it is read again below.
  tr.SetDuration(0);
  EXPECT_FALSE(FindChild(FindChild(t.Node(0), "Repetition"), "Duration"));
  EXPECT_EQ(tr.Interval(), 90u);
  tr.SetTriggerDelayMinutes(15);
  EXPECT_EQ(NodeText(FindChild(t.Node(0), "RandomDelay")), u"PT15M");
  tr.SetEnabled(false);
  EXPECT_FALSE(tr.Enabled());
}

// Takes triggers made in code through the whole cycle: add, set values, write to the XML, read
// again, delete. The XML checks come after UpdateTriggers because a new trigger need not have all
// its elements before that.
TEST(Triggers, NewTriggersGetTheirElements) {
  ModelTask t(u"");
  // The pointer is still used after two more triggers are added, so the list must not move its
  // triggers when it grows.
  TTrigger* weekly = t.item.Triggers().Add(TTriggerType::ttWeekly);
  TaskTrigger1::Union d{};
  d.Weekly_.WeeksInterval = 0;  // written as 1
  // One bit per weekday starting with Sunday as 1: Monday is 2 and Friday is 32.
  d.Weekly_.rgfDaysOfTheWeek = 2 | 32;
  weekly->SetDetails(d);
  // Date and time of the start are set by separate calls and end up in one StartBoundary,
  // 2024-06-03T07:05:00.
  weekly->SetBeginDate(EncodeDate(2024, 6, 3));
  weekly->SetStartTime(EncodeTime(7, 5, 0, 0));
  TTrigger* connect = t.item.Triggers().Add(TTriggerType::ttOnConnect);
  // Makes the state change ConsoleConnect; a connect trigger left without this call is written as
  // RemoteConnect.
  connect->SetSessionTriggerLocal(true);
  TTrigger* logon = t.item.Triggers().Add(TTriggerType::ttAtLogon);
  logon->SetUserName(u"HX\\op");
  t.item.Triggers().UpdateTriggers();
  // The interval set as 0 reads "every week", the wording for 1.
  EXPECT_EQ(weekly->AsString(), u"At 7:05:00 AM every Monday, Friday of every week, starting 6/3/2024");
  EXPECT_EQ(NodeText(FindChild(t.Node(0), "StartBoundary")), u"2024-06-03T07:05:00");
  EXPECT_TRUE(connect->SessionTriggerLocal());
  EXPECT_EQ(NodeText(FindChild(t.Node(1), "StateChange")), u"ConsoleConnect");
  EXPECT_EQ(NodeText(FindChild(t.Node(2), "UserId")), u"HX\\op");
  // The second argument is the value for an absent element, so true can only come from one that
  // was written.
  EXPECT_TRUE(t.item.GetTaskDefinition()->Bool({"Settings", "StartWhenAvailable"}, false));
  // Read again: the same kinds come back.
  t.item.Triggers().InitTriggers();
  // From here on the triggers are reached by index, not by the pointers from Add, since the list
  // has just been read again.
  EXPECT_EQ(t[0].TriggerType(), TTriggerType::ttWeekly);
  EXPECT_EQ(t[1].TriggerType(), TTriggerType::ttOnConnect);
  EXPECT_EQ(t[2].UserName(), u"HX\\op");
  // Deleting takes effect in the definition right away, without another UpdateTriggers: three
  // triggers become two.
  t.item.Triggers().Delete(1);
  EXPECT_EQ(t.item.GetTaskDefinition()->Triggers().size(), 2u);
  t.item.Triggers().Clear();
  EXPECT_TRUE(t.item.GetTaskDefinition()->Triggers().empty());
}

TEST(Triggers, EventValueQueries) {
  ModelTask t(u"<EventTrigger><Subscription>x</Subscription></EventTrigger>");
  // The queries are passed as text, one name=value per line, and each line ends in CR LF, the last
  // one too. They read back in the same form.
  t[0].SetEventTriggerValueQueries(u"a=1\r\nb=2\r\n");
  EXPECT_EQ(t[0].EventTriggerValueQueries(), u"a=1\r\nb=2\r\n");
  // A name twice keeps the first value; an empty value leaves no line.
  t[0].SetEventTriggerValueQueries(u"a=1\r\nb=\r\na=3\r\n");
  // A write replaces the whole set, so the b=2 of the first write is gone as well.
  EXPECT_EQ(t[0].EventTriggerValueQueries(), u"a=1\r\n");
}

// A Set method reaches a trigger through the interface of its kind: on a trigger
// of another kind it raises the "no such interface" error and writes nothing.
TEST(Triggers, SetMethodsCheckTheKind) {
  ModelTask t(u"");
  TTrigger& daily = *t.item.Triggers().Add(TTriggerType::ttDaily);
  // Taken after the trigger was added, so that any trace of a refused call shows up in the
  // comparison further down.
  std::u16string before = t.item.GetTaskDefinition()->Xml();
  // The setters share one signature without arguments, so a table of member pointers can run them
  // all through the same check.
  const std::pair<const char*, void (TTrigger::*)()> setters[] = {
      {"time", &TTrigger::SetTimeTrigger},
      {"weekly", &TTrigger::SetWeeklyTrigger},
      {"monthly", &TTrigger::SetMonthlyTrigger},
      {"monthly dow", &TTrigger::SetMonthlyDOWTrigger},
  };
  // ADD_FAILURE records the problem and goes on, so one setter that wrongly succeeds does not hide
  // the others. An exception of another type is not caught here and ends the test.
  auto expectNoInterface = [](const char* what, const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << what << " wrote a trigger of another kind";
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), hr::kNoInterface) << what;
    }
  };
  for (const auto& [what, set] : setters) expectNoInterface(what, [&, set = set] { (daily.*set)(); });
  // Writing the triggers goes by the cached kind: a daily trigger taken for any other kind is refused.
  for (TTriggerType other : {TTriggerType::ttOnIdle, TTriggerType::ttAtStartup, TTriggerType::ttAtLogon,
                             TTriggerType::ttOnLock, TTriggerType::ttWeekly}) {
    // Changes only the kind held by the object; the element in the XML stays a daily calendar
    // trigger, and that mismatch is what the write has to refuse.
    daily.SetTriggerType(other);
    expectNoInterface("UpdateTriggers", [&] { t.item.Triggers().UpdateTriggers(); });
  }
  // One comparison covers all nine refused calls: four setters and five writes under a foreign
  // kind.
  EXPECT_EQ(t.item.GetTaskDefinition()->Xml(), before);
  // The kind has to be put back first, or the UpdateTriggers at the end would be refused like
  // those in the loop.
  daily.SetTriggerType(TTriggerType::ttDaily);
  daily.SetDailyTrigger();  // its own kind
  t.item.Triggers().Add(TTriggerType::ttAtLogon);
  // There is no expectation here: the step passes by not throwing, now that the kinds match their
  // elements again.
  t.item.Triggers().UpdateTriggers();
}

namespace {
void ExpectNoInterface(const std::string& what, const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << what << " passed";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), hr::kNoInterface) << what;
  }
}

// One task with six triggers of different kinds, for tests that try the same call on each. Only
// the monthly, day-of-week and event triggers accept some of those calls.
struct SixKinds : ModelTask {
  SixKinds()
      : ModelTask(u"<TimeTrigger>" + std::u16string(kStart) + u"</TimeTrigger>"
                  u"<CalendarTrigger>" + std::u16string(kStart) +
                  u"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger>"
                  u"<CalendarTrigger>" + std::u16string(kStart) +
                  u"<ScheduleByMonth><DaysOfMonth><Day>1</Day></DaysOfMonth><Months><May/></Months></ScheduleByMonth>"
                  u"</CalendarTrigger>"
                  u"<CalendarTrigger>" + std::u16string(kStart) +
                  u"<ScheduleByMonthDayOfWeek><Weeks><Week>1</Week></Weeks><DaysOfWeek><Monday/></DaysOfWeek>"
                  u"<Months><May/></Months></ScheduleByMonthDayOfWeek></CalendarTrigger>"
                  u"<EventTrigger><Subscription>x</Subscription></EventTrigger>"
                  u"<LogonTrigger/>") {}
  // These are the positions of the triggers in the XML above, counted from 0. Adding or moving a
  // trigger there means changing the numbers here; the time, daily and logon triggers at 0, 1 and
  // 5 need no name.
  enum Kind { kMonthly = 2, kMonthlyDow = 3, kEvent = 4 };
};
}  // namespace

// The event trigger's properties go through the event trigger's interface: read
// or written on a 2.0 trigger of another kind they raise the "no such
// interface" error and change nothing.
TEST(Triggers, EventPropertiesCheckTheKind) {
  SixKinds t;
  const std::pair<const char*, std::function<void(TTrigger&)>> accesses[] = {
      {"read EventTriggerSubscription", [](TTrigger& tr) { (void)tr.EventTriggerSubscription(); }},
      {"write EventTriggerSubscription", [](TTrigger& tr) { tr.SetEventTriggerSubscription(u"y"); }},
      {"read EventTriggerValueQueries", [](TTrigger& tr) { (void)tr.EventTriggerValueQueries(); }},
      {"write EventTriggerValueQueries", [](TTrigger& tr) { tr.SetEventTriggerValueQueries(u"a=1\r\n"); }},
  };
  const std::u16string before = t.item.GetTaskDefinition()->Xml();
  // Runs the four accesses on each of the five triggers that are not event triggers, 20 refusals
  // in all, against the same task.
  for (const auto& [what, call] : accesses)
    for (int i = 0; i < t.item.Triggers().Count(); ++i)
      if (i != SixKinds::kEvent)
        ExpectNoInterface(std::string(what) + " on trigger " + std::to_string(i), [&, i] { call(t[i]); });
  // Has to come before the accesses on the event trigger itself, because those do change the XML.
  EXPECT_EQ(t.item.GetTaskDefinition()->Xml(), before);
  // The table order matters for the last check: the value queries are written by the final entry,
  // so a=1 is what remains.
  for (const auto& [what, call] : accesses) call(t[SixKinds::kEvent]);
  EXPECT_EQ(t[SixKinds::kEvent].EventTriggerValueQueries(), u"a=1\r\n");
}

// The weeks and the last-day choice are kept in the trigger object: they read
// what it holds on a trigger of any kind. A write that changes the last-day
// choice, and any write of the weeks, goes on through the interface of the
// monthly kind; the last-day choice written as it is does nothing.
TEST(Triggers, MonthlyWeeksAndLastDayAreKeptOnEveryKind) {
  SixKinds t;
  const std::u16string before = t.item.GetTaskDefinition()->Xml();
  for (int i = 0; i < t.item.Triggers().Count(); ++i) {
    const std::string on = " on trigger " + std::to_string(i);
    // Only the day-of-week trigger has weeks in its XML, and its week 1 is bit 0x01; the other
    // kinds start with an empty mask.
    EXPECT_EQ(t[i].VistaMonthlyDOWWeeks(), i == SixKinds::kMonthlyDow ? 0x01 : 0x00) << on;
    EXPECT_FALSE(t[i].RunOnLastDayOfMonth()) << on;
    t[i].SetRunOnLastDayOfMonth(false);  // unchanged: nothing is written, on any kind
    // The two monthly kinds are left for later, since each accepts one of these writes and would
    // change the XML that is compared after the loop.
    if (i == SixKinds::kMonthly || i == SixKinds::kMonthlyDow) continue;
    // The trigger holds false, so true counts as a change and goes on to the interface, where it
    // is refused.
    ExpectNoInterface("write RunOnLastDayOfMonth" + on, [&] { t[i].SetRunOnLastDayOfMonth(true); });
    ExpectNoInterface("write VistaMonthlyDOWWeeks" + on, [&] { t[i].SetVistaMonthlyDOWWeeks(0x11); });
    // The values stay stored in the trigger object all the same.
    EXPECT_TRUE(t[i].RunOnLastDayOfMonth()) << on;
    // The object takes the new value before the interface refuses the write, so after the error
    // the object and the XML differ.
    EXPECT_EQ(t[i].VistaMonthlyDOWWeeks(), 0x11) << on;
  }
  EXPECT_EQ(t.item.GetTaskDefinition()->Xml(), before);
  // The two monthly kinds are not interchangeable: each refuses the value that belongs to the
  // other.
  ExpectNoInterface("write RunOnLastDayOfMonth on the day-of-week trigger",
                    [&] { t[SixKinds::kMonthlyDow].SetRunOnLastDayOfMonth(true); });
  ExpectNoInterface("write VistaMonthlyDOWWeeks on the monthly trigger",
                    [&] { t[SixKinds::kMonthly].SetVistaMonthlyDOWWeeks(0x11); });
  EXPECT_EQ(t.item.GetTaskDefinition()->Xml(), before);
  // Each on its own kind.
  t[SixKinds::kMonthly].SetRunOnLastDayOfMonth(true);
  t[SixKinds::kMonthlyDow].SetVistaMonthlyDOWWeeks(0x11);
  // Both triggers still hold the foreign value from the refused writes, the weeks here and the
  // last-day choice on the other one. Neither shows in the text, because each description uses
  // only what belongs to its own kind.
  EXPECT_EQ(t[SixKinds::kMonthly].AsString(), u"At 8:30:00 AM on day Last, 1 of month 5, starting 3/5/2024");
  EXPECT_EQ(t[SixKinds::kMonthlyDow].AsString(),
            u"Runs at 8:30:00 AM on the First, Last Monday of month 5, starting 3/5/2024");
}

// Adding a session trigger only creates it; writing the triggers gives it its
// state change, its start boundary and the task's "start when available".
TEST(Triggers, AddingASessionTriggerOnlyCreatesIt) {
  for (TTriggerType type : {TTriggerType::ttOnConnect, TTriggerType::ttOnDisconnect, TTriggerType::ttOnLock,
                            TTriggerType::ttOnUnlock}) {
    // A new task for each kind, so StartWhenAvailable starts out absent and cannot be left over
    // from the kind before.
    ModelTask t(u"");
    t.item.Triggers().Add(type);
    const int n = static_cast<int>(type);
    // A pugixml node is a handle to the element, not a copy, so the children that UpdateTriggers
    // adds later are visible through it.
    pugi::xml_node added = t.Node(0);
    EXPECT_EQ(LocalName(added), "SessionStateChangeTrigger") << n;
    EXPECT_FALSE(added.first_child()) << n;
    EXPECT_FALSE(t.item.GetTaskDefinition()->Bool({"Settings", "StartWhenAvailable"}, false)) << n;
    t.item.Triggers().UpdateTriggers();
    // Connect gives the remote form because the trigger was not marked as local.
    const char16_t* state = type == TTriggerType::ttOnConnect      ? u"RemoteConnect"
                            : type == TTriggerType::ttOnDisconnect ? u"RemoteDisconnect"
                            : type == TTriggerType::ttOnLock       ? u"SessionLock"
                                                                   : u"SessionUnlock";
    EXPECT_EQ(NodeText(FindChild(added, "StateChange")), state) << n;
    // No start was set, so the date value is zero, and day zero of this date type is 30 December
    // 1899 at midnight.
    EXPECT_EQ(NodeText(FindChild(added, "StartBoundary")), u"1899-12-30T00:00:00") << n;
    EXPECT_TRUE(t.item.GetTaskDefinition()->Bool({"Settings", "StartWhenAvailable"}, false)) << n;
  }
}

// A trigger of a kind this library does not know reads as a one-time trigger.
// A start date and time written through BeginDate and StartTime reach its start
// boundary (after Enabled when it had none, where every trigger keeps it), and
// nothing else of it changes, also when the triggers are written.
TEST(Triggers, AStartWrittenIntoAnUnknownKindReachesOnlyItsStartBoundary) {
  const std::u16string wnf = u"<StateName>7508BCA3380C960C</StateName><Data>01</Data>";
  // The start expected in every case. The test sets 9:05:30, and the seconds are dropped as for
  // known kinds.
  const std::u16string start = u"<StartBoundary>2030-06-07T09:05:00</StartBoundary>";
  struct Case {
    std::u16string xml, want;
  } cases[] = {
      {u"<WnfStateChangeTrigger><Enabled>true</Enabled><StartBoundary>2024-01-01T03:00:00.5+02:00</StartBoundary>" +
           wnf + u"</WnfStateChangeTrigger>",
       u"<WnfStateChangeTrigger><Enabled>true</Enabled>" + start + wnf + u"</WnfStateChangeTrigger>"},
      {u"<WnfStateChangeTrigger id=\"w\"><!-- kept --><Enabled>false</Enabled><Repetition><Interval>PT5M</Interval>"
       u"</Repetition>" + wnf + u"</WnfStateChangeTrigger>",
       u"<WnfStateChangeTrigger id=\"w\"><!-- kept --><Enabled>false</Enabled>" + start +
           u"<Repetition><Interval>PT5M</Interval></Repetition>" + wnf + u"</WnfStateChangeTrigger>"},
      {u"<WnfStateChangeTrigger>" + wnf + u"</WnfStateChangeTrigger>",
       u"<WnfStateChangeTrigger>" + start + wnf + u"</WnfStateChangeTrigger>"},
      {u"<CalendarTrigger><StartBoundary>2024-03-05T08:30:00Z</StartBoundary><EndBoundary>2031-01-01T00:00:00"
       u"</EndBoundary><ScheduleByYear><Day>3</Day></ScheduleByYear></CalendarTrigger>",
       u"<CalendarTrigger>" + start + u"<EndBoundary>2031-01-01T00:00:00</EndBoundary><ScheduleByYear><Day>3</Day>"
       u"</ScheduleByYear></CalendarTrigger>"},
  };
  for (const Case& c : cases) {
    const std::string xml = Utf16ToUtf8(c.xml);
    ModelTask t(c.xml);
    ASSERT_EQ(t.item.Triggers().Count(), 1) << xml;
    // The last case is a CalendarTrigger, yet its schedule is by year, which is not known either;
    // the element name alone does not decide the kind.
    EXPECT_EQ(t[0].TriggerType(), TTriggerType::ttOnce) << xml;
    // Date and time again go in by two calls. Together they replace the old boundary entirely, so
    // a fraction of a second, an offset such as +02:00 or a trailing Z does not survive.
    t[0].SetBeginDate(EncodeDate(2030, 6, 7));
    t[0].SetStartTime(EncodeTime(9, 5, 30, 0));
    // The object has the kind ttOnce but the element is something else; writing must neither raise
    // an error nor add what a one-time trigger would have.
    t.item.Triggers().UpdateTriggers();
    std::ostringstream written;
    // Raw format adds no indentation or line breaks, so the strings can be compared exactly,
    // including attributes, the XML comment and the order of the elements.
    t.Node(0).print(written, "", pugi::format_raw);
    EXPECT_EQ(written.str(), Utf16ToUtf8(c.want)) << xml;
    EXPECT_EQ(t[0].GetStartVistaDateTime(), EncodeDate(2030, 6, 7) + EncodeTime(9, 5, 0, 0)) << xml;
    // Unlike the session triggers above, a trigger of an unknown kind leaves the task's settings
    // alone when it is written.
    EXPECT_FALSE(t.item.GetTaskDefinition()->Bool({"Settings", "StartWhenAvailable"}, false)) << xml;
  }
}
