// Keys, signatures and certificate requests of the ACME client, over OpenSSL 3.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acme/acme_messages.hpp"
#include "platform/exceptions.hpp"

typedef struct evp_pkey_st EVP_PKEY;

namespace vr::acme {

VR_EXCEPTION_CLASS(EACMEError, Exception);

enum class TKeyType : uint8_t { ktAccount, ktDomain };
const char* KeyTypeName(TKeyType t);  // "Account", "Domain"

// Base64url without padding (RFC 4648 section 5), and back (for tests and checks).
std::string EncodeBase64URL(const uint8_t* data, size_t n);
inline std::string EncodeBase64URL(std::string_view s) {
  return EncodeBase64URL(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
inline std::string EncodeBase64URL(const std::vector<uint8_t>& b) { return EncodeBase64URL(b.data(), b.size()); }
std::vector<uint8_t> DecodeBase64URL(std::string_view s);

std::vector<uint8_t> Sha256(std::string_view data);

// Overwrites a secret's bytes before its memory is given back.
void WipeSecret(std::string& s);
void WipeSecret(std::u16string& s);

// The JWK of a public key, its RFC 7638 thumbprint, and the values sent for a challenge.
TJSONWebKey MakeJSONWebKey(const TPublicKey& key);
std::string Thumbprint(const TPublicKey& key);
std::string KeyAuthorization(std::string_view token, std::string_view thumbprint);
std::string DnsDigest(std::string_view token, std::string_view thumbprint);

// A private key used for RS256 signatures. Owns its OpenSSL object.
class TSigningKey {
 public:
  TSigningKey() = default;
  explicit TSigningKey(EVP_PKEY* key);  // takes ownership
  TSigningKey(TSigningKey&&) noexcept;
  TSigningKey& operator=(TSigningKey&&) noexcept;
  ~TSigningKey();
  TSigningKey(const TSigningKey&) = delete;
  TSigningKey& operator=(const TSigningKey&) = delete;

  bool Valid() const { return key_ != nullptr; }
  EVP_PKEY* Get() const { return key_; }
  TPublicKey PublicKey() const;
  int Bits() const;
  // The RS256 signature of data; raises EACMEError when it cannot be made.
  std::vector<uint8_t> Sign(std::string_view data) const;

 private:
  EVP_PKEY* key_ = nullptr;
};

// Asked when a key is encrypted: true with the pass phrase to use.
using TPasswordCallback = std::function<bool(TKeyType, std::u16string& password)>;

// Where SeedRandom takes its bytes from: a file of more than 1024 bytes among the first
// 1 to 10 entries (a random count; the last such file seen) of the folder named by TEMP,
// else of the folder named by WINDOWS, else the program's own file.
struct TSeedSources {
  std::u16string tempFolder;     // the variable's value; empty when unset
  std::u16string windowsFolder;  // likewise
  std::u16string programFile;
};
TSeedSources DefaultSeedSources();  // the environment's and the running program's
// The chosen file (empty when none) and 512 to 1023 bytes of it from a random offset
// (fewer when the file is shorter; none when it cannot be read).
struct TSeedBytes {
  std::u16string file;
  std::vector<uint8_t> bytes;
};
TSeedBytes SeedBytes(const TSeedSources& sources);
// Feeds those bytes to OpenSSL's random generator (they only add to its own seeding);
// returns how many were given.
size_t SeedRandom(const TSeedSources& sources = DefaultSeedSources());

// A new RSA key as traditional PKCS#1 PEM text, encrypted with Triple-DES CBC
// under the pass phrase when one is given. The pass phrase's copies are wiped. The random
// generator is fed by SeedRandom first.
std::string GeneraRSAKey(const std::u16string& password, int keyLength);

// Reads a PEM private key; raises "Unabled to load ..."/"Invalid ... private key".
TSigningKey LoadPrivateKey(std::string_view pem, TKeyType type, const TPasswordCallback& password);

// A name is a valid DNS name for a certificate request: LDH labels of 1 to 63
// characters, at most 253 in all, optionally led by one "*." wildcard label.
bool IsValidDnsName(std::string_view name);

struct TCertificateRequest {
  std::vector<uint8_t> der;
  TPublicKey domainKey;
};

// The DER request for domain and its other names (all as subjectAltName DNS
// entries, domain first), signed SHA-256 with the domain key (a 4096-bit key).
TCertificateRequest CreateCSR(const TSigningKey& domainKey, std::string_view domain, const std::vector<std::string>& altNames);

struct TLoadedCertificate {
  std::vector<uint8_t> der;
  std::string commonName;  // UTF-8; empty when the subject has none
};
TLoadedCertificate LoadCertificate(std::string_view pem);

}  // namespace vr::acme
