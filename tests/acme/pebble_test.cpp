// The ACME client against a real ACME CA: Pebble and pebble-challtestsrv on
// 127.0.0.1, reached over TLS verified against a root made by the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "acme/acme_crypto.hpp"
#include "acme/acme_messages.hpp"
#include "acme/json.hpp"
#include "platform/strings.hpp"
#include "support/acme_order.hpp"
#include "support/pebble_env.hpp"

using namespace acmetest;
using namespace vr::acme;

namespace {

// Runs complete certificate orders, and a revocation, against a Pebble server and checks the
// results from outside the client. Each test calls StartPebble first, since it fills env_ and
// opts_, on which the helpers and RunOrder depend. A test then adjusts opts_ and judges the
// OrderResult by ok, timedOut and the number of errors reported. Certificates are examined with
// openssl, while revocation status and account contacts are asked of Pebble itself. The key files
// lie in the environment's directory, so successive orders of one test name the same account and
// domain key files.
class PebbleTest : public ::testing::Test {
 protected:
  void StartPebble(const PebbleOptions& po = {}) {
    httpPort_ = FreePort();
    std::string error;
    // ASSERT_TRUE returns from the enclosing function, which must therefore stay void; on failure
    // none of the options below are set. The port goes to Pebble's environment as well as to the
    // options, because both sides must agree on it for http-01.
    ASSERT_TRUE(env_.Start(httpPort_, error, po)) << error;
    opts_.directory = env_.directory;
    opts_.caRoot = env_.tlsRoot;
    opts_.httpPort = httpPort_;
    opts_.dnsSetTxtURL = env_.setTxtURL;
    opts_.accountKeyFile = env_.dir + "/account.key";
    opts_.domainKeyFile = env_.dir + "/domain.key";
    opts_.outDir = env_.dir;
    opts_.contact = "admin@vantorel.test";
  }

  // Pebble's CA root and intermediate (its management interface), and `openssl verify` of a certificate file.
  std::string Verify(const std::string& certPath) {
    std::string out;
    const std::string curl = "curl -sS --max-time 10 --cacert " + env_.tlsRoot + " ";
    // Fetched on each call because Pebble makes a new root and intermediate at every start. The
    // file given to --cacert only vouches for this HTTPS interface and is not the root that issued
    // the certificate.
    EXPECT_EQ(RunCommand(curl + env_.management + "/roots/0 -o " + env_.dir + "/ca-root.pem", &out), 0) << out;
    EXPECT_EQ(RunCommand(curl + env_.management + "/intermediates/0 -o " + env_.dir + "/ca-int.pem", &out), 0) << out;
    // Trust comes from the root alone; -untrusted merely offers the intermediate as a link in the
    // chain. The exit code is not looked at here, since callers compare the output with the path
    // followed by ": OK".
    RunCommand("openssl verify -CAfile " + env_.dir + "/ca-root.pem -untrusted " + env_.dir + "/ca-int.pem " + certPath, &out);
    return out;
  }

  std::string CertText(const std::string& certPath) {
    std::string out;
    RunCommand("openssl x509 -noout -text -in " + certPath, &out);
    return out;
  }

  std::string Serial(const std::string& certPath) {
    std::string out;
    RunCommand("openssl x509 -noout -serial -in " + certPath, &out);
    // openssl prints a line such as serial=0A1B, which becomes 0a1b, the form put into the status
    // URL. If there is no equals sign, npos + 1 wraps to 0 and the whole output is kept.
    return vr::AsciiLowerCase(std::string(vr::TrimCtl(out.substr(out.find('=') + 1))));
  }

