// The platform's adapter of the HTTP port (libcurl natively, WinHTTP on Windows): headers
// sent, answers read; natively also a request cut short by its cancel flag, on Windows a
// refused trust-anchor file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "acme/acme_ports.hpp"
#include "support/challenge_responder.hpp"

using namespace vr::acme;

TEST(HttpClient, GetHeadPostAndMissingAnswer) {
  acmetest::ChallengeResponder responder;
  std::string error;
  ASSERT_TRUE(responder.Start(0, error)) << error;
  responder.Set("tok", "tok.thumb");
  auto http = CreateDefaultHttpClient({});
  const std::string base = "http://127.0.0.1:" + std::to_string(responder.Port()) + "/.well-known/acme-challenge/";
  THttpResponse r = http->Get(base + "tok");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "tok.thumb");
  EXPECT_EQ(r.Header("content-type"), "text/plain");
  r = http->Head(base + "other");
  EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(r.body.empty());
  r = http->Post(base + "other", "{}");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "not found");
}

#ifdef _WIN32

TEST(HttpClient, RefusesATrustAnchorFile) {
  THttpSettings withFile;
  withFile.caRootFile = u"root.pem";
  EXPECT_THROW(CreateDefaultHttpClient(withFile), EHttpError);
}

// Not tested here: a server that accepts and never answers. Wine's WinHTTP ignores its
// time limits then and the call never returns; on Windows the receive time limit ends it.

#else

TEST(HttpClient, CancelFlagEndsAHangingRequest) {
  // A server that accepts connections (the kernel's backlog) and never answers.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  THttpSettings settings;
  settings.cancel = cancel;
  auto http = CreateDefaultHttpClient(settings);
  std::thread stopper([cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel->store(true);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(http->Post("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x", "{}"), EHttpError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  stopper.join();
  close(s);
}

#endif
