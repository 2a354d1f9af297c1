// Run history from canned events of the operational channel (the event log of
// the platform here is a stub: this event source stands in for it).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tasks/inprocess_scheduler.hpp"
#include "tasks/task_scheduler.hpp"

using namespace vr;
using namespace vr::tasks;
namespace fs = std::filesystem;

namespace {

// A fixed clock (2024-03-05 12:00 local) and zone (UTC+1), and canned events.
class CannedEvents : public EventSourcePort {
 public:
  // An end of 0 in GetHistory becomes this instant, which the query test sees as 11:00 UTC.
  TDateTime Now() override { return EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0, 0); }
  bool LocalToUtc(const SystemTime& local, SystemTime& utc) override {
    // TDateTime counts days, so 1.0 / 24 is one hour: 08:00 local gives 07:00 UTC.
    utc = DateTimeToSystemTime(EncodeSystemTime(local) - 1.0 / 24);
    return true;
  }
  // Records the request before the availability check and never filters: the canned events come
  // back whatever the query says. On failure the output list stays untouched.
  bool Query(const std::u16string& channel, const std::u16string& q, std::vector<TRawHistoryEvent>& out) override {
    lastChannel = channel;
    lastQuery = q;
    if (!available) return false;
    out = events;
    return true;
  }
  bool available = true;
  std::vector<TRawHistoryEvent> events;
  std::u16string lastChannel, lastQuery;
};

// An activity of 0 leaves the id out. The default result is -1 because 0 is a real code, the one
// for success.
TRawHistoryEvent Ev(int h, int m, int s, int activity, int result = -1, const char16_t* action = u"") {
  TRawHistoryEvent e;
  e.HasEventTime = true;
  e.EventTime = EncodeDate(2024, 3, 4) + EncodeTime(h, m, s, 0);
  if (activity) {
    e.HasActivityId = true;
    // Repeating the number through the whole id gives events with the same number equal ids, which
    // ties them into one run.
    e.ActivityId.fill(static_cast<uint8_t>(activity));
  }
  if (result >= 0) {
    e.HasResultCode = true;
    e.ResultCode = static_cast<uint32_t>(result);
  }
  e.ActionName = action;
  return e;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vr_history_" + std::to_string(std::random_device{}()));
    ports = MakeInProcessPorts(root);
    events = std::make_shared<CannedEvents>();
    ports.events = events;
    sched = std::make_unique<TTaskScheduler>(ports);
    sched->Open();
    sched->CreateFolder(u"\\Harbex");
    sched->CurrentFolderPath = u"\\Harbex";
    // The apostrophe forces a double-quoted literal in the query, and the ampersand forces XML
    // escaping.
    task = sched->CreateNewItem(u"Mary's & Co");
    task->SetApplicationName(u"run.exe");
    task->Save();
    // Newest first, as the channel answers: run 2, an event without an id, run 1.
    events->events = {Ev(10, 0, 5, 2, 0), Ev(10, 0, 1, 2, -1, u"C:\\run.exe"), Ev(10, 0, 0, 2),
                      Ev(9, 30, 0, 0),    Ev(8, 0, 9, 1, 1),  Ev(8, 0, 2, 1, -1, u"C:\\run.exe"),
                      Ev(8, 0, 0, 1)};
  }
  void TearDown() override {
    // The scheduler goes before its folder. The error_code overload keeps a failed removal from
    // throwing.
    sched.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  SchedulerPorts ports;
  std::shared_ptr<CannedEvents> events;
  std::unique_ptr<TTaskScheduler> sched;
  TTaskItem* task = nullptr;
};

}  // namespace

