// A self-signed certificate for the tests, in PEM: signed with the test key of 2,048 bits,
// valid for an hour, with a common name and subject alternative names when given.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

#include "acme/acme_crypto.hpp"
#include "acme_test_keys.hpp"

namespace testkeys {

// san in the form of the configuration files: "DNS:first.test,DNS:second.test".
inline std::string SelfSignedPem(const char* cn, const char* san = nullptr, long serial = 1) {
  vr::acme::TSigningKey key = vr::acme::LoadPrivateKey(Plain2048(), vr::acme::TKeyType::ktDomain, {});
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, key.Get());
  X509_NAME* name = X509_get_subject_name(x);
  if (cn) X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(x, name);
  if (san) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, san);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(x, key.Get(), EVP_sha256());
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, x);
  char* d;
  long n = BIO_get_mem_data(b, &d);
  std::string pem(d, static_cast<size_t>(n));
  BIO_free(b);
  X509_free(x);
  return pem;
}

}  // namespace testkeys
