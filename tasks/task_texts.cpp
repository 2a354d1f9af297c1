/*
 * Turns Task Scheduler values into display text and back: trigger captions, month and weekday
 * masks, durations, dates and event subscriptions. Durations pass through a plain count of
 * minutes, so ISO text, minutes and worded text convert into each other by way of that number. The
 * captions, the current locale, the two comparison pointers and the two environment checks are
 * replaceable shared state without locking. Callers should install their own values before other
 * threads use these routines.
 */
#include "tasks/task_texts.hpp"

#include <cstdio>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

namespace vr::tasks {

std::u16string CaptionOnSchedule = u"On a schedule";
std::u16string CaptionOnIdle = u"On idle";
std::u16string CaptionAtStartup = u"At startup";
std::u16string CaptionAtLogon = u"At logon";
std::u16string CaptionOnConnect = u"On connection to user session";
std::u16string CaptionOnDisconnect = u"On disconnect from user session";
std::u16string CaptionOnLock = u"On worstation lock";
std::u16string CaptionOnUnlock = u"On worstation unlock";
std::u16string CaptionOnEvent = u"On an event";
std::u16string CaptionOnRegistration = u"At task creation/modification";
// This caption and the next are also input: DurationTextToMinutes compares typed text with their
// current values and returns 0 on a match. Text produced before a caption is changed is no longer
// recognised afterwards.
std::u16string CaptionIndefinitely = u"Indefinitely";
std::u16string CaptionImmediately = u"Immediately";

namespace {

std::u16string EnUsTime(TDateTime dt) {  // h:mm:ss tt
  int h, m, s, ms;
  DecodeTime(dt, h, m, s, ms);
  char buf[32];
  // Hours 0 and 12 both leave remainder 0 and must print as 12, so 00:05:09 becomes 12:05:09 AM
  // and 13:00:00 becomes 1:00:00 PM.
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, m, s, h < 12 ? "AM" : "PM");
  return Utf8ToUtf16(buf);
}

std::u16string EnUsDate(TDateTime dt) {  // M/d/yyyy
  int y, m, d;
  DecodeDate(dt, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/%d/%04d", m, d, y);
  return Utf8ToUtf16(buf);
}

std::u16string EnUsLongDate(TDateTime dt) {  // dddd, MMMM d, yyyy
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  int y, m, d;
  DecodeDate(dt, y, m, d);
  char buf[64];
  // The day table starts with Sunday at index 0 and the month table with January at index 0, hence
  // the month minus one.
  std::snprintf(buf, sizeof buf, "%s, %s %d, %04d", days[DayOfWeek(dt)], months[m - 1], d, y);
  return Utf8ToUtf16(buf);
}

TaskLocale MakeEnUs() {
  TaskLocale l;
  l.longDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  l.formatLongTime = &EnUsTime;
  l.formatShortDate = &EnUsDate;
  l.formatLongDate = &EnUsLongDate;
  return l;
}

TaskLocale g_locale = MakeEnUs();

// Portable comparisons: simple case folding of ASCII and Latin-1 letters, then
// code units. The Windows adapter installs CompareStringW.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // 0xD7 is the multiplication sign, which sits among the capital letters but has no lower case.
  // Each unit maps to exactly one unit, so folded text keeps its length; ParseEventSubscription
  // depends on that.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}
int CmpImpl(const std::u16string& a, const std::u16string& b, bool fold) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = fold ? Fold(a[i]) : a[i], y = fold ? Fold(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" comes before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
int PortableNoCase(const std::u16string& a, const std::u16string& b) { return CmpImpl(a, b, true); }
int PortableWithCase(const std::u16string& a, const std::u16string& b) {
  // Linguistic order: letters compare ignoring case first, case breaks ties.
  int r = CmpImpl(a, b, true);
  // "a" against "B" is settled by the folded pass as -1. "a" against "A" ties there, and the
  // second pass returns 1 because the code unit 97 is greater than 65.
  return r != 0 ? r : CmpImpl(a, b, false);
}

bool DefaultTrue() { return true; }
BoolFn g_isVista = &DefaultTrue;
BoolFn g_isAdmin = &DefaultTrue;

std::u16string Lower(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r) c = Fold(c);
  return r;
}

}  // namespace

CompareFn CompareNoCase = &PortableNoCase;
CompareFn CompareWithCase = &PortableWithCase;

const TaskLocale& EnUsLocale() {
  // Kept apart from g_locale, so it remains en-US after SetCurrentLocale has installed other
  // settings.
  static const TaskLocale l = MakeEnUs();
  return l;
}
const TaskLocale& CurrentLocale() { return g_locale; }
// Assigns into the same object, so references obtained earlier from CurrentLocale see the new
// settings. The day names are used by DaysOfWeekToText.
void SetCurrentLocale(const TaskLocale& locale) { g_locale = locale; }

std::u16string IntToStr(int64_t v) { return Utf8ToUtf16(std::to_string(v)); }

int32_t StrToIntDef(const std::u16string& s, int32_t def) {
  int32_t v;
  return TryStrToInt(Utf16ToUtf8(s), v) ? v : def;
}

std::u16string TriggerTypeCaption(TTriggerType t) {
  switch (t) {
    case TTriggerType::ttOnce:
    case TTriggerType::ttDaily:
    case TTriggerType::ttWeekly:
    case TTriggerType::ttMonthlyDate:
    case TTriggerType::ttMonthlyDow: return CaptionOnSchedule;
    case TTriggerType::ttOnIdle: return CaptionOnIdle;
    case TTriggerType::ttAtStartup: return CaptionAtStartup;
    case TTriggerType::ttAtLogon: return CaptionAtLogon;
    case TTriggerType::ttOnConnect: return CaptionOnConnect;
    case TTriggerType::ttOnDisconnect: return CaptionOnDisconnect;
    case TTriggerType::ttOnLock: return CaptionOnLock;
    case TTriggerType::ttOnUnlock: return CaptionOnUnlock;
    case TTriggerType::ttEvent: return CaptionOnEvent;
    case TTriggerType::ttRegistration: return CaptionOnRegistration;
  }
  // Reached only for a value outside the enumeration; the caption is then empty.
  return {};
}

// Bit 0 stands for January, so mask 5 (bits 0 and 2) gives "1, 3". Bits above 11 are ignored and
// an empty mask gives an empty text.
std::u16string MonthsToText(uint32_t mask) {
  std::u16string r;
  for (int m = 1; m <= 12; ++m)
    if (mask & (1u << (m - 1))) {
      if (!r.empty()) r += u", ";
      r += IntToStr(m);
    }
  return r;
}

// Bit 0 stands for Sunday, matching the order of longDayNames: mask 10 (bits 1 and 3) gives
// "Monday, Wednesday" in en-US.
std::u16string DaysOfWeekToText(uint32_t mask) {
  std::u16string r;
  for (int d = 0; d <= 6; ++d)
    if (mask & (1u << d)) {
      if (!r.empty()) r += u", ";
      r += g_locale.longDayNames[d];
    }
  return r;
}

// Reads digits leftwards from a 1-based position, raising the scale tenfold each step, and stops
// at the first non-digit. For "90M" and position 2 it adds 0 * 1 and 9 * 10, giving 90. No digit
// there, or position 0, gives 0.
uint32_t TrailingNumber(const std::u16string& text, int position) {
  uint32_t value = 0, scale = 1;
  int taken = 0;
  for (int i = position; i >= 1 && taken < position; --i, ++taken) {
    if (static_cast<size_t>(i) > text.size()) break;
    char16_t c = text[i - 1];
    if (c < u'0' || c > u'9') break;
    value += static_cast<uint32_t>(c - u'0') * scale;
    scale *= 10;
  }
  return value;
}

// Searches a lower-case copy but takes results from the original, so path and provider keep their
// case. Both copies are cut together to keep their positions equal. Without the marker it returns
// false and leaves the outputs untouched.
bool ParseEventSubscription(const std::u16string& text, std::u16string& path, std::u16string& provider,
                            int32_t& queryId, int32_t& eventId) {
  std::u16string orig = text, low = Lower(text);
  const std::u16string marker = u"<querylist><query id=\"";
  size_t p = low.find(marker);
  if (p == std::u16string::npos) return false;
  auto cut = [&](size_t n) {  // removes characters 1..n
    n = n > orig.size() ? orig.size() : n;
    orig.erase(0, n);
    low.erase(0, n);
  };
  auto before = [&](char16_t c) {
    size_t q = low.find(c);
    return orig.substr(0, q == std::u16string::npos ? orig.size() : q);
  };
  cut(marker.size());
  queryId = StrToIntDef(before(u'"'), 0);
  p = low.find(u" path=\"");
  if (p != std::u16string::npos) {
    // The found position plus the seven characters of the search text, so the remainder begins
    // just after the opening quote.
    cut(p + 1 + 6);
    path = before(u'"');
  } else {
    cut(6);
    path = before(u'"');
  }
  provider.clear();
  // Searches only what is left after the path, since earlier text has been cut away. The path,
  // provider and event id must therefore be looked up in the order they occur.
  p = low.find(u"[provider[@name='");
  if (p != std::u16string::npos) {
    cut(p + 1 + 16);
    provider = before(u'\'');
  }
  eventId = 0;
  p = low.find(u"eventid=");
  if (p != std::u16string::npos) {
    cut(p + 1 + 7);
    // Text up to the bracket that is not a whole number leaves the id at 0, the same value as when
    // no id is present.
    eventId = StrToIntDef(before(u']'), 0);
  }
  return true;
}

// Accepts "2024-05-06" or "2024-05-06T07:08:09". Empty text means no date and gives 0; a bad
// digit, an impossible date or an incomplete time throws EConvertError. Anything after the seconds
// is not read.
TDateTime TaskDateToDateTime(const std::u16string& text) {
  if (text.empty()) return 0;
  auto num = [&](size_t from, size_t len, int& out) {
    if (from + len > text.size()) return false;
    int v = 0;
    for (size_t i = from; i < from + len; ++i) {
      char16_t c = text[i];
      if (c < u'0' || c > u'9') return false;
      v = v * 10 + (c - u'0');
    }
    out = v;
    return true;
  };
  int y, mo, d, h = 0, mi = 0, s = 0;
  TDateTime date, time = 0;
  // The length test and the short-circuit order matter: y, mo and d are set only when their num
  // calls succeed, and TryEncodeDate must not run before that.
  bool ok = text.size() >= 10 && num(0, 4, y) && num(5, 2, mo) && num(8, 2, d) && TryEncodeDate(y, mo, d, date);
  if (ok && text.size() > 10) {
    // hh:mm:ss at positions 12..19; a shorter time part must still be well formed.
    ok = text.size() >= 19 && num(11, 2, h) && text[13] == u':' && num(14, 2, mi) && text[16] == u':' &&
         num(17, 2, s) && TryEncodeTime(h, mi, s, 0, time);
  }
  if (!ok) throw EConvertError(u"'" + text + u"' is not a valid date and time");
  return date + time;
}

TDateTime EncodeSystemTime(const SystemTime& st) { return SystemTimeToDateTime(st); }

std::u16string MinutesToISODuration(uint32_t minutes, bool zero) {
  // The flag asks for an explicit zero and wins over the number; without it, 0 minutes becomes an
  // empty text. ISODurationToMinutes reads both as 0, so the distinction does not survive a round
  // trip.
  if (zero) return u"PT0S";
  if (minutes == 0) return {};
  // 1590 minutes split into 1 day, 2 hours and 30 minutes, printed as "P1DT2H30M". Once a larger
  // unit is present the smaller ones are written even when 0: 1440 gives "P1DT0H0M".
  uint32_t days = minutes / 1440, hours = minutes % 1440 / 60, rest = minutes % 60;
  char buf[64];
  if (days > 0)
    std::snprintf(buf, sizeof buf, "P%uDT%uH%uM", days, hours, rest);
  else if (hours > 0)
    std::snprintf(buf, sizeof buf, "PT%uH%uM", hours, rest);
  else
    std::snprintf(buf, sizeof buf, "PT%uM", rest);
  return Utf8ToUtf16(buf);
}

// Splits at T, then takes the number in front of each unit letter. "P1DT2H30M" yields "1D" and
// "2H30M", so 1440 + 120 + 30 = 1590.
uint32_t ISODurationToMinutes(const std::u16string& text) {
  if (text.empty() || SameTextAscii(text, u"PT0S")) return 0;
  size_t t = text.find(u'T');
  std::u16string datePart = t == std::u16string::npos ? text.substr(1) : text.substr(1, t - 1);
  std::u16string timePart = t == std::u16string::npos ? std::u16string() : text.substr(t + 1);
  uint32_t total = 0;
  for (size_t i = 1; i < datePart.size(); ++i)  // position i+1 > 1
    if (datePart[i] == u'D') total += 1440 * TrailingNumber(datePart, static_cast<int>(i));
  for (size_t i = 1; i < timePart.size(); ++i) {
    uint32_t n = TrailingNumber(timePart, static_cast<int>(i));
    if (timePart[i] == u'H') total += 60 * n;
    else if (timePart[i] == u'M') total += n;
    else if (timePart[i] == u'S') total += n / 60;
  }
  return total;
}

std::u16string MinutesToDurationText(uint32_t minutes, bool skipZero, const std::u16string& dayWord,
                                     const std::u16string& hourWord, const std::u16string& minuteWord) {
  uint32_t parts[3] = {minutes / 1440, minutes % 1440 / 60, minutes % 60};
  const std::u16string* words[3] = {&dayWord, &hourWord, &minuteWord};
  std::u16string r;
  for (int i = 0; i < 3; ++i) {
    // With skipZero, 1500 minutes show only the day and hour parts, and 0 minutes give an empty
    // text.
    if (skipZero && parts[i] == 0) continue;
    if (!r.empty()) r += u' ';
    r += IntToStr(parts[i]) + u" " + *words[i];
  }
  return r;
}

std::u16string ISODurationToText(const std::u16string& text, bool skipZero, const std::u16string& dayWord,
                                 const std::u16string& hourWord, const std::u16string& minuteWord) {
  return MinutesToDurationText(ISODurationToMinutes(text), skipZero, dayWord, hourWord, minuteWord);
}

// Inverse of MinutesToDurationText, given the same words. Blank text sets empty, which lets the
// caller tell it from a real zero or from the two captions, all of which return 0.
int32_t DurationTextToMinutes(const std::u16string& text, bool& empty, const std::u16string& dayWord,
                              const std::u16string& hourWord, const std::u16string& minuteWord) {
  empty = false;
  if (CompareNoCase(text, CaptionIndefinitely) == 0 || CompareNoCase(text, CaptionImmediately) == 0) return 0;
  if (TrimCtl(std::u16string_view(text)).find_first_not_of(u' ') == std::u16string_view::npos) {
    empty = true;
    return 0;
  }
  auto count = [&](const std::u16string& word) -> int32_t {
    // With the word "hour", "1 day 2 hours" matches at index 7. Read as a 1-based position, that
    // is the digit 2 just before the space. The match is case-sensitive, and a missing word counts
    // as 0.
    size_t p = text.find(u" " + word);
    if (p == std::u16string::npos) return 0;
    return static_cast<int32_t>(TrailingNumber(text, static_cast<int>(p)));  // 1-based p - 1 == 0-based p
  };
  return count(dayWord) * 1440 + count(hourWord) * 60 + count(minuteWord);
}

void SetEnvironmentChecks(BoolFn isVistaOrLater, BoolFn isUserAdmin) {
  // A null argument restores the default, so the pointers are never null and can be called without
  // a test.
  g_isVista = isVistaOrLater ? isVistaOrLater : &DefaultTrue;
  g_isAdmin = isUserAdmin ? isUserAdmin : &DefaultTrue;
}
bool IsVistaOrLater() { return g_isVista(); }
bool IsUserAdmin() { return g_isAdmin(); }

}  // namespace vr::tasks