  // The contact list Pebble holds for the account of the account key file, as JSON: asked
  // with a new-account request that only returns an existing account (RFC 8555 7.3.1).
  std::string AccountContact() {
    THttpSettings settings;
    settings.caRootFile = vr::Utf8ToUtf16(env_.tlsRoot);
    auto http = CreateDefaultHttpClient(settings);
    TACMEDirectory directory;
    vr::json::FromJSON(http->Get(env_.directory).body, directory);
    // The nonce serves a single request that is not retried, so a caller needs a Pebble that does
    // not reject valid nonces at random.
    const std::string nonce = http->Head(vr::Utf16ToUtf8(directory.newNonce)).Header("Replay-Nonce");
    TSigningKey key = LoadPrivateKey(ReadFile(opts_.accountKeyFile), TKeyType::ktAccount, {});
    // The header carries the public key itself, because a new-account request cannot refer to an
    // account URL yet. Its URL must be the address that is posted to, or the server refuses the
    // request.
    TJKSProtection header{directory.newAccount, "RS256", MakeJSONWebKey(key.PublicKey()), nonce};
    TJOSERequest request;
    request.protected_ = EncodeBase64URL(vr::json::ToJSON(header));
    request.payload = EncodeBase64URL(std::string_view(R"({"onlyReturnExisting":true})"));
    // The signature covers the two encoded strings joined by a dot, exactly as they are sent.
    // Encoding either of them again after signing could change the bytes and invalidate it.
    request.signature = EncodeBase64URL(key.Sign(request.protected_ + "." + request.payload));
    const THttpResponse answer = http->Post(directory.newAccount, vr::json::ToJSON(request));
    // 200 means that the account already existed; a newly created one would be answered with 201.
    EXPECT_EQ(answer.status, 200) << answer.body;
    TACMEAccountInfo info;
    vr::json::FromJSON(answer.body, info);
    return vr::json::ToJSON(info.contact);
  }

  PebbleEnv env_;
  OrderOptions opts_;
  int httpPort_ = 0;
};

}  // namespace

TEST_F(PebbleTest, Http01CertificateForDomainAndOtherName) {
  StartPebble();
  opts_.domain = "vantorel.test";
  opts_.sans = {"www.vantorel.test"};
  OrderResult r = RunOrder(opts_);
  ASSERT_TRUE(r.ok) << r.error << (r.timedOut ? " (timed out)" : "");
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(Verify(r.certificatePath), r.certificatePath + ": OK\n");
  const std::string text = CertText(r.certificatePath);
  EXPECT_NE(text.find("DNS:vantorel.test"), std::string::npos) << text;
  EXPECT_NE(text.find("DNS:www.vantorel.test"), std::string::npos) << text;
  // The certificate's key is the domain key.
  TSigningKey domainKey = LoadPrivateKey(ReadFile(opts_.domainKeyFile), TKeyType::ktDomain, {});
  // Both commands print the RSA modulus in the same form, so equal text shows that the certificate
  // was issued for the key in the domain key file.
  std::string certModulus, keyModulus;
  RunCommand("openssl x509 -noout -modulus -in " + r.certificatePath, &certModulus);
  RunCommand("openssl rsa -noout -modulus -in " + opts_.domainKeyFile, &keyModulus);
  EXPECT_EQ(certModulus, keyModulus);
  EXPECT_EQ(domainKey.Bits(), 4096);
}

TEST_F(PebbleTest, Dns01WildcardThenRevoked) {
  StartPebble();
  opts_.domain = "*.vantorel.test";
  // A wildcard name can be validated only through DNS, so the http-01 challenge would not do here.
  opts_.challenge = "dns-01";
  OrderResult r = RunOrder(opts_);
  ASSERT_TRUE(r.ok) << r.error << (r.timedOut ? " (timed out)" : "");
  EXPECT_EQ(Verify(r.certificatePath), r.certificatePath + ": OK\n");
  EXPECT_NE(CertText(r.certificatePath).find("DNS:*.vantorel.test"), std::string::npos);

  OrderResult revoked = RunRevoke(opts_, r.certificate, 1);
  EXPECT_TRUE(revoked.ok) << revoked.error;
  EXPECT_EQ(revoked.errors, 0);
  std::string status;
  // Asks Pebble's management interface, so the check rests on what the CA recorded and not on the
  // client's own report.
  RunCommand("curl -sS --max-time 10 --cacert " + env_.tlsRoot + " " + env_.management + "/cert-status-by-serial/" +
                 Serial(r.certificatePath),
             &status);
  EXPECT_NE(status.find("Revoked"), std::string::npos) << status;
  // A second revocation is refused, and that refusal is reported once.
  OrderResult again = RunRevoke(opts_, r.certificate, 1);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.errors, 1);
  EXPECT_FALSE(again.error.empty());
}

