/*
 * Reads a whole file into a byte string, and replaces a file's content through a temporary file
 * beside it. When reading, a missing file is an ordinary result, while other open failures are
 * thrown. Writing keeps a fixed order: fill the temporary file, flush it, close it, then move it
 * over the target, which holds its old content until that move.
 */
#include <windows.h>

#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::shell::win {

using vr::win::W;

namespace {

struct Handle {
  HANDLE h;
  explicit Handle(HANDLE x) : h(x) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Another program reading the file (a virus scanner, an indexer, an editor) keeps it open
// for a moment; replacing it fails while it does. The replace is tried again for a bounded
// time before it counts as failed.
constexpr DWORD kReplaceTries = 40;
constexpr DWORD kReplacePauseMs = 25;

bool HeldByAnotherProgram(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

// Returns false, with bytes untouched, when the file or its folder does not exist.
bool WinFilePort::ReadAll(const std::u16string& path, std::string& bytes) {
  Handle f(CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (f.h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return false;
    throw EFOpenError(u"Cannot open file \"" + path + u"\". " + vr::win::SystemErrorMessage(e));
  }
  bytes.clear();
  // The whole file in one read where its size is known; whatever follows, in pieces.
  LARGE_INTEGER size{};
  // An empty file, an unknown size or one of 2 GB and more is left to the loop below, so the cast
  // to DWORD cannot cut the size.
  if (GetFileSizeEx(f.h, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 31)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(f.h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
  }
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f.h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  return true;
}

void WinFilePort::WriteAtomic(const std::u16string& path, std::string_view bytes) {
  std::wstring target = W(path);
  std::wstring tmp = target + L".~" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount()) + L".tmp";
  {
    // Opened without sharing, so the enclosing block must close it before the move can succeed.
    Handle f(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f.h == INVALID_HANDLE_VALUE) throw EFCreateError(u"Cannot create file \"" + path + u"\"");
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
      DWORD put = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
      ok = WriteFile(f.h, bytes.data() + done, chunk, &put, nullptr) && put == chunk;
      done += put;
    }
    if (!ok || !FlushFileBuffers(f.h)) {
      // The unshared handle must be closed before the delete; the invalid value then keeps the
      // destructor from closing it twice.
      CloseHandle(f.h);
      f.h = INVALID_HANDLE_VALUE;
      DeleteFileW(tmp.c_str());
      throw EFCreateError(u"Cannot write file \"" + path + u"\"");
    }
  }
  bool replaced = false;
  for (DWORD i = 0; i < kReplaceTries && !replaced; ++i) {
    // At most 39 pauses of 25 ms, about one second, block the calling thread; an error of another
    // kind ends the loop at once.
    if (i > 0) Sleep(kReplacePauseMs);
    replaced = MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced && !HeldByAnotherProgram(GetLastError())) break;
  }
  if (!replaced) {
    DeleteFileW(tmp.c_str());
    throw EFCreateError(u"Cannot replace file \"" + path + u"\"");
  }
}

}  // namespace vr::shell::win
