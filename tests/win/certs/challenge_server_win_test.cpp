// The HTTP-01 answer server of the Windows build (cpp-httplib on Winsock) on a
// loopback port, asked through the platform's HTTP client: a held token gets its
// key authorization, anything else 404; after Stop nothing answers.
#include <gtest/gtest.h>
#include <winsock2.h>

#include "acme/acme_ports.hpp"
#include "certs/challenge_server.hpp"

using namespace vr::certs;

namespace {

int FreePort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  return ntohs(a.sin_port);
}

}  // namespace

TEST(ChallengeServerWin, AnswersHeldTokensOnlyAndStops) {
  auto dispatcher = std::make_shared<vr::acme::TQueueDispatcher>();
  std::vector<std::u16string> log;
  THttpChallengeServer server(dispatcher, [&](const std::u16string& line) { log.push_back(line); });
  server.Address = "127.0.0.1";
  server.Port = FreePort();
  server.Start();
  server.Challenges().Set(u"vantorel.test", u"tok-1", u"thumb");
  vr::acme::THttpSettings settings;
  settings.timeoutSeconds = 10;
  auto http = vr::acme::CreateDefaultHttpClient(settings);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port);
  vr::acme::THttpResponse r = http->Get(base + "/.well-known/acme-challenge/tok-1");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "tok-1.thumb");
  EXPECT_EQ(r.Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(http->Get(base + "/.well-known/acme-challenge/other").status, 404);
  EXPECT_EQ(http->Get(base + "/").status, 404);
  EXPECT_TRUE(dispatcher->PumpUntil([&] { return log.size() >= 4; }, std::chrono::seconds(5)));
  EXPECT_EQ(log[0], u"/.well-known/acme-challenge/tok-1");
  EXPECT_EQ(log[1], u"Challenge for vantorel.test : tok-1.thumb");

  // A second server on the same port is refused.
  THttpChallengeServer second(dispatcher, {});
  second.Address = "127.0.0.1";
  second.Port = server.Port;
  EXPECT_THROW(second.Start(), vr::Exception);

  server.Stop();
  vr::acme::THttpSettings quick;
  quick.timeoutSeconds = 3;
  EXPECT_THROW(vr::acme::CreateDefaultHttpClient(quick)->Get(base + "/"), vr::acme::EHttpError);
}
