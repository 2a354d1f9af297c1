// Adds a PEM root certificate to the current user's Root store of the test's
// Wine prefix, or removes it again (--remove). Test helper only.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Reads one PEM file, decodes it to DER, opens the current user's Root store and adds the
// certificate to it or deletes it from it. The last argument is the file in both modes, and the
// exit code is 2 for wrong usage, 1 for a failure and 0 for success.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const bool remove = argc == 3 && std::string(argv[1]) == "--remove";
  if (argc != 2 && !remove) {
    std::printf("usage: acme_trust_root [--remove] ROOT.pem\n");
    return 2;
  }
  std::ifstream in(argv[argc - 1], std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string pem = s.str();
  DWORD len = 0;
  // This first call has no output buffer and only fills len with the decoded size, which the
  // vector below needs.
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &len, nullptr, nullptr)) {
    std::printf("not a PEM certificate\n");
    return 1;
  }
  std::vector<BYTE> der(len);
  CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &len, nullptr, nullptr);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (!store) {
    std::printf("cannot open the Root store: %lu\n", GetLastError());
    return 1;
  }
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), len);
  bool ok = cert != nullptr;
  if (ok && remove) {
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
    // A certificate that is not in the store counts as removed. CertDeleteCertificateFromStore
    // frees found even when it fails, so found must not be freed again.
    ok = !found || CertDeleteCertificateFromStore(found);
  } else if (ok) {
    ok = CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  }
  if (cert) CertFreeCertificateContext(cert);
  CertCloseStore(store, 0);
  std::printf(ok ? "ok\n" : "failed: %lu\n", GetLastError());
  return ok ? 0 : 1;
}
