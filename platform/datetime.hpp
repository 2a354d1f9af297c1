// The program's date-time type: days since 30 December 1899 as a double, the
// fraction being the time of day. Local time unless a caller says UTC.
#pragma once

#include <cstdint>
#include <string>

namespace vr {

using TDateTime = double;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12), and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d);
void CivilFromDays(int64_t z, int& y, int& m, int& d);

struct SystemTime {  // the fields of the Win32 SYSTEMTIME record
  uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
  uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Date serial of a valid date; false for an invalid one.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int ms, TDateTime& out);
// As above, raising EConvertError for invalid fields.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int ms);
// The date plus the time of day; EConvertError for an invalid field.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms = 0);

// Splits a date-time value (any sign) into its fields, rounded to the millisecond.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& ms);
int DayOfWeek(TDateTime dt);  // 0 Sunday ... 6 Saturday

SystemTime DateTimeToSystemTime(TDateTime dt);
// Fields are not validated: the serial of the date plus the time as a fraction.
TDateTime SystemTimeToDateTime(const SystemTime& st);

// Unix seconds <-> date-time (both UTC).
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime dt);
// Unix seconds -> the local date-time of this process's zone, encoded from the local
// fields (a local midnight is a whole number); EConvertError where the platform cannot
// break the moment down or the local date lies outside years 1 to 9999.
TDateTime UnixToLocalDateTime(int64_t seconds);

// Local/UTC conversions with the zone of this process (TZ), or with a fixed bias.
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);
// Offset of local time from UTC in minutes at a UTC moment (east positive).
int UtcOffsetMinutes(TDateTime utc);

// "yyyy-mm-ddThh:nn:ss".
std::string FormatIsoDateTime(TDateTime dt);

}  // namespace vr
