// The WinHTTP adapter of the HTTP port under Wine: headers and bodies read, a
// refused trust-anchor file.
#include <gtest/gtest.h>


#include "acme/acme_ports.hpp"
#include "support/challenge_responder.hpp"

using namespace vr::acme;

TEST(WinHttp, GetHeadAndMissingAnswer) {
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
  r = http->Post(base + "other", "{}");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "not found");
  THttpSettings withFile;
  withFile.caRootFile = u"root.pem";
  EXPECT_THROW(CreateDefaultHttpClient(withFile), EHttpError);
}

// Not tested here: a server that accepts and never answers. Wine's WinHTTP ignores its
// time limits then and the call never returns; on Windows the receive time limit ends it.
