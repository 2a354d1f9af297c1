// The OpenSSL loader on Windows. The crypto library is a delay-loaded import of the program:
// nothing of it is needed to start. At first use it is loaded by its full path from one of the
// search folders, after its code signature (where it carries one) was checked; the hook of the
// delay-load helper then hands exactly that module to every call into the library. Also the
// OpenSSL files folder: where it is, and how its folders are made.
#include <windows.h>
#include <delayimp.h>
#include <sddl.h>
#include <shlobj.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <vector>
#include <mutex>

#include "acme/openssl_loader.hpp"
#include "acme/win/file_trust_win.hpp"
#include "acme/win/openssl_loader_win.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"

#ifndef VR_OPENSSL_CRYPTO_DLL
#define VR_OPENSSL_CRYPTO_DLL "libcrypto-3-x64.dll"
#endif

namespace vr::ossl {

namespace {

using vr::win::U;
using vr::win::W;

struct LoaderState {
  std::mutex lock;
  std::atomic<HMODULE> crypto{nullptr};
  bool tried = false;
  std::u16string folder;
  std::u16string failure;
};

LoaderState& State() {
  static LoaderState s;
  return s;
}

bool IsFile(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string WithBackslash(std::u16string s) {
  if (!s.empty() && s.back() != u'\\' && s.back() != u'/') s += u'\\';
  return s;
}

std::u16string CommonAppDataFolder() {
  PWSTR raw = nullptr;
  std::u16string base;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &raw)) && raw) base = U(std::wstring_view(raw));
  CoTaskMemFree(raw);
  return base;
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = s[i], b = prefix[i];
    if (a == u'/') a = u'\\';
    if (b == u'/') b = u'\\';
    if (a < 0x80 && b < 0x80 ? std::tolower(a) != std::tolower(b) : a != b) return false;
  }
  return true;
}

std::u16string ErrorNumber(DWORD e) { return U(std::to_wstring(e)); }

bool LibraryAccepted(const std::u16string& path, std::u16string& reason) {
  TFileVerdict verdict = win::JudgeFile(path);
  reason = std::move(verdict.reason);
  return verdict.kind == TFileVerdict::TKind::Accepted;
}

// The provider modules (the legacy one: IDEA and the older PKCS#12 ciphers) are looked for in
// the library's folder, when the module there passes the same checks as the library.
void SetProviderFolder(const std::u16string& folder) {
  const std::u16string legacy = folder + std::u16string(win::kLegacyProviderName);
  std::u16string reason;
  if (!IsFile(legacy) || !LibraryAccepted(legacy, reason)) return;
  std::string dir = Utf16ToUtf8(folder);
  OSSL_PROVIDER_set_default_search_path(nullptr, dir.c_str());
  ERR_clear_error();
}

bool TryFolder(LoaderState& s, const std::u16string& folder, std::u16string& reason) {
  const std::u16string path = folder + win::CryptoLibraryName();
  if (!IsFile(path)) return false;
  if (!LibraryAccepted(path, reason)) return false;
  HMODULE h = LoadLibraryExW(W(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!h) {
    reason = path + u": cannot be loaded (error " + ErrorNumber(GetLastError()) + u")";
    return false;
  }
  using VersionNum = unsigned long (*)();
  auto version = reinterpret_cast<VersionNum>(reinterpret_cast<void*>(GetProcAddress(h, "OpenSSL_version_num")));
  if (!version || (version() >> 28) != (OPENSSL_VERSION_NUMBER >> 28)) {
    FreeLibrary(h);
    reason = path + u": not the OpenSSL version this program is built with";
    return false;
  }
  s.folder = folder;
  s.crypto.store(h);
  SetProviderFolder(folder);
  return true;
}

// The hook of the delay-load helper: every call into the crypto library goes through the
// module the loader loaded.
FARPROC WINAPI DelayLoadHook(unsigned notify, PDelayLoadInfo info) {
  if (notify != dliNotePreLoadLibrary || !info || !info->szDll || _stricmp(info->szDll, VR_OPENSSL_CRYPTO_DLL) != 0)
    return nullptr;
  if (HMODULE h = State().crypto.load()) return reinterpret_cast<FARPROC>(h);
  if (LoadOpenSSL()) return reinterpret_cast<FARPROC>(State().crypto.load());
  // Every caller checks LoadOpenSSL first; a call that did not may not load an unchecked copy.
  FatalAppExitW(0, L"OpenSSL was called before it was loaded.");
  return nullptr;
}

}  // namespace

bool LoadOpenSSL() {
  LoaderState& s = State();
  if (s.crypto.load()) return true;
  std::lock_guard<std::mutex> g(s.lock);
  if (s.crypto.load()) return true;
  s.tried = true;
  std::u16string reasons;
  std::u16string searched;
  for (const std::u16string& folder : win::OpenSSLSearchFolders()) {
    std::u16string reason;
    if (TryFolder(s, folder, reason)) {
      s.failure.clear();
      return true;
    }
    if (!reason.empty()) reasons += (reasons.empty() ? u"" : u"; ") + reason;
    searched += (searched.empty() ? u"" : u", ") + folder;
  }
  s.failure = reasons.empty() ? win::CryptoLibraryName() + u" not found in " + searched : reasons;
  return false;
}

