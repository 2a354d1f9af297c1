// The utility routines of the task library: durations, dates, masks, captions.
#include <gtest/gtest.h>

#include "platform/exceptions.hpp"
#include "tasks/task_texts.hpp"

using namespace vr;
using namespace vr::tasks;

namespace {
const std::u16string kD = u"days", kH = u"hours", kM = u"minutes";
}

// Leading units that are zero are left out, but after the first one written the smaller ones
// follow even when zero: 1440 gives P1DT0H0M and 120 gives PT2H0M.
TEST(TaskTexts, MinutesToISODuration) {
  struct Case {
    uint32_t minutes;
    // True gives PT0S whatever the minutes are, as the row with 90 shows; false turns 0 into an
    // empty text.
    bool zero;
    const char16_t* want;
  } cases[] = {{0, false, u""},     {0, true, u"PT0S"},  {90, true, u"PT0S"}, {1440, false, u"P1DT0H0M"},
               {61, false, u"PT1H1M"}, {59, false, u"PT59M"}, {120, false, u"PT2H0M"}, {45, false, u"PT45M"},
               {1501, false, u"P1DT1H1M"}};
  for (const auto& c : cases) EXPECT_EQ(MinutesToISODuration(c.minutes, c.zero), c.want) << c.minutes;
}

