// Routines the task library and the task dialogs share: trigger captions,
// durations, Task Scheduler dates, masks as text, comparisons, environment checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/datetime.hpp"

namespace vr::tasks {

enum class TTriggerType {
  ttOnce, ttDaily, ttWeekly, ttMonthlyDate, ttMonthlyDow, ttOnIdle, ttAtStartup, ttAtLogon,
  ttOnConnect, ttOnDisconnect, ttOnLock, ttOnUnlock, ttEvent, ttRegistration
};

// Caption variables: every reader takes the current value.
extern std::u16string CaptionOnSchedule, CaptionOnIdle, CaptionAtStartup, CaptionAtLogon, CaptionOnConnect,
    CaptionOnDisconnect, CaptionOnLock, CaptionOnUnlock, CaptionOnEvent, CaptionOnRegistration,
    CaptionIndefinitely, CaptionImmediately;

// The user's locale as the library needs it. On Windows the adapter installs the
// user's settings; the default (and the tests) use en-US.
struct TaskLocale {
  std::array<std::u16string, 7> longDayNames;  // Sunday first
  std::u16string (*formatLongTime)(TDateTime) = nullptr;
  std::u16string (*formatShortDate)(TDateTime) = nullptr;
  std::u16string (*formatLongDate)(TDateTime) = nullptr;
};
const TaskLocale& EnUsLocale();
const TaskLocale& CurrentLocale();
void SetCurrentLocale(const TaskLocale& locale);

using CompareFn = int (*)(const std::u16string&, const std::u16string&);
extern CompareFn CompareNoCase;    // linguistic, ignoring case
extern CompareFn CompareWithCase;  // linguistic, respecting case

std::u16string TriggerTypeCaption(TTriggerType t);
std::u16string MonthsToText(uint32_t mask);
std::u16string DaysOfWeekToText(uint32_t mask);
bool ParseEventSubscription(const std::u16string& text, std::u16string& path, std::u16string& provider,
                            int32_t& queryId, int32_t& eventId);
TDateTime TaskDateToDateTime(const std::u16string& text);
TDateTime EncodeSystemTime(const SystemTime& st);
std::u16string MinutesToISODuration(uint32_t minutes, bool zero);
uint32_t ISODurationToMinutes(const std::u16string& text);
std::u16string MinutesToDurationText(uint32_t minutes, bool skipZero, const std::u16string& dayWord,
                                     const std::u16string& hourWord, const std::u16string& minuteWord);
std::u16string ISODurationToText(const std::u16string& text, bool skipZero, const std::u16string& dayWord,
                                 const std::u16string& hourWord, const std::u16string& minuteWord);
int32_t DurationTextToMinutes(const std::u16string& text, bool& empty, const std::u16string& dayWord,
                              const std::u16string& hourWord, const std::u16string& minuteWord);
uint32_t TrailingNumber(const std::u16string& text, int position);

// Environment checks: answered by the platform adapter (defaults: Vista or later, admin).
using BoolFn = bool (*)();
void SetEnvironmentChecks(BoolFn isVistaOrLater, BoolFn isUserAdmin);
bool IsVistaOrLater();
bool IsUserAdmin();

// Helpers shared by the library.
std::u16string IntToStr(int64_t v);
int32_t StrToIntDef(const std::u16string& s, int32_t def);

}  // namespace vr::tasks
