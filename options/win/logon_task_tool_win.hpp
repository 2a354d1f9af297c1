// schtasks for the autostart logon task: created and deleted with the same (elevated) rights,
// each call waited for so that the caller can then check that the task is there or gone.
#pragma once

#include <windows.h>

#include <string_view>

#include "options/autostart.hpp"

namespace vr::options::win {

class WinLogonTaskTool : public ILogonTaskTool {
 public:
  explicit WinLogonTaskTool(DWORD waitMs = 30000) : waitMs_(waitMs) {}
  // The command-line form first; where schtasks refuses it (Wine's takes only task XML), the
  // same task from its XML.
  bool CreateLogonTask(std::u16string_view name, std::u16string_view programPath) override;
  bool DeleteLogonTask(std::u16string_view name) override;
  // The logon task registered from its task XML through a temporary file removed afterwards.
  bool CreateLogonTaskFromXml(std::u16string_view name, std::u16string_view programPath);
  // The task's file in the system folder's Tasks folder exists.
  static bool TaskFileExists(std::u16string_view name);
  // The system folder's Tasks folder with a final backslash.
  static std::u16string TasksFolder();

 private:
  DWORD waitMs_;
};

}  // namespace vr::options::win
