// TExecuteACME against a scripted certificate authority behind the HTTP port:
// the paths of the order state machine, the checks, the request bodies, nonce
// retries and the component's life time; and once over the platform's HTTP
// client (libcurl, or WinHTTP on Windows) to a loopback server, for what an
// authority receives. The real CA runs in pebble_test.cpp; the scripted one
// reaches the answers Pebble does not give on demand.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "acme/execute_acme.hpp"
#include "self_signed_cert.hpp"
#include "support/loopback_server.hpp"
#include "platform/strings.hpp"

using namespace vr::acme;
using vr::U16;

namespace {

// One POST as the authority saw it: the protected header and the payload decoded from Base64URL,
// and raw, the body as it was sent.
struct Posted {
  std::string url, protectedJson, payload, raw;
};

// A scripted authority: answers by URL; records what was posted.
struct FakeCA {
  // Handle runs on the component's worker while the test reads the records, so both take this
  // lock. It is not recursive: PostsTo must not be called while holding it.
  std::mutex mutex;
  std::map<std::string, THttpResponse> answers;  // POST answers by URL
  std::vector<Posted> posts;
  int nonce = 0;
  // The nonce of the latest answer that carried one; a request using another one is noted in
  // staleNonces.
  std::string lastNonce;
  int rejectNonces = 0;      // the next POSTs refused with badNonce
  int delayMs = 0;           // every request takes this long
  // Atomic because it is counted before the lock is taken and tests read it without the lock.
  std::atomic<int> requests{0};
  std::vector<std::string> staleNonces;  // nonces sent that were not the last issued

  // The default account is new (201) and already has the contact the fixture uses, so tests that
  // do not script this URL see no contact update.
  FakeCA() {
    answers["https://ca.test/new-acct"] = {201, R"({"status":"valid","contact":["mailto:me@vantorel.test"]})",
                                           {{"Location", "https://ca.test/acct/1"}}};
  }
  // Gives "nonce1", "nonce2" and so on; Handle calls it with the lock held.
  std::string NextNonce() { return lastNonce = "nonce" + std::to_string(++nonce); }

  // Order matters here: the POST is decoded and recorded first, then possibly refused for its
  // nonce, and only then matched with the scripted answers. So refused attempts count in posts
  // too.
  THttpResponse Handle(const std::string& method, const std::string& url, std::string_view body) {
    ++requests;
    // Sleeps before taking the lock, so that a slow request does not block a test that reads the
    // records.
    if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    std::lock_guard<std::mutex> lock(mutex);
    THttpResponse r;
    if (method == "GET" && url == "https://ca.test/dir") {
      r.status = 200;
      r.body = R"({"newNonce":"https://ca.test/nonce","newAccount":"https://ca.test/new-acct","newOrder":"https://ca.test/new-order",)"
               R"("revokeCert":"https://ca.test/revoke","meta":{"caaIdentities":["ca.test"],"termsOfService":"x"}})";
      return r;
    }
    if (method == "HEAD" && url == "https://ca.test/nonce") {
      r.status = 200;
      r.headers.push_back({"Replay-Nonce", NextNonce()});
      return r;
    }
    if (method != "POST") {
      r.status = 404;
      return r;
    }
    TJOSERequest req;
    vr::json::FromJSON(body, req);
    auto text = [](const std::string& b64) {
      auto b = DecodeBase64URL(b64);
      return std::string(b.begin(), b.end());
    };
    Posted p{url, text(req.protected_), text(req.payload), std::string(body)};
    TKIDProtection hdr;
    vr::json::FromJSON(p.protectedJson, hdr);
    // A stale nonce is noted, not refused. Tests expect this list to stay empty, which shows that
    // the client took its nonce from the latest answer.
    if (hdr.nonce != lastNonce) staleNonces.push_back(hdr.nonce);
    posts.push_back(p);
    if (rejectNonces > 0) {
      --rejectNonces;
      r.status = 400;
      r.body = R"({"type":"urn:ietf:params:acme:error:badNonce","detail":"JWS has an invalid anti-replay nonce","status":400})";
      // The refusal brings a fresh nonce, which the client needs for its retry.
      r.headers.push_back({"Replay-Nonce", NextNonce()});
      return r;
    }
    auto it = answers.find(url);
    // A URL no test scripted gets a problem document, so an unexpected request shows up as the
    // error "no such thing".
    if (it == answers.end()) {
      r.status = 404;
      r.body = R"({"type":"urn:ietf:params:acme:error:malformed","detail":"no such thing","status":404})";
    } else {
      // A copy, so the nonce header added below does not pile up in the scripted answer when it is
      // used again.
      r = it->second;
    }
    r.headers.push_back({"Replay-Nonce", NextNonce()});
    return r;
  }

  // Returns copies in the order they were posted, so the result can be examined without the lock.
  std::vector<Posted> PostsTo(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Posted> out;
    for (const auto& p : posts)
      if (p.url == url) out.push_back(p);
    return out;
  }
};

// Forwards the component's HTTP calls to the shared authority. Each client holds a reference to
// it, which lets a test tell from the use count when the last client is gone.
class FakeHttp : public IHttpClient {
 public:
  explicit FakeHttp(std::shared_ptr<FakeCA> ca) : ca_(std::move(ca)) {}
  THttpResponse Get(const std::string& url) override { return ca_->Handle("GET", url, {}); }
  THttpResponse Head(const std::string& url) override { return ca_->Handle("HEAD", url, {}); }
  THttpResponse Post(const std::string& url, std::string_view body) override { return ca_->Handle("POST", url, body); }

