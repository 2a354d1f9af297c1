// Program start: which of the three starts a command line asks for, and the
// names the start derives from the executable's path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.hpp"

namespace vr {

// True when an argument is the switch "quit" written after a dash ("-quit",
// "-QUIT"); a slash is no switch character here.
bool HasQuitSwitch(const std::vector<AnsiString>& args);

// 1 for a normal start (splash shown), 0 for a quiet start: an argument equal to
// "ModeQuiet" (case-sensitive) together with the per-user value QuietMode being
// exactly "True".
int DecideShowSplash(const std::vector<std::u16string>& args, std::u16string_view quietModeText);

// The .ini file beside the executable: the path with its extension (the part
// from the last "." after the last "\" or ":") replaced by ".ini".
std::u16string IniFileNameForExe(std::u16string_view exePath);

// The executable's file name without folder and extension.
std::u16string ExeBaseNameOf(std::u16string_view exePath);

// The per-user key below HKEY_CURRENT_USER: "\Software\" + base name + "64" + "\Custom".
std::u16string CustomSettingsKey(std::u16string_view exeBaseName);

// The caption by which a running instance is found: "Vantorel[" + ID + "]".
AnsiString MainWindowCaption(std::string_view id);

}  // namespace vr

namespace vr::shell {

// The name the settings store knows it by.
inline std::u16string GetExeBaseName(std::u16string_view exePath) { return ExeBaseNameOf(exePath); }

}  // namespace vr::shell
