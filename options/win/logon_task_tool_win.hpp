// schtasks for the autostart logon task: created and deleted with the same (elevated) rights,
// each call waited for so that the caller can then check that the task is there or gone.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/autostart.hpp"

namespace vr::options::win {

class WinLogonTaskTool : public ILogonTaskTool {
 public:
  // schtasksPath: the tool to run; empty for the system folder's schtasks.exe.
  explicit WinLogonTaskTool(DWORD waitMs = 30000, std::u16string schtasksPath = {})
      : waitMs_(waitMs), schtasksPath_(std::move(schtasksPath)) {}
  // The command-line form first. A refusal of it (access denied, a policy) is false; only a
  // schtasks that does not know that form at all (Wine's creates only from task XML) is given
  // the same task as XML.
  bool CreateLogonTask(std::u16string_view name, std::u16string_view programPath) override;
  bool DeleteLogonTask(std::u16string_view name) override;
  // The logon task registered from its task XML through a temporary file removed afterwards.
  bool CreateLogonTaskFromXml(std::u16string_view name, std::u16string_view programPath);
  // The task's file in the system folder's Tasks folder exists.
  static bool TaskFileExists(std::u16string_view name);
  // The system folder's Tasks folder with a final backslash.
  static std::u16string TasksFolder();
  // Whether the tool knows the command-line form of /Create: it explains it ("/Create /?",
  // run unelevated) where a tool that creates only from task XML refuses the question.
  bool KnowsCommandLineForm();

 private:
  std::optional<DWORD> Run(std::u16string_view verb, const std::vector<std::u16string>& args, DWORD waitMs);

  DWORD waitMs_;
  std::u16string schtasksPath_;
};

}  // namespace vr::options::win
