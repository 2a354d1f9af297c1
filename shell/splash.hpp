// The splash window's decisions: whether the update check is due (LastCheck in the
// per-user key Custom), the status label of each watched service, and what the
// window shows once the services were checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.hpp"
#include "shell/ports.hpp"

namespace vr::shell {

// Days since 30 December 1899 with the time of day as fraction.
using TDateTime = double;

// How long the close handler holds the window (steps of 10 ms, then the last wait).
inline constexpr int kSplashFirstWaitSteps = 101;
inline constexpr uint32_t kSplashFirstWaitStepMs = 10;
inline constexpr uint32_t kSplashLastWaitMs = 7000;

// The date 0 when LastCheck is missing or not an 8-byte binary date.
TDateTime ReadLastCheck(IRegistry& registry, std::u16string_view customKey);

// Sets updateDue to 1 when at least `days` whole days lie between today and LastCheck,
// then writes today (the date without time) into LastCheck. A key that cannot be opened
// changes nothing. Returns false then.
bool UpdateLastCheck(IRegistry& registry, std::u16string_view customKey, int32_t days, TDateTime now,
                     int& updateDue);

// The creation of the splash: ReadSpinEditNbDays (written as 0 when missing), then
// UpdateLastCheck with it.
void SplashFormCreate(IRegistry& registry, std::u16string_view customKey, TDateTime now, int& updateDue);

// "[" + name + " On] " or "[" + name + " Off] ", with every "harbex" removed (any case),
// the first two characters in capitals and the rest in small letters, and then every
// "on" (running) or "off" (stopped), in any case, as "ON" or "OFF".
std::u16string ServiceStatusText(std::u16string_view name, bool running);

// The .ini texts the close reads from ScreenWaitMessage.
struct SplashCloseTexts {
  std::u16string servicesStatus2, waitMessage2, waitMessage3, waitMessage4;
};
SplashCloseTexts ReadSplashCloseTexts(const MemIniFile& ini);

// What the close handler found and what the program knows.
struct SplashCloseInput {
  SplashCloseTexts texts;
  std::vector<std::u16string> names;  // the .ini Services section
  std::vector<bool> running;          // per name, as checked now
  int watchedCount = 0;               // the main form's last tick
  int watchedRunning = 0;
  std::u16string currentHintText;
  int updateDue = 0;
  int updateState = 0;
  std::u16string localVersionText, webVersionText;
};

struct SplashStatusLabel {
  std::u16string name;  // "Dynamique" + position
  std::u16string text;
  bool running = false;
};

struct SplashCloseView {
  std::vector<SplashStatusLabel> labels;
  std::u16string label1;  // ServicesStatus2
  std::u16string label2;  // the result line
  std::u16string label3;
  std::u16string label5;
  bool showUpdatePanel = false;
  std::u16string webVersion, yourVersion;
};
SplashCloseView ComputeSplashClose(const SplashCloseInput& in);

// Every occurrence of `from`, ASCII case ignored, replaced by `to`.
std::u16string ReplaceTextIgnoreCase(std::u16string_view s, std::u16string_view from, std::u16string_view to);

}  // namespace vr::shell