 private:
  std::shared_ptr<FakeCA> ca_;
};

// The component works on a worker thread and queues its events in the dispatcher; Pump runs them
// on the test's thread. The handlers store what they get in the members below, and those for an
// error, for done and for a certificate set finished_. A test that runs a second operation must
// reset finished_ first, or Pump would not wait for the new event.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acme_ = std::make_unique<TExecuteACME>(dispatcher_);
    acme_->SetDirectory(u"https://ca.test/dir");
    // Captures the authority itself and not the fixture, so a client made for a worker that
    // outlives the component still has something to talk to.
    acme_->HttpClientFactory = [ca = ca_](const THttpSettings&) { return std::make_unique<FakeHttp>(ca); };
    acme_->DomainName = u"vantorel.test";
    acme_->ContactEmail = u"me@vantorel.test";
    // The account key has 2048 bits and the domain key 4096. The sizes are not interchangeable:
    // KeyProblemsReportedAtConstruction shows a 2048-bit domain key being refused.
    acme_->AccountKey = SplitLines(U16(testkeys::Plain2048()));
    acme_->DomainKey = SplitLines(U16(testkeys::Plain4096()));
    acme_->OnError = [this](TExecuteACME&, const std::u16string& e) {
      errors_.push_back(vr::Utf16ToUtf8(e));
      finished_ = true;
    };
    acme_->OnDone = [this](TExecuteACME&) {
      ++done_;
      finished_ = true;
    };
    acme_->OnCertificate = [this](TExecuteACME&, const TStringList& c) {
      certificate_ = c;
      finished_ = true;
    };
    // Being offered a challenge does not end the operation, so finished_ stays as it is. Setting
    // processed tells the component that the answer is in place and the authority can be told.
    acme_->OnHttpChallenge = [this](TExecuteACME&, const std::u16string& domain, const std::u16string& token,
                                    const std::u16string& thumbprint, bool& processed) {
      httpChallenges_.push_back(vr::Utf16ToUtf8(domain + u" " + token + u"." + thumbprint));
      processed = true;
    };
  }

  // Runs the GUI side until the operation's last event and the end of its worker.
  void Pump() {
    // The limit of 20 seconds makes a lost event fail the test instead of hanging it.
    ASSERT_TRUE(dispatcher_->PumpUntil([&] { return finished_; }, std::chrono::seconds(20))) << "no final event";
    // The final event can run before its worker has ended. Waiting for the worker and then
    // emptying the queue lets a second, wrong final event show up in errors_ or done_.
    ASSERT_TRUE(dispatcher_->PumpUntil([&] { return acme_->ActiveRequests() == 0; }, std::chrono::seconds(20)));
    dispatcher_->ProcessPending();
  }

  // Replaces whatever was scripted for the URL, headers included; a Location has to be passed
  // again each time.
  void Answer(const std::string& url, int status, const std::string& body, std::vector<std::pair<std::string, std::string>> h = {}) {
    ca_->answers[url] = THttpResponse{status, body, std::move(h)};
  }

  // Scripts a new order with one authorization. The challenges text is pasted in as raw JSON just
  // before the closing brace, so a caller can add further members after the array, as
  // NoUsableChallenge does.
  void PendingOrder(const std::string& challenges) {
    Answer("https://ca.test/new-order", 201,
           R"({"status":"pending","authorizations":["https://ca.test/authz/1"],"finalize":"https://ca.test/finalize/1"})",
           {{"Location", "https://ca.test/order/1"}});
    Answer("https://ca.test/authz/1", 200,
           R"({"identifier":{"type":"dns","value":"vantorel.test"},"status":"pending","challenges":)" + challenges + "}");
  }

  std::shared_ptr<TQueueDispatcher> dispatcher_ = std::make_shared<TQueueDispatcher>();
  std::shared_ptr<FakeCA> ca_ = std::make_shared<FakeCA>();
  // Declared after the dispatcher and the authority, so it is destroyed before the fixture lets go
  // of them.
  std::unique_ptr<TExecuteACME> acme_;
  std::vector<std::string> errors_;
  std::vector<std::string> httpChallenges_;
  TStringList certificate_;
  int done_ = 0;
  bool finished_ = false;
};

}  // namespace

// These checks run in the calling thread: the error is there when the call returns, without Pump,
// and the call returns null. The request count at the end shows that the authority was not
// contacted.
TEST_F(ClientTest, ChecksFailAtOnceWithoutAThread) {
  // With no DNS handler set either, nothing could answer a challenge.
  acme_->OnHttpChallenge = nullptr;
  EXPECT_EQ(acme_->RegisterDomain(), nullptr);
  EXPECT_EQ(errors_, std::vector<std::string>{"Challenge events are not defined"});
  EXPECT_EQ(acme_->ActiveRequests(), 0);
  errors_.clear();
  acme_->OnHttpChallenge = [](TExecuteACME&, const std::u16string&, const std::u16string&, const std::u16string&, bool&) {};
  EXPECT_EQ(acme_->FinalizeDomain(), nullptr);
  EXPECT_EQ(errors_, std::vector<std::string>{"No OrderURL, call RegisterDomain first"});
  errors_.clear();
  // A directory of blanks counts as none.
  acme_->SetDirectory(u"  ");
  acme_->RegisterDomain();
  EXPECT_EQ(errors_, std::vector<std::string>{"Specify a Directory URL or an Environment"});
  EXPECT_EQ(acme_->Environment(), TEnvironment::Custom);
  // Directory and environment follow each other: choosing an environment sets its URL, and setting
  // a known URL selects its environment.
  acme_->SetEnvironment(TEnvironment::ProductionV2);
  EXPECT_EQ(acme_->Directory(), kProductionV2Directory);
  acme_->SetDirectory(kStagingV2Directory);
  EXPECT_EQ(acme_->Environment(), TEnvironment::StagingV2);
  // Without OnError the check raises.
  acme_->OnError = nullptr;
  acme_->DomainName.clear();
  try {
    acme_->RegisterDomain();
    FAIL() << "no error raised";
  } catch (const EACMEError& e) {
    EXPECT_STREQ(e.what(), "DomainName is not defined");
  }
  EXPECT_EQ(ca_->requests, 0);
}

