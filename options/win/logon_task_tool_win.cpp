#include "options/win/logon_task_tool_win.hpp"

#include "options/win/file_writer_win.hpp"
#include "options/win/system_tool_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

namespace {
// Created elevated, so deleted elevated as well: a task made with the highest rights cannot
// be removed with fewer.
constexpr std::u16string_view kTaskVerb = u"runas";
}  // namespace

std::optional<DWORD> WinLogonTaskTool::Run(std::u16string_view verb, const std::vector<std::u16string>& args, DWORD waitMs) {
  if (schtasksPath_.empty()) return StartSystemTool(ToolFolder::System, u"schtasks.exe", verb, args, waitMs);
  return StartTool(schtasksPath_, verb, args, waitMs);
}

bool WinLogonTaskTool::KnowsCommandLineForm() {
  auto rc = Run(u"open", {u"/Create", u"/?"}, waitMs_ ? waitMs_ : 30000);
  return rc && *rc == 0;
}

bool WinLogonTaskTool::CreateLogonTask(std::u16string_view name, std::u16string_view programPath) {
  auto args = CreateLogonTaskArguments(name, programPath);
  if (args.empty()) return false;
  auto rc = Run(kTaskVerb, args, waitMs_);
  if (rc && *rc == 0) return true;
  if (!rc || *rc == WAIT_TIMEOUT) return false;
  // schtasks ends with 1 both when it refuses the task and when it does not know an option:
  // the question tells them apart. A refusal stays one (no second elevation is asked for).
  if (KnowsCommandLineForm()) return false;
  return CreateLogonTaskFromXml(name, programPath);
}

bool WinLogonTaskTool::DeleteLogonTask(std::u16string_view name) {
  auto args = DeleteLogonTaskArguments(name);
  if (args.empty()) return false;
  auto rc = Run(kTaskVerb, args, waitMs_);
  return rc && *rc == 0;
}

bool WinLogonTaskTool::CreateLogonTaskFromXml(std::u16string_view name, std::u16string_view programPath) {
  wchar_t folder[MAX_PATH], file[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"vlt", 0, file)) return false;
  std::u16string xml = LogonTaskXml(programPath);
  std::string bytes = "\xFF\xFE";
  for (char16_t c : xml) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  bool ok = false;
  if (WinFileWriter().WriteWholeFile(U(file), bytes)) {
    auto args = CreateTaskFromXmlArguments(name, U(file));
    auto rc = args.empty() ? std::nullopt
                           : Run(kTaskVerb, args, waitMs_ ? waitMs_ : 30000);
    ok = rc && *rc == 0;
  }
  ::DeleteFileW(file);
  return ok;
}

std::u16string WinLogonTaskTool::TasksFolder() {
  std::u16string system = SystemFolder();
  return system.empty() ? std::u16string() : system + u"\\Tasks\\";
}

bool WinLogonTaskTool::TaskFileExists(std::u16string_view name) {
  std::u16string folder = TasksFolder();
  if (folder.empty()) return false;
  DWORD a = GetFileAttributesW(W(folder + std::u16string(name)).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vr::options::win
