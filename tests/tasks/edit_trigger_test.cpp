// The trigger editor's logic on the triggers of a task of the in-process
// scheduler, compared as task XML: OK writes exactly what was changed.
#include "dialog_test_support.hpp"
#include "tasks/edit_trigger.hpp"
#include "tasks/select_monthly_settings.hpp"

using namespace vr;
using namespace vr::tasks;
using namespace vr::tasks::test;

namespace {

// Triggers of dialog_rich_task.xml, in order.
enum { kWeekly, kMonthly, kMonthlyDow, kLogon, kConnect, kOnce, kIdle };

// A function, not a constant: the date routines are not ready during static initialisation.
TDateTime Now() { return EncodeDate(2026, 12, 17) + EncodeTime(10, 0, 0, 0); }

// Loads the rich fixture as an activated task and keeps its XML text as the reference for "nothing
// changed". Each test opens a presenter on one trigger, alters the presenter's form in place of a
// user, calls Ok and compares the task's definition in memory; the stored file is not read back.
class EditTriggerTest : public DialogTest {
 protected:
  // The base SetUp has to run first, because Load registers the task through `store` and activates
  // it through `sched`.
  void SetUp() override {
    DialogTest::SetUp();
    task = &Load("dialog_rich_task.xml", u"Rotate");
    before = task->GetTaskDefinition()->Xml();
  }
  // Looks the trigger up again on each call, so a test that has just replaced the XML gets the
  // trigger from the current list. The index is the position in the fixture and is not
  // range-checked here.
  TTrigger& Trigger(int i) { return task->Triggers()[i]; }
  // Compares parsed trees, so expected text may differ in layout; an empty result means no
  // difference. Unlike DifferenceFrom, it looks at the definition held by the task, where Ok
  // leaves its changes.
  std::string InMemoryDifference(const std::string& expected) {
    return XmlDifference(TaskDefinition::FromXmlBytes(expected).Root(), task->GetTaskDefinition()->Root());
  }
  // Not owned here: it points at the item that `sched` handed out, and TearDown resets `sched`.
  TTaskItem* task = nullptr;
  std::u16string before;
  RecordingMessages messages;
};

// The task is not reset between kinds, and the text is compared exactly rather than as a tree, so
// even a reordered or reformatted element would fail.
TEST_F(EditTriggerTest, OkWithoutChangesLeavesEveryKindAsItWas) {
  for (int i : {kWeekly, kMonthly, kMonthlyDow, kLogon, kConnect, kOnce, kIdle}) {
    EditTriggerPresenter p(Trigger(i), messages, Now());
    EXPECT_TRUE(p.Ok()) << i;
    EXPECT_EQ(task->GetTaskDefinition()->Xml(), before) << "trigger " << i;
  }
  EXPECT_TRUE(messages.errors.empty());
}

TEST_F(EditTriggerTest, ReadsEachKindIntoItsPage) {
  {
    EditTriggerPresenter p(Trigger(kWeekly), messages, Now());
    EXPECT_EQ(p.form.page, 0);
    EXPECT_EQ(p.form.scheduleKind, 2);
    EXPECT_EQ(p.form.recurWeeks, 2);
    // Index 0 is Sunday, so the entries set at 1 and 5 are Monday and Friday.
    EXPECT_EQ(p.form.weekDays, (std::array<bool, 7>{false, true, false, false, false, true, false}));
    // An interval of 2 minutes is no entry: the box is checked and the list shows none.
    EXPECT_TRUE(p.form.repeat);
    EXPECT_EQ(p.form.repeatTime.index, -1);
    EXPECT_EQ(p.form.repeatDuration.Text(), u"1 hour");
  }
  {
    EditTriggerPresenter p(Trigger(kMonthly), messages, Now());
    EXPECT_EQ(MaskToText(mkMonths, p.form.months), u"January, July");
    EXPECT_EQ(MaskToText(mkDays, p.form.monthDays), u"1, 15, Last");
    EXPECT_TRUE(p.form.stopIfLonger);
    EXPECT_EQ(p.form.stopIfLongerList.Text(), u"4 hours");
  }
  {
    EditTriggerPresenter p(Trigger(kMonthlyDow), messages, Now());
    EXPECT_FALSE(p.form.monthlyByDays);
    EXPECT_EQ(MaskToText(mkMonths, p.form.months), u"March");
    EXPECT_EQ(MaskToText(mkWeeks, p.form.dowWeeks), u"Last");
    EXPECT_EQ(MaskToText(mkWeekDays, p.form.dowWeekDays), u"Friday");
  }
  {
    EditTriggerPresenter p(Trigger(kLogon), messages, Now());
    EXPECT_EQ(p.form.page, 1);
    EXPECT_TRUE(p.form.specificUser);
    EXPECT_EQ(p.form.userName, u"HARBEX\\operator");
    EXPECT_EQ(p.form.delayCaption, u"Delay task for:");
    EXPECT_TRUE(p.form.delay);
    EXPECT_EQ(p.form.delayList.Text(), u"30 minutes");
  }
  {
    EditTriggerPresenter p(Trigger(kConnect), messages, Now());
    EXPECT_EQ(p.form.page, 5);
    EXPECT_TRUE(p.form.showConnectionFrom);
    // True stands for ConsoleConnect; clearing it is what turns the trigger into RemoteConnect in
    // the edit table below.
    EXPECT_TRUE(p.form.localComputer);
  }
  {
    EditTriggerPresenter p(Trigger(kIdle), messages, Now());
    EXPECT_EQ(p.form.page, 3);
    EXPECT_FALSE(p.form.delayAllowed);
    EXPECT_FALSE(p.form.expire);
    // With no expiry set, the form still proposes a date one year after the clock passed in:
    // 2026-12-17 10:00 gives 2027-12-17 10:00. The fixed Now() makes this repeatable.
    EXPECT_DOUBLE_EQ(p.form.expireDateTime, EncodeDate(2027, 12, 17) + EncodeTime(10, 0, 0, 0));
  }
}

// One row of the edit table. An initializer_list does not own its elements; rows written in braces
// inside the array keep them alive as long as the array, but a row copied out to live longer would
// dangle.
struct TriggerEdit {
  const char* what;
  int trigger;
  std::function<void(EditTriggerForm&)> edit;
  // Applied in order by Edited, which replaces only the first match, so each `from` must occur
  // first in the trigger meant.
  std::initializer_list<std::pair<std::string, std::string>> xmlEdits;
};

TEST_F(EditTriggerTest, OkWritesExactlyWhatWasChanged) {
  const std::string fixture = Fixture("dialog_rich_task.xml");
  // Each row pairs a form change with the same change made to the fixture's text. A changed start
  // is written afresh from the form: 22:00:15+01:00 set to 23:15 becomes 23:15:00, without the old
  // seconds or offset.
  const TriggerEdit cases[] = {
      {"weekly: Thursday ticked", kWeekly, [](EditTriggerForm& f) { f.weekDays[4] = true; },
       {{"<Monday />", "<Monday /><Thursday />"}}},
      {"weekly: start time", kWeekly,
       [](EditTriggerForm& f) { f.startTime = EncodeTime(23, 15, 0, 0); },
       {{"2024-03-04T22:00:15+01:00", "2024-03-04T23:15:00"}}},
      {"weekly: 30 seconds of random delay", kWeekly,
       [](EditTriggerForm& f) { f.delay = true, f.delayList.index = 0; },
       {{"<ScheduleByWeek>", "<RandomDelay>PT30S</RandomDelay><ScheduleByWeek>"}}},
      {"monthly: no longer on the last day", kMonthly,
       [](EditTriggerForm& f) { f.monthDays &= ~kLastDayBit; }, {{"<Day>Last</Day>", ""}}},
      {"monthly: time limit unchecked", kMonthly, [](EditTriggerForm& f) { f.stopIfLonger = false; },
       {{"<ExecutionTimeLimit>PT4H</ExecutionTimeLimit>", ""}}},
      {"monthly day of week: also the first week", kMonthlyDow,
       [](EditTriggerForm& f) { f.dowWeeks |= 1; }, {{"<Week>Last</Week>", "<Week>1</Week><Week>Last</Week>"}}},
      {"logon: any user clears the stored user", kLogon, [](EditTriggerForm& f) { f.specificUser = false; },
       {{"<UserId>HARBEX\\operator</UserId>", ""}}},
      {"logon: no delay", kLogon, [](EditTriggerForm& f) { f.delay = false; }, {{"<Delay>PT30M</Delay>", ""}}},
      {"connect: from a remote computer", kConnect, [](EditTriggerForm& f) { f.localComputer = false; },
       {{"ConsoleConnect", "RemoteConnect"}}},
      {"once: enabled, repeating every hour for a day", kOnce,
       [](EditTriggerForm& f) {
         f.enabled = true;
         f.repeat = true;
         // List positions count from 0: entry 4 is one hour, written as PT1H0M.
         f.repeatTime.index = 4;
         // Entry 5 is one day, written as P1DT0H0M, which reads back as 86400 seconds.
         f.repeatDuration.index = 5;
       },
       {{"<StartBoundary>2024-03-05T08:30:15</StartBoundary>\n      <Enabled>false</Enabled>",
         "<StartBoundary>2024-03-05T08:30:15</StartBoundary><Enabled>true</Enabled>"
         "<Repetition><Interval>PT1H0M</Interval><Duration>P1DT0H0M</Duration></Repetition>"}}},
      {"once: expires", kOnce,
       [](EditTriggerForm& f) {
         f.expire = true;
         // Earlier than Now() but later than the trigger's 2024 start; Ok accepts it.
         f.expireDateTime = EncodeDate(2025, 1, 2) + EncodeTime(3, 4, 5, 0);
       },
       {{"<Enabled>false</Enabled>", "<Enabled>false</Enabled><EndBoundary>2025-01-02T03:04:05</EndBoundary>"}}},
  };
  for (const auto& c : cases) {
    TTaskItem& t = *task;
    t.SetXml(before);  // each case starts from the fixture
    // Built after SetXml, so that it edits a trigger of the restored definition and not one from
    // the previous case.
    EditTriggerPresenter p(Trigger(c.trigger), messages, Now());
    c.edit(p.form);
    // A refused form ends the test here, since comparing the XML afterwards would say nothing
    // useful.
    ASSERT_TRUE(p.Ok()) << c.what;
    EXPECT_EQ(InMemoryDifference(Edited(fixture, c.xmlEdits)), "") << c.what;
  }
  EXPECT_TRUE(messages.errors.empty());
}

// A trigger of a kind this library does not know shows as a one-time trigger;
// a start changed in the editor reaches its start boundary (it had none) and
// nothing else of the task changes. OK with the start as shown writes nothing.
TEST_F(EditTriggerTest, AStartChangedOnAnUnknownKindReachesItsStartBoundaryOnly) {
  TTaskItem& custom = Load("custom_trigger.xml", u"Custom");
  const std::u16string read = custom.GetTaskDefinition()->Xml();
  {
    EditTriggerPresenter p(custom.Triggers()[0], messages, Now());
    EXPECT_EQ(p.form.page, 0);
    EXPECT_EQ(p.form.scheduleKind, 0);
    EXPECT_TRUE(p.Ok());
    EXPECT_EQ(custom.GetTaskDefinition()->Xml(), read);
  }
  {
    EditTriggerPresenter p(custom.Triggers()[0], messages, Now());
    p.form.startDate = EncodeDate(2030, 6, 7);
    p.form.startTime = EncodeTime(9, 5, 0, 0);
    EXPECT_TRUE(p.Ok());
  }
  TaskDefinition written = *custom.GetTaskDefinition();
  // pugi nodes are handles into their document, so removing a child through `trigger` changes
  // `written` itself.
  pugi::xml_node trigger = written.Triggers()[0];
  pugi::xml_node boundary = FindChild(trigger, "StartBoundary");
  EXPECT_EQ(NodeText(boundary), u"2030-06-07T09:05:00");
  // The position matters as well as the value: the new element goes directly after Enabled.
  EXPECT_EQ(LocalName(boundary.previous_sibling()), "Enabled");
  // Taking out the one added node must give back the exact earlier text, which shows that nothing
  // else was touched.
  trigger.remove_child(boundary);
  EXPECT_EQ(written.Xml(), read);
  EXPECT_TRUE(messages.errors.empty());
}

TEST_F(EditTriggerTest, EmptySelectionsAreRefusedWithAMessageAndChangeNothing) {
  const std::pair<int, std::function<void(EditTriggerForm&)>> cases[] = {
      {kWeekly, [](EditTriggerForm& f) { f.weekDays = {}; }},
      {kMonthly, [](EditTriggerForm& f) { f.months = 0; }},
      {kMonthly, [](EditTriggerForm& f) { f.monthDays = 0; }},
      {kMonthlyDow, [](EditTriggerForm& f) { f.dowWeeks = 0; }},
      {kMonthlyDow, [](EditTriggerForm& f) { f.dowWeekDays = 0; }},
  };
  // No reset is needed between cases, because a refused Ok must leave the task alone; one
  // comparison at the end covers all five.
  for (const auto& [trigger, edit] : cases) {
    EditTriggerPresenter p(Trigger(trigger), messages, Now());
    edit(p.form);
    p.form.enabled = !p.form.enabled;  // would be written if the form were accepted
    EXPECT_FALSE(p.Ok());
  }
  EXPECT_EQ(messages.errors.size(), 5u);
  EXPECT_EQ(task->GetTaskDefinition()->Xml(), before);
}

// Zero means "Indefinitely", empty text and unreadable text alike, so a caller cannot tell them
// apart by the result. PT1H30M is 3600 + 1800 = 5400.
TEST_F(EditTriggerTest, DurationEntriesAndIsoDurationsInSeconds) {
  EXPECT_EQ(DurationEntrySeconds(u"30 seconds"), 30u);
  EXPECT_EQ(DurationEntrySeconds(u"8 hours"), 28800u);
  EXPECT_EQ(DurationEntrySeconds(u"1 day"), 86400u);
  EXPECT_EQ(DurationEntrySeconds(u"Indefinitely"), 0u);
  EXPECT_EQ(ISODurationToSeconds(u"PT30S"), 30u);
  EXPECT_EQ(ISODurationToSeconds(u"P1DT0H0M"), 86400u);
  EXPECT_EQ(ISODurationToSeconds(u"PT1H30M"), 5400u);
  EXPECT_EQ(ISODurationToSeconds(u""), 0u);
  EXPECT_EQ(ISODurationToSeconds(u"garbage"), 0u);
}

TEST(SelectMonthlySettings, MasksAsTextAndSelectAll) {
  // 65 is 64 + 1, bits 6 and 0; bit 0 is January, so bit 6 is July.
  EXPECT_EQ(MaskToText(mkMonths, 65), u"January, July");
  EXPECT_EQ(MaskToText(mkDays, 1u | kLastDayBit), u"1, Last");
  EXPECT_EQ(MaskToText(mkDays, kLastDayBit), u"Last");
  EXPECT_EQ(MaskToText(mkWeeks, 0), u"");
  // 0x22 sets bits 1 and 5; with Sunday at bit 0 these are Monday and Friday.
  EXPECT_EQ(MaskToText(mkWeekDays, 0x22), u"Monday, Friday");

  // Every month except January, whose bit 0 is clear, so ticking item 0 completes the mask to
  // 0xFFF and turns selectAll on by itself.
  SelectMonthlySettingsPresenter p(mkMonths, 0xFFE);
  EXPECT_FALSE(p.selectAll);
  p.ItemChecked(0, true);
  EXPECT_TRUE(p.selectAll);
  EXPECT_EQ(p.Mask(), 0xFFFu);
  p.ItemChecked(3, false);
  EXPECT_FALSE(p.selectAll);
  // Works on all items at once, whatever was ticked before: true restores the cleared April, false
  // empties the mask.
  p.SelectAllClicked(true);
  EXPECT_EQ(p.Mask(), 0xFFFu);
  p.SelectAllClicked(false);
  EXPECT_EQ(p.Mask(), 0u);
  // The 31 numbered days and Last fill all 32 bits, so a mask of days needs the full unsigned
  // width.
  SelectMonthlySettingsPresenter days(mkDays, 0xFFFFFFFFu);
  EXPECT_TRUE(days.selectAll);
  EXPECT_EQ(days.checks.size(), 32u);
}

}  // namespace
