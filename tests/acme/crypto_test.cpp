// Base64url, the JWK and its thumbprint, RS256, keys and certificate requests.
// The random generator is watched through a random method of the test (an interface OpenSSL
// keeps for compatibility).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "acme/acme_crypto.hpp"
#include "acme_test_keys.hpp"
#include "self_signed_cert.hpp"

using namespace vr::acme;

namespace {

// RFC 7515 appendix A.2: the RSA key (n, e, d) and the RS256 signature of its example.
const char* kRfcN =
    "ofgWCuLjybRlzo0tZWJjNiuSfb4p4fAkd_wWJcyQoTbji9k0l8W26mPddxHmfHQp-Vaw-4qPCJrcS2mJPMEzP1Pt0Bm4d4QlL-yRT-SFd2lZS-pCgNMs"
    "D1W_YpRPEwOWvG6b32690r2jZ47soMZo9wGzjb_7OMg0LOL-bSf63kpaSHSXndS5z5rexMdbBYUsLA9e-KXBdQOS-UTo7WTBEMa2R2CapHg665xsmtdV"
    "MTBQY4uDZlxvb3qCo5ZwKh9kG4LT6_I5IhlJH7aGhyxXFvUK-DWNmoudF8NAco9_h9iaGNj8q2ethFkMLs91kzk2PAcDTW9gb54h4FRWyuXpoQ";
const char* kRfcD =
    "Eq5xpGnNCivDflJsRQBXHx1hdR1k6Ulwe2JZD50LpXyWPEAeP88vLNO97IjlA7_GQ5sLKMgvfTeXZx9SE-7YwVol2NXOoAJe46sui395IW_GO-pWJ1O0"
    "BkTGoVEn2bKVRUCgu-GjBVaYLU6f3l9kJfFNS3E0QbVdxzubSu3Mkqzjkn439X0M_V51gfpRLI9JYanrC4D4qAdGcopV_0ZHHzQlBjudU2QvXt4ehNYT"
    "CBr6XCLQUShb1juUO1ZdiYoFaFQT5Tw8bGUl_x_jTj3ccPDVZFD9pIuhLhBOneufuBiB4cS98l2SR_RQyGWSeWjnczT0QU91p1DhOVRuOopznQ";
const char* kRfcSigningInput =
    "eyJhbGciOiJSUzI1NiJ9.eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVlfQ";
const char* kRfcSignature =
    "cC4hiUPoj9Eetdgtv3hF80EGrhuB__dzERat0XF9g2VtQgr9PJbu3XOiZj5RZmh7AAuHIm4Bh-0Qc_lF5YKt_O8W2Fp5jujGbds9uJdbF9CUAr7t1dnZ"
    "cAcQjbKBYNX4BAynRFdiuB--f_nZLgrnbyTyWzO75vRK5h6xBArLIARNPvkSjtQBMHlb1L07Qe7K0GarZRmB_eSN9383LcOLn6_dO--xi12jzDwusC-e"
    "OkHWEsqtFZESc6BfI7noOPqvhJ1phCnvWh6IeYI2w9QOYEUipUTI8np6LbgGY9Fs98rqVt5AXLIhWkWywlVmtVrBp0igcN_IoypGlUPQGe77Rw";

TSigningKey KeyFromJwk(const char* n64, const char* e64, const char* d64) {
  auto bn = [](const char* s) {
    auto b = DecodeBase64URL(s);
    return BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr);
  };
  BIGNUM *n = bn(n64), *e = bn(e64), *d = bn(d64);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_KEYPAIR, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(n), BN_free(e), BN_free(d);
  return TSigningKey(key);
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vr::Exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(AcmeCrypto, Base64Url) {
  const struct {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {{{}, ""}, {{1, 0, 1}, "AQAB"}, {{0xfb}, "-w"}, {{0xfb, 0xff}, "-_8"}, {{0xff, 0xff, 0xfe, 0x01}, "___-AQ"}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64URL(c.bytes), c.text);
    EXPECT_EQ(DecodeBase64URL(c.text), c.bytes);
  }
}

TEST(AcmeCrypto, Rfc7638ThumbprintExample) {
  TPublicKey key;
  key.n = DecodeBase64URL(
      "0vx7agoebGcQSuuPiLJXZptN9nndrQmbXEps2aiAFbWhM78LhWx4cbbfAAtVT86zwu1RK7aPFFxuhDR1L6tSoc_BJECPebWKRXjBZCiFV4n3oknjhMs"
      "tn64tZ_2W-5JsGY4Hc5n9yBXArwl93lqt7_RN5w6Cf0h4QyQ5v-65YGjQR0_FDW2QvzqY368QQMicAtaSqzs8KJZgnYb9c7d0zgdAZHzu6qMQvRL5ha"
      "jrn1n91CbOpbISD08qNLyrdkt-bFTWhAI4vMQFh6WeZu0fM4lFd2NcRwr3XPksINHaQ-G_xBniIqbw0Ls1jF44-csFCur-kEgU8awapJzKnqDKgw");
  key.e = {1, 0, 1};
  EXPECT_EQ(vr::json::ToJSON(MakeJSONWebKey(key)).substr(0, 30), R"({"e":"AQAB","kty":"RSA","n":"0)");
  EXPECT_EQ(Thumbprint(key), "NzbLsXh8uDCcd-6MNwXF4W_7noWXFZAfHkxZsRGC9Xs");
  EXPECT_EQ(KeyAuthorization("tok", Thumbprint(key)), "tok.NzbLsXh8uDCcd-6MNwXF4W_7noWXFZAfHkxZsRGC9Xs");
  // The TXT value of dns-01: SHA-256 of "tok.tp", base64url without padding.
  EXPECT_EQ(DnsDigest("tok", "tp"), "WPik-pzTrF1UFg96_0ADYKOw5laDWW0iQ-5-aHmznpE");
}

TEST(AcmeCrypto, Rfc7515A2SignatureReproduced) {
  TSigningKey key = KeyFromJwk(kRfcN, "AQAB", kRfcD);
  ASSERT_TRUE(key.Valid());
  EXPECT_EQ(EncodeBase64URL(key.Sign(kRfcSigningInput)), kRfcSignature);
  EXPECT_EQ(EncodeBase64URL(key.PublicKey().n), kRfcN);
  EXPECT_EQ(key.PublicKey().e, (std::vector<uint8_t>{1, 0, 1}));
  TSigningKey none;
  EXPECT_EQ(ErrorOf([&] { none.Sign("x"); }), "Can't sign the request: no signing key");
}

TEST(AcmeKeys, GeneratedKeyPlainAndEncrypted) {
  const std::string& plain = testkeys::Plain2048();
  EXPECT_NE(plain.find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos);
  EXPECT_EQ(plain.find("ENCRYPTED"), std::string::npos);
  TSigningKey k = LoadPrivateKey(plain, TKeyType::ktAccount, {});
  EXPECT_EQ(k.Bits(), 2048);
  EXPECT_EQ(k.PublicKey().e, (std::vector<uint8_t>{1, 0, 1}));

  const std::string enc = GeneraRSAKey(u"s3cret", 1024);
  EXPECT_NE(enc.find("Proc-Type: 4,ENCRYPTED"), std::string::npos);
  EXPECT_NE(enc.find("DEK-Info: DES-EDE3-CBC,"), std::string::npos);
  int asked = 0;
  auto good = [&](TKeyType t, std::u16string& p) {
    ++asked;
    EXPECT_EQ(t, TKeyType::ktDomain);
    p = u"s3cret";
    return true;
  };
  EXPECT_TRUE(LoadPrivateKey(enc, TKeyType::ktDomain, good).Valid());
  EXPECT_EQ(asked, 1);
  auto wrong = [](TKeyType, std::u16string& p) {
    p = u"wrong";
    return true;
  };
  auto refuse = [](TKeyType, std::u16string& p) { return false; };
  EXPECT_EQ(ErrorOf([&] { LoadPrivateKey(enc, TKeyType::ktDomain, wrong); }), "Invalid Domain private key");
  EXPECT_EQ(ErrorOf([&] { LoadPrivateKey(enc, TKeyType::ktAccount, refuse); }), "Invalid Account private key");
  EXPECT_EQ(ErrorOf([&] { LoadPrivateKey(enc, TKeyType::ktAccount, {}); }), "Invalid Account private key");
  EXPECT_EQ(ErrorOf([&] { LoadPrivateKey("", TKeyType::ktAccount, {}); }), "Unabled to load Account private key");
  EXPECT_EQ(ErrorOf([&] { LoadPrivateKey("garbage", TKeyType::ktDomain, {}); }), "Invalid Domain private key");
}

TEST(AcmeKeys, CertificateRequestNamesAndKeySize) {
  TSigningKey key = LoadPrivateKey(testkeys::Plain4096(), TKeyType::ktDomain, {});
  TCertificateRequest r = CreateCSR(key, "example.test", {"www.example.test", "*.example.test", "example.test"});
  const unsigned char* p = r.der.data();
  X509_REQ* req = d2i_X509_REQ(nullptr, &p, static_cast<long>(r.der.size()));
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(X509_REQ_verify(req, key.Get()), 1);
  char cn[256] = {};
  X509_NAME_get_text_by_NID(X509_REQ_get_subject_name(req), NID_commonName, cn, sizeof cn);
  EXPECT_STREQ(cn, "example.test");
  STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(req);
  auto* gens = static_cast<GENERAL_NAMES*>(X509V3_get_d2i(exts, NID_subject_alt_name, nullptr, nullptr));
  ASSERT_NE(gens, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
    GENERAL_NAME* g = sk_GENERAL_NAME_value(gens, i);
    ASSERT_EQ(g->type, GEN_DNS);
    names.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(g->d.dNSName)), ASN1_STRING_length(g->d.dNSName));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"example.test", "www.example.test", "*.example.test"}));
  GENERAL_NAMES_free(gens);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  X509_REQ_free(req);
  EXPECT_EQ(r.domainKey.n, key.PublicKey().n);

  // Names that would change the request's meaning or are no DNS names are refused.
  for (const char* bad : {"a.test, DNS:evil.test", "a..test", "-a.test", "a_b.test", "", "*.*.test", "caf\xc3\xa9.test"})
    EXPECT_EQ(ErrorOf([&] { CreateCSR(key, "example.test", {bad}); }), "\"" + std::string(bad) + "\" is not a valid DNS name") << bad;
  EXPECT_EQ(ErrorOf([&] { CreateCSR(key, "bad name", {}); }), "\"bad name\" is not a valid DNS name");
  // The request's signature must be that of a 4096-bit key.
  TSigningKey small = LoadPrivateKey(testkeys::Plain2048(), TKeyType::ktDomain, {});
  EXPECT_EQ(ErrorOf([&] { CreateCSR(small, "example.test", {}); }), "Can't sign the Certificat Signing Request");
}

