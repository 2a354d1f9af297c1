// Whether a program file may be trusted where it lies: its code signature, and who else can
// change it.
#pragma once

#include <string>
#include <string_view>

namespace vr::ossl::win {

enum class TCodeSignature {
  None,     // the file carries no code signature
  Valid,    // signed, and the signature and its certificate chain check out
  Refused,  // signed, but the signature or its chain does not check out; or the file is unreadable
};
// The Authenticode signature of a program file, checked without any network retrieval.
TCodeSignature CheckCodeSignature(std::u16string_view path);

// Whether no one but this user, the administrators and the system can change the file or
// folder: its owner is one of them, and no entry of its access list that applies to it gives
// anyone else the right to write to it, add to it, delete it or its entries, or change its
// rights or owner. Empty when so; else why not (the path and who).
std::u16string WhoElseCanChange(std::u16string_view path);
// The same answer for a security descriptor (owner and access list) read for path.
std::u16string WhoElseCanChangeDescriptor(std::u16string_view path, const void* securityDescriptor);

// The SID of the user this process runs as, as text ("S-1-5-21-..."); empty when it cannot be read.
std::u16string CurrentUserSidText();

}  // namespace vr::ossl::win
