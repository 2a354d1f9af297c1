/*
 * Wraps OpenSSL for the ACME client: it makes and loads RSA keys, signs data, builds certificate
 * requests, reads certificates and derives the texts that answer a challenge. PEM text becomes a
 * TSigningKey in LoadPrivateKey, and that key then signs requests or goes to CreateCSR. Its public
 * half passes through the JWK and the thumbprint into the key authorization and the DNS digest.
 * Functions that start from plain data load OpenSSL before using it, while TSigningKey's methods
 * work on a key that already exists. Failures surface as EACMEError, and owning handles release
 * the OpenSSL objects when one is thrown.
 */
#include "acme/acme_crypto.hpp"

#include "acme/openssl_handles.hpp"
#include "acme/openssl_loader.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/strings.hpp"

namespace vr::acme {

namespace {

using namespace vr::ossl;

// Every entry point that calls OpenSSL loads it first.
void RequireOpenSSL() {
  if (!LoadOpenSSL()) throw EACMEError("Can not initialize OpenSSL !");
}

// Reads one RSA number of the key as big-endian bytes without leading zeros, or an empty vector
// when the key has no such parameter.
std::vector<uint8_t> BnBytes(EVP_PKEY* key, const char* param) {
  // Must start as null: OpenSSL then allocates the number itself, and bn takes over freeing it.
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, param, &raw) != 1) return {};
  BnPtr bn(raw);
  // Rounds bits up to whole bytes: the exponent 65537 has 17 bits, so (17 + 7) / 8 = 3 bytes, 01
  // 00 01.
  std::vector<uint8_t> out((BN_num_bits(bn.get()) + 7) / 8);
  BN_bn2bin(bn.get(), out.data());
  return out;
}

// Carries the caller's callback and the key type through OpenSSL's untyped user pointer. It only
// points to the callback, so both must outlive the PEM read.
struct PasswordContext {
  const TPasswordCallback* callback;
  TKeyType type;
};

// OpenSSL's pass phrase hook: asks the callback, converts its answer to UTF-8 and returns the
// number of bytes put in buf. It returns 0 when the call is for writing (rwflag not 0), when no
// callback is set, or when the callback declines.
int PasswordCb(char* buf, int size, int rwflag, void* u) {
  auto* ctx = static_cast<PasswordContext*>(u);
  if (rwflag != 0 || !ctx || !*ctx->callback) return 0;
  std::u16string password;
  int n = 0;
  if ((*ctx->callback)(ctx->type, password)) {
    std::string utf8 = Utf16ToUtf8(password);
    // OpenSSL owns buf and gives its size, so the copy is capped there; the returned length marks
    // its end, not a terminating zero.
    n = static_cast<int>(std::min<size_t>(utf8.size(), static_cast<size_t>(size)));
    std::memcpy(buf, utf8.data(), static_cast<size_t>(n));
    WipeSecret(utf8);
  }
  // Runs even when the callback said false, since it may have filled in part of the text by then.
  WipeSecret(password);
  return n;
}

}  // namespace

const char* KeyTypeName(TKeyType t) { return t == TKeyType::ktAccount ? "Account" : "Domain"; }

std::string EncodeBase64URL(const uint8_t* data, size_t n) {
  // Starts from ordinary Base64, then drops the padding and swaps the two characters that are
  // special in URLs: the byte FF gives "/w==", then "/w", then "_w".
  std::string out = vr::json::Base64Encode(data, n);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

// Reverses EncodeBase64URL: restores the standard alphabet, then pads to a multiple of four, so
// "_w" becomes "/w==" and decodes to the byte FF.
std::vector<uint8_t> DecodeBase64URL(std::string_view s) {
  std::string std(s);
  for (char& c : std) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (std.size() % 4) std += '=';
  return vr::json::Base64Decode(std);
}

std::vector<uint8_t> Sha256(std::string_view data) {
  RequireOpenSSL();
  std::vector<uint8_t> out(32);
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr) != 1 || len != 32)
    throw EACMEError("SHA-256 failed");
  return out;
}

