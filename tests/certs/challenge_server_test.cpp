// The HTTP-01 answer server on a loopback port: what each request gets, the
// token replaced by a second challenge, the log lines, bounded requests, a port
// in use, and stopping.
#include <gtest/gtest.h>
#include <httplib.h>

#include "certs/challenge_server.hpp"
#include "platform/strings.hpp"
#include "support/pebble_env.hpp"

using namespace vr::certs;

namespace {

// Drives the server with a real HTTP client while its log lines travel through dispatcher_. They
// reach log_ when a test pumps the queue, not when the request is answered. server_ is declared
// last and so is destroyed before the log and queue it uses.
class ChallengeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<THttpChallengeServer>(dispatcher_, [this](const std::u16string& line) { log_.push_back(line); });
    server_->Address = "127.0.0.1";
    server_->Port = acmetest::FreePort();
    ASSERT_GT(server_->Port, 0);
  }
  // A port found free in SetUp may be taken before Start binds it, so the next one is tried. With
  // a first port P, the attempts are P, P+1, P+2 and P+3; the fourth failure has i == 3 and trips
  // the assertion.
  void StartServer() {
    for (int i = 0;; ++i) {
      try {
        server_->Start();
        return;
      } catch (const vr::Exception&) {
        ASSERT_LT(i, 3) << "no free port";
        server_->Port += 1;
      }
    }
  }
  // Reads the port at the moment of the call, so it must come after StartServer, which may have
  // moved it.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", server_->Port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    return c;
  }
  // The log lines posted so far, once the GUI queue has run them.
  std::vector<std::u16string> Log(size_t atLeast) {
    // Waits at most 5 s and returns whatever has arrived, so callers have to check the size
    // themselves before indexing when a line may be missing.
    dispatcher_->PumpUntil([&] { return log_.size() >= atLeast; }, std::chrono::seconds(5));
    return log_;
  }

  std::shared_ptr<vr::acme::TQueueDispatcher> dispatcher_ = std::make_shared<vr::acme::TQueueDispatcher>();
  std::vector<std::u16string> log_;
  std::unique_ptr<THttpChallengeServer> server_;
};

struct RequestCase {
  const char* name;
  const char* method;
  const char* path;
  int status;
  const char* body;
};

// Tokens are matched whole and with their case: "TOK-A_1" and "tokB/x" both miss, though "tok-A_1"
// and "tokB" are held. For a held token the method must also be GET.
const RequestCase kRequests[] = {
    {"HeldToken", "GET", "/.well-known/acme-challenge/tok-A_1", 200, "tok-A_1.thumb"},
    {"SecondDomainToken", "GET", "/.well-known/acme-challenge/tokB", 200, "tokB.thumb"},
    {"TokenInOtherCase", "GET", "/.well-known/acme-challenge/TOK-A_1", 404, ""},
    {"UnknownToken", "GET", "/.well-known/acme-challenge/nothing", 404, ""},
    {"PrefixOnly", "GET", "/.well-known/acme-challenge/", 404, ""},
    {"TokenWithMore", "GET", "/.well-known/acme-challenge/tokB/x", 404, ""},
    {"Root", "GET", "/", 404, ""},
    {"PostToToken", "POST", "/.well-known/acme-challenge/tokB", 404, ""},
    {"HeadOfToken", "HEAD", "/.well-known/acme-challenge/tokB", 404, ""},
};

class ChallengeRequestTest : public ChallengeServerTest, public ::testing::WithParamInterface<RequestCase> {};

}  // namespace

TEST_P(ChallengeRequestTest, OnlyHeldTokensAreAnswered) {
  const RequestCase& c = GetParam();
  server_->Challenges().Set(u"vantorel.test", u"tok-A_1", u"thumb");
  server_->Challenges().Set(u"www.vantorel.test", u"tokB", u"thumb");
  StartServer();
  auto client = Client();
  // A method that is neither GET nor POST falls through to HEAD, so a new method in the table
  // needs its own branch here.
  httplib::Result r = std::string(c.method) == "GET"    ? client.Get(c.path)
                      : std::string(c.method) == "POST" ? client.Post(c.path, "x", "text/plain")
                                                        : client.Head(c.path);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, c.status);
  EXPECT_EQ(r->body, c.body);
  if (c.status == 200) EXPECT_EQ(r->get_header_value("Content-Type"), "application/octet-stream");
  // An answered token logs two lines, the path and then the "Challenge for" line; a refused
  // request is waited on for its path alone.
  const auto log = Log(c.status == 200 ? 2 : 1);
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0], vr::U16(c.path));
  if (c.status == 200) {
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find(u"Challenge for "), std::u16string::npos);
    EXPECT_NE(log[1].find(u" : " + vr::U16(c.body)), std::u16string::npos);
  }
}