TEST_F(PebbleTest, AContactChangedForAnExistingAccountIsUpdated) {
  StartPebble({.noNonceRejection = true});  // the test's own request is not tried again
  opts_.domain = "contact.vantorel.test";
  opts_.contact = "first@vantorel.test";
  OrderResult r = RunOrder(opts_);
  ASSERT_TRUE(r.ok) << r.error << (r.timedOut ? " (timed out)" : "");
  // Read back from the server by a separate signed request, because a successful order alone would
  // not show which contact the account holds.
  EXPECT_EQ(AccountContact(), R"(["mailto:first@vantorel.test"])");
  // The same account key with another contact: the account exists, its contact is replaced.
  opts_.contact = "second@vantorel.test";
  r = RunOrder(opts_);
  ASSERT_TRUE(r.ok) << r.error << (r.timedOut ? " (timed out)" : "");
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(AccountContact(), R"(["mailto:second@vantorel.test"])");
}

TEST_F(PebbleTest, TwentyOrdersInARowAtDefaultNonceRejection) {
  StartPebble();
  for (int i = 0; i < 20; ++i) {
    opts_.domain = "n" + std::to_string(i % 4) + ".vantorel.test";  // names repeat: authorizations are reused
    OrderResult r = RunOrder(opts_);
    ASSERT_TRUE(r.ok) << "order " << i << ": " << r.error << (r.timedOut ? " (timed out)" : "");
    // Pebble by default refuses a share of valid nonces, and twenty orders make it likely that
    // some are met. Zero errors means that such refusals were overcome without being reported.
    ASSERT_EQ(r.errors, 0);
  }
}

TEST_F(PebbleTest, WrongKeyAuthorizationEndsInOneError) {
  StartPebble();
  opts_.domain = "wrong.vantorel.test";
  opts_.wrongKeyAuthorization = true;
  OrderResult r = RunOrder(opts_);
  EXPECT_FALSE(r.ok);
  // A failed validation must end the order by itself; running into the time limit would also leave
  // ok false but would hide the cause.
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.errors, 1);
  EXPECT_NE(r.error.find("[wrong.vantorel.test]"), std::string::npos) << r.error;
}

TEST_F(PebbleTest, UntrustedRootAndUnreachableDirectoryEndInOneError) {
  StartPebble();
  opts_.domain = "vantorel.test";
  // Each case works on its own copy of opts_, so one broken setting does not carry over to the
  // next.
  OrderOptions untrusted = opts_;
  std::string out;
  ASSERT_EQ(RunCommand("cd " + env_.dir + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other-root.pem"
                       " -days 1 -subj '/CN=Another root'", &out), 0) << out;
  untrusted.caRoot = env_.dir + "/other-root.pem";  // a root that did not sign Pebble's certificate
  OrderResult r = RunOrder(untrusted);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.errors, 1);
  EXPECT_NE(r.error.find("failed"), std::string::npos) << r.error;

  OrderOptions unreachable = opts_;
  // A newly found free port on which this test starts no server, so the connection itself should
  // fail.
  unreachable.directory = "https://localhost:" + std::to_string(FreePort()) + "/dir";
  r = RunOrder(unreachable);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.errors, 1);

  OrderOptions wrongHost = opts_;  // the certificate names localhost, not the address
  // Root and port remain correct, so the refusal has to come from comparing the host name with the
  // certificate.
  wrongHost.directory = vr::ReplaceAll(opts_.directory, "localhost", "127.0.0.1");
  r = RunOrder(wrongHost);
  EXPECT_EQ(r.errors, 1);
  EXPECT_FALSE(r.ok);
}
