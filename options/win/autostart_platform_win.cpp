/*
 * Gives the autostart its file checks, digest, download, rename and registry lookup as thin calls
 * to Win32 and to helpers. The only state is the download port, so no call depends on an earlier
 * one. Failures come back as false or nullopt, except from DeleteFile and FetchNewer, which report
 * nothing.
 */
#include "options/win/autostart_platform_win.hpp"

#include <windows.h>

#include "options/win/https_download_win.hpp"
#include "options/win/sha256_win.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

bool WinAutostartPlatform::FileExists(std::u16string_view path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  // A folder of that name counts as missing.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void WinAutostartPlatform::DeleteFile(std::u16string_view path) { ::DeleteFileW(W(path).c_str()); }

std::optional<std::string> WinAutostartPlatform::FileSha256(std::u16string_view path) {
  return win::FileSha256(path);
}

void WinAutostartPlatform::FetchNewer(std::u16string_view host, std::u16string_view path, std::u16string_view current,
                                      std::u16string_view into) {
  // The check that follows decides on whatever is there afterwards.
  FetchNewerFile(host, port_, path, std::u16string(current), kMaxProgramBytes, 30000, u"WebCopy", std::u16string(into));
}

bool WinAutostartPlatform::RenameFile(std::u16string_view from, std::u16string_view to) {
  // An existing target is replaced, and the call returns only once the move has reached the disk.
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails.
  return MoveFileExW(W(from).c_str(), W(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

std::optional<std::u16string> WinAutostartPlatform::ReadStackInstallFolder() {
  HKEY key = nullptr;
  // KEY_WOW64_64KEY reads the 64-bit view of the registry even from a 32-bit process.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(kStackUninstallKey).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::u16string> out;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, L"InstallLocation", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // The size is in bytes and the stored text may lack its terminator, so one zeroed element is
    // added: 10 bytes give 6 elements, the last of them still 0 after the read.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
    if (RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) ==
        ERROR_SUCCESS)
      out = U(std::wstring_view(buf.data()));
  }
  RegCloseKey(key);
  return out;
}

}  // namespace vr::options::win
