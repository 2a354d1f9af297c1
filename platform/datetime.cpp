/*
 * Converts between calendar fields, day serials and Unix seconds. Dates pass through a day count
 * relative to 1970, which kEpoch1899 shifts to the serial's own zero day. Encoding checks the
 * fields and then computes. Decoding goes through SplitMs, so the date, the time and the weekday
 * of one value agree even when rounding carries it over midnight. The local conversions ask the C
 * library for the fields of a moment and derive the zone offset from them.
 */
#include "platform/datetime.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/exceptions.hpp"

namespace vr {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end of a year and needs no special
  // case. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
  // 135080 - 719468 is 0.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is lowered by 399 first to get the floor.
  // That keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March: 0 gives month 3, 9 gives 12, and 10 gives 1. January and February
  // then belong to the next calendar year, which the following line adds.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

namespace {
constexpr double kMsPerDay = 86400000.0;

// Days from 0001-01-01 to the given date (proleptic Gregorian).
const int64_t kEpoch1899 = DaysFromCivil(1899, 12, 30);  // relative to 1970

// Total milliseconds since 1899-12-30 00:00 for a value, the fraction counting
// as a positive time of day also for negative values (as the platform does).
int64_t ToMs(TDateTime dt) {
  double whole = std::trunc(dt);
  double frac = std::fabs(dt - whole);
  int64_t ms = static_cast<int64_t>(std::llround(frac * kMsPerDay));
  return static_cast<int64_t>(whole) * 86400000LL + (dt < 0 ? -ms : ms);
}

void SplitMs(TDateTime dt, int64_t& days, int64_t& msOfDay) {
  double whole = std::trunc(dt);
  double frac = std::fabs(dt - whole);
  int64_t ms = static_cast<int64_t>(std::llround(frac * kMsPerDay));
  days = static_cast<int64_t>(whole);
  // A fraction just under one can round to a full day. 0.9999999999 gives 86400000 ms, which
  // becomes day 1 with 0 ms, so no caller sees an hour of 24.
  if (ms >= 86400000LL) {
    ms -= 86400000LL;
    days += dt < 0 ? -1 : 1;
  }
  msOfDay = ms;
}

// The fields of a moment in local time or in UTC; false where the platform cannot give them.
bool BreakDown(std::time_t t, bool local, std::tm& out) {
#if defined(_WIN32)
  // The Windows functions take the result first and return an error number; the POSIX ones below
  // take the time first and return a null pointer on failure.
  return (local ? localtime_s(&out, &t) : gmtime_s(&out, &t)) == 0;
#else
  return (local ? localtime_r(&t, &out) : gmtime_r(&t, &out)) != nullptr;
#endif
}
}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An impossible month has no days, and the test also keeps the table index in range.
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  // On failure `out` is left untouched. Dates before the zero day are valid and give negative
  // serials.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch1899);
  return true;
}

