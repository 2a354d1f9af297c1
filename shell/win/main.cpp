// Vantorel.exe: the program start. Decides between a quit start, a quiet start
// and a normal start before any window exists, then creates the main form (which
// loads the configuration and runs the start-up actions) and runs the message loop
// with the tray icon active and the main window hidden.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "barmenu/win/image_loader_win.hpp"
#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "script/win/action_ports_win.hpp"
#include "script/win/registry_reader_win.hpp"
#include "shell/config_reader_adapter.hpp"
#include "shell/program_start.hpp"
#include "shell/win/main_form_win.hpp"
#include "shell/win/start_win.hpp"

using namespace vr;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::vector<std::u16string> args = win::ProgramArguments();
  std::vector<AnsiString> ansiArgs;
  for (const auto& a : args) ansiArgs.push_back(Utf16ToAnsi(a));

  if (HasQuitSwitch(ansiArgs)) {
    win::QuitRunningInstance(ansiArgs);
    return 0;
  }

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
  mainForm.Create(readers);
  int code = mainForm.Run();
  return code;
}
