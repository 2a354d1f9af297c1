// The one way the options window starts a tool of the system (regedit, schtasks): the
// program from the system's own folder, never from the current folder or the search path,
// its arguments quoted one by one (no command interpreter takes part), hidden.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vr::options::win {

enum class ToolFolder { System, Windows };  // GetSystemDirectory, GetWindowsDirectory

std::u16string SystemFolder();
std::u16string WindowsFolder();

// Starts folder\exeName with the verb ("open", "runas"). waitMs 0: not waited for, the result
// is 0 once it started; otherwise waited for (window messages of this thread are handled
// meanwhile) and the result is its exit code, or WAIT_TIMEOUT when it did not end in time.
// nullopt when it could not be started.
std::optional<DWORD> StartSystemTool(ToolFolder folder, std::u16string_view exeName, std::u16string_view verb,
                                     const std::vector<std::u16string>& args, DWORD waitMs, HWND owner = nullptr);
// The same for a program given by its full path.
std::optional<DWORD> StartTool(std::u16string_view file, std::u16string_view verb, const std::vector<std::u16string>& args,
                               DWORD waitMs, HWND owner = nullptr);

}  // namespace vr::options::win
