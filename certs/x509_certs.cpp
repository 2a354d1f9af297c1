/*
 * Makes RSA keys and X.509 certificates with OpenSSL and saves them as PEM and PKCS#12 files in a
 * work folder. LoadOwnCA reads the files and hands their bytes to LoadOwnCAFromBytes, which fills
 * ca_ once certificate and key have passed the checks. SelfSign and OwnCASign both run Make and
 * then wipe the new key's password; OwnCASign needs a loaded CA first. Make writes a line for each
 * finished certificate into a text database in the work folder, and the sequential serial numbers
 * are worked out from that same file.
 */
#include "certs/x509_certs.hpp"

#include "acme/openssl_handles.hpp"
#include "acme/openssl_loader.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "certs/cert_files.hpp"
#include "platform/strings.hpp"

namespace vr::certs {

namespace fs = std::filesystem;

namespace {

using namespace vr::ossl;

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// The characters are overwritten before clear, which merely sets the length to zero and would
// leave the secret in memory. OPENSSL_cleanse is used because a compiler may drop a plain memset
// on data that is not read again.
void Wipe(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}
void Wipe(std::u16string& s) {
  // The size is in bytes: ten characters are twenty bytes.
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}

// The queued OpenSSL errors as one text, the queue emptied.
std::u16string OpenSSLErrors() {
  std::string text;
  // ERR_get_error takes the oldest entry off the queue and returns 0 when none is left, which ends
  // the loop.
  while (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  // An empty queue gives an empty text, so callers can append the result to a message
  // unconditionally. Two errors come out as " (first; second)".
  return text.empty() ? std::u16string() : u" (" + U16(text) + u")";
}

// Copies what a memory BIO holds, so the text outlives the BIO. The length comes from OpenSSL and
// not from a terminator, which lets the same function carry binary PKCS#12 data.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data ? data : "", n > 0 ? static_cast<size_t>(n) : 0);
}


// Hands OpenSSL the pass phrase of an encrypted PEM key; user is the std::string given as the last
// argument of PEM_read_bio_PrivateKey. The returned length counts, so no terminator is written,
// and a phrase longer than the buffer is cut to size.
int PasswordCallback(char* buf, int size, int, void* user) {
  const std::string* pw = static_cast<const std::string*>(user);
  if (!pw || size <= 0) return 0;
  const int n = static_cast<int>(std::min<size_t>(pw->size(), static_cast<size_t>(size)));
  std::copy_n(pw->data(), n, buf);
  return n;
}

// Searches the whole content, since a PEM file may carry plain text before its first block.
bool LooksLikePem(const std::string& bytes) { return bytes.find("-----BEGIN ") != std::string::npos; }

std::u16string NameEntry(X509_NAME* name, int nid) {
  // Starting at -1 includes entry 0 in the search. When the name holds several entries of this
  // kind, the first one is used.
  int idx = X509_NAME_get_index_by_NID(name, nid, -1);
  if (idx < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, idx));
  unsigned char* utf8 = nullptr;
  // OpenSSL allocates the UTF-8 buffer, which has to go back through OPENSSL_free; a negative
  // result leaves nothing to free.
  int n = ASN1_STRING_to_UTF8(&utf8, data);
  if (n < 0) return {};
  std::u16string s = U16(std::string_view(reinterpret_cast<char*>(utf8), static_cast<size_t>(n)));
  OPENSSL_free(utf8);
  return s;
}

std::u16string TimeText(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return u"?";
  char buf[32];
  // struct tm counts years from 1900 and months from 0, so tm_year 130 and tm_mon 0 print as
  // 2030-01. The time is GMT, not local time.
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  return U16(buf);
}

std::u16string SerialHex(const X509* cert) {
  BnPtr bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
  if (!bn) return u"?";
  // BN_bn2hex allocates the text and may return null; OPENSSL_free accepts null as well.
  char* hex = BN_bn2hex(bn.get());
  std::u16string s = U16(hex ? hex : "?");
  OPENSSL_free(hex);
  return s;
}

bool IsIpAddress(const std::string& name) {
  // Takes IPv4 and IPv6 addresses. A host name fails here as a normal case, so the error is
  // cleared and does not turn up in a later failure message.
  ASN1_OCTET_STRING* ip = a2i_IPADDRESS(name.c_str());
  if (!ip) {
    ERR_clear_error();
    return false;
  }
  ASN1_OCTET_STRING_free(ip);
  return true;
}

// Builds one extension from OpenSSL's configuration syntax, such as "critical,CA:TRUE", and
// appends it to the certificate. Values like "hash" are computed from the certificates in ctx.
// X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
bool AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

std::u16string WithSeparator(std::u16string dir) {
  // An empty folder stays empty, because a lone separator would mean the root of the drive.
  if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += static_cast<char16_t>(fs::path::preferred_separator);
  return dir;
}

}  // namespace

