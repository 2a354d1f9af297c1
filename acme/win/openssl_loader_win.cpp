// The OpenSSL loader on Windows. The crypto library is a delay-loaded import of the program:
// nothing of it is needed to start. At first use it is loaded by its full path from one of the
// search folders, after its code signature (where it carries one) was checked; the hook of the
// delay-load helper then hands exactly that module to every call into the library.
#include <windows.h>
#include <delayimp.h>
#include <shlobj.h>
#include <softpub.h>
#include <wintrust.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "acme/openssl_loader.hpp"
#include "acme/win/openssl_files_win.hpp"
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

// The provider modules (the legacy one: IDEA and the older PKCS#12 ciphers) are looked for in
// the library's folder, when the module there passes the signature check.
void SetProviderFolder(const std::u16string& folder) {
  const std::u16string legacy = folder + std::u16string(win::kLegacyProviderName);
  if (!IsFile(legacy) || win::CheckCodeSignature(legacy) == win::TCodeSignature::Refused) return;
  std::string dir = Utf16ToUtf8(folder);
  OSSL_PROVIDER_set_default_search_path(nullptr, dir.c_str());
  ERR_clear_error();
}

bool TryFolder(LoaderState& s, const std::u16string& folder, std::u16string& reason) {
  const std::u16string path = folder + win::CryptoLibraryName();
  if (!IsFile(path)) return false;
  if (win::CheckCodeSignature(path) == win::TCodeSignature::Refused) {
    reason = path + u": the code signature does not check out";
    return false;
  }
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

std::u16string OpenSSLFilesFolder() {
  PWSTR raw = nullptr;
  std::u16string base;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &raw)) && raw) base = U(std::wstring_view(raw));
  CoTaskMemFree(raw);
  return WithBackslash(base) + u"ICS-OpenSSL\\lib-openssl\\";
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

}  // namespace win

}  // namespace vr::ossl

extern "C" PfnDliHook __pfnDliNotifyHook2 = vr::ossl::DelayLoadHook;
