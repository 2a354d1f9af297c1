#include "options/win/registry_editor_win.hpp"

#include "options/win/system_tool_win.hpp"

namespace vr::options::win {

uint32_t WinRegistryEditor::ImportFile(std::u16string_view fileName) {
  auto rc = StartSystemTool(ToolFolder::Windows, u"regedit.exe", u"open", {std::u16string(fileName)}, 0, owner_);
  return rc ? 0u : static_cast<uint32_t>(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
}

std::optional<DWORD> WinRegistryEditor::ImportFileAndWait(std::u16string_view fileName, DWORD timeoutMs) {
  return StartSystemTool(ToolFolder::Windows, u"regedit.exe", u"open", {std::u16string(fileName)}, timeoutMs, owner_);
}

std::optional<DWORD> WinRegistryEditor::ImportFileSilently(std::u16string_view fileName, DWORD timeoutMs) {
  return StartSystemTool(ToolFolder::Windows, u"regedit.exe", u"open", {u"/S", std::u16string(fileName)}, timeoutMs);
}

std::optional<DWORD> WinRegistryEditor::ExportWithRegedit(std::u16string_view fileName, std::u16string_view key,
                                                          DWORD timeoutMs) {
  return StartSystemTool(ToolFolder::Windows, u"regedit.exe", u"open",
                         {u"/E", std::u16string(fileName), std::u16string(key)}, timeoutMs);
}

}  // namespace vr::options::win
