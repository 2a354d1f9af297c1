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

// Whether the loader takes a library or program file where it lies: the one rule the loader
// applies before it loads a file and "Verify OpenSSL" before it keeps one it installed.
struct TFileVerdict {
  enum class TKind {
    Accepted,
    SignatureRefused,    // signed, and the signature does not check out
    ChangeableByOthers,  // not signed, and others can change it or a folder above it
  };
  TKind kind = TKind::Accepted;
  // ChangeableByOthers: the folder at fault (the file's own folder when the file itself is
  // open to others) and who, as "Everyone (S-1-1-0) may change it" or "owned by ...".
  std::u16string folder;
  std::u16string who;
  // Why not, as the loader's status text gives it (empty when accepted).
  std::u16string reason;
};

}  // namespace vr::ossl