TEST(AcmeKeys, LoadCertificateCommonName) {
  const auto make = [](const char* cn, const char* san) { return testkeys::SelfSignedPem(cn, san); };
  EXPECT_EQ(LoadCertificate(make("example.test", nullptr)).commonName, "example.test");  // the last character kept
  EXPECT_EQ(LoadCertificate(make(nullptr, "DNS:first.test,DNS:second.test")).commonName, "first.test");
  EXPECT_EQ(LoadCertificate(make(nullptr, nullptr)).commonName, "");
  EXPECT_FALSE(LoadCertificate(make("a", nullptr)).der.empty());
  EXPECT_EQ(ErrorOf([] { LoadCertificate(""); }), "Unable to load certificate");
  EXPECT_EQ(ErrorOf([] { LoadCertificate("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"); }),
            "Invalid certificate");
}

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed at the end.
struct TSeedFolder {
  fs::path path;
  explicit TSeedFolder(const char* name) {
    path = fs::temp_directory_path() /
           (std::string("vr_seed_") + name + "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TSeedFolder() { fs::remove_all(path); }
  std::u16string Write(const std::string& name, size_t size, char fill) const {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + static_cast<unsigned char>(fill)) % 251);
    std::ofstream(path / name, std::ios::binary) << bytes;
    return (path / name).u16string();
  }
};

