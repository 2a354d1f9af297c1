/*
 * Reads a PKCS #12 file into memory, opens it as a temporary certificate store and copies its
 * certificates into the stores of the local computer. The system's own import does the work;
 * OpenSSL serves only to tell a wrong password from bad data when the system reports no error
 * code. Windows errors pass through FromError, which sorts them into a result kind and adds the
 * system's message. On success the result text lists the store, name and thumbprint of each
 * certificate.
 */
#include "certs/win/pfx_import_win.hpp"

#include <windows.h>
#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "acme/openssl_loader.hpp"

#include <openssl/crypto.h>
#include <openssl/pkcs12.h>

#include "platform/strings.hpp"
#include "platform/win/win_error.hpp"

namespace vr::certs::win {

namespace {

// Lets unique_ptr own a store handle, so the early returns in Import close what was opened. Flag 0
// closes without forcing: certificate contexts still held elsewhere stay valid.
struct StoreCloser {
  void operator()(void* s) const {
    if (s) CertCloseStore(static_cast<HCERTSTORE>(s), 0);
  }
};
using StorePtr = std::unique_ptr<void, StoreCloser>;

std::u16string SubjectOf(PCCERT_CONTEXT cert) {
  // A longer name is cut to 511 characters and the closing zero.
  wchar_t name[512] = {};
  CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
  return std::u16string(reinterpret_cast<const char16_t*>(name));
}

// Two hex digits per byte, high half first: 0x3F gives "3F", and the 20 bytes of a SHA-1 hash give
// 40 digits. Empty when the hash can't be had.
std::u16string ThumbprintOf(PCCERT_CONTEXT cert) {
  BYTE hash[20];
  DWORD n = sizeof hash;
  if (!CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &n)) return {};
  static const char16_t hex[] = u"0123456789ABCDEF";
  std::u16string s;
  for (DWORD i = 0; i < n; ++i) {
    s += hex[hash[i] >> 4];
    s += hex[hash[i] & 15];
  }
  return s;
}

// The PKCS#12 integrity check under the password (the file's MAC).
bool PasswordMatches(const std::string& bytes, const std::u16string& password) {
  if (!vr::ossl::LoadOpenSSL()) return true;  // unknown: the import then fails as invalid data
  // d2i_PKCS12 moves the pointer it is given, so it gets a copy of the address.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
  if (!p12) return false;
  std::string pw = Utf16ToUtf8(password);
  // PKCS #12 knows two forms of an empty password, a zero-length string and none at all, and they
  // give different MACs. Both are tried.
  const bool ok = PKCS12_verify_mac(p12, pw.c_str(), static_cast<int>(pw.size())) == 1 ||
                  (pw.empty() && PKCS12_verify_mac(p12, nullptr, 0) == 1);
  OPENSSL_cleanse(pw.data(), pw.size());
  PKCS12_free(p12);
  return ok;
}

TPfxImportResult FromError(DWORD error) {
  TPfxImportResult r;
  // Unwraps a Win32 code packed in an HRESULT: 0x80070005 has facility 7 and becomes 5,
  // ERROR_ACCESS_DENIED. A plain 5 passes unchanged. The message below still uses the code as it
  // came.
  const DWORD code = HRESULT_FACILITY(error) == FACILITY_WIN32 ? HRESULT_CODE(error) : error;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: r.Kind = TPfxImportResult::FileNotFound; break;
    case ERROR_ACCESS_DENIED: r.Kind = TPfxImportResult::AccessDenied; break;
    case ERROR_INVALID_PASSWORD: r.Kind = TPfxImportResult::InvalidPassword; break;
    default: r.Kind = TPfxImportResult::Failed; break;
  }
  r.Text = vr::win::SystemErrorMessage(error);
  return r;
}

}  // namespace

TPfxImportResult WinPfxImporter::Import(const std::u16string& file, const std::u16string& password) {
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  if (!in) return FromError(ERROR_FILE_NOT_FOUND);
  std::ostringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  CRYPT_DATA_BLOB blob{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  if (!PFXIsPFXBlob(&blob)) {
    TPfxImportResult r;
    r.Text = u"The file is not a PFX (PKCS #12) file.";
    return r;
  }
  std::wstring pw(password.begin(), password.end());
  // The machine key set puts private keys where the local computer's store expects them, not in
  // the user's profile.
  StorePtr pfx(PFXImportCertStore(&blob, pw.c_str(), CRYPT_MACHINE_KEYSET | CRYPT_EXPORTABLE));
  // Taken at once, before a later call can change the thread's last error.
  DWORD importError = GetLastError();
  SecureZeroMemory(pw.data(), pw.size() * sizeof(wchar_t));
  if (!pfx && importError == ERROR_SUCCESS) {
    // Some systems fail a wrong password without an error code: the file's own check tells.
    importError = PasswordMatches(bytes, password) ? static_cast<DWORD>(ERROR_INVALID_DATA) : static_cast<DWORD>(ERROR_INVALID_PASSWORD);
  }
  if (!pfx) return FromError(importError);

  StorePtr my(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"MY"));
  if (!my) return FromError(GetLastError());
  StorePtr ca(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"CA"));
  if (!ca) return FromError(GetLastError());

  TPfxImportResult result;
  result.Kind = TPfxImportResult::Installed;
  int count = 0;
  // Each enumeration call frees the context passed to it, so a loop that runs to its end leaves
  // nothing to free.
  for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(static_cast<HCERTSTORE>(pfx.get()), c)) != nullptr;) {
    DWORD size = 0;
    // With no buffer the call only tells whether the property exists, which marks a certificate
    // with a private key.
    const bool hasKey = CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) != FALSE;
    HCERTSTORE target = static_cast<HCERTSTORE>(hasKey ? my.get() : ca.get());
    // An existing copy is replaced, so importing the same file twice succeeds.
    if (!CertAddCertificateContextToStore(target, c, CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      const DWORD e = GetLastError();
      // Leaving the loop early means the current context must be freed here. Its error is saved
      // first.
      CertFreeCertificateContext(c);
      return FromError(e);
    }
    ++count;
    result.Text += std::u16string(hasKey ? u"Personal store: " : u"Intermediate store: ") + SubjectOf(c) + u" (" + ThumbprintOf(c) +
                   u")\r\n";
  }
  if (count == 0) {
    result.Kind = TPfxImportResult::Failed;
    result.Text = u"The file holds no certificate.";
  }
  return result;
}

}  // namespace vr::certs::win