// The case name becomes part of the test name, so each must be unique and made of characters
// googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Table, ChallengeRequestTest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChallengeServerTest, SecondChallengeForTheSameDomainReplacesTheToken) {
  StartServer();
  server_->Challenges().Set(u"vantorel.test", u"first", u"thumb1");
  server_->Challenges().Set(u"other.test", u"other", u"thumb1");
  server_->Challenges().Set(u"vantorel.test", u"second", u"thumb2");
  // Three Set calls leave two entries, because the store is keyed by domain and not by token.
  EXPECT_EQ(server_->Challenges().Count(), 2u);
  auto client = Client();
  EXPECT_EQ(client.Get("/.well-known/acme-challenge/first")->status, 404);
  auto r = client.Get("/.well-known/acme-challenge/second");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "second.thumb2");
  // Stored with thumb1 but answered with thumb2: the thumbprint is shared by all tokens, and the
  // latest Set decides it.
  EXPECT_EQ(client.Get("/.well-known/acme-challenge/other")->body, "other.thumb2");
}

TEST_F(ChallengeServerTest, LoggedPathsLoseControlCharacters) {
  StartServer();
  auto client = Client();
  // The escapes decode to CR, LF, tab, ESC and DEL, which could break or forge log lines. They are
  // dropped, while printable text such as "[31m" stays.
  auto r = client.Get("/evil%0d%0aStatus%09injected%1b[31m%7f");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(Log(1)[0], u"/evilStatusinjected[31m");
  const std::string longPath = "/" + std::string(5000, 'a');
  EXPECT_EQ(client.Get(longPath.c_str())->status, 404);
  const auto log = Log(2);
  // The path has 5001 characters; the slash and 299 letters make the 300 that are kept, followed
  // by three dots.
  EXPECT_EQ(log[1], u"/" + std::u16string(299, u'a') + u"...");
  // The cleaning is the same outside the server.
  EXPECT_EQ(LoggedPath("/a\r\nb\xc2\x85" "c\xe2\x80\xa8" "d"), u"/abcd");
}

TEST_F(ChallengeServerTest, OversizedRequestsAreRefusedAndTheServerGoesOn) {
  server_->Challenges().Set(u"vantorel.test", u"tok", u"thumb");
  StartServer();
  auto client = Client();
  // A body far above the limit: refused without being read.
  auto big = client.Post("/.well-known/acme-challenge/tok", std::string(1 << 20, 'x'), "text/plain");
  // Either outcome is a refusal: the server may close the connection before a full answer arrives,
  // or send an error status.
  EXPECT_TRUE(!big || big->status >= 400) << (big ? big->status : 0);
  // A header far above the limit.
  httplib::Headers headers{{"X-Big", std::string(64 * 1024, 'h')}};
  // Uses a new client, since the connection of the refused post may no longer be usable.
  auto header = Client().Get("/.well-known/acme-challenge/tok", headers);
  EXPECT_TRUE(!header || header->status >= 400) << (header ? header->status : 0);
  auto ok = Client().Get("/.well-known/acme-challenge/tok");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(ChallengeServerTest, PortInUseIsAnErrorAndStopEndsListening) {
  StartServer();
  EXPECT_TRUE(server_->Active());
  // Has no log callback; it is only there to collide with the first server's port.
  THttpChallengeServer second(dispatcher_, {});
  second.Address = "127.0.0.1";
  second.Port = server_->Port;
  try {
    second.Start();
    FAIL() << "a second server on the same port started";
  } catch (const vr::Exception& e) {
    EXPECT_EQ(e.Message(), u"The local HTTP server cannot listen on 127.0.0.1:" + vr::U16(std::to_string(server_->Port)) +
                               u" (is the port in use?)");
  }
  // A failed Start must leave the object inactive, not half started.
  EXPECT_FALSE(second.Active());
  server_->Stop();
  EXPECT_FALSE(server_->Active());
  auto r = Client().Get("/");
  EXPECT_FALSE(r);
  // Started again on the same port.
  server_->Start();
  EXPECT_EQ(Client().Get("/")->status, 404);
  // Start and stop at once, many times: no stop is lost.
  for (int i = 0; i < 20; ++i) {
    // A stop right after a start meets a server that may still be coming up. If that stop were
    // lost, the next Start would find the port taken, or the loop would hang.
    server_->Stop();
    server_->Start();
  }
}

TEST_F(ChallengeServerTest, LogLinesAreDroppedOnceTheServerIsGone) {
  StartServer();
  // The answer arrives without the queue being pumped, so the log line is still waiting when the
  // server is destroyed below.
  EXPECT_EQ(Client().Get("/late")->status, 404);
  // The line is queued, not yet run.
  server_.reset();
  // Runs the leftover entry after the server's end; it must notice that and not call the log
  // callback.
  dispatcher_->ProcessPending();
  EXPECT_TRUE(log_.empty());
}