// Seconds count only as whole minutes (90 give 1, 59 give 0), and hours may pass 24 (72 * 60 =
// 4320). Weeks and months give 0: the M of P1M stands before any T, so it is not taken for
// minutes.
TEST(TaskTexts, ISODurationToMinutes) {
  struct Case {
    const char16_t* text;
    uint32_t want;
  } cases[] = {{u"PT1H30M", 90}, {u"P2DT3H", 3060}, {u"PT90S", 1}, {u"PT59S", 0}, {u"pt0s", 0}, {u"P1D", 1440},
               {u"P1W", 0},      {u"", 0},          {u"P1DT0H0M", 1440}, {u"PT72H", 4320}, {u"P1M", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ISODurationToMinutes(c.text), c.want) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

// The flag drops units that are zero: 1441 is one day, no hours and one minute, so the hours
// vanish. The unit words are the caller's and get no singular form.
TEST(TaskTexts, DurationTexts) {
  EXPECT_EQ(MinutesToDurationText(1441, true, kD, kH, kM), u"1 days 1 minutes");
  EXPECT_EQ(MinutesToDurationText(1501, true, kD, kH, kM), u"1 days 1 hours 1 minutes");
  EXPECT_EQ(MinutesToDurationText(0, true, kD, kH, kM), u"");
  EXPECT_EQ(MinutesToDurationText(0, false, kD, kH, kM), u"0 days 0 hours 0 minutes");
  EXPECT_EQ(ISODurationToText(u"PT1H30M", true, kD, kH, kM), u"1 hours 30 minutes");

  // Starts as true so that the false expected below proves the call sets it.
  bool empty = true;
  EXPECT_EQ(DurationTextToMinutes(u"2 hours 5 minutes", empty, kD, kH, kM), 125);
  EXPECT_FALSE(empty);
  // This text and a blank one both give 0; only the flag tells them apart.
  EXPECT_EQ(DurationTextToMinutes(u"indefinitely", empty, kD, kH, kM), 0);
  EXPECT_FALSE(empty);
  EXPECT_EQ(DurationTextToMinutes(u"   ", empty, kD, kH, kM), 0);
  EXPECT_TRUE(empty);
  EXPECT_EQ(DurationTextToMinutes(u"3 Hours", empty, kD, kH, kM), 0);  // words match with case
  EXPECT_EQ(DurationTextToMinutes(u"12 days 10 minutes", empty, kD, kH, kM), 12 * 1440 + 10);
}

// The second argument is the 1-based position where the number ends: position 3 of P12D gives 12,
// position 4 is the D and gives 0.
TEST(TaskTexts, TrailingNumber) {
  EXPECT_EQ(TrailingNumber(u"P12D", 3), 12u);
  EXPECT_EQ(TrailingNumber(u"P12D", 4), 0u);
  EXPECT_EQ(TrailingNumber(u"345", 2), 34u);
  EXPECT_EQ(TrailingNumber(u"", 1), 0u);
}

// Bit 0 is the first month or day: 32 is bit 5 and so month 6, and 64 is bit 6, Saturday in a week
// that begins on Sunday.
TEST(TaskTexts, Masks) {
  EXPECT_EQ(MonthsToText(0xFFF), u"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12");
  EXPECT_EQ(MonthsToText(1 | 32 | 2048), u"1, 6, 12");
  EXPECT_EQ(MonthsToText(0), u"");
  SetCurrentLocale(EnUsLocale());
  EXPECT_EQ(DaysOfWeekToText(1 | 64), u"Sunday, Saturday");
  EXPECT_EQ(DaysOfWeekToText(2 | 32), u"Monday, Friday");
}

TEST(TaskTexts, EventSubscription) {
  // None of these start values is expected back, so each check below proves that the parse wrote
  // its result.
  std::u16string path = u"x", provider = u"x";
  int32_t qid = -1, eid = -1;
  const std::u16string withId =
      u"<QueryList><Query Id=\"3\" Path=\"System\"><Select Path=\"System\">*[System[Provider[@Name='Service Control "
      u"Manager'] and EventID=7036]]</Select></Query></QueryList>";
  ASSERT_TRUE(ParseEventSubscription(withId, path, provider, qid, eid));
  EXPECT_EQ(path, u"System");
  EXPECT_EQ(provider, u"Service Control Manager");
  EXPECT_EQ(qid, 3);
  EXPECT_EQ(eid, 7036);

  const std::u16string noId =
      u"<QueryList><Query Id=\"0\" Path=\"Application\"><Select Path=\"Application\">*</Select></Query></QueryList>";
  // The variables still hold the first result, so the empty provider and the 0 show that a query
  // without them resets both.
  ASSERT_TRUE(ParseEventSubscription(noId, path, provider, qid, eid));
  EXPECT_EQ(path, u"Application");
  EXPECT_EQ(provider, u"");
  EXPECT_EQ(eid, 0);

  path = u"kept";
  EXPECT_FALSE(ParseEventSubscription(u"<Query Id=\"0\"/>", path, provider, qid, eid));
  EXPECT_EQ(path, u"kept");
}

TEST(TaskTexts, TaskDates) {
  // The zone is read over, not applied: 08:30 stays 08:30 with Z and with +02:00. The fraction
  // .125 is dropped.
  EXPECT_DOUBLE_EQ(TaskDateToDateTime(u"2024-03-05T08:30:00Z"), EncodeDate(2024, 3, 5) + EncodeTime(8, 30, 0, 0));
  EXPECT_DOUBLE_EQ(TaskDateToDateTime(u"2024-03-05T08:30:15.125+02:00"),
                   EncodeDate(2024, 3, 5) + EncodeTime(8, 30, 15, 0));
  EXPECT_DOUBLE_EQ(TaskDateToDateTime(u"2024-03-05"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(TaskDateToDateTime(u""), 0);
  EXPECT_THROW(TaskDateToDateTime(u"2024-03"), EConvertError);
  EXPECT_THROW(TaskDateToDateTime(u"2024-02-30T00:00:00"), EConvertError);
  EXPECT_THROW(TaskDateToDateTime(u"2024-03-05T25:00:00"), EConvertError);

  // The third field is the day of the week. It is 0 here although the date is a Tuesday, and the
  // result does not depend on it. The tolerance of 1e-9 days is about 0.09 ms, so a lost
  // millisecond part would fail.
  SystemTime st{2024, 3, 0, 5, 8, 30, 15, 500};
  EXPECT_NEAR(EncodeSystemTime(st), EncodeDate(2024, 3, 5) + EncodeTime(8, 30, 15, 500), 1e-9);
}

TEST(TaskTexts, CaptionsAreVariables) {
  EXPECT_EQ(TriggerTypeCaption(TTriggerType::ttMonthlyDow), u"On a schedule");
  EXPECT_EQ(TriggerTypeCaption(TTriggerType::ttOnLock), u"On worstation lock");
  // The caption is a global, so it is put back at the end for the tests that run later in the same
  // process.
  std::u16string saved = CaptionOnSchedule;
  CaptionOnSchedule = u"Nach Zeitplan";
  EXPECT_EQ(TriggerTypeCaption(TTriggerType::ttOnce), u"Nach Zeitplan");
  CaptionOnSchedule = saved;
}

TEST(DateTime, RoundTrips) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  int y, m, d;
  DecodeDate(EncodeDate(2024, 2, 29), y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 2);  // a Tuesday
  // The last millisecond of a day: rounding the day fraction must not carry it into the next day.
  SystemTime st = DateTimeToSystemTime(EncodeDate(2024, 3, 5) + EncodeTime(23, 59, 59, 999));
  EXPECT_EQ(st.wHour, 23);
  EXPECT_EQ(st.wMilliseconds, 999);
  EXPECT_EQ(FormatIsoDateTime(EncodeDate(2024, 3, 5) + EncodeTime(9, 5, 30, 0)), "2024-03-05T09:05:30");
  // 1700000000 is 19675 days and 80000 seconds, so the value passes through a fraction of a day
  // and must return to the same second.
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
}
