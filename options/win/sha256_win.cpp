/*
 * Hashes bytes with SHA-256 through BCrypt and writes the digest as 64 lower-case hexadecimal
 * digits. The class method does the work and reports a failure as an empty string; the two free
 * functions build on it and turn that into nullopt. A file is read into memory whole before it is
 * hashed.
 */
#include "options/win/sha256_win.hpp"

#include <windows.h>
#include <bcrypt.h>

#include "options/win/options_win.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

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
    // A piece is at most 1 GiB, so 2.5 GiB takes three calls. Empty input skips the loop and still
    // gets its digest.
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
    // The high four bits come first: 0xA7 gives "a7".
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::optional<std::string> Sha256Hex(std::string_view bytes) {
  std::string digest = WinDigest().Sha256Hex(bytes);
  if (digest.empty()) return std::nullopt;
  return digest;
}

std::optional<std::string> FileSha256(std::u16string_view path) {
  std::string bytes;
  try {
    if (!shell::win::WinFilePort().ReadAll(std::u16string(path), bytes)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return Sha256Hex(bytes);
}

}  // namespace vr::options::win
