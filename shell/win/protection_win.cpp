/*
 * Encrypts and decrypts byte vectors with the Windows data protection API. Both directions point
 * the system at the caller's bytes without copying them, then pass the block the system allocated
 * to Take, which turns it into a vector.
 */
#include <windows.h>
#include <wincrypt.h>

#include "shell/win/shell_win.hpp"

namespace vr::shell::win {

namespace {

// The block may hold clear text, so it is zeroed before LocalFree returns it to the heap.
std::optional<std::vector<uint8_t>> Take(DATA_BLOB& out) {
  std::vector<uint8_t> v(out.pbData, out.pbData + out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return v;
}

}  // namespace

std::optional<std::vector<uint8_t>> WinDataProtection::Protect(const std::vector<uint8_t>& clear) {
  DATA_BLOB in{static_cast<DWORD>(clear.size()), const_cast<BYTE*>(clear.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Vantorel", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return Take(out);
}

std::optional<std::vector<uint8_t>> WinDataProtection::Unprotect(const std::vector<uint8_t>& blob) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return Take(out);
}

}  // namespace vr::shell::win