void WipeSecret(std::string& s) {
  // OPENSSL_cleanse is used because a plain memset before the text is dropped could be optimised
  // away. It has to come before clear(), which sets the size to 0.
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

void WipeSecret(std::u16string& s) {
  // The length is in bytes, so the count of UTF-16 units is doubled; without that half the secret
  // would stay in memory.
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}

// The initialiser is positional and follows TJSONWebKey's member order e, kty, n, whereas
// TPublicKey holds n first. An exponent of 01 00 01 is written as "AQAB".
TJSONWebKey MakeJSONWebKey(const TPublicKey& key) { return TJSONWebKey{EncodeBase64URL(key.e), "RSA", EncodeBase64URL(key.n)}; }

std::string Thumbprint(const TPublicKey& key) {
  const TJSONWebKey jwk = MakeJSONWebKey(key);
  // The hash covers the exact JSON text, so a change in member order or spacing would give another
  // thumbprint.
  return EncodeBase64URL(Sha256(vr::json::ToJSON(jwk)));
}

std::string KeyAuthorization(std::string_view token, std::string_view thumbprint) {
  return std::string(token) + "." + std::string(thumbprint);
}

std::string DnsDigest(std::string_view token, std::string_view thumbprint) {
  // Hashes the joined "token.thumbprint" text, not its parts. The 32 hash bytes always come out as
  // 43 characters: 44 in Base64, less one padding sign.
  return EncodeBase64URL(Sha256(KeyAuthorization(token, thumbprint)));
}

// ---------------------------------------------------------------- signing key

TSigningKey::TSigningKey(EVP_PKEY* key) : key_(key) {}
// Clearing the source leaves one owner; otherwise both destructors would free the same key.
TSigningKey::TSigningKey(TSigningKey&& o) noexcept : key_(o.key_) { o.key_ = nullptr; }
TSigningKey& TSigningKey::operator=(TSigningKey&& o) noexcept {
  // The self-check matters because the old key is freed first: on self-assignment the key being
  // kept would be lost.
  if (this != &o) {
    EVP_PKEY_free(key_);
    key_ = o.key_;
    o.key_ = nullptr;
  }
  return *this;
}
// Also runs for empty and moved-from objects, as EVP_PKEY_free accepts null.
TSigningKey::~TSigningKey() { EVP_PKEY_free(key_); }

TPublicKey TSigningKey::PublicKey() const {
  if (!key_) return {};
  return TPublicKey{BnBytes(key_, "n"), BnBytes(key_, "e")};
}

int TSigningKey::Bits() const { return key_ ? EVP_PKEY_get_bits(key_) : 0; }

// Signs with SHA-256 and, as no other padding is set, OpenSSL's default PKCS#1 v1.5 for RSA, which
// together are RS256.
std::vector<uint8_t> TSigningKey::Sign(std::string_view data) const {
  if (!key_) throw EACMEError("Can't sign the request: no signing key");
  MdCtxPtr ctx(EVP_MD_CTX_new());
  size_t len = 0;
  // The last call passes no buffer and so only asks for the largest signature size, which sizes
  // sig below.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_) != 1 ||
      EVP_DigestSignUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestSignFinal(ctx.get(), nullptr, &len) != 1)
    throw EACMEError("Can't sign the request");
  std::vector<uint8_t> sig(len);
  if (EVP_DigestSignFinal(ctx.get(), sig.data(), &len) != 1) throw EACMEError("Can't sign the request");
  // The second call sets len to the size really written, which may be less than the maximum.
  sig.resize(len);
  return sig;
}

// ---------------------------------------------------------------- seeding

namespace {

namespace fs = std::filesystem;

std::u16string EnvironmentValue(const char* name) {
#ifdef _WIN32
  std::wstring wide(name, name + std::strlen(name));
  wchar_t buf[32768];
  const DWORD n = GetEnvironmentVariableW(wide.c_str(), buf, static_cast<DWORD>(std::size(buf)));
  // Zero means unset, empty or failed; a count at or above the buffer size means the value did not
  // fit. Either way the result is empty rather than cut short.
  if (n == 0 || n >= std::size(buf)) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buf), n);