// Follows a registration from the account to the answered challenge and checks each body on the
// way. Two challenges are offered, but only the HTTP handler is set, so the DNS one must be left
// alone.
TEST_F(ClientTest, RegisterOffersTheChallengeAndAnswersWithAnEmptyObject) {
  PendingOrder(R"([{"type":"http-01","status":"pending","url":"https://ca.test/chall/1","token":"tok1"},)"
               R"({"type":"dns-01","status":"pending","url":"https://ca.test/chall/2","token":"tok2"}])");
  Answer("https://ca.test/chall/1", 200, R"({"type":"http-01","status":"processing","token":"tok1"})");
  acme_->SubjectAltNames = {u"www.vantorel.test"};
  ASSERT_NE(acme_->RegisterDomain(), nullptr);
  Pump();
  EXPECT_TRUE(errors_.empty()) << errors_[0];
  EXPECT_EQ(done_, 1);
  // Registration ends while the order is still pending; the stored order URL is what
  // FinalizeDomain needs later.
  EXPECT_EQ(acme_->OrderStatus(), TACMEOrderStatus::osPending);
  EXPECT_EQ(acme_->OrderURL, u"https://ca.test/order/1");
  // The handler gets the two parts of the key authorization, the token and the thumbprint of the
  // account's public key, which the fixture joins with a dot.
  const std::string thumbprint = Thumbprint(LoadPrivateKey(testkeys::Plain2048(), TKeyType::ktAccount, {}).PublicKey());
  EXPECT_EQ(httpChallenges_, std::vector<std::string>{"vantorel.test tok1." + thumbprint});

  auto answered = ca_->PostsTo("https://ca.test/chall/1");
  ASSERT_EQ(answered.size(), 1u);
  // An empty object tells the authority to start validating. An empty payload would merely read
  // the challenge.
  EXPECT_EQ(answered[0].payload, "{}");
  EXPECT_TRUE(ca_->PostsTo("https://ca.test/chall/2").empty());  // no DNS handler: not answered
  // The account: signed with the key itself, contact and terms.
  auto account = ca_->PostsTo("https://ca.test/new-acct");
  ASSERT_EQ(account.size(), 1u);
  EXPECT_EQ(account[0].payload, R"({"contact":["mailto:me@vantorel.test"],"termsOfServiceAgreed":true})");
  // The account has no URL yet, so this request carries the public key itself. Its members stand
  // in the order e, kty, n.
  EXPECT_NE(account[0].protectedJson.find(R"("alg":"RS256","jwk":{"e":"AQAB","kty":"RSA","n":")"), std::string::npos);
  // The order: the domain first, then the other names.
  auto order = ca_->PostsTo("https://ca.test/new-order");
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0].payload,
            R"({"identifiers":[{"type":"dns","value":"vantorel.test"},{"type":"dns","value":"www.vantorel.test"}]})");
  // From here on the account is named by the URL from its Location header, not by the key.
  EXPECT_NE(order[0].protectedJson.find(R"("kid":"https://ca.test/acct/1")"), std::string::npos);
  // A POST-as-GET has the three members, the payload an empty JSON string.
  auto authz = ca_->PostsTo("https://ca.test/authz/1");
  ASSERT_EQ(authz.size(), 1u);
  // The right side is built from an empty payload and the signature actually sent: 13 is the
  // length of "signature":" with its quotes and colon. The two match only if the payload is empty
  // and the signature follows it directly.
  EXPECT_EQ(authz[0].raw.substr(authz[0].raw.find("\"payload\"")), std::string(R"("payload":"","signature":")") +
                                                                       authz[0].raw.substr(authz[0].raw.find("\"signature\":\"") + 13));
  EXPECT_TRUE(ca_->staleNonces.empty());
}

// An answer to a challenge can fail in two ways: the request is refused with an error status, or
// it succeeds and the returned challenge is already invalid. Both give one error and no OnDone.
TEST_F(ClientTest, ChallengeAnswerRefusedOrInvalidIsReportedOnce) {
  PendingOrder(R"([{"type":"http-01","status":"pending","url":"https://ca.test/chall/1","token":"tok1"}])");
  Answer("https://ca.test/chall/1", 400, R"({"type":"urn:ietf:params:acme:error:malformed","detail":"bad answer","status":400})");
  acme_->RegisterDomain();
  Pump();
  EXPECT_EQ(errors_, std::vector<std::string>{"bad answer"});
  EXPECT_EQ(done_, 0);

  errors_.clear();
  finished_ = false;
  // The error comes from inside the challenge here, so the message names the domain in front.
  Answer("https://ca.test/chall/1", 200,
         R"({"type":"http-01","status":"invalid","error":{"detail":"key authorization mismatch"}})");
  acme_->RegisterDomain();
  Pump();
  EXPECT_EQ(errors_, std::vector<std::string>{"[vantorel.test] key authorization mismatch"});
}

// A type the component does not know is passed over: no error, no handler call, no post to its
// URL, and the operation ends with OnDone.
TEST_F(ClientTest, OnlyAnUnknownChallengeTypeCountsAsHandled) {
  PendingOrder(R"([{"type":"tls-alpn-01","status":"pending","url":"https://ca.test/chall/3","token":"t"}])");
  acme_->RegisterDomain();
  Pump();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(done_, 1);
  EXPECT_TRUE(httpChallenges_.empty());
  EXPECT_TRUE(ca_->PostsTo("https://ca.test/chall/3").empty());
}

TEST_F(ClientTest, NoUsableChallenge) {
  // The authorization of a wildcard name ("*.vantorel.test") names the domain without the
  // "*." and says so in its wildcard member.
  const struct {
    const char* wildcard;
    const char* error;
  } cases[] = {
      {"false", "no HTTP Challenge found for vantorel.test"},
      {"true", "HTTP Challenge not supported with wildcard"},
  };
  for (const auto& c : cases) {
    errors_.clear();
    finished_ = false;
    // The added member lands behind the array, so the body ends in
    // "challenges":[...],"wildcard":true}. The HTTP challenge is already invalid and cannot be
    // used; the wildcard flag decides which message is given.
    PendingOrder(std::string(R"([{"type":"http-01","status":"invalid","url":"https://ca.test/chall/1","token":"t"}],)") +
                 R"("wildcard":)" + c.wildcard);
    acme_->RegisterDomain();
    Pump();
    EXPECT_EQ(errors_, std::vector<std::string>{c.error}) << "wildcard " << c.wildcard;
    EXPECT_EQ(done_, 0);
    EXPECT_TRUE(httpChallenges_.empty());
  }
}

// Runs in two parts: a registration that leaves a pending order, then a finalize that finds it
// expired.
TEST_F(ClientTest, AnOrderThatTurnsExpiredEndsWithOnDone) {
  // Registered and offered; the authority lets it expire before it is finalized.
  PendingOrder(R"([{"type":"http-01","status":"pending","url":"https://ca.test/chall/1","token":"tok1"}])");
  Answer("https://ca.test/chall/1", 200, R"({"type":"http-01","status":"processing","token":"tok1"})");
  acme_->RegisterDomain();
  Pump();
  ASSERT_TRUE(errors_.empty()) << errors_[0];
  ASSERT_EQ(done_, 1);
  ASSERT_EQ(acme_->OrderStatus(), TACMEOrderStatus::osPending);
  ASSERT_EQ(acme_->OrderURL, u"https://ca.test/order/1");

  Answer("https://ca.test/order/1", 200,
         R"({"status":"expired","expires":"2026-01-01T00:00:00Z","authorizations":["https://ca.test/authz/1"],)"
         R"("finalize":"https://ca.test/finalize/1"})");
  // The first part has already counted one OnDone, so both are reset to measure the second part
  // alone.
  done_ = 0;
  finished_ = false;
  acme_->FinalizeDomain();
  Pump();
  EXPECT_TRUE(errors_.empty()) << errors_[0];
  // Expiry is reported through the order status, not as an error. Finalize reads the order once
  // and stops there: no certificate and no finalize request.
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(acme_->OrderStatus(), TACMEOrderStatus::osExpired);
  EXPECT_TRUE(certificate_.empty());
  EXPECT_EQ(ca_->PostsTo("https://ca.test/order/1").size(), 1u);
  EXPECT_TRUE(ca_->PostsTo("https://ca.test/finalize/1").empty());
  EXPECT_EQ(ca_->PostsTo("https://ca.test/authz/1").size(), 1u);  // read by the registration only
}

// An update is sent when the account already existed and its contact differs from the wanted one.
// So the first row sends none although the contacts differ, and the last none because both are
// empty.
TEST_F(ClientTest, AnExistingAccountGetsItsContactUpdatedWhenItDiffers) {
  PendingOrder(R"([{"type":"tls-alpn-01","status":"pending","url":"https://ca.test/chall/3","token":"t"}])");
  Answer("https://ca.test/acct/1", 200, R"({"status":"valid"})");
  const struct {
    int status;           // 201: the account is new; 200: it existed
    const char* contact;  // the contact the authority answers with
    const char16_t* email;
    bool updated;
  } cases[] = {
      {201, R"(["mailto:old@vantorel.test"])", u"me@vantorel.test", false},
      {200, R"(["mailto:me@vantorel.test"])", u"me@vantorel.test", false},
      {200, R"(["mailto:old@vantorel.test"])", u"me@vantorel.test", true},
      {200, R"([])", u"me@vantorel.test", true},
      {200, R"(["mailto:old@vantorel.test"])", u"", true},
      {200, R"([])", u"", false},
  };
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.status) + " " + c.contact + " " + vr::Utf16ToUtf8(c.email);
    errors_.clear();
    done_ = 0;
    finished_ = false;
    {
      // Clears the records so that the counts below belong to this row alone.
      std::lock_guard<std::mutex> lock(ca_->mutex);
      ca_->posts.clear();
    }
    Answer("https://ca.test/new-acct", c.status, std::string(R"({"status":"valid","contact":)") + c.contact + "}",
           {{"Location", "https://ca.test/acct/1"}});
    acme_->ContactEmail = c.email;
    acme_->RegisterDomain();
    Pump();
    EXPECT_TRUE(errors_.empty()) << label << ": " << errors_[0];
    EXPECT_EQ(done_, 1) << label;
    const auto account = ca_->PostsTo("https://ca.test/new-acct");
    const auto update = ca_->PostsTo("https://ca.test/acct/1");
    ASSERT_EQ(account.size(), 1u) << label;
    ASSERT_EQ(update.size(), c.updated ? 1u : 0u) << label;
    if (!c.updated) continue;
    // The payload of the new-account request, signed as the account, before the order.
    EXPECT_EQ(update[0].payload, account[0].payload) << label;
    EXPECT_NE(update[0].protectedJson.find(R"("kid":"https://ca.test/acct/1")"), std::string::npos) << label;
    EXPECT_EQ(update[0].protectedJson.find(R"("jwk")"), std::string::npos) << label;
    // Taken only now, because the PostsTo calls above lock the same mutex themselves.
    std::lock_guard<std::mutex> lock(ca_->mutex);
    std::vector<std::string> order;
    for (const auto& p : ca_->posts) order.push_back(p.url);
    // The first three posts show the order of steps: the contact is brought up to date between the
    // account request and the new order.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"https://ca.test/new-acct", "https://ca.test/acct/1", "https://ca.test/new-order"}))
        << label;
  }
}

// An order that comes back ready, its names already validated, needs no challenge. Registration
// then goes straight on to finalize and download, and ends with OnCertificate in place of OnDone.
TEST_F(ClientTest, ReadyOrderIsFinalizedInsideRegister) {
  Answer("https://ca.test/new-order", 201,
         R"({"status":"ready","authorizations":["https://ca.test/authz/1"],"finalize":"https://ca.test/finalize/1"})",
         {{"Location", "https://ca.test/order/1"}});
  Answer("https://ca.test/finalize/1", 200, R"({"status":"valid","certificate":"https://ca.test/cert/1"})");
  Answer("https://ca.test/cert/1", 200, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
  acme_->RegisterDomain();
  Pump();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(done_, 0);
  EXPECT_EQ(certificate_, (TStringList{u"-----BEGIN CERTIFICATE-----", u"AAAA", u"-----END CERTIFICATE-----"}));
  EXPECT_EQ(acme_->OrderStatus(), TACMEOrderStatus::osValid);
  // Once the certificate is there the order URL is cleared, so it cannot be finalized a second
  // time.
  EXPECT_TRUE(acme_->OrderURL.empty());
  auto fin = ca_->PostsTo("https://ca.test/finalize/1");
  ASSERT_EQ(fin.size(), 1u);
  // The eight characters are the opening of the JSON up to the CSR's first character.
  EXPECT_EQ(fin[0].payload.substr(0, 8), R"({"csr":")");
}

// The rows are a refusal with a problem document, an unknown status, an order that is already
// invalid, an error status without a body, and JSON that breaks off. Each must give exactly one
// error and no OnDone.
TEST_F(ClientTest, OrderAnswersThatEndInAnError) {
  const struct {
    int status;
    const char* order;
    const char* error;
  } cases[] = {
      {400, R"({"type":"urn:ietf:params:acme:error:rejectedIdentifier","detail":"name refused","status":400})", "name refused"},
      {201, R"({"status":"strange"})", "Unknow status : strange"},
      {201, R"({"status":"invalid","authorizations":["https://ca.test/authz/1"]})",
       "[vantorel.test] connection refused\r\n http://vantorel.test/.well-known/acme-challenge/t\r\n"},
      {500, "", "Unexpected answer 500 from https://ca.test/new-order"},
      {201, "{\"status\":", "End of JSON stream"},
  };
  // Read for the row with the invalid order, which has no reason of its own. The message is built
  // from the authorization: the domain, the challenge's error detail and the URL from its
  // validation record.
  Answer("https://ca.test/authz/1", 200,
         R"({"identifier":{"type":"dns","value":"vantorel.test"},"status":"invalid","challenges":[)"
         R"({"type":"http-01","status":"invalid","error":{"detail":"connection refused","status":400},)"
         R"("validationRecord":[{"url":"http://vantorel.test/.well-known/acme-challenge/t","hostname":"vantorel.test"}]}]})");
  for (const auto& c : cases) {
    errors_.clear();
    finished_ = false;
    Answer("https://ca.test/new-order", c.status, c.order, {{"Location", "https://ca.test/order/1"}});
    acme_->RegisterDomain();
    Pump();
    // The texts are compared exactly, so the spelling must match what the component writes.
    EXPECT_EQ(errors_, std::vector<std::string>{c.error}) << c.order;
    EXPECT_EQ(done_, 0);
  }
}

TEST_F(ClientTest, BadNonceRetriedWithTheNewNonceABoundedNumberOfTimes) {
  PendingOrder(R"([{"type":"tls-alpn-01","status":"pending","url":"u","token":"t"}])");
  // Two refusals and one success make three posts to the account URL.
  ca_->rejectNonces = 2;
  acme_->RegisterDomain();
  Pump();
  EXPECT_TRUE(errors_.empty()) << errors_[0];
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(ca_->PostsTo("https://ca.test/new-acct").size(), 3u);
  // Each retry used the nonce that came with the refusal before it.
  EXPECT_TRUE(ca_->staleNonces.empty());

  finished_ = false;
  done_ = 0;
  // More refusals than the client will put up with. It stops after four attempts, the first and
  // three retries, and reports the authority's own text. With the three posts from before, the
  // count is seven.
  ca_->rejectNonces = 100;
  acme_->RegisterDomain();
  Pump();
  EXPECT_EQ(errors_, std::vector<std::string>{"JWS has an invalid anti-replay nonce"});
  EXPECT_EQ(ca_->PostsTo("https://ca.test/new-acct").size(), 3u + 4u);
}

// Success depends on the status alone: 200 with an empty body and 200 with a JSON body both end in
// OnDone.
TEST_F(ClientTest, RevocationSucceedsByStatus) {
  const TStringList cert = SplitLines(U16(testkeys::SelfSignedPem("vantorel.test", nullptr, 7)));
  Answer("https://ca.test/revoke", 200, "");
  acme_->UnregisterDomain(cert, 4);
  Pump();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(acme_->OrderStatus(), TACMEOrderStatus::osRevoked);
  auto posts = ca_->PostsTo("https://ca.test/revoke");
  ASSERT_EQ(posts.size(), 1u);
  // The reason code passed to UnregisterDomain goes out as the last member of the payload.
  EXPECT_NE(posts[0].payload.find(R"(,"reason":4})"), std::string::npos);
  EXPECT_NE(posts[0].protectedJson.find(R"("jwk":)"), std::string::npos);  // signed with the domain key itself

  // A body does not make a success a failure; a refusal is one error.
  const struct {
    int status;
    const char* body;
    const char* error;
  } cases[] = {
      {200, "{}", nullptr},
      {403, R"({"type":"urn:ietf:params:acme:error:unauthorized","detail":"not yours"})", "not yours"},
      {400, "", "Revocation refused: 400"},
  };
  for (const auto& c : cases) {
    errors_.clear();
    done_ = 0;
    finished_ = false;
    Answer("https://ca.test/revoke", c.status, c.body);
    acme_->UnregisterDomain(cert, 0);
    Pump();
    if (c.error) {
      EXPECT_EQ(errors_, std::vector<std::string>{c.error});
      EXPECT_EQ(done_, 0);
    } else {
      EXPECT_TRUE(errors_.empty());
      EXPECT_EQ(done_, 1);
    }
  }
}

// The certificate's name is compared with DomainName before a request is started, so the mismatch
// is reported without Pump.
TEST_F(ClientTest, RevocationOfAnotherDomainRefused) {
  acme_->DomainName = u"other.test";
  acme_->UnregisterDomain(SplitLines(U16(testkeys::SelfSignedPem("vantorel.test", nullptr, 7))), 0);
  EXPECT_EQ(errors_, std::vector<std::string>{"Domaine mistach : other.test <> vantorel.test"});
  errors_.clear();
  // With no domain set there is nothing to compare: the name is taken from the certificate and
  // kept in DomainName.
  acme_->DomainName.clear();
  Answer("https://ca.test/revoke", 200, "");
  acme_->UnregisterDomain(SplitLines(U16(testkeys::SelfSignedPem("vantorel.test", nullptr, 7))), 0);
  Pump();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(acme_->DomainName, u"vantorel.test");
  acme_->UnregisterDomain({u"not a certificate"}, 0);
  EXPECT_EQ(errors_, std::vector<std::string>{"Invalid certificate"});
}

// Three faults in the keys and names, each found while the request is being prepared. The error is
// there when RegisterDomain returns, and nothing reaches the authority.
TEST_F(ClientTest, KeyProblemsReportedAtConstruction) {
  // Every test key is valid in itself; this one fails as a domain key when the certificate request
  // is signed.
  acme_->DomainKey = SplitLines(U16(testkeys::Plain2048()));
  acme_->RegisterDomain();
  EXPECT_EQ(errors_, std::vector<std::string>{"Can't sign the Certificat Signing Request"});
  errors_.clear();
  acme_->DomainKey = SplitLines(U16(testkeys::Plain4096()));
  acme_->SubjectAltNames = {u"ok.vantorel.test", u"bad name"};
  acme_->RegisterDomain();
  EXPECT_EQ(errors_, std::vector<std::string>{"\"bad name\" is not a valid DNS name"});
  errors_.clear();
  acme_->SubjectAltNames.clear();
  // This account key is encrypted, so its password is asked for. The handler declines by returning
  // false, which must end in one error and not in a second question.
  acme_->AccountKey = SplitLines(U16(GeneraRSAKey(u"pw", 1024)));
  int asked = 0;
  acme_->OnPassword = [&](TExecuteACME&, TKeyType t, std::u16string& p) {
    ++asked;
    EXPECT_EQ(t, TKeyType::ktAccount);
    return false;
  };
  acme_->RegisterDomain();
  EXPECT_EQ(errors_, std::vector<std::string>{"Invalid Account private key"});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(acme_->ActiveRequests(), 0);
  EXPECT_EQ(ca_->requests, 0);
}

// RegisterDomainNow works in the calling thread, so with no OnError the exception reaches the
// caller directly and no Pump is needed.
TEST_F(ClientTest, RunNowWithoutOnErrorRaisesInTheCaller) {
  acme_->OnError = nullptr;
  Answer("https://ca.test/new-order", 201, R"({"status":"strange"})", {{"Location", "u"}});
  try {
    acme_->RegisterDomainNow();
    FAIL() << "no error raised";
  } catch (const EACMEError& e) {
    EXPECT_STREQ(e.what(), "Unknow status : strange");
  }
}

TEST_F(ClientTest, EventHandlerFailureEndsTheOperationOnce) {
  PendingOrder(R"([{"type":"http-01","status":"pending","url":"https://ca.test/chall/1","token":"tok1"}])");
  acme_->OnHttpChallenge = [](TExecuteACME&, const std::u16string&, const std::u16string&, const std::u16string&, bool&) {
    // Raised on the test's thread, inside Pump. It must become the operation's single error, and
    // the challenge must not be reported as ready to the authority.
    throw vr::Exception("port 80 is taken");
  };
  acme_->RegisterDomain();
  Pump();
  EXPECT_EQ(errors_, std::vector<std::string>{"port 80 is taken"});
  EXPECT_EQ(done_, 0);
  EXPECT_TRUE(ca_->PostsTo("https://ca.test/chall/1").empty());
}

TEST_F(ClientTest, DestroyedWhileARequestRuns) {
  PendingOrder(R"([{"type":"http-01","status":"pending","url":"https://ca.test/chall/1","token":"tok1"}])");
  // A registration makes at least five requests here, so at 30 ms each the worker is still busy
  // when the component is destroyed after 50 ms.
  ca_->delayMs = 30;
  bool anyEvent = false;
  acme_->OnError = [&](TExecuteACME&, const std::u16string&) { anyEvent = true; };
  acme_->OnDone = [&](TExecuteACME&) { anyEvent = true; };
  acme_->RegisterDomain();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // This also drops the factory's reference to the authority, leaving those of the fixture and of
  // the worker's client.
  acme_.reset();  // does not wait for the worker
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The worker ends on its own; queued calls of the gone component do nothing.
  while (std::chrono::steady_clock::now() < until) {
    dispatcher_->ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ca_.use_count() == 1) break;  // the worker's HTTP client is gone with its request
  }
  dispatcher_->ProcessPending();
  // Shows that the loop ended because the worker let go, not because ten seconds had passed.
  EXPECT_EQ(ca_.use_count(), 1);
  // The worker may still have queued events after the component was gone; none of them may reach a
  // handler.
  EXPECT_FALSE(anyEvent);
}

namespace {

// Holds a worker at its first request until the test opens it.
struct TGate {
  std::mutex mutex;
  std::condition_variable cv;
  bool waiting = false, open = false;
  // Called by the worker: it reports that it has arrived, then blocks. The wait gives up after 20
  // seconds, so a test that fails before Open does not leave the worker stuck.
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex);
    waiting = true;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
  }
  // Called by the test. The flag stays set, so it makes no difference which side arrives first;
  // False means the worker did not come within 20 seconds.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return waiting; });
  }
  // The gate stays open, so later requests pass without waiting.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
};

// Holds back GET alone. The directory is the first thing a request fetches, so the worker stops
// before it has posted anything.
class GatedHttp : public FakeHttp {
 public:
  GatedHttp(std::shared_ptr<FakeCA> ca, std::shared_ptr<TGate> gate) : FakeHttp(std::move(ca)), gate_(std::move(gate)) {}
  THttpResponse Get(const std::string& url) override {
    gate_->Pass();
    return FakeHttp::Get(url);
  }

 private:
  std::shared_ptr<TGate> gate_;
};

// Returns the raw text of the first member with that name, at whatever depth. In {"a":[1,2],"b":3}
// the value of "a" starts at 1 + 1 + 3 = 5; the comma inside the array is at depth 1 and is passed
// over, the next one at depth 0 ends the value, giving [1,2]. It expects compact JSON without
// blanks after the colon.
std::string Member(const std::string& json, const std::string& name) {
  const size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return "<absent>";
  const size_t start = at + name.size() + 3;
  size_t end = start;
  int depth = 0;
  bool quoted = false;
  for (; end < json.size(); ++end) {
    const char c = json[end];
    if (quoted) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++end;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      // This bracket closes the object around the member, which was therefore the last one in it.
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) break;
  }
  return json.substr(start, end - start);
}

}  // namespace

// A request's fields as JSON while it runs, and read back into it: what fromJSON gives the
// request is what it then sends.
TEST_F(ClientTest, RequestFieldsAsJsonAndBack) {
  auto gate = std::make_shared<TGate>();
  acme_->HttpClientFactory = [ca = ca_, gate](const THttpSettings&) { return std::make_unique<GatedHttp>(ca, gate); };
  PendingOrder(R"([{"type":"http-01","status":"valid","url":"https://ca.test/chall/1","token":"tok1"}])");
  acme_->SubjectAltNames = {u"www.vantorel.test"};
  TDomainRegistrationThread* request = acme_->RegisterDomain();
  ASSERT_NE(request, nullptr);
  // While the worker is held its fields do not change, so the test can read and write them from
  // its own thread.
  ASSERT_TRUE(gate->WaitUntilHeld());
  const std::string json = request->toJSON();
  const std::string thumbprint = Thumbprint(LoadPrivateKey(testkeys::Plain2048(), TKeyType::ktAccount, {}).PublicKey());
  const struct {
    const char* member;
    std::string value;
  } expected[] = {
      {"FDirectoryURL", R"("https://ca.test/dir")"},
      {"FDomainName", R"("vantorel.test")"},
      {"FSubjectAltNames", R"(["www.vantorel.test"])"},
      {"FContactEmail", R"("me@vantorel.test")"},
      {"FThumbprint", "\"" + thumbprint + "\""},
      {"FProcessed", "false"},
      {"FOrderURL", R"("")"},
      {"e", R"("AQAB")"},  // the public exponent of the keys, in Base64
      {"FSigningKey", "<absent>"},
  };
  for (const auto& e : expected) EXPECT_EQ(Member(json, e.member), e.value) << e.member << " in " << json;
  EXPECT_GT(Member(json, "FRequest").size(), 500u);  // the DER request of a 4096-bit key
  // Together with the absent FSigningKey this checks that no private key gets into the JSON.
  EXPECT_EQ(json.find("PRIVATE"), std::string::npos);

  // Read back unchanged, then with other names: the order asks for those.
  request->fromJSON(json);
  // A full round trip must change nothing.
  EXPECT_EQ(request->toJSON(), json);
  // Partial input, wrapped in FThread as in the output: only the members given are replaced.
  request->fromJSON(R"({"FThread":{"FDomainName":"other.test","FSubjectAltNames":["a.other.test","b.other.test"]}})");
  const std::string changed = request->toJSON();
  EXPECT_EQ(Member(changed, "FDomainName"), R"("other.test")");
  EXPECT_EQ(Member(changed, "FContactEmail"), R"("me@vantorel.test")");  // absent members keep their values
  // Released only after the fields are changed, so the order below is built from the new names.
  gate->Open();
  Pump();
  auto order = ca_->PostsTo("https://ca.test/new-order");
  ASSERT_EQ(order.size(), 1u);
  // The new domain comes first, followed by the new alternative names in their order.
  EXPECT_EQ(order[0].payload, R"({"identifiers":[{"type":"dns","value":"other.test"},{"type":"dns","value":"a.other.test"},)"
                              R"({"type":"dns","value":"b.other.test"}]})");
}

TEST_F(ClientTest, RevocationFieldsAsJson) {
  auto gate = std::make_shared<TGate>();
  acme_->HttpClientFactory = [ca = ca_, gate](const THttpSettings&) { return std::make_unique<GatedHttp>(ca, gate); };
  Answer("https://ca.test/revoke", 200, "");
  TDomainRegistrationThread* request = acme_->UnregisterDomain(SplitLines(U16(testkeys::SelfSignedPem("vantorel.test", nullptr, 7))), 4);
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(gate->WaitUntilHeld());
  const std::string json = request->toJSON();
  // Member is applied twice, because the reason lies inside the FRequest object.
  EXPECT_EQ(Member(Member(json, "FRequest"), "reason"), "4") << json;
  EXPECT_GT(Member(Member(json, "FRequest"), "certificate").size(), 100u) << json;
  // Changes the reason from 4 to 1 before the worker goes on; the request that is then posted must
  // carry the new value.
  request->fromJSON(R"({"FRequest":{"reason":1}})");
  gate->Open();
  Pump();
  auto posts = ca_->PostsTo("https://ca.test/revoke");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].payload.find(R"(,"reason":1})"), std::string::npos) << posts[0].payload;
}

// The requests as an authority receives them: the platform's HTTP client sends every one,
// GET, HEAD and POST, with the client's user agent and the two fixed headers, each once.
TEST_F(ClientTest, EveryRequestReachesTheAuthorityWithTheClientsHeaders) {
  acmetest::LoopbackServer server;
  // Atomic because the handler may run on the server's thread.
  std::atomic<int> nonce{0};
  auto handler = [&](const acmetest::TReceivedRequest& r) {
    // The handler is made before the server starts, so the address is asked for on each request.
    const std::string base = server.BaseURL();
    acmetest::TServerAnswer a;
    a.headers.push_back({"Replay-Nonce", "nonce" + std::to_string(++nonce)});
    const std::string what = r.method + " " + r.path;
    // Plays a small authority that knows just the paths of one registration. The empty branch for
    // HEAD /nonce is needed: the nonce header set above is its whole answer, and without the
    // branch it would get a 404.
    if (what == "GET /dir") {
      a.body = R"({"newNonce":")" + base + R"(/nonce","newAccount":")" + base + R"(/new-acct","newOrder":")" + base +
               R"(/new-order","revokeCert":")" + base + R"(/revoke"})";
    } else if (what == "HEAD /nonce") {
    } else if (what == "POST /new-acct") {
      a.status = 201;
      a.headers.push_back({"Location", base + "/acct/1"});
      a.body = R"({"status":"valid","contact":["mailto:me@vantorel.test"]})";
    } else if (what == "POST /new-order") {
      a.status = 201;
      a.headers.push_back({"Location", base + "/order/1"});
      a.body = R"({"status":"pending","authorizations":[")" + base + R"(/authz/1"],"finalize":")" + base + R"(/finalize/1"})";
    } else if (what == "POST /authz/1") {
      a.body = R"({"identifier":{"type":"dns","value":"vantorel.test"},"status":"pending","challenges":[)"
               R"({"type":"http-01","status":"pending","url":")" + base + R"(/chall/1","token":"tok1"}]})";
    } else if (what == "POST /chall/1") {
      a.body = R"({"type":"http-01","status":"processing","token":"tok1"})";
    } else {
      a.status = 404;
    }
    return a;
  };
  std::string error;
  ASSERT_TRUE(server.Start(handler, error)) << error;
  acme_->HttpClientFactory = nullptr;  // the platform's client
  acme_->SetDirectory(U16(server.BaseURL() + "/dir"));
  ASSERT_NE(acme_->RegisterDomain(), nullptr);
  Pump();
  ASSERT_TRUE(errors_.empty()) << errors_[0];
  EXPECT_EQ(done_, 1);

  const auto received = server.Received();
  std::vector<std::string> requests;
  for (const auto& r : received) requests.push_back(r.method + " " + r.path);
  // The exact sequence, so an extra, repeated or missing request fails the test as well.
  EXPECT_EQ(requests, (std::vector<std::string>{"GET /dir", "HEAD /nonce", "POST /new-acct", "POST /new-order",
                                                "POST /authz/1", "POST /chall/1"}));
  const struct {
    const char* name;
    const char* value;
  } headers[] = {
      {"User-Agent", "Execute.ACME.2"},
      {"Accept-Encoding", "identity"},
      {"Content-Type", "application/jose+json"},
  };
  for (const auto& r : received) {
    // Values gives all the values received under a name, so comparing with a list of one also
    // catches a header sent twice.
    for (const auto& h : headers)
      EXPECT_EQ(r.Values(h.name), std::vector<std::string>{h.value}) << r.method << " " << r.path << ": " << h.name;
    if (r.method != "POST") continue;
    // The body as sent: the flattened JWS.
    TJOSERequest jws;
    EXPECT_NO_THROW(vr::json::FromJSON(r.body, jws)) << r.path << ": " << r.body;
    // The payload is not checked here, since it is empty in a request that merely reads, such as
    // the one to /authz/1.
    EXPECT_FALSE(jws.protected_.empty()) << r.path;
    EXPECT_FALSE(jws.signature.empty()) << r.path;
  }
}