// Defined here so that the header needs no OpenSSL types.
struct TLoadedCA {
  X509Ptr cert;
  KeyPtr key;
};

int KeyBits(TPrivKeyType t) {
  switch (t) {
    case TPrivKeyType::Rsa1024: return 1024;
    case TPrivKeyType::Rsa2048: return 2048;
    case TPrivKeyType::Rsa3072: return 3072;
    case TPrivKeyType::Rsa4096: return 4096;
  }
  // Reached by a value outside the enumeration.
  return 2048;
}

// The table is indexed by the enumerator's value, so its order must follow TDigest: SHA3_256 is 6
// and finds "sha3-256". There is no range check, and a new enumerator needs its name at the same
// position.
const char* DigestName(TDigest d) {
  static const char* const names[] = {"sha1", "sha224", "sha256", "sha384", "sha512", "sha3-224", "sha3-256", "sha3-384", "sha3-512"};
  return names[static_cast<size_t>(d)];
}

// Same indexing as DigestName, with null at position 0 for None; AES128 is 3 and finds
// "aes-128-cbc".
const char* CipherName(TPrivKeyCipher c) {
  static const char* const names[] = {nullptr, "des-ede3-cbc", "idea-cbc", "aes-128-cbc", "aes-192-cbc", "aes-256-cbc"};
  return names[static_cast<size_t>(c)];
}

std::u16string CertFileBase(std::u16string_view commonName) {
  std::u16string s;
  for (char16_t c : commonName) {
    // Characters from 0x80 up pass unchanged, so names in other scripts keep their letters.
    // "*.example.com" becomes "_.example.com".
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                    c == u'_' || c == u'.' || c == u' ' || c >= 0x80;
    s += ok ? c : u'_';
  }
  // No leading dots or blanks (no "..", no hidden names), no trailing ones (Windows drops them).
  while (!s.empty() && (s.front() == u'.' || s.front() == u' ')) s.front() = u'_';
  while (!s.empty() && (s.back() == u'.' || s.back() == u' ')) s.pop_back();
  // Empty only for an empty common name: a leading dot or blank is replaced, not removed, so ".."
  // turns into "_." and then "_".
  return s.empty() ? u"certificate" : s;
}


// Constructor and destructor are defined in this file because the unique_ptr member needs the
// complete TLoadedCA to destroy it.
TSslX509Certs::TSslX509Certs() = default;
TSslX509Certs::~TSslX509Certs() {
  WipePasswords();
  // The CA's pass phrase is kept until here, so the same object can load the CA again.
  Wipe(CAPkeyPw);
}

void TSslX509Certs::WipePasswords() { Wipe(PrivKeyPassword); }

void TSslX509Certs::Progress(const std::u16string& msg) {
  if (OnCertProg) OnCertProg(0, msg);
}

void TSslX509Certs::Failure(const std::u16string& msg) {
  if (OnCertProg) OnCertProg(1, msg);
}

bool TSslX509Certs::OpenSSLReady() {
  if (!vr::ossl::LoadOpenSSL()) {
    Failure(kNoOpenSSL);
    return false;
  }
  // The legacy provider holds IDEA; the default provider stays available beside it.
  static std::once_flag once;
  // Runs once per process. Loading any provider by name switches off OpenSSL's automatic loading
  // of the default one, so both are loaded explicitly.
  std::call_once(once, [] {
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
    // The legacy provider may not be installed. Its error is dropped here, and a missing IDEA
    // shows up in Make when the cipher is fetched.
    ERR_clear_error();
  });
  return true;
}

