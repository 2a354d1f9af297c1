// Where the program finds OpenSSL on Windows, and the checks its files pass before they are
// loaded or used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vr::ossl::win {

// The OpenSSL files folder: the common application data folder + "\ICS-OpenSSL\lib-openssl\".
std::u16string OpenSSLFilesFolder();

// The folders searched for the crypto library, in order: the OpenSSL files folder, then the
// folder of the running executable (each with a final backslash).
std::vector<std::u16string> OpenSSLSearchFolders();

// The library file names of the OpenSSL the program is built with.
std::u16string CryptoLibraryName();  // "libcrypto-3-x64.dll"
inline constexpr std::u16string_view kSslLibraryName = u"libssl-3-x64.dll";
inline constexpr std::u16string_view kLegacyProviderName = u"legacy.dll";

enum class TCodeSignature {
  None,     // the file carries no code signature
  Valid,    // signed, and the signature and its certificate chain check out
  Refused,  // signed, but the signature or its chain does not check out; or the file is unreadable
};
// The Authenticode signature of a program file, checked without any network retrieval.
TCodeSignature CheckCodeSignature(std::u16string_view path);

}  // namespace vr::ossl::win
