// The Win32 side of the program start.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/strings.hpp"

namespace vr::win {

// The process's arguments after the program name, as the run time splits them.
std::vector<std::u16string> ProgramArguments();

// The full path of the running executable.
std::u16string ModuleFileName();

// The text of the string value QuietMode under HKEY_CURRENT_USER\<key> (the key
// is created when missing); empty when the value is missing or not a string.
std::u16string ReadQuietMode(const std::u16string& customKey);

// The quit start: sends WM_CLOSE to the instance named by "-id=" (nothing when
// the identifier is empty) and returns once it was handled or found hung.
void QuitRunningInstance(const std::vector<AnsiString>& args);

// Creates the hidden main window with the given caption and runs the message
// loop until the window is closed. Returns the exit code.
int RunMainWindow(HINSTANCE instance, const AnsiString& caption);

}  // namespace vr::win
