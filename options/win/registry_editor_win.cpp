#include "options/win/registry_editor_win.hpp"

#include <shellapi.h>

#include <algorithm>
#include <thread>

#include "options/win/system_tool_win.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

RestoreCopy MakeRestoreCopy(std::string_view bytes) {
  RestoreCopy out;
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    // 0: the system's error; more than the buffer: the length the folder's name would need.
    const DWORD error = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    out.failure = u"The temporary folder cannot be used: " + vr::win::SystemErrorMessage(error);
    return out;
  }
  wchar_t file[MAX_PATH] = {};
  if (!GetTempFileNameW(folder, L"vrr", 0, file)) {
    out.failure = u"No temporary file can be made in " + U(folder) + u": " + vr::win::SystemErrorMessage(GetLastError());
    return out;
  }
  // GetTempFileNameW made the file empty; it is ours from here and goes again on any failure.
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  bool written = h != INVALID_HANDLE_VALUE;
  DWORD error = written ? ERROR_SUCCESS : GetLastError();
  for (size_t done = 0; written && done < bytes.size();) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20)), put = 0;
    written = WriteFile(h, bytes.data() + done, chunk, &put, nullptr) && put == chunk;
    if (!written) error = GetLastError();
    done += put;
  }
  if (h != INVALID_HANDLE_VALUE && !CloseHandle(h) && written) {
    written = false;
    error = GetLastError();
  }
  if (!written) {
    DeleteFileW(file);
    out.failure = u"The temporary file " + U(file) + u" cannot be written: " + vr::win::SystemErrorMessage(error);
    return out;
  }
  out.path = U(file);
  return out;
}

RegistryImportStart StartRegistryImport(HWND owner, const std::u16string& copyPath) {
  RegistryImportStart out;
  const std::u16string folder = WindowsFolder();
  if (folder.empty()) {
    out.code = GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND;
    DeleteFileW(W(copyPath).c_str());
    return out;
  }
  // The system's own editor, never one from the current folder or the search path.
  const std::wstring exe = W(folder + u"\\regedit.exe");
  const std::wstring params = L"\"" + W(copyPath) + L"\"";
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.hwnd = owner;
  sei.lpVerb = L"open";
  sei.lpFile = exe.c_str();
  sei.lpParameters = params.c_str();
  sei.nShow = SW_SHOWDEFAULT;
  const bool ok = ShellExecuteExW(&sei) != FALSE;
  const auto result = reinterpret_cast<uintptr_t>(sei.hInstApp);
  if (!ok) {
    if (sei.hProcess) CloseHandle(sei.hProcess);
    out.code = result != 0 && result <= 32 ? static_cast<uint32_t>(result) : GetLastError();
    if (out.code == 0) out.code = ERROR_FILE_NOT_FOUND;
    DeleteFileW(W(copyPath).c_str());
    return out;
  }
  out.started = true;
  // The editor reads the copy while it runs; the copy goes when it has ended. (Without a process
  // to wait for, the copy stays in the temporary folder.)
  if (sei.hProcess) {
    std::thread([process = sei.hProcess, file = W(copyPath)] {
      WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
      DeleteFileW(file.c_str());
    }).detach();
  }
  return out;
}

}  // namespace vr::options::win
