// Vantorel.exe: the program start. Decides between a quit start, a quiet start
// and a normal start before any window exists, then runs the hidden main window
// and the message loop.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/program_start.hpp"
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
  (void)showSplash;

  return win::RunMainWindow(instance, MainWindowCaption(""));
}