#else
  const char* v = std::getenv(name);
  return v ? Utf8ToUtf16(v) : std::u16string();
#endif
}

std::u16string RunningProgramFile() {
#ifdef _WIN32
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means the path was cut off, so only a smaller count is
    // accepted; otherwise the buffer doubles and the call is repeated.
    if (n < buf.size()) return std::u16string(reinterpret_cast<const char16_t*>(buf.data()), n);
    buf.resize(buf.size() * 2);
  }
#else
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::u16string() : p.u16string();
#endif
}

// The ordinary pseudo-random generator of the choices (not the key's randomness).
std::minstd_rand& Chooser() {
  thread_local std::minstd_rand g(static_cast<unsigned>(std::random_device{}()));
  return g;
}

// Both ends are included, so Between(1, 10) can return 10.
int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Chooser()); }

// The last file of more than 1024 bytes among the first 1 to 10 entries of the folder.
std::u16string FileFromFolder(const std::u16string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, ec);
  if (ec) return {};
  std::u16string found;
  const int count = Between(1, 10);
  // The count limits the entries looked at, not the files accepted: with 3 entries, being a
  // folder, a 2000-byte file and a 500-byte file, the second is chosen.
  for (int i = 0; i < count && it != fs::directory_iterator(); ++i) {
    std::error_code e2;
    // The error is tested again after file_size, because on failure that returns the largest
    // possible value, which would pass the size test.
    if (it->is_regular_file(e2) && !e2 && it->file_size(e2) > 1024 && !e2) found = it->path().u16string();
    it.increment(ec);
    if (ec) break;
  }
  return found;
}

}  // namespace

TSeedSources DefaultSeedSources() {
  // Positional, in the order of TSeedSources: temporary folder, Windows folder, program file.
  return TSeedSources{EnvironmentValue("TEMP"), EnvironmentValue("WINDOWS"), RunningProgramFile()};
}

TSeedBytes SeedBytes(const TSeedSources& sources) {
  TSeedBytes out;
  out.file = FileFromFolder(sources.tempFolder);
  // Each source is tried only when the one before gave nothing, which includes an unset variable,
  // an unreadable folder and a folder whose first few entries hold no file large enough.
  if (out.file.empty()) out.file = FileFromFolder(sources.windowsFolder);
  if (out.file.empty()) out.file = sources.programFile;
  if (out.file.empty()) return out;
  std::ifstream in(fs::path(out.file), std::ios::binary);
  if (!in) return out;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return out;
  const int wanted = Between(512, 1023);
  // The latest start that still leaves a full block: with 5000 bytes and 600 wanted it is 4400, so
  // the read ends at byte 4999 at most. A file of 300 bytes is read whole from offset 0.
  const std::streamoff last = size > wanted ? size - wanted : 0;
  const std::streamoff offset = last > 0 ? std::uniform_int_distribution<std::streamoff>(0, last)(Chooser()) : 0;
  out.bytes.resize(static_cast<size_t>(std::min<std::streamoff>(wanted, size - offset)));
  in.seekg(offset);
  in.read(reinterpret_cast<char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
  // Keeps only what was really read, so a file that shrank or failed midway leaves no zero filler
  // counted as seed.
  out.bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return out;
}

size_t SeedRandom(const TSeedSources& sources) {
  RequireOpenSSL();
  TSeedBytes seed = SeedBytes(sources);
  // No seed file is not an error: 0 is returned and OpenSSL goes on with its own seeding.
  if (seed.bytes.empty()) return 0;
  RAND_seed(seed.bytes.data(), static_cast<int>(seed.bytes.size()));
  return seed.bytes.size();
}

// ---------------------------------------------------------------- keys

std::string GeneraRSAKey(const std::u16string& password, int keyLength) {
  RequireOpenSSL();
  CtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx) throw EACMEError("Can not initialize RSA");
  SeedRandom();
  BnPtr e(BN_new());
  if (!e || BN_set_word(e.get(), 65537) != 1) throw EACMEError("Can not initialize BIGNUM");
  EVP_PKEY* raw = nullptr;
  // The order is fixed: the context must be set up for key generation before it accepts the size
  // and the exponent, and both must be in place before the key is generated.
  if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), keyLength) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1 || EVP_PKEY_generate(ctx.get(), &raw) != 1)
    throw EACMEError("Can not generate RSA Key");
  // Takes ownership at once, so the key is freed on every later throw.
  TSigningKey key(raw);
  // Secure memory: the key's text is cleansed when the BIO is freed.
  BioPtr bio(BIO_new(BIO_s_secmem()));
  if (!bio) throw EACMEError("Can not initialize BIO");
  std::string pass = Utf16ToUtf8(password);
  int ok;
  if (pass.empty()) {
    // With neither cipher nor pass phrase the PEM text is written unencrypted; an empty password
    // selects this.
    ok = PEM_write_bio_PrivateKey_traditional(bio.get(), key.Get(), nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    ok = PEM_write_bio_PrivateKey_traditional(bio.get(), key.Get(), EVP_des_ede3_cbc(),
                                              reinterpret_cast<unsigned char*>(pass.data()), static_cast<int>(pass.size()),
                                              nullptr, nullptr);
  }
  // Comes before the result is tested, so the UTF-8 copy is wiped when writing fails too.
  WipeSecret(pass);
  if (ok != 1) throw EACMEError("Can not generate RSA Key");
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  // data points into the BIO's own memory, so the text must be copied before bio is released on
  // return.
  return std::string(data, static_cast<size_t>(len));
}

