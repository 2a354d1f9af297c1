// The tray's life between configuration loads: the service timer tick, popup
// preparation, menu clicks with the error box, and the built-in commands.
// Everything that touches the platform goes through ITrayPlatform.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "barmenu/menus.hpp"
#include "platform/exceptions.hpp"
#include "script/actions.hpp"
#include "script/service.hpp"
#include "script/variables.hpp"

namespace vr::shell {

using script::TVRService;
using TServiceList = std::vector<std::unique_ptr<TVRService>>;

// What a configuration load gives the tick (the reader's results).
struct TTrayLook {
  int TrayIconAllRunning = -1, TrayIconSomeRunning = -1, TrayIconNoneRunning = -1;
  int ServiceGlyphRunning = -1, ServiceGlyphPaused = -1, ServiceGlyphStopped = -1;
  AnsiString AllRunningHint = "All services running";
  AnsiString SomeRunningHint = "%n of %t service(s) running";
  AnsiString NoneRunningHint = "None of %t service(s) running";
};

struct TTrayTick {
  int ServiceCount = 0;
  int RunningCount = 0;
  int IconIndex = -1;  // -1 leaves the current icon
  AnsiString Hint;     // counts filled in, variables expanded
};

// Replaces every "%n" and "%t" (any case) by the counts.
AnsiString FillHintCounts(std::string_view hint, int running, int total);

// Counts the open services that run and chooses icon and hint. A service whose
// state cannot be read counts as not running; the first such error is passed to
// `onError` (which shows it), and the same failure is not reported again until a
// tick reads every state without error.
class TServiceTicker {
 public:
  TTrayTick Tick(const TServiceList& services, const TTrayLook& look, const script::TVariableList& variables,
                 const std::function<void(const Exception&)>& onError);

 private:
  bool FErrorShown = false;
};

// Before a popup: items with an action are enabled by its CanExecute; service
// submenus whose service is open get the display name (when they have no caption)
// and the glyph of the service's state. Leaf items keep their action in Tag;
// items with sub-items keep their service there (0: none).
void PreparePopupItems(TMenuItem& root, const TTrayLook& look);

// The error box text: Msg, CR LF, "[" class name "] " message.
std::u16string ErrorBoxText(std::u16string_view msg, const Exception& e);

// What the built-in commands and the menu click need from the platform and the main form.
class ITrayPlatform {
 public:
  virtual ~ITrayPlatform() = default;
  virtual void ShowErrorBox(const std::u16string& text) = 0;              // MB_ICONERROR, "Vantorel"
  virtual void ShowWarningBox(const std::u16string& text) = 0;            // centred warning, one OK
  virtual void ShowPlainMessage(const std::u16string& text) = 0;
  virtual bool OptionsWindowOpen() = 0;
  virtual void OpenOptionsWindow() = 0;
  virtual std::vector<AnsiString> IniServiceNames() = 0;                  // the .ini Services section
  virtual bool StopServiceByName(const std::u16string& machine, const std::u16string& name) = 0;
  virtual void Terminate() = 0;
  virtual bool OpenServicesConsole(const AnsiString& expandedFile) = 0;   // shell, "/s"
  virtual void ReadConfig() = 0;
  virtual void ReloadConfigWithWait() = 0;
};

// The main form's program-wide flags that the commands set.
struct TTrayFlags {
  int ParametersServicesWait = 0;
  int ParametersRefreshWait = 0;
  int DoubleClickLock = 0;
};

// The menu click: runs the item's action through the runner; EAbort shows nothing,
// any other failure the error box with "Could not execute menu item (internal error)".
void SelectMenuItem(TMenuItem& item, script::TActionRunner& runner, ITrayPlatform& platform);

// The built-in commands. ReadConfig and the reload with wait are asked for through
// the runner, so they run after the action that asked has returned.
void BuiltInActionExecute(script::TBuiltInAction action, TTrayFlags& flags, TServiceList& services,
                          const script::TVariableList& variables, script::TActionRunner& runner,
                          ITrayPlatform& platform);

// The text of the TextKey warning.
extern const char16_t* const kTextKeyWarning;

}  // namespace vr::shell
