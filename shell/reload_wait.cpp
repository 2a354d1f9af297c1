/*
 * Runs a configuration reload behind a wait window, reusing the window an action already shows or
 * opening one first, and closes it when the reload ends or throws. The two flags are shared with
 * the actions, and the reload puts them back to idle between its steps.
 */
#include "shell/reload_wait.hpp"

namespace vr::shell {

int ParametersServicesWait = 0;
int ParametersRefreshWait = 0;

namespace {

void Reload(const std::u16string& text, const ReloadHost& host, bool large) {
  bool shown = false;
  struct Closer {
    const ReloadHost& h;
    bool& shown;
    ~Closer() {
      if (shown && h.closeWaitWindow) h.closeWaitWindow();
    }
  };
  // An action's wait window already up is the current one: it is closed at the end.
  if (ParametersServicesWait == 2 || ParametersRefreshWait == 2) {
    shown = true;
  } else {
    if (host.showWaitWindow) host.showWaitWindow(text, large);
    shown = true;
    if (host.processMessages) host.processMessages();
  }
  Closer closer{host, shown};
  // Cleared again after readConfig and after processMessages, since either callback can run code
  // that arms the flags.
  ParametersServicesWait = ParametersRefreshWait = 0;
  if (host.readConfig) host.readConfig();
  ParametersServicesWait = ParametersRefreshWait = 0;
  if (host.processMessages) host.processMessages();
  ParametersServicesWait = ParametersRefreshWait = 0;
}

}  // namespace

void ReloadConfigWithWait(const std::u16string& text, const ReloadHost& host) { Reload(text, host, false); }
void ReloadConfigWithWaitLarge(const std::u16string& text, const ReloadHost& host) { Reload(text, host, true); }

}  // namespace vr::shell
