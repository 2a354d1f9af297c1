#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>

#include "options/win/options_win.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/win/tray_icon_win.hpp"

namespace vr::options::win {

using vr::win::W;

std::string WinDigest::Sha256Hex(std::string_view bytes) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char md[32];
  std::string out;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
  bool ok = BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  // Fed in pieces: BCryptHashData takes a 32-bit length.
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (ok && left) {
    ULONG n = left > 0x40000000 ? 0x40000000 : static_cast<ULONG>(left);
    ok = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(p)), n, 0) == 0;
    p += n;
    left -= n;
  }
  ok = ok && BCryptFinishHash(hash, md, sizeof md, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  if (!ok) return {};  // never matches a page digest
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : md) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::u16string WinUpdateHost::ExecutablePath() { return shell::win::ExecutablePath(); }

bool WinUpdateHost::FileExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinUpdateHost::ShowChangeLog(const std::u16string& url, const std::u16string& ok,
                                  const std::u16string& cancel) {
  return changeLog_ ? changeLog_(url, ok, cancel) : ShowChangeLogWindow(owner_, url, ok, cancel);
}

void WinUpdateHost::ShowInformation(const std::u16string& text) {
  MessageBoxW(static_cast<HWND>(owner_), W(text).c_str(), L"Vantorel", MB_OK | MB_ICONINFORMATION);
}

intptr_t WinUpdateHost::ShellOpen(const std::u16string& file, const std::u16string& parameters) {
  HINSTANCE r = ShellExecuteW(static_cast<HWND>(owner_), L"open", W(file).c_str(), W(parameters).c_str(), L"",
                              SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(r);
}

void WinUpdateHost::StopService(const std::u16string& name) { vr::win::StopServiceByName(L"", W(name)); }

void WinUpdateHost::Terminate() { PostQuitMessage(0); }

}  // namespace vr::options::win