bool TSslX509Certs::LoadOwnCAFromBytes(const std::string& certBytes, const std::string& keyBytes, const std::u16string& password) {
  // A failed load leaves no CA at all, not the one loaded before.
  ca_.reset();
  if (!OpenSSLReady()) return false;
  // Each return below this line is preceded by a wipe of this copy.
  std::string pw = U8(password);
  X509Ptr cert;
  KeyPtr key;
  // Empty key bytes mean that the key is expected in the certificate's own file.
  const bool keyInCertFile = keyBytes.empty();
  if (!LooksLikePem(certBytes)) {
    // PKCS#12 (certificate with its key) or a DER certificate.
    BioPtr bio(BIO_new_mem_buf(certBytes.data(), static_cast<int>(certBytes.size())));
    // PKCS#12 is tried first; a failure just means that the bytes may be a DER certificate
    // instead.
    P12Ptr p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (p12) {
      EVP_PKEY* k = nullptr;
      X509* c = nullptr;
      STACK_OF(X509)* chain = nullptr;
      if (PKCS12_parse(p12.get(), pw.c_str(), &k, &c, &chain) != 1) {
        Wipe(pw);
        Failure(u"Failed to read the CA's PKCS12 file: wrong password or damaged file" + OpenSSLErrors());
        return false;
      }
      // Further certificates in the file are not needed, and the caller of PKCS12_parse owns them.
      sk_X509_pop_free(chain, X509_free);
      // A PKCS#12 file may lack the certificate or the key; the pointer is then null and is caught
      // by the checks below.
      cert.reset(c);
      key.reset(k);
    } else {
      // Drops the errors of the PKCS#12 attempt, so a later message speaks of the certificate
      // itself.
      ERR_clear_error();
      // d2i_X509 moves the pointer it is given, so it gets a separate one.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(certBytes.data());
      cert.reset(d2i_X509(nullptr, &p, static_cast<long>(certBytes.size())));
    }
  } else {
    BioPtr bio(BIO_new_mem_buf(certBytes.data(), static_cast<int>(certBytes.size())));
    cert.reset(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (cert && keyInCertFile) {
      // A PEM file may hold the key too.
      BioPtr kb(BIO_new_mem_buf(certBytes.data(), static_cast<int>(certBytes.size())));
      // This BIO starts at the first byte again, so the key is found before or after the
      // certificate in the file.
      key.reset(kb ? PEM_read_bio_PrivateKey(kb.get(), nullptr, PasswordCallback, &pw) : nullptr);
    }
  }
  if (!cert) {
    Wipe(pw);
    Failure(u"Failed to read the CA certificate" + OpenSSLErrors());
    return false;
  }
  if (!keyInCertFile) {
    BioPtr kb(BIO_new_mem_buf(keyBytes.data(), static_cast<int>(keyBytes.size())));
    if (LooksLikePem(keyBytes)) {
      key.reset(kb ? PEM_read_bio_PrivateKey(kb.get(), nullptr, PasswordCallback, &pw) : nullptr);
    } else if (kb) {
      P12Ptr p12(d2i_PKCS12_bio(kb.get(), nullptr));
      EVP_PKEY* k = nullptr;
      // The null arguments ask for the key alone; the certificates in this file are not used.
      if (p12 && PKCS12_parse(p12.get(), pw.c_str(), &k, nullptr, nullptr) == 1) key.reset(k);
    }
  }
  Wipe(pw);
  if (!key) {
    Failure(u"Failed to read the CA private key: wrong password or no key" + OpenSSLErrors());
    return false;
  }
  // A certificate signed with a key other than the CA's would not verify against the CA
  // certificate.
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    Failure(u"The CA certificate and private key do not match" + OpenSSLErrors());
    return false;
  }
  // Only 0 means "not a CA". The other results name kinds of CA, among them self-signed version 1
  // certificates without extensions, and all of these are accepted.
  if (X509_check_ca(cert.get()) == 0) {
    Failure(u"The certificate is not a certificate authority");
    return false;
  }
  // ca_ is set after the last check, so a non-null ca_ stands for a matching pair. Make relies on
  // this when it signs.
  ca_ = std::make_unique<TLoadedCA>();
  ca_->cert = std::move(cert);
  ca_->key = std::move(key);
  return true;
}