bool OpenSSLLoaded() { return State().crypto.load() != nullptr; }

std::u16string OpenSSLVersionText() {
  if (!State().crypto.load()) return {};
  return Utf8ToUtf16(OpenSSL_version(OPENSSL_VERSION));
}

std::u16string OpenSSLLoadedFolder() {
  LoaderState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.crypto.load() ? s.folder : std::u16string();
}

std::u16string OpenSSLStatusText() {
  LoaderState& s = State();
  std::u16string folder, failure;
  bool tried;
  {
    std::lock_guard<std::mutex> g(s.lock);
    tried = s.tried;
    folder = s.folder;
    failure = s.failure;
  }
  if (s.crypto.load()) return OpenSSLVersionText() + u", " + folder;
  if (!tried) return u"Not Loaded";
  return u"Failed to Load - " + failure;
}

namespace win {

std::u16string CryptoLibraryName() { return Utf8ToUtf16(VR_OPENSSL_CRYPTO_DLL); }

std::u16string OpenSSLFilesFolder() { return WithBackslash(CommonAppDataFolder()) + u"ICS-OpenSSL\\lib-openssl\\"; }

std::u16string OpenSSLFolderSecurity() {
  const std::u16string me = CurrentUserSidText();
  if (me.empty()) return {};
  // 0x1200a9: read, run and list (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE).
  return u"O:" + me + u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + me + u")(A;OICI;0x1200a9;;;WD)";
}

bool CreateOpenSSLFolder(std::u16string_view path) {
  std::u16string p(path);
  while (p.size() > 3 && (p.back() == u'\\' || p.back() == u'/')) p.pop_back();
  auto isFolder = [](const std::u16string& f) {
    const DWORD a = GetFileAttributesW(W(f).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  };
  if (isFolder(p)) return true;
  // The missing levels, from the deepest up to the first one that exists.
  std::vector<std::u16string> missing;
  for (std::u16string f = p; !f.empty() && !isFolder(f);) {
    missing.push_back(f);
    const size_t slash = f.find_last_of(u"\\/");
    if (slash == std::u16string::npos || slash < 2) break;
    f.resize(slash);
  }
  const std::u16string sddl = OpenSSLFolderSecurity();
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (sddl.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(W(sddl).c_str(), SDDL_REVISION_1, &sd, nullptr))
    return false;
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (!CreateDirectoryW(W(*it).c_str(), &sa) && GetLastError() != ERROR_ALREADY_EXISTS) break;
  LocalFree(sd);
  return isFolder(p);
}

std::u16string WhoElseCanChangeSharedLibrary(std::u16string_view libraryPath, std::u16string* where) {
  const std::u16string base = WithBackslash(CommonAppDataFolder());
  const std::u16string shared = OpenSSLFilesFolder();
  std::u16string path(libraryPath);
  if (base.size() < 2 || !StartsWithNoCase(path, shared)) return {};
  for (;;) {
    if (std::u16string who = WhoElseCanChange(path); !who.empty()) {
      if (where) *where = path;
      return who;
    }
    const size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos) return {};
    path.resize(slash);
    // Up to the common application data folder, which is not checked itself.
    if (path.size() < base.size() || !StartsWithNoCase(path + u"\\", base) || path.size() + 1 == base.size()) return {};
  }
}

// A file passes when its signature checks out, or when it carries none and no one but this
// user, the administrators and the system can change it where it lies (the shared OpenSSL
// folder).
TFileVerdict JudgeFile(std::u16string_view path) {
  const std::u16string p(path);
  TFileVerdict verdict;
  switch (CheckCodeSignature(p)) {
    case TCodeSignature::Valid: return verdict;
    case TCodeSignature::Refused:
      verdict.kind = TFileVerdict::TKind::SignatureRefused;
      verdict.reason = p + u": the code signature does not check out";
      return verdict;
    case TCodeSignature::None: break;
  }
  std::u16string where;
  const std::u16string who = WhoElseCanChangeSharedLibrary(p, &where);
  if (who.empty()) return verdict;
  verdict.kind = TFileVerdict::TKind::ChangeableByOthers;
  // The file itself open to others has it from its folder.
  verdict.folder = where == p ? p.substr(0, p.find_last_of(u"\\/") + 1) : WithBackslash(where);
  verdict.who = who.starts_with(where + u": ") ? who.substr(where.size() + 2) : who;
  verdict.reason = p + u": not signed, and in the folder shared by the machine's users someone else can change it (" + who + u")";
  return verdict;
}

std::vector<std::u16string> OpenSSLSearchFolders() {
  std::vector<std::u16string> folders{OpenSSLFilesFolder()};
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return folders;
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  const size_t slash = buf.find_last_of(L"\\/");
  if (slash != std::wstring::npos) folders.push_back(U(std::wstring_view(buf).substr(0, slash + 1)));
  return folders;
}

}  // namespace win

}  // namespace vr::ossl

extern "C" PfnDliHook __pfnDliNotifyHook2 = vr::ossl::DelayLoadHook;
