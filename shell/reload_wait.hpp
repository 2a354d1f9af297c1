// The configuration reload with a wait window, and the wait-window flags it shares with
// the built-in and run actions.
#pragma once

#include <functional>
#include <string>

namespace vr::shell {

// The wait-window flags of the built-in and run actions: 0 idle, 1 armed, 2 shown.
extern int ParametersServicesWait;
extern int ParametersRefreshWait;

// What ReloadConfigWithWait needs from the windows.
struct ReloadHost {
  std::function<void(const std::u16string& text, bool large)> showWaitWindow;  // a new wait window
  std::function<void()> closeWaitWindow;  // hides, releases and closes the current wait window
  std::function<void()> processMessages;
  std::function<void()> readConfig;
};
void ReloadConfigWithWait(const std::u16string& text, const ReloadHost& host);
void ReloadConfigWithWaitLarge(const std::u16string& text, const ReloadHost& host);

}  // namespace vr::shell
