// The certificate maker of the "Self Signed" tab, over OpenSSL 3: an own
// certificate authority (a self-signed CA certificate), server certificates
// signed by it, and plain self-signed certificates, with the key type, key file
// cipher, digest, serial number kind and subject chosen by the caller. Progress
// and failures are reported through OnCertProg; a successful signing ends with
// "Updated Own Certificate Authority database".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vr::certs {

enum class TPrivKeyType : uint8_t { Rsa1024, Rsa2048, Rsa3072, Rsa4096 };
enum class TPrivKeyCipher : uint8_t { None, TripleDES, IDEA, AES128, AES192, AES256 };
enum class TDigest : uint8_t { SHA1, SHA224, SHA256, SHA384, SHA512, SHA3_224, SHA3_256, SHA3_384, SHA3_512 };
enum class TSerNumType : uint8_t { Random, Sequential };

// Output choices (bits of CertOutFmts).
enum TOutFmt : unsigned { OutFmtSep = 1, OutFmtP12 = 2, OutFmtPwP12 = 4 };

int KeyBits(TPrivKeyType t);
// The OpenSSL names: "sha256", "sha3-256", "aes-128-cbc", ...
const char* DigestName(TDigest d);
const char* CipherName(TPrivKeyCipher c);  // nullptr for None

// The text written into the database and the progress message that closes a successful signing.
inline constexpr char16_t kDatabaseUpdated[] = u"Updated Own Certificate Authority database";
// The database of issued certificates in the work folder (serial numbers, subjects, files).
inline constexpr char16_t kDatabaseFile[] = u"OwnCertAuthority.db";
// The failure reported when OpenSSL cannot be loaded.
inline constexpr char16_t kNoOpenSSL[] = u"Can not initialize OpenSSL !";
// The prefix of the work files a signing leaves behind (certificate requests).
inline constexpr char16_t kWorkFilePrefix[] = u"OwnCA-";

// A file name made from a common name: "*" becomes "_", anything that could
// leave the folder or is not allowed in a Windows file name becomes "_".
std::u16string CertFileBase(std::u16string_view commonName);

struct TLoadedCA;

class TSslX509Certs {
 public:
  // LogOption is 0 for progress lines, 1 for failures.
  using TCertProgEvent = std::function<void(int logOption, const std::u16string& msg)>;

  TSslX509Certs();
  ~TSslX509Certs();
  TSslX509Certs(const TSslX509Certs&) = delete;
  TSslX509Certs& operator=(const TSslX509Certs&) = delete;

  TPrivKeyType PrivKeyType = TPrivKeyType::Rsa2048;
  TPrivKeyCipher PrivKeyCipher = TPrivKeyCipher::None;
  TDigest CertSignDigestType = TDigest::SHA256;
  TSerNumType CertSerNumType = TSerNumType::Random;
  unsigned CertOutFmts = 0;
  // The new key's pass phrase (PEM key files and PKCS#12 files); wiped after each operation.
  std::u16string PrivKeyPassword;

  std::u16string CertCommonName, CertOrganization, CertOrgUnit, CertAddress, CertLocality, CertState, CertCountry,
      CertContactEmail;
  int CertValidity = 366;  // days
  std::vector<std::u16string> CertSubAltNames;

  // Folder of the files written (with or without a trailing separator).
  std::u16string DirCertWork;
  std::u16string DirWellKnown;
  // Folders of the public web servers that are given the certificates made (none unless set).
  std::vector<std::u16string> DirPubWebCert;

  // The CA: its certificate file (PEM, DER or PKCS#12), its key file (PEM; empty
  // or the same file when the PKCS#12 holds the key) and the pass phrase.
  std::u16string CACertFile, CAPkeyFile, CAPkeyPw;

  TCertProgEvent OnCertProg;

  // Loads the CA; true when its certificate and private key were read and match.
  bool LoadOwnCA();
  bool CALoaded() const { return ca_ != nullptr; }
  // A short description of the loaded CA certificate (empty when none).
  std::u16string CertInfo() const;

  // A self-signed certificate; CA true makes a certificate authority. True on success.
  bool SelfSign(bool ca);
  // A server certificate signed by the loaded CA. True on success.
  bool OwnCASign();

  // Full paths of the files the last operation wrote.
  const std::vector<std::u16string>& WrittenFiles() const { return written_; }

  // For the fuzz target and tests: loads a CA from file contents.
  bool LoadOwnCAFromBytes(const std::string& certBytes, const std::string& keyBytes, const std::u16string& password);

 private:
  bool Make(bool selfSigned, bool ca);
  void Progress(const std::u16string& msg);
  void Failure(const std::u16string& msg);
  // Loads OpenSSL; reports kNoOpenSSL when it cannot be loaded.
  bool OpenSSLReady();
  void WipePasswords();

  std::unique_ptr<TLoadedCA> ca_;
  std::vector<std::u16string> written_;
};


}  // namespace vr::certs