TSigningKey LoadPrivateKey(std::string_view pem, TKeyType type, const TPasswordCallback& password) {
  RequireOpenSSL();
  const std::string kind = KeyTypeName(type);
  if (pem.empty()) throw EACMEError("Unabled to load " + kind + " private key");
  // The BIO reads the caller's memory without copying it, so pem has to stay alive until the key
  // is parsed.
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) throw EACMEError("Unabled to load " + kind + " private key");
  PasswordContext ctx{&password, type};
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, PasswordCb, &ctx);
  if (!key) throw EACMEError("Invalid " + kind + " private key");
  // Owns the key before its type is checked, so a key that is not RSA is freed when the next line
  // throws.
  TSigningKey result(key);
  if (!EVP_PKEY_is_a(key, "RSA")) throw EACMEError("Invalid " + kind + " private key");
  return result;
}

// ---------------------------------------------------------------- requests

bool IsValidDnsName(std::string_view name) {
  // Only one leading "*." is removed. In "*.*.com" the second star remains as a label and is
  // refused by the character test, as is a lone "*".
  if (name.size() >= 2 && name.substr(0, 2) == "*.") name.remove_prefix(2);
  if (name.empty() || name.size() > 253) return false;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    std::string_view label = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The empty-label test also refuses "a..b" and a trailing dot as in "example.com.", whose last
    // label is empty.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

TCertificateRequest CreateCSR(const TSigningKey& domainKey, std::string_view domain, const std::vector<std::string>& altNames) {
  RequireOpenSSL();
  const std::string d(domain);
  // The domain goes in first and repeats are skipped by exact comparison: domain a.com with b.com,
  // a.com, b.com gives a.com, b.com. Names differing only in case both stay.
  std::vector<std::string> names{d};
  for (const auto& n : altNames)
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  for (const auto& n : names)
    if (!IsValidDnsName(n)) throw EACMEError("\"" + n + "\" is not a valid DNS name");

  ReqPtr req(X509_REQ_new());
  NamePtr name(X509_NAME_new());
  if (!req || !name ||
      X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(d.data()),
                                 static_cast<int>(d.size()), -1, 0) != 1)
    throw EACMEError("Can't set domain name entry \"CN=" + d + "\"");
  // Version 0 encodes v1 of the request format. The subject is copied into the request, so name
  // still frees its own object.
  if (X509_REQ_set_version(req.get(), 0) != 1 || X509_REQ_set_subject_name(req.get(), name.get()) != 1)
    throw EACMEError("Can't set domain name subject \"CN=" + d + "\"");

  GenNamesPtr gens(sk_GENERAL_NAME_new_null());
  if (!gens) throw EACMEError("Can't set the subject alternative names");
  for (const auto& n : names) {
    GENERAL_NAME* g = GENERAL_NAME_new();
    ASN1_IA5STRING* s = ASN1_IA5STRING_new();
    // Until the value is set below, g and s are separate objects and both must be freed here; the
    // free functions accept null for whichever was not made.
    if (!g || !s || ASN1_STRING_set(s, n.data(), static_cast<int>(n.size())) != 1) {
      GENERAL_NAME_free(g);
      ASN1_IA5STRING_free(s);
      throw EACMEError("Can't set the subject alternative names");
    }
    // From here g owns s, so a failed push frees g alone; after a successful push gens owns them
    // both.
    GENERAL_NAME_set0_value(g, GEN_DNS, s);
    if (!sk_GENERAL_NAME_push(gens.get(), g)) {
      GENERAL_NAME_free(g);
      throw EACMEError("Can't set the subject alternative names");
    }
  }
  ExtPtr ext(X509V3_EXT_i2d(NID_subject_alt_name, 0, gens.get()));
  STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
  bool added = ext && exts && sk_X509_EXTENSION_push(exts, ext.get()) && X509_REQ_add_extensions(req.get(), exts) == 1;
  sk_X509_EXTENSION_free(exts);  // the extension itself stays owned by ext
  if (!added) throw EACMEError("Can't set the subject alternative names");

  if (!domainKey.Valid()) throw EACMEError("Can't assign RSA key for CSR");
  if (X509_REQ_set_pubkey(req.get(), domainKey.Get()) != 1) throw EACMEError("Can't set CSR public key");
  // X509_REQ_sign returns the signature's size in bytes, and 4096 / 8 = 512. A key of another size
  // is therefore refused here even though signing worked: 2048 bits would return 256.
  if (X509_REQ_sign(req.get(), domainKey.Get(), EVP_sha256()) != 512)
    throw EACMEError("Can't sign the Certificat Signing Request");

  TCertificateRequest out;
  int len = i2d_X509_REQ(req.get(), nullptr);
  if (len <= 0) throw EACMEError("Can't sign the Certificat Signing Request");
  out.der.resize(static_cast<size_t>(len));
  // The encoder moves the pointer past what it wrote, so it gets a copy and not the vector's own
  // pointer.
  unsigned char* p = out.der.data();
  i2d_X509_REQ(req.get(), &p);
  out.domainKey = domainKey.PublicKey();
  return out;
}

