/*
 * Decides at start-up whether an update check is due and works out what the splash shows when it
 * closes. SplashFormCreate reads the interval in days and hands it to UpdateLastCheck, which
 * compares the stored date with today and then stores today. ComputeSplashClose builds the labels
 * and texts from its input alone, with the wording that ReadSplashCloseTexts takes from the .ini.
 * updateDue is only ever raised to 1 here, so the caller has to initialise it.
 */
#include "shell/splash.hpp"

#include <cmath>
#include <cstring>

#include "platform/strings.hpp"
#include "shell/ini_sections.hpp"

namespace vr::shell {

namespace {

constexpr std::u16string_view kLastCheck = u"LastCheck";
constexpr std::u16string_view kNbDays = u"ReadSpinEditNbDays";

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// Searches lower-cased copies but takes the kept parts from the original, which relies on
// lower-casing not moving any position. The search resumes behind each hit, so inserted text is
// not searched again.
std::u16string ReplaceTextIgnoreCase(std::u16string_view s, std::u16string_view from, std::u16string_view to) {
  // An empty search text would match without advancing, and the loop would not end.
  if (from.empty()) return std::u16string(s);
  const std::u16string hay = AsciiLowerCase(s);
  const std::u16string needle = AsciiLowerCase(from);
  std::u16string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = hay.find(needle, pos);
    if (hit == std::u16string::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + needle.size();
  }
  out.append(s.substr(pos));
  return out;
}

TDateTime ReadLastCheck(IRegistry& registry, std::u16string_view customKey) {
  auto v = registry.Read(customKey, kLastCheck);
  // The size is checked before the memcpy below. A missing or unusable value gives day 0, far
  // enough back to make a check due for ordinary intervals.
  if (!v || v->type != RegType::Binary || v->bytes.size() != sizeof(double)) return 0.0;
  double d = 0;
  std::memcpy(&d, v->bytes.data(), sizeof d);
  if (!std::isfinite(d)) return 0.0;
  return d;
}

bool UpdateLastCheck(IRegistry& registry, std::u16string_view customKey, int32_t days, TDateTime now,
                     int& updateDue) {
  // Dropping the time of day makes the comparison count dates.
  const double today = std::floor(now);
  if (!registry.OpenKey(customKey)) return false;
  const double last = ReadLastCheck(registry, customKey);
  // Whole days between the two dates, in either direction.
  const double between = std::floor(std::fabs(today - last) + 1e-9);
  // With today 45010, last 45003 and 7 days, between is 7 and the check is due; with last 45004 it
  // is not. An interval of 0 or less is always met.
  if (between >= static_cast<double>(days)) updateDue = 1;
  RegValue v;
  v.type = RegType::Binary;
  v.bytes.resize(sizeof(double));
  std::memcpy(v.bytes.data(), &today, sizeof today);
  // Today is stored whether or not a check is due, so the days count from the previous call.
  registry.Write(customKey, kLastCheck, v);
  return true;
}

void SplashFormCreate(IRegistry& registry, std::u16string_view customKey, TDateTime now, int& updateDue) {
  if (!registry.OpenKey(customKey)) return;
  auto v = registry.Read(customKey, kNbDays);
  // A missing interval is stored as 0, which makes the check due.
  if (!v) {
    RegValue zero;
    zero.type = RegType::DWord;
    zero.number = 0;
    registry.Write(customKey, kNbDays, zero);
    v = zero;
  }
  // A value of another type reads as 0 days (the check is then due at every start).
  const int32_t days = v->type == RegType::DWord ? static_cast<int32_t>(v->number) : 0;
  UpdateLastCheck(registry, customKey, days, now, updateDue);
}

std::u16string ServiceStatusText(std::u16string_view name, bool running) {
  std::u16string text = u"[" + std::u16string(name) + (running ? u" On] " : u" Off] ");
  text = ReplaceTextIgnoreCase(text, u"harbex", u"");
  // Runs after the word is removed, so the two upper-cased characters are the bracket and the
  // first letter left: "[WEB On] " becomes "[Web on] ", and the last step gives "[Web ON] ".
  for (size_t i = 0; i < text.size(); ++i) text[i] = i < 2 ? Upper(text[i]) : Lower(text[i]);
  return running ? ReplaceTextIgnoreCase(text, u"on", u"ON") : ReplaceTextIgnoreCase(text, u"off", u"OFF");
}

SplashCloseTexts ReadSplashCloseTexts(const MemIniFile& ini) {
  SplashCloseTexts t;
  t.servicesStatus2 = ini.ReadString(kScreenWaitMessage, u"ServicesStatus2", u"");
  t.waitMessage2 = ini.ReadString(kScreenWaitMessage, u"WaitMessage2", u"");
  t.waitMessage3 = ini.ReadString(kScreenWaitMessage, u"WaitMessage3", u"");
  t.waitMessage4 = ini.ReadString(kScreenWaitMessage, u"WaitMessage4", u"");
  return t;
}

SplashCloseView ComputeSplashClose(const SplashCloseInput& in) {
  SplashCloseView view;
  int runningNow = 0;
  for (size_t p = 0; p < in.names.size(); ++p)
    if (p < in.running.size() && in.running[p]) ++runningNow;
  // Positions follow the main form's count; names beyond the .ini list are empty and stopped.
  for (int p = 0; p < in.watchedCount; ++p) {
    const size_t i = static_cast<size_t>(p);
    const bool runs = i < in.names.size() && i < in.running.size() && in.running[i];
    // A running service with a blank name gets a stopped label without a name, "[ OFF] ".
    const bool runningNameBlank = !runs || TrimCtl(std::u16string_view(in.names[i])).empty();
    SplashStatusLabel label;
    label.name = u"Dynamique" + AnsiToUtf16(std::to_string(p));
    label.running = !runningNameBlank;
    label.text = label.running ? ServiceStatusText(in.names[i], true)
                               : ServiceStatusText(i < in.names.size() && !runs ? in.names[i] : u"", false);
    view.labels.push_back(std::move(label));
  }
  view.label1 = in.texts.servicesStatus2;
  std::u16string counts = ReplaceTextIgnoreCase(in.texts.waitMessage4, u"%1",
                                                AnsiToUtf16(std::to_string(in.watchedRunning)));
  // "%1 of %2" with 3 running of 5 watched gives "3 of 5".
  counts = ReplaceTextIgnoreCase(counts, u"%2", AnsiToUtf16(std::to_string(in.watchedCount)));
  // An empty name list counts as all running, since 0 equals 0.
  if (runningNow == static_cast<int>(in.names.size())) {
    view.label2 = in.currentHintText;
    view.label3 = in.texts.waitMessage2;
  } else {
    view.label2 = counts;
    view.label5 = in.texts.waitMessage3;
  }
  if (in.updateDue == 1 && in.updateState == 1) {
    view.showUpdatePanel = true;
    view.webVersion = in.webVersionText;
    view.yourVersion = in.localVersionText;
  }
  return view;
}

}  // namespace vr::shell
