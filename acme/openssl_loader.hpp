// OpenSSL as the program loads it: at first use, not at start. On Windows the library is a
// delay-loaded DLL that is loaded by its full path from a known folder, after its code
// signature (where it carries one) was checked; natively it is linked as usual.
#pragma once

#include <string>

namespace vr::ossl {

// Loads the library unless it is loaded already (its providers are looked for in its folder).
// False when it cannot be loaded; a later call tries again (the files may have been installed
// in between).
bool LoadOpenSSL();

// True once the library is loaded (never loads it).
bool OpenSSLLoaded();

// The state for the certificate log: "Not Loaded" before the first try, "Failed to Load - "
// with the reason after a failed one, else the library's version text and its folder.
std::u16string OpenSSLStatusText();

// The version text of the loaded library ("OpenSSL 3.0.x <date>"); empty when not loaded.
std::u16string OpenSSLVersionText();

// The folder the library was loaded from (empty when not loaded).
std::u16string OpenSSLLoadedFolder();

}  // namespace vr::ossl