bool TSslX509Certs::LoadOwnCA() {
  ca_.reset();
  std::string certBytes, keyBytes;
  if (CACertFile.empty() || !ReadCertFile(CACertFile, certBytes)) {
    Failure(u"Can not open the CA certificate file: " + CACertFile);
    return false;
  }
  // With no key file, or the same path as the certificate's, keyBytes stays empty and the key is
  // taken from the certificate file.
  if (!CAPkeyFile.empty() && CAPkeyFile != CACertFile) {
    // An empty key file is refused here, because empty bytes would be understood as "the key is in
    // the certificate file".
    if (!ReadCertFile(CAPkeyFile, keyBytes) || keyBytes.empty()) {
      Failure(u"Can not open the CA private key file: " + CAPkeyFile);
      return false;
    }
  }
  const bool ok = LoadOwnCAFromBytes(certBytes, keyBytes, CAPkeyPw);
  // The certificate file may contain the private key, so both buffers are wiped.
  Wipe(certBytes);
  Wipe(keyBytes);
  if (ok) Progress(u"Loaded Own Certificate Authority: " + NameEntry(X509_get_subject_name(ca_->cert.get()), NID_commonName));
  return ok;
}

std::u16string TSslX509Certs::CertInfo() const {
  if (!ca_) return {};
  // The pointers read from the certificate below are borrowed from it and are not freed.
  X509* c = ca_->cert.get();
  X509_NAME* subject = X509_get_subject_name(c);
  std::u16string s = u"Issued to (CN): " + NameEntry(subject, NID_commonName);
  const std::u16string org = NameEntry(subject, NID_organizationName);
  if (!org.empty()) s += u", (O): " + org;
  s += u"\r\nIssuer (CN): " + NameEntry(X509_get_issuer_name(c), NID_commonName);
  s += u"\r\nSerial: " + SerialHex(c);
  s += u"\r\nValid from " + TimeText(X509_get0_notBefore(c)) + u" to " + TimeText(X509_get0_notAfter(c));
  const int bits = EVP_PKEY_get_bits(X509_get0_pubkey(c));
  s += u"\r\nKey: " + U16(OBJ_nid2sn(EVP_PKEY_get_base_id(X509_get0_pubkey(c)))) + u" " + U16(std::to_string(bits)) + u" bits, " +
       u"Signature: " + U16(OBJ_nid2ln(X509_get_signature_nid(c)));
  return s;
}

// The password is wiped after a failure too, so the caller has to set PrivKeyPassword before every
// call.
bool TSslX509Certs::SelfSign(bool ca) {
  const bool ok = Make(true, ca);
  WipePasswords();
  return ok;
}

bool TSslX509Certs::OwnCASign() {
  bool ok = false;
  // Make uses ca_ without testing it when the certificate is not self-signed, so the test has to
  // be here.
  if (!ca_) {
    Failure(u"Own Certificate Authority not loaded, certificate not signed");
  } else {
    ok = Make(false, false);
  }
  WipePasswords();
  return ok;
}

