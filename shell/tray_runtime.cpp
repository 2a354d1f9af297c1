/*
 * Turns service states into the tray icon, its hint and the popup's look, and carries out menu
 * clicks and built-in commands. Tick counts the running services and picks icon and hint from the
 * look it is handed; PreparePopupItems walks the menu tree and refreshes its items. A click goes
 * through SelectMenuItem to the action runner, and a failure there ends in an error box.
 * BuiltInActionExecute maps a command to calls on the services, the flags, the runner or the
 * platform. The only state kept between calls is the ticker's FErrorShown.
 */
#include "shell/tray_runtime.hpp"

#include "script/config_reader.hpp"

#include <string>

#include "script/messages.hpp"

namespace vr::shell {

using script::TVRAction;

AnsiString FillHintCounts(std::string_view hint, int running, int total) {
  AnsiString s = ReplaceAll(hint, "%n", std::to_string(running), true);
  // Works on the result of the first replacement; the digits put in hold no percent sign, so they
  // cannot be replaced again. With 2 of 5 running, "%n of %t service(s) running" becomes "2 of 5
  // service(s) running".
  return ReplaceAll(s, "%t", std::to_string(total), true);
}

TTrayTick TServiceTicker::Tick(const TServiceList& services, const TTrayLook& look,
                               const script::TVariableList& variables,
                               const std::function<void(const Exception&)>& onError) {
  TTrayTick t;
  t.ServiceCount = static_cast<int>(services.size());
  bool failed = false;
  for (const auto& s : services) {
    // A service that is not open is skipped but still counts in ServiceCount. With two running and
    // one closed the result is 2 of 3, so the some-running look is chosen.
    if (!s->Active()) continue;
    try {
      if (s->GetState() == script::ssRunning) ++t.RunningCount;
    } catch (const Exception& e) {
      // Reported once: a service that keeps failing would otherwise raise a box at
      // every tick, stacking them up while the user reads the first.
      if (!failed && !FErrorShown && onError) onError(e);
      failed = true;
    }
  }
  // Stored after the loop because the loop still tests the previous tick's value.
  FErrorShown = failed;

  const AnsiString* hint;
  // Tested first, so an empty service list (0 of 0) gets the none-running look and not the
  // all-running one.
  if (t.RunningCount == 0) {
    hint = &look.NoneRunningHint;
    t.IconIndex = look.TrayIconNoneRunning;
  } else if (t.RunningCount < t.ServiceCount) {
    hint = &look.SomeRunningHint;
    t.IconIndex = look.TrayIconSomeRunning;
  } else {
    hint = &look.AllRunningHint;
    t.IconIndex = look.TrayIconAllRunning;
  }
  t.Hint = script::ExpandVariables(FillHintCounts(*hint, t.RunningCount, t.ServiceCount), variables);
  return t;
}

void PreparePopupItems(TMenuItem& root, const TTrayLook& look) {
  for (int i = 0; i < root.Count(); ++i) {
    TMenuItem& item = root.Items(i);
    // By what the reader made of the item: a service submenu whose section gave it no
    // sub-items still holds its service, never an action.
    if (TVRAction* action = script::ItemAction(item)) {
      item.SetEnabled(action->CanExecute());
      continue;
    }
    TVRService* service = script::ItemService(item);
    if (service && service->Active()) {
      if (item.Caption().empty()) item.SetCaption(AnsiToUtf16(service->DisplayName()));
      // A state not listed below sets -1, so the glyph of an earlier popup does not stay on the
      // item.
      int glyph = -1;
      switch (service->GetState()) {
        case script::ssStopped: glyph = look.ServiceGlyphStopped; break;
        case script::ssRunning: glyph = look.ServiceGlyphRunning; break;
        case script::ssPaused: glyph = look.ServiceGlyphPaused; break;
        default: break;
      }
      item.SetImageIndex(glyph);
    }
    PreparePopupItems(item, look);
  }
}

std::u16string ErrorBoxText(std::u16string_view msg, const Exception& e) {
  return std::u16string(msg) + u"\r\n[" + AnsiToUtf16(e.ClassName()) + u"] " + e.Message();
}

void SelectMenuItem(TMenuItem& item, script::TActionRunner& runner, ITrayPlatform& platform) {
  TVRAction* action = script::ItemAction(item);
  if (item.Count() != 0 || !action) return;
  // EAbort has its own handler ahead of the general one, so a deliberate cancel stays silent.
  try {
    runner.Execute(*action);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    platform.ShowErrorBox(ErrorBoxText(AnsiToUtf16(script::msg::CouldNotExecuteMenuItem), e));
  }
}

const char16_t* const kTextKeyWarning =
    u"A syntax error has occurred.\r"
    u"Verify that the TextKey index is identical to the menu item.\r"
    u"The description must be identical.\r"
    u"Click Ok to continue and skip this error.";

void BuiltInActionExecute(script::TBuiltInAction action, TTrayFlags& flags, TServiceList& services,
                          const script::TVariableList& variables, script::TActionRunner& runner,
                          ITrayPlatform& platform) {
  using script::TBuiltInAction;
  switch (action) {
    case TBuiltInAction::biaOptions:
      if (!platform.OptionsWindowOpen()) platform.OpenOptionsWindow();
      break;
    case TBuiltInAction::biaExit:
      // The stop results are not looked at: a service reported as not stopped does not hold up
      // Terminate.
      for (const auto& name : platform.IniServiceNames()) platform.StopServiceByName(u"", AnsiToUtf16(name));
      platform.Terminate();
      break;
    case TBuiltInAction::biaControlPanelServices:
      if (!platform.OpenServicesConsole(script::ExpandVariables("%System%\\services.msc", variables)))
        throw Exception(AnsiToUtf16(script::msg::CouldNotOpenServicesApplet));
      break;
    case TBuiltInAction::biaReadConfig:
      // The lambda keeps a reference to platform and runs later, so platform must outlive the
      // request.
      runner.RequestReload([&platform] { platform.ReadConfig(); });
      break;
    case TBuiltInAction::biaRestartReadConfig:
      runner.RequestReload([&platform] { platform.ReloadConfigWithWait(); });
      break;
    case TBuiltInAction::biaCloseServices:
      for (auto& s : services) s->Close();
      break;
    case TBuiltInAction::biaResetServices:
      for (auto& s : services) {
        // Each service has its own try, so one that cannot be opened does not keep the rest
        // closed.
        try {
          s->Open();
        } catch (const Exception&) {
        }
      }
      break;
    // Listed so that these two do nothing instead of reaching the message under default.
    case TBuiltInAction::biaNone:
    case TBuiltInAction::biaDoNotRemove:
      break;
    case TBuiltInAction::biaTextKey:
      platform.ShowWarningBox(kTextKeyWarning);
      break;
    case TBuiltInAction::biaParametersServices:
      flags.ParametersServicesWait = 1;
      break;
    case TBuiltInAction::biaParametersRefresh:
      flags.ParametersRefreshWait = 1;
      break;
    default:
      platform.ShowPlainMessage(u"Sorry, somehow you've come across a built-in action that hasn't been implemented yet");
  }
}

}  // namespace vr::shell
