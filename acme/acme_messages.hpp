// The ACME protocol messages (RFC 8555) as records of the JSON mapping.
// "8-bit" and UTF-8 members are std::string (the JSON value's bytes), UTF-16
// members std::u16string. Member names are matched case-insensitively on read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acme/json.hpp"

namespace vr::acme {

using vr::json::Fields;

// ---- received

struct TDirectoryMeta {
  // The directory's optional notes; none of the addresses that requests are sent to is in here.
  std::vector<std::string> caaIdentities;
  std::string termsOfService;
  std::string website;
};
// Each record has such an overload, found through the record type inside Fields, so it belongs in
// the record's namespace. A new member also needs its Field entry here, or the mapping does not
// know it.
inline void DescribeRecord(Fields<TDirectoryMeta>& f) {
  f.Name("TDirectoryMeta")
      .Field("caaIdentities", &TDirectoryMeta::caaIdentities)
      .Field("termsOfService", &TDirectoryMeta::termsOfService)
      .Field("website", &TDirectoryMeta::website);
}

// The server's list of entry addresses, from which a client learns where to send each kind of
// request.
struct TACMEDirectory {
  std::string keyChange;
  TDirectoryMeta meta;
  std::string newAccount;
  // The one UTF-16 address among UTF-8 ones, so it needs converting before it can go to code that
  // takes std::string.
  std::u16string newNonce;
  std::string newOrder;
  std::string revokeCert;
};
inline void DescribeRecord(Fields<TACMEDirectory>& f) {
  f.Name("TACMEDirectory")
      .Field("keyChange", &TACMEDirectory::keyChange)
      .Field("meta", &TACMEDirectory::meta)
      .Field("newAccount", &TACMEDirectory::newAccount)
      .Field("newNonce", &TACMEDirectory::newNonce)
      .Field("newOrder", &TACMEDirectory::newOrder)
      .Field("revokeCert", &TACMEDirectory::revokeCert);
}

// The same three values as TJSONWebKey but in another order, so this record is not the one to hash
// for a thumbprint.
struct TAccountKey {
  std::string kty, n, e;
};
inline void DescribeRecord(Fields<TAccountKey>& f) {
  f.Name("TAccountKey").Field("kty", &TAccountKey::kty).Field("n", &TAccountKey::n).Field("e", &TAccountKey::e);
}

// The server's view of an account. The values stay as text, dates included, so comparing times
// needs parsing first.
struct TACMEAccountInfo {
  std::string id;
  TAccountKey key;
  std::vector<std::string> contact;
  std::string agreement;
  std::string initialIp;
  std::string createdAt;
  std::string status;
};
inline void DescribeRecord(Fields<TACMEAccountInfo>& f) {
  f.Name("TACMEAccountInfo")
      .Field("id", &TACMEAccountInfo::id)
      .Field("key", &TACMEAccountInfo::key)
      .Field("contact", &TACMEAccountInfo::contact)
      .Field("agreement", &TACMEAccountInfo::agreement)
      .Field("initialIp", &TACMEAccountInfo::initialIp)
      .Field("createdAt", &TACMEAccountInfo::createdAt)
      .Field("status", &TACMEAccountInfo::status);
}

struct TACMEIdentifier {
  std::string type;
  // Holds the name itself, such as "example.com", when type is "dns".
  std::string value;  // UTF-8
};
inline void DescribeRecord(Fields<TACMEIdentifier>& f) {
  f.Name("TACMEIdentifier").Field("type", &TACMEIdentifier::type).Field("value", &TACMEIdentifier::value);
}

// Serves two answers at once: an order, or the problem document sent in its place. A filled type
// or detail points to the second case.
struct TACMEOrderInfo {
  std::string status, expires, notBefore, notAfter;
  std::vector<TACMEIdentifier> identifiers;
  // One address per authorization, each of which leads to a TACMEAuthorization.
  std::vector<std::string> authorizations;
  // Where the TACMEFinalizeOrder with the certificate request is posted once the authorizations
  // are valid.
  std::string finalize;
  // An address to download from, not the certificate's text; the server gives it once the
  // certificate is issued.
  std::string certificate;
  std::string type;    // a problem document's type
  std::string detail;  // a problem document's detail
};
inline void DescribeRecord(Fields<TACMEOrderInfo>& f) {
  f.Name("TACMEOrderInfo")
      .Field("status", &TACMEOrderInfo::status)
      .Field("expires", &TACMEOrderInfo::expires)
      .Field("notBefore", &TACMEOrderInfo::notBefore)
      .Field("notAfter", &TACMEOrderInfo::notAfter)
      .Field("identifiers", &TACMEOrderInfo::identifiers)
      .Field("authorizations", &TACMEOrderInfo::authorizations)
      .Field("finalize", &TACMEOrderInfo::finalize)
      .Field("certificate", &TACMEOrderInfo::certificate)
      .Field("type", &TACMEOrderInfo::type)
      .Field("detail", &TACMEOrderInfo::detail);
}

struct TChallengeError {
  std::u16string type, detail;
  // Starts at 0, which is no HTTP status, so a record without an error is recognisable.
  int32_t status = 0;
};
inline void DescribeRecord(Fields<TChallengeError>& f) {
  f.Name("TChallengeError")
      .Field("type", &TChallengeError::type)
      .Field("detail", &TChallengeError::detail)
      .Field("status", &TChallengeError::status);
}

struct TValidationRecord {
  std::u16string url, hostname;
};
inline void DescribeRecord(Fields<TValidationRecord>& f) {
  f.Name("TValidationRecord").Field("url", &TValidationRecord::url).Field("hostname", &TValidationRecord::hostname);
}

// One way of proving control of a name. Its token is joined with the account key's thumbprint by
// KeyAuthorization, or hashed by DnsDigest for a DNS record.
struct TACMEChallenge {
  std::string type, status;
  TChallengeError error;
  std::string url, token;
  // Spelled with a capital, unlike the protocol's "validationRecord"; reading works because names
  // are matched without regard to case.
  std::vector<TValidationRecord> ValidationRecord;
};
inline void DescribeRecord(Fields<TACMEChallenge>& f) {
  f.Name("TACMEChallenge")
      .Field("type", &TACMEChallenge::type)
      .Field("status", &TACMEChallenge::status)
      .Field("error", &TACMEChallenge::error)
      .Field("url", &TACMEChallenge::url)
      .Field("token", &TACMEChallenge::token)
      .Field("ValidationRecord", &TACMEChallenge::ValidationRecord);
}

// The state of one name in an order. Its challenges are alternatives, and one that succeeds is
// enough.
struct TACMEAuthorization {
  TACMEIdentifier identifier;
  std::string status, expires;
  std::vector<TACMEChallenge> challenges;
  // For a wildcard order the server gives the identifier without its "*." and sets this flag. It
  // is left out otherwise, so false has to be the default.
  bool wildcard = false;
};
inline void DescribeRecord(Fields<TACMEAuthorization>& f) {
  f.Name("TACMEAuthorization")
      .Field("identifier", &TACMEAuthorization::identifier)
      .Field("status", &TACMEAuthorization::status)
      .Field("expires", &TACMEAuthorization::expires)
      .Field("challenges", &TACMEAuthorization::challenges)
      .Field("wildcard", &TACMEAuthorization::wildcard);
}

struct TACMEForbidden {
  std::u16string detail;
};
inline void DescribeRecord(Fields<TACMEForbidden>& f) { f.Name("TACMEForbidden").Field("detail", &TACMEForbidden::detail); }

// A problem document (RFC 7807), read from any answer that is not a success.
struct TACMEProblem {
  // An identifier for programs to compare, kept as plain bytes, while detail is text for people
  // and is held as UTF-16.
  std::string type;
  std::u16string detail;
  int32_t status = 0;
};
inline void DescribeRecord(Fields<TACMEProblem>& f) {
  f.Name("TACMEProblem").Field("type", &TACMEProblem::type).Field("detail", &TACMEProblem::detail).Field("status", &TACMEProblem::status);
}

// ---- sent

struct TACMENewAccount {
  std::vector<std::string> contact;  // UTF-8
  // Agreement is the default, so a caller that has not obtained it must set this to false before
  // sending.
  bool termsOfServiceAgreed = true;
};
inline void DescribeRecord(Fields<TACMENewAccount>& f) {
  f.Name("TACMENewAccount")
      .Field("contact", &TACMENewAccount::contact)
      .Field("termsOfServiceAgreed", &TACMENewAccount::termsOfServiceAgreed);
}

struct TACMENewOrder {
  // One entry per name; these should be the same names that CreateCSR later puts in the request,
  // since the server compares the two.
  std::vector<TACMEIdentifier> identifiers;
};
inline void DescribeRecord(Fields<TACMENewOrder>& f) { f.Name("TACMENewOrder").Field("identifiers", &TACMENewOrder::identifiers); }

// The answer to a challenge. RFC 8555 section 7.5.1 asks for an empty object,
// so nothing is written into it.
struct TACMEChallengeAnswer {};
inline void DescribeRecord(Fields<TACMEChallengeAnswer>& f) { f.Name("TACMEChallengeAnswer"); }

struct TACMEFinalizeOrder {
  // The base64url form of TCertificateRequest::der, not PEM text.
  std::string csr;
};
inline void DescribeRecord(Fields<TACMEFinalizeOrder>& f) { f.Name("TACMEFinalizeOrder").Field("csr", &TACMEFinalizeOrder::csr); }

struct TACMERevoke {
  // The certificate's DER bytes in base64url, as with TLoadedCertificate::der passed through
  // EncodeBase64URL.
  std::string certificate;
  // A revocation reason code; 0 stands for unspecified.
  int32_t reason = 0;
};
inline void DescribeRecord(Fields<TACMERevoke>& f) {
  f.Name("TACMERevoke").Field("certificate", &TACMERevoke::certificate).Field("reason", &TACMERevoke::reason);
}

// ---- signing

struct TJSONWebKey {
  std::string e, kty, n;  // this order is the RFC 7638 form
};
// The fields are listed in alphabetical order, as the thumbprint needs. Reordering them or adding
// one would change the text that Thumbprint hashes, and so the challenge answers.
inline void DescribeRecord(Fields<TJSONWebKey>& f) {
  f.Name("TJSONWebKey").Field("e", &TJSONWebKey::e).Field("kty", &TJSONWebKey::kty).Field("n", &TJSONWebKey::n);
}

// Protected header for requests sent before the account has an address, such as its creation: the
// whole public key goes along so the server can check the signature.
struct TJKSProtection {
  std::string url, alg;
  TJSONWebKey jwk;
  // Good for a single request: the server refuses a nonce it has already seen, so a repeat needs a
  // new one and a new signature.
  std::string nonce;
};
inline void DescribeRecord(Fields<TJKSProtection>& f) {
  f.Name("TJKSProtection")
      .Field("url", &TJKSProtection::url)
      .Field("alg", &TJKSProtection::alg)
      .Field("jwk", &TJKSProtection::jwk)
      .Field("nonce", &TJKSProtection::nonce);
}

// Protected header for requests of an existing account: kid holds the account's address in place
// of the key. A header carries either kid or jwk, not both.
struct TKIDProtection {
  std::string url, alg, kid, nonce;
};
inline void DescribeRecord(Fields<TKIDProtection>& f) {
  f.Name("TKIDProtection")
      .Field("url", &TKIDProtection::url)
      .Field("alg", &TKIDProtection::alg)
      .Field("kid", &TKIDProtection::kid)
      .Field("nonce", &TKIDProtection::nonce);
}

// The signed envelope. All three members are base64url text, and the signature covers the first
// two joined by a dot, so they must be sent exactly as they were signed.
struct TJOSERequest {
  std::string protected_, payload, signature;
};
inline void DescribeRecord(Fields<TJOSERequest>& f) {
  // "protected" is a C++ keyword, so the member has an underscore and the third argument supplies
  // the JSON name.
  f.Name("TJOSERequest")
      .Field("protected_", &TJOSERequest::protected_, "protected")
      .Field("payload", &TJOSERequest::payload)
      .Field("signature", &TJOSERequest::signature);
}

// An RSA public key as big-endian unsigned bytes.
struct TPublicKey {
  // The modulus comes first, and PublicKey() fills the record by position. Swapping the two would
  // compile and yield a wrong key.
  std::vector<uint8_t> n, e;
};
inline void DescribeRecord(Fields<TPublicKey>& f) { f.Name("TPublicKey").Field("n", &TPublicKey::n).Field("e", &TPublicKey::e); }

}  // namespace vr::acme
