/*
 * Gives the update component its access to Windows: files, message and change log windows,
 * starting a program, stopping a service and ending this one. Each call stands alone, with the
 * owner window as the parent of what it shows.
 */
#include <windows.h>
#include <shellapi.h>

#include "options/win/options_win.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/win/tray_icon_win.hpp"

namespace vr::options::win {

using vr::win::W;

std::u16string WinUpdateHost::ExecutablePath() { return shell::win::ExecutablePath(); }

bool WinUpdateHost::FileExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  // A folder of that name counts as missing, and so does a path whose attributes cannot be read.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinUpdateHost::ShowChangeLog(const std::u16string& url, const std::u16string& ok,
                                  const std::u16string& cancel) {
  return changeLog_ ? changeLog_(url, ok, cancel) : ShowChangeLogWindow(owner_, url, ok, cancel);
}

void WinUpdateHost::ShowInformation(const std::u16string& text) {
  vr::ui::ProgramMessageBox(static_cast<HWND>(owner_), text, u"Vantorel", MB_OK | MB_ICONINFORMATION);
}

intptr_t WinUpdateHost::ShellOpen(const std::u16string& file, const std::u16string& parameters) {
  HINSTANCE r = ShellExecuteW(static_cast<HWND>(owner_), L"open", W(file).c_str(), W(parameters).c_str(), L"",
                              SW_SHOWNORMAL);
  // Not a real handle: a value above 32 means success, a lower one is an error code, such as 2 for
  // file not found.
  return reinterpret_cast<intptr_t>(r);
}

void WinUpdateHost::StopService(const std::u16string& name) { vr::win::StopServiceByName(L"", W(name)); }

// Returns at once; the program ends when its message loop reads WM_QUIT.
void WinUpdateHost::Terminate() { PostQuitMessage(0); }

void WinUpdateHost::RemoveFile(const std::u16string& path) { ::DeleteFileW(W(path).c_str()); }

}  // namespace vr::options::win