// Works in fixed stages: check the settings, then make the key, the request, the certificate, the
// files and the database line. The first three stages and most checks stop at the first failure.
// Files already saved when a later step fails stay in the folder.
bool TSslX509Certs::Make(bool selfSigned, bool ca) {
  if (!OpenSSLReady()) return false;
  ERR_clear_error();
  written_.clear();
  const std::u16string cn(TrimCtl(CertCommonName));
  if (cn.empty()) {
    Failure(u"Certificate common name is empty");
    return false;
  }
  // Accepts 1 to 36500 days, the upper end being 100 years of 365 days.
  if (CertValidity <= 0 || CertValidity > 36500) {
    Failure(u"Certificate period must be at least one day");
    return false;
  }
  if (DirCertWork.empty() || !fs::is_directory(fs::path(DirCertWork))) {
    Failure(u"Certificate work folder not found: " + DirCertWork);
    return false;
  }
  const bool writeSep = (CertOutFmts & OutFmtSep) != 0;
  // Both PKCS#12 bits lead to the same single .pfx file, and the password decides whether it is
  // protected. A value of 5 (1 + 4) gives the PEM files and the .pfx.
  const bool writeP12 = (CertOutFmts & (OutFmtP12 | OutFmtPwP12)) != 0;
  if (!writeSep && !writeP12) {
    Failure(u"No output format chosen");
    return false;
  }
  // A certificate authority's key is always kept under its pass phrase.
  if (ca && PrivKeyPassword.empty()) {
    Failure(u"A password is needed to protect the certificate authority's private key");
    return false;
  }
  // Points to a digest built into OpenSSL, so nothing has to be freed.
  const EVP_MD* md = EVP_get_digestbyname(DigestName(CertSignDigestType));
  if (!md) {
    Failure(u"Digest not available: " + U16(DigestName(CertSignDigestType)) + OpenSSLErrors());
    return false;
  }
  const EVP_CIPHER* cipher = nullptr;
  if (PrivKeyCipher != TPrivKeyCipher::None && !PrivKeyPassword.empty()) {
    // A cipher whose provider is not loaded fails here, before a key is generated or a file
    // written.
    cipher = EVP_CIPHER_fetch(nullptr, CipherName(PrivKeyCipher), nullptr);
    if (!cipher) {
      Failure(u"Private key cipher not available: " + U16(CipherName(PrivKeyCipher)) + OpenSSLErrors());
      return false;
    }
  }
  // A fetched cipher is owned by the caller; this frees it on every return below and does nothing
  // when it is null.
  std::unique_ptr<EVP_CIPHER, Deleter<EVP_CIPHER, EVP_CIPHER_free>> cipherOwner(const_cast<EVP_CIPHER*>(cipher));

  const std::u16string dir = WithSeparator(DirCertWork);
  const std::u16string base = CertFileBase(cn);

  // 1. The key.
  const int bits = KeyBits(PrivKeyType);
  Progress(u"Generating RSA " + U16(std::to_string(bits)) + u" bits private key");
  KeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
  if (!key) {
    Failure(u"Failed to generate the private key" + OpenSSLErrors());
    return false;
  }

  // 2. The request from the subject properties.
  NamePtr name(X509_NAME_new());
  struct Field {
    const char* field;
    const std::u16string* value;
  };
  // The order here is the order of the entries in the subject. The null value marks the common
  // name, which uses the trimmed text that was checked above.
  const Field fields[] = {{"C", &CertCountry},      {"ST", &CertState},           {"L", &CertLocality},
                          {"street", &CertAddress}, {"O", &CertOrganization},     {"OU", &CertOrgUnit},
                          {"CN", nullptr},          {"emailAddress", &CertContactEmail}};
  for (const Field& f : fields) {
    const std::string v = f.value ? U8(TrimCtl(*f.value)) : U8(cn);
    if (v.empty()) continue;
    // OpenSSL checks the length by field: the country must have two characters and the common name
    // at most 64, so "Germany" as country fails here.
    if (X509_NAME_add_entry_by_txt(name.get(), f.field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(v.data()),
                                   static_cast<int>(v.size()), -1, 0) != 1) {
      Failure(u"Invalid certificate property " + U16(f.field) + u"=" + U16(v) + OpenSSLErrors());
      return false;
    }
  }
  ReqPtr req(X509_REQ_new());
  // Version 0 is the encoding of a version 1 request. X509_REQ_sign returns the signature's size,
  // so success is any positive number.
  if (!req || X509_REQ_set_version(req.get(), 0) != 1 || X509_REQ_set_subject_name(req.get(), name.get()) != 1 ||
      X509_REQ_set_pubkey(req.get(), key.get()) != 1 || X509_REQ_sign(req.get(), key.get(), md) <= 0) {
    Failure(u"Failed to create the certificate request" + OpenSSLErrors());
    return false;
  }
  {
    BioPtr out(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(out.get(), req.get());
    const std::u16string reqFile = dir + kWorkFilePrefix + base + u".csr";
    // A request that cannot be saved does not stop the signing, because the steps below use the
    // one in memory.
    if (WriteCertFile(reqFile, BioText(out.get()))) Progress(u"Created certificate request: " + reqFile);
  }

  // 3. The certificate.
  X509Ptr cert(X509_new());
  // A self-signed certificate is its own issuer, so its subject has to be set before the issuer
  // name is copied from it.
  X509* issuerCert = selfSigned ? cert.get() : ca_->cert.get();
  EVP_PKEY* issuerKey = selfSigned ? key.get() : ca_->key.get();
  // Version 2 is the encoding of X.509 version 3, which extensions require.
  bool ok = cert && X509_set_version(cert.get(), 2) == 1;
  // Serial number.
  BnPtr serial(BN_new());
  const std::u16string dbFile = dir + kDatabaseFile;
  if (CertSerNumType == TSerNumType::Sequential) {
    // One more than the highest number of the database.
    std::string db;
    ReadCertFile(dbFile, db);
    BnPtr highest(BN_new());
    BN_zero(highest.get());
    std::istringstream lines(db);
    for (std::string line; std::getline(lines, line);) {
      BIGNUM* v = nullptr;
      const std::string hex = line.substr(0, line.find('\t'));
      // BN_hex2bn returns the number of characters it converted, so a line counts only when its
      // whole first column is a hex number. Columns "0A" and "1F" give 1F, and the new number is
      // 20; without a usable line it is 1. Random serial numbers are in the same database and
      // count as well.
      if (!hex.empty() && BN_hex2bn(&v, hex.c_str()) == static_cast<int>(hex.size()) && BN_cmp(v, highest.get()) > 0)
        BN_copy(highest.get(), v);
      BN_free(v);
    }
    ok = ok && BN_copy(serial.get(), highest.get()) && BN_add_word(serial.get(), 1) == 1;
  } else {
    // 127 bits fit into 16 bytes with the sign bit clear, so the number stays positive and well
    // under the 20 bytes X.509 allows.
    ok = ok && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1;
  }
  AsnIntPtr serialAsn(ok ? BN_to_ASN1_INTEGER(serial.get(), nullptr) : nullptr);
  ok = ok && serialAsn && X509_set_serialNumber(cert.get(), serialAsn.get()) == 1;
  ok = ok && X509_set_subject_name(cert.get(), X509_REQ_get_subject_name(req.get())) == 1;
  ok = ok && X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert)) == 1;
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) != nullptr;
  // Both times are offsets from the current time: zero for the start, CertValidity days for the
  // end.
  ok = ok && X509_time_adj_ex(X509_getm_notAfter(cert.get()), CertValidity, 0, nullptr) != nullptr;
  ok = ok && X509_set_pubkey(cert.get(), key.get()) == 1;
  if (!ok) {
    Failure(u"Failed to create the certificate" + OpenSSLErrors());
    return false;
  }
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The subject key identifier is a hash of the public key, so the key must already be in the
  // certificate; the authority identifier is read from issuerCert.
  X509V3_set_ctx(&ctx, issuerCert, cert.get(), nullptr, nullptr, 0);
  std::vector<std::pair<int, std::string>> exts;
  std::u16string sanText;
  if (ca) {
    exts = {{NID_basic_constraints, "critical,CA:TRUE"},
            {NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature"},
            {NID_subject_key_identifier, "hash"}};
  } else {
    exts = {{NID_basic_constraints, "critical,CA:FALSE"},
            {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
            {NID_ext_key_usage, "serverAuth,clientAuth"},
            {NID_subject_key_identifier, "hash"}};
    // The common name is always one of the alternative names, and comes first.
    std::vector<std::string> names{AsciiLowerCase(U8(cn))};
    for (const auto& n : CertSubAltNames) {
      std::string v = AsciiLowerCase(U8(TrimCtl(n)));
      if (!v.empty() && std::find(names.begin(), names.end(), v) == names.end()) names.push_back(v);
    }
    std::string san;
    for (const auto& n : names) {
      // A comma separates entries in OpenSSL's syntax, so a name containing one would be read as a
      // further entry.
      if (n.find_first_of(",\r\n") != std::string::npos) {
        Failure(u"Invalid alternative name: " + U16(n));
        return false;
      }
      san += (san.empty() ? "" : ",") + std::string(IsIpAddress(n) ? "IP:" : "DNS:") + n;
    }
    exts.emplace_back(NID_subject_alt_name, san);
    sanText = U16(san);
  }
  if (!selfSigned) exts.emplace_back(NID_authority_key_identifier, "keyid,issuer");
  for (const auto& [nid, value] : exts) {
    if (!AddExtension(cert.get(), &ctx, nid, value)) {
      Failure(u"Failed to add the certificate extension " + U16(OBJ_nid2sn(nid)) + u" " + U16(value) + OpenSSLErrors());
      return false;
    }
  }
  // The signature covers everything set above, so no field or extension may change after this.
  if (X509_sign(cert.get(), issuerKey, md) <= 0) {
    Failure(u"Failed to sign the certificate" + OpenSSLErrors());
    return false;
  }
  Progress(std::u16string(ca ? u"Created certificate authority " : u"Created certificate ") + cn + u", " +
           U16(DigestName(CertSignDigestType)) + u", " + U16(std::to_string(CertValidity)) + u" days" +
           (selfSigned ? std::u16string(u", self signed") : u", signed by " + NameEntry(X509_get_subject_name(issuerCert), NID_commonName)) +
           (sanText.empty() ? std::u16string() : u", " + sanText));

  // 4. The files.
  std::string pw = U8(PrivKeyPassword);
  bool filesOk = true;
  // A failed save is remembered in filesOk and does not return, so control still reaches the wipe
  // of pw below.
  auto save = [&](const std::u16string& path, const std::string& bytes, const char16_t* what) {
    if (WriteCertFile(path, bytes)) {
      written_.push_back(path);
      Progress(std::u16string(u"Saved ") + what + u": " + path);
    } else {
      Failure(std::u16string(u"Failed to save ") + what + u": " + path);
      filesOk = false;
    }
  };
  if (writeSep) {
    BioPtr c(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(c.get(), cert.get());
    save(dir + base + u"-cert.pem", BioText(c.get()), u"certificate file");
    BioPtr k(BIO_new(BIO_s_secmem()));  // the key's text is cleansed when the BIO is freed
    const int r = cipher ? PEM_write_bio_PKCS8PrivateKey(k.get(), key.get(), cipher, pw.data(), static_cast<int>(pw.size()), nullptr, nullptr)
                         : PEM_write_bio_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    if (r != 1) {
      Failure(u"Failed to write the private key" + OpenSSLErrors());
      filesOk = false;
    } else {
      // The BIO cleanses its own memory but not this copy, which is wiped after saving.
      std::string keyText = BioText(k.get());
      save(dir + base + u"-privatekey.pem", keyText, cipher ? u"private key file (encrypted)" : u"private key file");
      Wipe(keyText);
    }
  }
  if (writeP12 && filesOk) {
    // Protected by the pass phrase whenever one is given; a CA always has one.
    const bool protect = !pw.empty();
    STACK_OF(X509)* chain = nullptr;
    if (!selfSigned) {
      chain = sk_X509_new_null();
      // The push adds no reference to the CA certificate, so the list must be freed without its
      // elements.
      sk_X509_push(chain, ca_->cert.get());
    }
    const std::string friendly = U8(cn);
    // The zeros leave the algorithms and iteration counts to OpenSSL's defaults.
    P12Ptr p12(PKCS12_create(protect ? pw.c_str() : nullptr, friendly.c_str(), key.get(), cert.get(), chain, 0, 0, 0, 0, 0));
    sk_X509_free(chain);  // the CA's certificate stays owned by the CA
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!p12 || i2d_PKCS12_bio(out.get(), p12.get()) != 1) {
      Failure(u"Failed to create the PKCS12 file" + OpenSSLErrors());
      filesOk = false;
    } else {
      std::string bytes = BioText(out.get());
      save(dir + base + u".pfx", bytes, protect ? u"PKCS12 file (password protected)" : u"PKCS12 file");
      Wipe(bytes);
    }
  }
  Wipe(pw);
  if (!filesOk) return false;

  // 5. The database of issued certificates.
  char* hex = BN_bn2hex(serial.get());
  // The serial number must stay the first column, ended by a tab, because the sequential numbering
  // reads it back from there. A self-signed certificate that is not a CA is listed as "server"
  // too.
  std::string line = std::string(hex ? hex : "0") + "\t" + U8(TimeText(X509_get0_notAfter(cert.get()))) + "\t" + U8(cn) + "\t" +
                     (ca ? "CA" : "server") + "\n";
  OPENSSL_free(hex);
  std::string db;
  ReadCertFile(dbFile, db);
  // The whole file is written again with the new line at its end.
  if (!WriteCertFile(dbFile, db + line)) {
    Failure(u"Failed to update the Own Certificate Authority database: " + dbFile);
    return false;
  }
  Progress(kDatabaseUpdated);
  return true;
}

}  // namespace vr::certs