TLoadedCertificate LoadCertificate(std::string_view pem) {
  RequireOpenSSL();
  if (pem.empty()) throw EACMEError("Unable to load certificate");
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) throw EACMEError("Unable to load certificate");
  // Reads the first certificate in the text only; in a chain, those after it are ignored.
  X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) throw EACMEError("Invalid certificate");
  TLoadedCertificate out;
  // This pointer belongs to cert and is not freed here; the -1 below starts the search at the
  // first entry.
  X509_NAME* subject = X509_get_subject_name(cert.get());
  int idx = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
  if (idx >= 0) {
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, idx));
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, data);
    if (n > 0) out.commonName.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    // The converted text is OpenSSL's own allocation. On failure the pointer is still null, which
    // OPENSSL_free accepts.
    OPENSSL_free(utf8);
  }
  if (out.commonName.empty()) {
    // No common name: the certificate's first DNS name stands for it.
    auto* gens = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; gens && i < sk_GENERAL_NAME_num(gens); ++i) {
      const GENERAL_NAME* g = sk_GENERAL_NAME_value(gens, i);
      if (g->type == GEN_DNS) {
        out.commonName.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(g->d.dNSName)),
                              static_cast<size_t>(ASN1_STRING_length(g->d.dNSName)));
        break;
      }
    }
    GENERAL_NAMES_free(gens);
  }
  int len = i2d_X509(cert.get(), nullptr);
  if (len <= 0) throw EACMEError("Invalid certificate");
  out.der.resize(static_cast<size_t>(len));
  unsigned char* p = out.der.data();
  i2d_X509(cert.get(), &p);
  return out;
}

}  // namespace vr::acme