bool IsSliceOf(const std::vector<uint8_t>& bytes, const std::u16string& file) {
  std::ifstream in{fs::path(file), std::ios::binary};
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !bytes.empty() && all.find(std::string(bytes.begin(), bytes.end())) != std::string::npos;
}

// Records what reaches OpenSSL's random generator, and in which order.
struct TRandTrace {
  static inline int seededBytes = 0;
  static inline bool seededBeforeFirstUse = false;
  static inline bool used = false;
  static int Seed(const void*, int num) {
    if (!used) seededBeforeFirstUse = true;
    seededBytes += num;
    return 1;
  }
  static int Add(const void*, int num, double) { return Seed(nullptr, num); }
  static int Bytes(unsigned char* buf, int num) {
    used = true;
    return RAND_OpenSSL()->bytes(buf, num);
  }
  static int Status() { return 1; }
};

}  // namespace

// The file the bytes come from: the temporary folder first, then the Windows folder, then the
// program itself; a folder's small files do not count.
TEST(AcmeSeed, BytesComeFromTheFirstSourceWithALargeFile) {
  TSeedFolder temp("temp"), windows("windows"), empty("empty");
  const std::u16string tempFile = temp.Write("big.bin", 4000, 'T');
  const std::u16string windowsFile = windows.Write("big.bin", 3000, 'W');
  TSeedFolder small("small");
  small.Write("a.txt", 1024, 's');  // exactly 1024: not more than 1024
  small.Write("b.txt", 10, 's');
  // The program: the running one by default; a stand-in file here.
  ASSERT_TRUE(fs::is_regular_file(fs::path(DefaultSeedSources().programFile)));
  TSeedFolder programFolder("program");
  const std::u16string self = programFolder.Write("program.exe", 2000, 'P');
  struct Case {
    const char* what;
    TSeedSources sources;
    std::u16string expected;
  } cases[] = {
      {"temporary folder", {temp.path.u16string(), windows.path.u16string(), self}, tempFile},
      {"Windows folder when the temporary one has only small files", {small.path.u16string(), windows.path.u16string(), self}, windowsFile},
      {"Windows folder when TEMP is unset", {u"", windows.path.u16string(), self}, windowsFile},
      {"the program when both folders are empty", {empty.path.u16string(), empty.path.u16string(), self}, self},
      {"the program when the folders do not exist", {(temp.path / "no_such_folder").u16string(), u"", self}, self},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 5; ++round) {  // the counts and offsets are random
      TSeedBytes seed = SeedBytes(c.sources);
      EXPECT_EQ(seed.file, c.expected) << c.what;
      EXPECT_GE(seed.bytes.size(), 512u) << c.what;
      EXPECT_LE(seed.bytes.size(), 1023u) << c.what;
      EXPECT_TRUE(IsSliceOf(seed.bytes, seed.file)) << c.what;
    }
  }
  // An unreadable choice gives no bytes.
  EXPECT_TRUE(SeedBytes({u"", u"", (temp.path / "no_such_program").u16string()}).bytes.empty());
}

// A new key is made only after the generator was fed those bytes (on top of OpenSSL's own
// seeding): what reaches the generator is watched through a random method that passes every
// request on to OpenSSL's own.
TEST(AcmeSeed, KeyGenerationFeedsTheGeneratorFirst) {
  RAND_METHOD trace{TRandTrace::Seed, TRandTrace::Bytes, nullptr, TRandTrace::Add, TRandTrace::Bytes, TRandTrace::Status};
  ASSERT_EQ(RAND_set_rand_method(&trace), 1);
  TRandTrace::seededBytes = 0;
  TRandTrace::seededBeforeFirstUse = false;
  TRandTrace::used = false;
  const std::string pem = GeneraRSAKey(u"", 1024);
  RAND_set_rand_method(nullptr);
  EXPECT_NE(pem.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
  EXPECT_TRUE(TRandTrace::used);
  EXPECT_TRUE(TRandTrace::seededBeforeFirstUse);
  EXPECT_GE(TRandTrace::seededBytes, 512);
}