bool TryEncodeTime(int h, int m, int s, int ms, TDateTime& out) {
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // The largest accepted time, 23:59:59.999, stays below 1, so adding it to a date cannot reach
  // the next day. 06:00 gives 0.25.
  out = (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / kMsPerDay;
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime r;
  if (!TryEncodeDate(y, m, d, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int h, int m, int s, int ms) {
  TDateTime r;
  if (!TryEncodeTime(h, m, s, ms, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

// Both parts are checked before they are joined. 1899-12-29 06:00 is day -1 and fraction 0.25,
// giving -1.25, which SplitMs takes apart into the same day and time.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, minute, second, ms);
  // Before 1899-12-30 the serial is negative and the time of day is its fraction's size.
  return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d) {
  int64_t days, ms;
  SplitMs(dt, days, ms);
  CivilFromDays(days + kEpoch1899, y, m, d);
}

void DecodeTime(TDateTime dt, int& h, int& mi, int& s, int& ms) {
  int64_t days, t;
  SplitMs(dt, days, t);
  h = static_cast<int>(t / 3600000);
  mi = static_cast<int>(t / 60000 % 60);
  s = static_cast<int>(t / 1000 % 60);
  ms = static_cast<int>(t % 1000);
}

int DayOfWeek(TDateTime dt) {
  int64_t days, ms;
  SplitMs(dt, days, ms);
  // 1899-12-30 was a Saturday.
  int64_t r = (days + 6) % 7;
  // The remainder of a negative day is negative and is lifted into 0 to 6: day -7 gives -1, then
  // 6, again a Saturday.
  return static_cast<int>(r < 0 ? r + 7 : r);
}

SystemTime DateTimeToSystemTime(TDateTime dt) {
  SystemTime st;
  int y, m, d, h, mi, s, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, mi, s, ms);
  st.wYear = static_cast<uint16_t>(y);
  st.wMonth = static_cast<uint16_t>(m);
  st.wDay = static_cast<uint16_t>(d);
  st.wDayOfWeek = static_cast<uint16_t>(DayOfWeek(dt));
  st.wHour = static_cast<uint16_t>(h);
  st.wMinute = static_cast<uint16_t>(mi);
  st.wSecond = static_cast<uint16_t>(s);
  st.wMilliseconds = static_cast<uint16_t>(ms);
  return st;
}

TDateTime SystemTimeToDateTime(const SystemTime& st) {
  // The date serial computed without validation (month clamped only to keep the
  // arithmetic defined).
  unsigned m = st.wMonth < 1 ? 1 : (st.wMonth > 12 ? 12 : st.wMonth);
  // A day beyond the month's end runs on into the next month: 31 April gives the serial of 1 May.
  double date = static_cast<double>(DaysFromCivil(st.wYear, m, st.wDay) - kEpoch1899);
  return date + (st.wHour * 3600000.0 + st.wMinute * 60000.0 + st.wSecond * 1000.0 + st.wMilliseconds) / kMsPerDay;
}

TDateTime UnixToDateTime(int64_t seconds) {
  // kEpoch1899 is -25569, so subtracting it moves second 0 to serial 25569.
  return static_cast<double>(seconds) / 86400.0 - static_cast<double>(kEpoch1899);
}

// Rounding to milliseconds comes first, so floating point noise just below a whole second does not
// lose that second. 25569.5 gives 43200.
int64_t DateTimeToUnix(TDateTime dt) { return ToMs(dt) / 1000 + kEpoch1899 * 86400LL; }

// The same moment is broken down as local time and as UTC, and the difference is the offset,
// daylight saving included. Rounding removes floating point noise: 14:00 against 12:00 gives 120.
int UtcOffsetMinutes(TDateTime utc) {
  std::time_t t = static_cast<std::time_t>(DateTimeToUnix(utc));
  std::tm local{};
  std::tm gm{};
  BreakDown(t, true, local);
  BreakDown(t, false, gm);
  TDateTime l = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
  TDateTime g = EncodeDate(gm.tm_year + 1900, gm.tm_mon + 1, gm.tm_mday) +
                (gm.tm_hour * 3600 + gm.tm_min * 60 + gm.tm_sec) / 86400.0;
  return static_cast<int>(std::llround((l - g) * 1440.0));
}

TDateTime UnixToLocalDateTime(int64_t seconds) {
  std::tm tm{};
  if (!BreakDown(static_cast<std::time_t>(seconds), true, tm)) throw EConvertError("Invalid argument to date encode");
  // A leap second counts as the second before it.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

TDateTime UtcToLocal(TDateTime utc) { return utc + UtcOffsetMinutes(utc) / 1440.0; }

TDateTime LocalToUtc(TDateTime local) {
  // Two steps settle the offset near a change of daylight saving time.
  TDateTime guess = local - UtcOffsetMinutes(local) / 1440.0;
  return local - UtcOffsetMinutes(guess) / 1440.0;
}

std::string FormatIsoDateTime(TDateTime dt) {
  int y, m, d, h, mi, s, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, mi, s, ms);
  char buf[32];
  // Milliseconds are dropped here, after the decoding has rounded to them.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, h, mi, s);
  return buf;
}

}  // namespace vr
