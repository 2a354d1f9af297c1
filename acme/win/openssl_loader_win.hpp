// Where the program finds OpenSSL on Windows: the OpenSSL files folder and the other folders
// the loader searches, the library names, and the folders made for the OpenSSL files. The
// loader itself (acme/openssl_loader.hpp) is defined in the same source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "acme/openssl_loader.hpp"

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

// The security descriptor, as an SDDL text, of each folder the program makes for the OpenSSL
// files: owned by this user; full rights for this user, the administrators and the system, and
// reading and running for everyone, for the folder and all that is created in it; protected, so
// nothing is inherited from the common application data folder (where every user may add files).
// Empty when this user's SID cannot be read.
std::u16string OpenSSLFolderSecurity();
// Makes path and each missing folder above it, each with that descriptor. A folder that exists
// is left as it is (one made by someone else is then refused by the loader, which says why).
// True when path is a folder afterwards.
bool CreateOpenSSLFolder(std::u16string_view path);

// Who else can change a library of the OpenSSL files folder, which lies under the common
// application data folder, where every user of the machine may create folders and files: the
// answer of WhoElseCanChange (acme/win/file_trust_win.hpp) for the library file and each folder
// from the OpenSSL files folder up to (not including) the common application data folder.
// Empty when no one else can; a library outside that folder gives an empty text. where, when
// given, gets the file or folder that others can change.
std::u16string WhoElseCanChangeSharedLibrary(std::u16string_view libraryPath, std::u16string* where = nullptr);

// The loader's rule for a library or program file (acme/openssl_loader.hpp, TFileVerdict): a
// valid code signature is taken wherever the file lies, a refused one nowhere; an unsigned file
// only where no one else can change it (WhoElseCanChangeSharedLibrary).
TFileVerdict JudgeFile(std::u16string_view path);

}  // namespace vr::ossl::win
