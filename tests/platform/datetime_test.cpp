// The program's date-time type: serials of dates and times and back, leap years, Unix
// seconds, and local time against UTC across the changes of daylight saving time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <tuple>
#include <string>

#include "platform/datetime.hpp"
#include "platform/exceptions.hpp"

using namespace vr;

namespace {

struct Fields {
  int y, m, d, h, n, s, ms;
};

Fields Decode(TDateTime dt) {
  Fields f{};
  DecodeDate(dt, f.y, f.m, f.d);
  DecodeTime(dt, f.h, f.n, f.s, f.ms);
  return f;
}

}  // namespace

TEST(DateTime, EncodeAndDecodeRoundTrip) {
  const struct {
    Fields f;
    TDateTime serial;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
      {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
      {{2000, 2, 29, 12, 0, 0, 0}, 36585.5},
      {{2024, 3, 1, 6, 0, 0, 0}, 45352.25},
      {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
      {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
      // Before 1899-12-30 the time of day still counts forward from the day's start.
      {{1899, 12, 29, 12, 0, 0, 0}, -1.5},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
  };
  for (const auto& c : cases) {
    const Fields& f = c.f;
    SCOPED_TRACE(std::to_string(f.y) + "-" + std::to_string(f.m) + "-" + std::to_string(f.d));
    EXPECT_DOUBLE_EQ(EncodeDateTime(f.y, f.m, f.d, f.h, f.n, f.s, f.ms), c.serial);
    const Fields back = Decode(c.serial);
    EXPECT_EQ(std::make_tuple(back.y, back.m, back.d, back.h, back.n, back.s, back.ms),
              std::make_tuple(f.y, f.m, f.d, f.h, f.n, f.s, f.ms));
  }
  // Milliseconds and the last moment of a day survive the trip.
  const Fields last = Decode(EncodeDateTime(2023, 12, 31, 23, 59, 59, 999));
  EXPECT_EQ(std::make_tuple(last.y, last.m, last.d, last.h, last.n, last.s, last.ms),
            std::make_tuple(2023, 12, 31, 23, 59, 59, 999));
  // Through the SYSTEMTIME fields and back, with the day of the week.
  const TDateTime t = EncodeDateTime(2024, 3, 1, 10, 20, 30, 40);
  const SystemTime st = DateTimeToSystemTime(t);
  EXPECT_EQ(st.wDayOfWeek, 5);  // a Friday
  EXPECT_DOUBLE_EQ(SystemTimeToDateTime(st), t);
  EXPECT_EQ(FormatIsoDateTime(t), "2024-03-01T10:20:30");
  EXPECT_EQ(DayOfWeek(0.0), 6);  // 1899-12-30 was a Saturday
  EXPECT_EQ(DayOfWeek(-1.5), 5);
}

TEST(DateTime, LeapYearsAndInvalidFields) {
  const struct {
    int year;
    bool leap;
  } years[] = {{1600, true}, {1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}};
  for (const auto& c : years) {
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
    TDateTime out = -7;
    EXPECT_EQ(TryEncodeDate(c.year, 2, 29, out), c.leap) << c.year;
  }
  EXPECT_EQ(DaysInMonth(2024, 4), 30);
  EXPECT_EQ(DaysInMonth(2024, 13), 0);
  TDateTime out = 0;
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(2024, 4, 31, out));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, out));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0), EConvertError);
}

TEST(DateTime, UnixSeconds) {
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
  EXPECT_EQ(DateTimeToUnix(25569.0), 0);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 3, 1, 10, 20, 30)), 1709288430);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1709288430)), 1709288430);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1969, 12, 31, 23, 59, 59)), -1);
}

#ifndef _WIN32

namespace {

// The process's zone set for one test and restored afterwards.
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Central European time: UTC+1, summer time UTC+2 from the last Sunday of March 01:00 UTC
// to the last Sunday of October 01:00 UTC (a rule, so no zone database is needed).
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace

TEST(DateTime, LocalAndUtcAcrossTheChangesOfSummerTime) {
  ZoneScope zone(kCentralEurope);
  const struct {
    const char* when;
    TDateTime utc;
    int offset;
    const char* local;
  } cases[] = {
      {"before spring", EncodeDateTime(2024, 3, 31, 0, 30, 0), 60, "2024-03-31T01:30:00"},
      {"after spring", EncodeDateTime(2024, 3, 31, 1, 30, 0), 120, "2024-03-31T03:30:00"},
      {"before autumn", EncodeDateTime(2024, 10, 27, 0, 30, 0), 120, "2024-10-27T02:30:00"},
      {"after autumn", EncodeDateTime(2024, 10, 27, 1, 30, 0), 60, "2024-10-27T02:30:00"},
      {"winter", EncodeDateTime(2024, 1, 15, 12, 0, 0), 60, "2024-01-15T13:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    EXPECT_EQ(UtcOffsetMinutes(c.utc), c.offset);
    const TDateTime local = UtcToLocal(c.utc);
    EXPECT_EQ(FormatIsoDateTime(local), c.local);
    EXPECT_EQ(FormatIsoDateTime(UnixToLocalDateTime(DateTimeToUnix(c.utc))), c.local);
  }
  // Back from local time where the local time is not ambiguous.
  EXPECT_EQ(FormatIsoDateTime(LocalToUtc(EncodeDateTime(2024, 3, 31, 1, 30, 0))), "2024-03-31T00:30:00");
  EXPECT_EQ(FormatIsoDateTime(LocalToUtc(EncodeDateTime(2024, 3, 31, 3, 30, 0))), "2024-03-31T01:30:00");
  EXPECT_EQ(FormatIsoDateTime(LocalToUtc(EncodeDateTime(2024, 7, 1, 12, 0, 0))), "2024-07-01T10:00:00");
  // A local midnight read from Unix seconds is a whole day, so that its date is exact.
  const int64_t midnight = DateTimeToUnix(EncodeDateTime(2024, 3, 30, 23, 0, 0));
  EXPECT_EQ(UnixToLocalDateTime(midnight), EncodeDate(2024, 3, 31));
  const int64_t summerMidnight = DateTimeToUnix(EncodeDateTime(2024, 6, 30, 22, 0, 0));
  EXPECT_EQ(UnixToLocalDateTime(summerMidnight), EncodeDate(2024, 7, 1));
}

TEST(DateTime, UnixSecondsOutsideTheYearsOfTheTypeAreRefused) {
  ZoneScope zone("UTC0");
  EXPECT_EQ(FormatIsoDateTime(UnixToLocalDateTime(0)), "1970-01-01T00:00:00");
  EXPECT_THROW(UnixToLocalDateTime(int64_t{1} << 40), EConvertError);  // the year 36812
  EXPECT_THROW(UnixToLocalDateTime(int64_t{1} << 62), EConvertError);  // beyond the platform's years
}

#endif
