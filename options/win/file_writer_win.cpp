/*
 * Writes a byte string to a new or emptied file in one call and reports whether all of it arrived.
 */
#include "options/win/file_writer_win.hpp"

#include <windows.h>

#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::W;

bool WinFileWriter::WriteWholeFile(std::u16string_view fileName, std::string_view bytes) {
  HANDLE h = CreateFileW(W(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  // A short write, as on a full disk, is reported as failure.
  return ok && written == bytes.size();
}

}  // namespace vr::options::win
