// Owners and access lists of real files for the OpenSSL folder tests: an access list made of
// a few entries (well-known accounts or this user), set as the file's whole list.
#pragma once

#include <windows.h>
#include <aclapi.h>

#include <string>
#include <vector>

namespace vr::testsupport {

struct TRight {
  enum Who { User, Administrators, System, Everyone, Users, AuthenticatedUsers } who;
  DWORD mask;
  bool deny = false;
  DWORD flags = 0;  // inheritance flags of the entry (INHERIT_ONLY_ACE, ...)
};

inline std::vector<BYTE> SidOf(TRight::Who who) {
  std::vector<BYTE> sid;
  if (who == TRight::User) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buf(size);
    GetTokenInformation(token, TokenUser, buf.data(), size, &size);
    CloseHandle(token);
    PSID user = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
    sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
    return sid;
  }
  const WELL_KNOWN_SID_TYPE type = who == TRight::Administrators ? WinBuiltinAdministratorsSid
                                   : who == TRight::System        ? WinLocalSystemSid
                                   : who == TRight::Everyone      ? WinWorldSid
                                   : who == TRight::Users         ? WinBuiltinUsersSid
                                                                  : WinAuthenticatedUserSid;
  DWORD size = SECURITY_MAX_SID_SIZE;
  sid.resize(size);
  CreateWellKnownSid(type, nullptr, sid.data(), &size);
  sid.resize(size);
  return sid;
}

// The file's whole access list (not inherited from its folder); nullDacl: no list at all.
inline bool SetRights(const std::wstring& path, const std::vector<TRight>& rights, bool nullDacl = false) {
  std::vector<std::vector<BYTE>> sids;
  DWORD size = sizeof(ACL);
  for (const TRight& r : rights) {
    sids.push_back(SidOf(r.who));
    size += sizeof(ACCESS_ALLOWED_ACE) + static_cast<DWORD>(sids.back().size());
  }
  std::vector<BYTE> buf(size);
  PACL acl = reinterpret_cast<PACL>(buf.data());
  if (!InitializeAcl(acl, size, ACL_REVISION)) return false;
  for (size_t i = 0; i < rights.size(); ++i) {
    const TRight& r = rights[i];
    const BOOL ok = r.deny ? AddAccessDeniedAceEx(acl, ACL_REVISION, r.flags, r.mask, sids[i].data())
                           : AddAccessAllowedAceEx(acl, ACL_REVISION, r.flags, r.mask, sids[i].data());
    if (!ok) return false;
  }
  return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               nullDacl ? nullptr : acl, nullptr) == ERROR_SUCCESS;
}

inline bool SetOwner(const std::wstring& path, TRight::Who who) {
  std::vector<BYTE> sid = SidOf(who);
  return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid.data(),
                               nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Only this user, the administrators and the system, with full control.
inline std::vector<TRight> Private() {
  return {{TRight::User, FILE_ALL_ACCESS}, {TRight::Administrators, FILE_ALL_ACCESS}, {TRight::System, FILE_ALL_ACCESS}};
}

// The same, and everyone reading and running. (Wine keeps a descriptor as the file's Unix
// permissions, and leaves the permissions of "others" as they were when no entry names everyone:
// each list here names everyone.)
inline std::vector<TRight> Readable() {
  auto rights = Private();
  rights.push_back({TRight::Everyone, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE});
  return rights;
}

inline std::vector<TRight> Plus(std::vector<TRight> rights, TRight more) {
  rights.push_back(more);
  return rights;
}

}  // namespace vr::testsupport
