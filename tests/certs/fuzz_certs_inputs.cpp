// Outside input read by the certificate tabs' own code: HTTP request lines as the
// answer server routes and logs them, and CA files (PEM, DER or PKCS#12, with an
// optional key file) as "Load CA Cert" reads them, and the digest list "HashInfo.txt" that
// "Verify OpenSSL" downloads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "certs/challenge_server.hpp"
#include "certs/openssl_files.hpp"
#include "certs/x509_certs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (input.rfind("REQ ", 0) == 0 || input.rfind("GET ", 0) == 0 || input.rfind("POST ", 0) == 0) {
    // "METHOD PATH": the request the server hands to its route.
    static vr::certs::TChallengeList* list = [] {
      auto* l = new vr::certs::TChallengeList;
      l->Set(u"vantorel.test", u"tok-A_1", u"thumb");
      return l;
    }();
    const size_t space = input.find(' ');
    const std::string method = input.substr(0, space), path = input.substr(space + 1);
    const auto answer = list->Answer(method, path);
    for (const auto& line : answer.log)
      for (char16_t c : line)
        if (c < 0x20) __builtin_trap();  // a control character reached the log
    return 0;
  }
  if (input.rfind("HASH ", 0) == 0) {
    for (const auto& [name, digest] : vr::certs::ParseHashInfo(input.substr(5)))
      if (name.empty() || digest.size() != 64) __builtin_trap();  // only whole entries come back
    return 0;
  }
  // A CA certificate file, then after a NUL byte an optional key file.
  const size_t nul = input.find('\0');
  vr::certs::TSslX509Certs certs;
  certs.LoadOwnCAFromBytes(input.substr(0, nul), nul == std::string::npos ? std::string() : input.substr(nul + 1), u"pass");
  (void)certs.CertInfo();
  return 0;
}
