// Whether a program file may be trusted where it lies: its code signature, and who else can
// change it (its owner and access list). The OpenSSL loader and "Verify OpenSSL" ask these
// before a library or a program file is loaded or kept.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <softpub.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "acme/win/file_trust_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::ossl::win {

namespace {

using vr::win::U;
using vr::win::W;

bool IsFile(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The SID of the user this process runs as (empty when it cannot be read).
std::vector<BYTE> ProcessUserSid() {
  HANDLE token = nullptr;
  std::vector<BYTE> sid;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buf(size);
  if (size && GetTokenInformation(token, TokenUser, buf.data(), size, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
    if (IsValidSid(user)) {
      sid.resize(GetLengthSid(user));
      CopySid(static_cast<DWORD>(sid.size()), sid.data(), user);
    }
  }
  CloseHandle(token);
  return sid;
}

bool IsTrustedSid(PSID sid, const std::vector<BYTE>& user) {
  if (!sid || !IsValidSid(sid)) return false;
  if (!user.empty() && EqualSid(sid, const_cast<BYTE*>(user.data()))) return true;
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// "DOMAIN\name (S-1-...)", or the SID alone when it names no account.
std::u16string SidName(PSID sid) {
  std::u16string text;
  LPWSTR str = nullptr;
  if (ConvertSidToStringSidW(sid, &str)) {
    text = U(std::wstring_view(str));
    LocalFree(str);
  }
  wchar_t name[256], domain[256];
  DWORD n = 256, d = 256;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid, name, &n, domain, &d, &use)) {
    std::u16string account = U(std::wstring_view(name));
    if (domain[0]) account = U(std::wstring_view(domain)) + u"\\" + account;
    text = account + u" (" + text + u")";
  }
  return text;
}

std::u16string ErrorNumber(DWORD e) { return U(std::to_wstring(e)); }

// The size of the PE file's certificate table (0: the file carries no signature); -1 when the
// file is no readable PE image.
long long CertificateTableSize(const std::u16string& path) {
  HANDLE f = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  auto readAt = [&](LONG offset, void* buf, DWORD n) {
    DWORD got = 0;
    return SetFilePointer(f, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ReadFile(f, buf, n, &got, nullptr) && got == n;
  };
  long long size = -1;
  IMAGE_DOS_HEADER dos{};
  DWORD signature = 0;
  IMAGE_FILE_HEADER file{};
  WORD magic = 0;
  if (readAt(0, &dos, sizeof dos) && dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0 &&
      readAt(dos.e_lfanew, &signature, sizeof signature) && signature == IMAGE_NT_SIGNATURE &&
      readAt(dos.e_lfanew + 4, &file, sizeof file)) {
    const LONG optional = dos.e_lfanew + 4 + static_cast<LONG>(sizeof file);
    if (readAt(optional, &magic, sizeof magic)) {
      IMAGE_DATA_DIRECTORY dir{};
      if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        IMAGE_OPTIONAL_HEADER64 h{};
        if (file.SizeOfOptionalHeader >= sizeof h && readAt(optional, &h, sizeof h) &&
            h.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_SECURITY)
          dir = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
        size = dir.Size;
      } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        IMAGE_OPTIONAL_HEADER32 h{};
        if (file.SizeOfOptionalHeader >= sizeof h && readAt(optional, &h, sizeof h) &&
            h.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_SECURITY)
          dir = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
        size = dir.Size;
      }
    }
  }
  CloseHandle(f);
  return size;
}

}  // namespace

std::u16string CurrentUserSidText() {
  std::vector<BYTE> user = ProcessUserSid();
  if (user.empty()) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(user.data(), &text)) return {};
  std::u16string sid = U(std::wstring_view(text));
  LocalFree(text);
  return sid;
}

std::u16string WhoElseCanChange(std::u16string_view path) {
  const std::u16string p(path);
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD r = GetNamedSecurityInfoW(W(p).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, nullptr, nullptr, &sd);
  if (r != ERROR_SUCCESS) return p + u": its owner and rights cannot be read (error " + ErrorNumber(r) + u")";
  std::u16string who = WhoElseCanChangeDescriptor(p, sd);
  LocalFree(sd);
  return who;
}

std::u16string WhoElseCanChangeDescriptor(std::u16string_view path, const void* securityDescriptor) {
  const std::u16string p(path);
  auto* sd = const_cast<void*>(securityDescriptor);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  if (!sd || !GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
    return p + u": its owner and rights cannot be read";
  if (!present) dacl = nullptr;
  const std::vector<BYTE> user = ProcessUserSid();
  if (!IsTrustedSid(owner, user)) return p + u": owned by " + (owner && IsValidSid(owner) ? SidName(owner) : u"no one");
  if (!dacl) return p + u": no access list (everyone may change it)";
  // What lets someone put other code in its place: writing or adding, deleting it or an entry of
  // the folder, changing its rights or its owner (generic rights mapped to these).
  constexpr ACCESS_MASK kChange =
      FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) return p + u": its access list cannot be read";
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for what is created below it, not for itself
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
      return p + u": an access entry of a kind not checked here";
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    ACCESS_MASK mask = ace->Mask;
    MapGenericMask(&mask, &mapping);
    if (!(mask & kChange)) continue;
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    if (IsTrustedSid(sid, user)) continue;
    // "OWNER RIGHTS" stands for the owner, checked above.
    if (IsWellKnownSid(sid, WinCreatorOwnerRightsSid)) continue;
    return p + u": " + SidName(sid) + u" may change it";
  }
  return {};
}

TCodeSignature CheckCodeSignature(std::u16string_view path) {
  const std::u16string p(path);
  const long long table = CertificateTableSize(p);
  if (table == 0) return TCodeSignature::None;
  if (table < 0) return IsFile(p) ? TCodeSignature::None : TCodeSignature::Refused;
  const std::wstring wide = W(p);
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = wide.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG r = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // The signer's certificate chain must end in a trusted root, whole and unbroken (not every
  // system's verification says so by itself).
  bool chainTrusted = false;
  if (r == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    const DWORD broken = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_NOT_SIGNATURE_VALID |
                         CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_CYCLIC;
    chainTrusted = signer && signer->pChainContext && !(signer->pChainContext->TrustStatus.dwErrorStatus & broken);
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return r == ERROR_SUCCESS && chainTrusted ? TCodeSignature::Valid : TCodeSignature::Refused;
}

}  // namespace vr::ossl::win