TEST_F(HistoryTest, RunsFromEvents) {
  // Seven events fold into three runs: three with id 2, one without an id, three with id 1.
  TTaskHistory h = task->GetHistory(0, 0, 0);
  ASSERT_EQ(h.Count(), 3);
  EXPECT_EQ(h[0].EventCount(), 3);
  EXPECT_TRUE(h[0].HasActivityId());
  // With the newest event first, a run's start comes from its last event and its end from its
  // first.
  EXPECT_DOUBLE_EQ(h[0].StartTime(), EncodeDate(2024, 3, 4) + EncodeTime(10, 0, 0, 0));
  EXPECT_DOUBLE_EQ(h[0].EndTime(), EncodeDate(2024, 3, 4) + EncodeTime(10, 0, 5, 0));
  EXPECT_TRUE(h[0].Succeeded());
  EXPECT_EQ(h[0].ActionName(), u"C:\\run.exe");

  // An event without an id is a run of its own, and a run without a result code does not count as
  // succeeded.
  EXPECT_EQ(h[1].EventCount(), 1);
  EXPECT_FALSE(h[1].HasActivityId());
  EXPECT_FALSE(h[1].HasResultCode());
  EXPECT_FALSE(h[1].Succeeded());

  EXPECT_EQ(h[2].EventCount(), 3);
  EXPECT_EQ(h[2].ResultCode(), 1u);
  EXPECT_FALSE(h[2].Succeeded());
  EXPECT_DOUBLE_EQ(h[2].StartTime(), EncodeDate(2024, 3, 4) + EncodeTime(8, 0, 0, 0));

  // The limit counts runs, not events: the one run still starts at 10:00:00, the time of its third
  // event.
  EXPECT_EQ(task->GetHistory(0, 0, 1).Count(), 1);
  EXPECT_EQ(task->GetHistory(0, 0, 1)[0].StartTime(), h[0].StartTime());
}

TEST_F(HistoryTest, QueryTextForAFixedClockAndZone) {
  task->GetHistory(EncodeDate(2024, 3, 1) + EncodeTime(8, 0, 0, 0), 0, 0);
  EXPECT_EQ(events->lastChannel, u"Microsoft-Windows-TaskScheduler/Operational");
  EXPECT_EQ(events->lastQuery,
            u"<QueryList><Query Id=\"0\" Path=\"Microsoft-Windows-TaskScheduler/Operational\"><Select "
            u"Path=\"Microsoft-Windows-TaskScheduler/Operational\">*[System[TimeCreated[@SystemTime&gt;="
            u"'2024-03-01T07:00:00.000Z' and @SystemTime&lt;='2024-03-05T11:00:00.000Z']]] and "
            u"*[EventData[Data[@Name='TaskName']=&quot;\\Harbex\\Mary's &amp; Co&quot;]]</Select></Query></QueryList>");
  // Without an apostrophe the literal keeps its apostrophes; a begin of 0 has no bound.
  std::u16string q;
  // The begin of 0 is written as year 1 without a zone shift, while the end, midnight on 1
  // January, moves back to 23:00 on 31 December.
  ASSERT_TRUE(BuildHistoryQuery(u"\\A<B>", 0, EncodeDate(2024, 1, 1), *events, q));
  EXPECT_NE(q.find(u"@SystemTime&gt;='0001-01-01T00:00:00.000Z' and @SystemTime&lt;='2023-12-31T23:00:00.000Z'"),
            std::u16string::npos);
  EXPECT_NE(q.find(u"[@Name='TaskName']='\\A&lt;B&gt;']"), std::u16string::npos);
  // An XPath 1.0 literal has no escape for its own quote, so a name holding both kinds cannot be
  // written and the build fails.
  EXPECT_FALSE(BuildHistoryQuery(u"\\It's \"x\"", 0, 0, *events, q));
}

TEST_F(HistoryTest, MissingEventLogGivesAnEmptyHistory) {
  events->available = false;
  EXPECT_EQ(task->GetHistory(0, 0, 0).Count(), 0);
  // Without an event source the result is the same empty history. The second scheduler finds the
  // task that SetUp saved under the same root.
  ports.events.reset();
  TTaskScheduler without(ports);
  without.Open();
  without.CurrentFolderPath = u"\\Harbex";
  TTaskItem* t = without.ActivateTask(u"Mary's & Co");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetHistory(0, 0, 0).Count(), 0);
}

TEST_F(HistoryTest, Errors) {
  TTaskItem* fresh = sched->CreateNewItem(u"Unsaved");
  EXPECT_THROW(fresh->GetHistory(0, 0, 0), ETaskError);
  // Set after the task was saved, so the version check has to happen in the GetHistory call
  // itself.
  sched->UseTaskScheduler1Only = true;
  try {
    task->GetHistory(0, 0, 0);
    FAIL();
  } catch (const ETaskError& e) {
    EXPECT_STREQ(e.what(), "Task run history requires Windows Vista or later.");
  }
}
