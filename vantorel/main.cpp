// Vantorel.exe: the program start. Decides between a quit start, a quiet start
// and a normal start before any window exists, then creates the main form (which
// loads the configuration and runs the start-up actions) and runs the message loop
// with the tray icon active and the main window hidden.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "barmenu/win/image_loader_win.hpp"
#include "barmenu/win/layered_windows_win.hpp"
#include "options/internet_probe.hpp"
#include "options/win/internet_probe_win.hpp"
#include "options/win/options_sheets_win.hpp"
#include "options/win/options_window_win.hpp"
#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "script/win/action_ports_win.hpp"
#include "script/win/registry_reader_win.hpp"
#include "shell/config_reader_adapter.hpp"
#include "shell/ini_sections.hpp"
#include "shell/settings_store.hpp"
#include "shell/program_start.hpp"
#include "shell/win/main_form_win.hpp"
#include "shell/win/message_items_win.hpp"
#include "shell/win/splash_win.hpp"
#include "shell/win/start_win.hpp"
#include "shell/win/tray_icon_win.hpp"

using namespace vr;

namespace {

int RunProgram(HINSTANCE instance) {
  const std::vector<std::u16string> args = win::ProgramArguments();
  std::vector<AnsiString> ansiArgs;
  for (const auto& a : args) ansiArgs.push_back(Utf16ToAnsi(a));

  if (HasQuitSwitch(ansiArgs)) {
    win::QuitRunningInstance(ansiArgs);
    return 0;
  }

  // The bar menus' start-up: the operating-system flags and the layered-window functions.
  win::InitBarMenusPlatform();

  const std::u16string exePath = win::ModuleFileName();
  const std::u16string quietMode = win::ReadQuietMode(CustomSettingsKey(ExeBaseNameOf(exePath)));

  int showSplash = 1;
  try {
    showSplash = DecideShowSplash(args, quietMode);
  } catch (const Exception& e) {
    std::u16string text = AnsiToUtf16(e.ClassName()) + u" : " + e.Message();
    MessageBoxW(nullptr, win::WP(text), L"Vantorel", MB_OK);
  } catch (const std::exception& e) {
    std::u16string text = u"Exception : " + Utf8ToUtf16(e.what());
    MessageBoxW(nullptr, win::WP(text), L"Vantorel", MB_OK);
  }

  script::win::TWinActionPlatform actions;
  shell::win::TMainFormWindow mainForm(instance, actions, showSplash);
  vr::win::Win32ImageLoader images;
  script::win::Win32RegistryReader registry;
  shell::TScriptConfigReaderFactory::TPorts ports;
  ports.Host = &mainForm;
  ports.ServiceManager = &mainForm.ServiceManager();
  ports.Environment = &mainForm.Environment();
  ports.ImageLoader = &images;
  ports.Registry = &registry;
  ports.PromptDialog = &mainForm.PromptDialog();
  shell::TScriptConfigReaderFactory readers(ports);

  // The splash texts of the .ini file, read before anything writes it.
  const std::u16string iniPath = shell::IniFileNameFor(exePath);
  std::u16string title, status1, wait1;
  {
    MemIniFile ini(iniPath, mainForm.Files());
    title = ini.ReadString(shell::kScreenWaitMessage, u"TitleApplication", u"");
    status1 = ini.ReadString(shell::kScreenWaitMessage, u"ServicesStatus1", u"");
    wait1 = ini.ReadString(shell::kScreenWaitMessage, u"WaitMessage1", u"");
  }

  // The splash exists before the main form; it is on screen while the configuration loads.
  shell::SettingsStore store(mainForm.Registry(), mainForm.Protection(), ExeBaseNameOf(exePath));
  auto splash = std::make_unique<shell::win::TSplashScreen>(instance, mainForm.Registry(), store.KeyPath(u"Custom"),
                                                            mainForm.State().UpdateDue);
  splash->SetStartTexts(title, status1, wait1);
  if (showSplash == 1) splash->Show();

  // The internet-alive probe that every configuration load starts; the options window reads
  // its result.
  options::win::WinInternetProbe probe;
  mainForm.ConfigLoaded = [&probe, &store] { probe.Start(options::AliveHost(store)); };

  // The options window, one at a time, created by the built-in command Options.
  options::win::OptionsWindowHost optionsHost;
  optionsHost.registry = &mainForm.Registry();
  optionsHost.protection = &mainForm.Protection();
  optionsHost.exePath = exePath;
  optionsHost.fileVersion = mainForm.ExeFileVersion();
  optionsHost.windowsVersionText = mainForm.WindowsVersionText();
  optionsHost.longProcessingFlag = &mainForm.State().LongProcessingFlag;
  optionsHost.hideQuietIcon = [&mainForm] { mainForm.HideQuietIcon(); };
  optionsHost.reload = [&mainForm](const std::u16string& progress) {
    if (mainForm.State().LongProcessingFlag != 0) {
      mainForm.ReloadConfigWithWaitLarge(progress);
    } else {
      mainForm.ReadConfig();
    }
  };
  optionsHost.closed = [&mainForm] { mainForm.Form().Flags().DoubleClickLock = 0; };
  // Save Options gives the tray menus' separators their new colours at once, before the reload.
  optionsHost.trayDrawing = &mainForm.Drawing();
  optionsHost.applySeparators = [&mainForm](const options::SeparatorGradient& g) {
    TBcSeparators& left = mainForm.Form().LeftClickPopup().Separators();
    TBcSeparators& right = mainForm.Form().RightClickPopup().Separators();
    left.SetGradientStart(g.leftStart);
    left.SetGradientEnd(g.leftEnd);
    right.SetGradientStart(g.rightStart);
    right.SetGradientEnd(g.rightEnd);
    left.Font().SetColor(g.fontColour);
    right.Font().SetColor(g.fontColour);
  };
  // Its Scheduler, "Self Signed" and "Let's Encrypt" sheets; they outlive every window.
  options::win::OptionsSheets optionsSheets(exePath.substr(0, exePath.find_last_of(u'\\')), mainForm.Registry(), store);
  optionsSheets.Register();
  options::win::OptionsWindows optionsWindows(instance, optionsHost);
  mainForm.OptionsOpen = [&optionsWindows] { return optionsWindows.IsOpen(); };
  mainForm.OpenOptions = [&optionsWindows] { optionsWindows.Open(); };

  mainForm.Create(readers);

  // The windows that live for the whole run.
  shell::win::TMessageItems smallWindows(instance);
  shell::win::TWaitMessage& waitWindow = smallWindows.WaitWindow();
  mainForm.Environment().WaitWindow = &waitWindow;
  mainForm.ShowWaitWindow = [&waitWindow](const std::u16string& text, bool large) {
    waitWindow.SetLarge(large);
    waitWindow.SetText(text);
    waitWindow.Show();
  };
  mainForm.CloseWaitWindow = [&waitWindow] { waitWindow.Hide(); };
  mainForm.Drawing().MessageItem = [&mainForm, &smallWindows](TMenuItem&) {
    auto& current = mainForm.Drawing().CurrentMessageItem;
    if (!current) return;
    try {
      smallWindows.MessageItem(*current, [&mainForm](const std::u16string& text) { mainForm.ShowWarningBox(text); });
    } catch (const Exception& e) {
      mainForm.ShowErrorBox(e.Message());
    }
  };

  // The splash's close runs in both start modes: the services check, the status row and
  // the hold of about eight seconds before the message loop.
  {
    shell::win::TSplashScreen::CloseContext ctx;
    ctx.iniPath = iniPath;
    ctx.watchedCount = mainForm.Form().LastTick().ServiceCount;
    ctx.watchedRunning = mainForm.Form().LastTick().RunningCount;
    ctx.currentHintText = mainForm.State().CurrentHintText;
    ctx.updateState = mainForm.State().UpdateState;
    ctx.localVersionText = mainForm.State().LocalVersionText;
    ctx.webVersionText = mainForm.State().WebVersionText;
    ctx.isServiceRunning = [](const std::u16string& name) { return vr::win::IsServiceRunning(L"", win::W(name)); };
    ctx.processMessages = [&actions] { actions.Pump.ProcessMessages(); };
    try {
      splash->Close(ctx);
    } catch (const Exception& e) {
      mainForm.ShowErrorBox(e.Message());
    }
    splash->Hide();
    splash.reset();
  }
  mainForm.SwitchTrayIcons();

  int code = mainForm.Run();
  return code;
}

void ShowFatalError(const std::u16string& text) {
  // The windows that went while the error unwound asked the loop to end: a quit message
  // left in the queue would close the box at once.
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  MessageBoxW(nullptr, win::WP(text), L"Vantorel", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

// The top-level handler: an error that nothing below reports (an .ini file that another
// program holds open exclusively) is shown with its class and message, then the program ends.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  try {
    return RunProgram(instance);
  } catch (const Exception& e) {
    ShowFatalError(u"[" + AnsiToUtf16(e.ClassName()) + u"] " + e.Message());
  } catch (const std::exception& e) {
    ShowFatalError(u"[Exception] " + Utf8ToUtf16(e.what()));
  }
  return 1;
}
