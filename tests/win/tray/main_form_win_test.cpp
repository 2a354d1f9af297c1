// The main window's platform pieces on the real platform: icons made from the model's
// pictures, and the start-up update check held to its short budget against a host that
// accepts the connection and never answers.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/program_start.hpp"
#include "shell/win/main_form_win.hpp"

using namespace vr;

namespace {

// Accepts connections on 127.0.0.1 and keeps them open without a word.
class SilentServer {
 public:
  SilentServer() {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    int len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        SOCKET s = accept(listen_, nullptr, nullptr);
        if (s == INVALID_SOCKET) break;
        held_.push_back(s);
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    closesocket(listen_);
    thread_.join();
    for (SOCKET s : held_) closesocket(s);
  }
  uint16_t port = 0;

 private:
  SOCKET listen_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<SOCKET> held_;
};

}  // namespace

TEST(MainFormWindow, IconFromPictureHasItsSize) {
  TBitmap b(16, 16, 0x00FF0000);
  b.SetTransparent(true);
  HICON icon = shell::win::IconFromBitmap(b);
  ASSERT_NE(icon, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(icon, &ii));
  BITMAP bm{};
  GetObjectW(ii.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 16);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyIcon(icon);
  EXPECT_EQ(shell::win::IconFromBitmap(TBitmap()), nullptr);
}

TEST(MainFormWindow, DeadlineBoundsASeriesOfRequests) {
  SilentServer server;
  shell::win::DeadlineHttpClient http(1500);
  const ULONGLONG start = GetTickCount64();
  for (int i = 0; i < 4; ++i) {
    shell::HttpResponse r = http.Get(u"127.0.0.1", server.port, u"/webupdatesq.html", u"", u"", false);
    EXPECT_FALSE(r.ok);
  }
  EXPECT_LT(GetTickCount64() - start, 2500u);  // four requests, one budget
}

TEST(MainFormWindow, StartupUpdateCheckKeepsToItsBudget) {
  SilentServer server;
  script::win::TWinActionPlatform actions;
  shell::win::TMainFormWindow window(GetModuleHandleW(nullptr), actions, 1);
  shell::SettingsStore store(window.Registry(), window.Protection(), ExeBaseNameOf(window.ExePath()));
  store.WriteString(u"Update", u"UpdateHost", u"127.0.0.1");
  store.WriteInteger(u"Update", u"UpdatePort", server.port);
  const ULONGLONG start = GetTickCount64();
  std::optional<std::u16string> version = window.CheckForUpdate();
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_FALSE(version.has_value());
  EXPECT_LT(took, shell::win::kStartupUpdateCheckMs + 1000u);
}
