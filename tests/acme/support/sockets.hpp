// The few socket names the loopback servers of the tests use, the same on Windows and Linux.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socklen_t = int;
#define CLOSESOCKET closesocket
#define BAD_SOCKET(s) ((s) == INVALID_SOCKET)
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#define CLOSESOCKET close
#define BAD_SOCKET(s) ((s) < 0)
#endif

#include <cstdint>
#include <string>

namespace acmetest {

using TSocket = decltype(socket(0, 0, 0));

// A socket listening on 127.0.0.1:port (0: a free port the system chooses, told in
// boundPort), or an error text. reuse: SO_REUSEADDR, for a fixed port a test used before.
inline bool ListenOnLoopback(int port, bool reuse, TSocket& listening, int& boundPort, std::string& error) {
#ifdef _WIN32
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
  TSocket s = socket(AF_INET, SOCK_STREAM, 0);
  if (BAD_SOCKET(s)) {
    error = "socket failed";
    return false;
  }
  if (reuse) {
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0) {
    CLOSESOCKET(s);
    error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  boundPort = ntohs(a.sin_port);
  listening = s;
  return true;
}

// The next connection to a listening socket, waited for a tenth of a second at most, its
// reads bounded to five seconds; false when none came.
inline bool AcceptOne(TSocket listening, TSocket& connection) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(listening, &set);
  timeval tv{0, 100000};
  if (select(static_cast<int>(listening) + 1, &set, nullptr, nullptr, &tv) <= 0) return false;
  TSocket c = accept(listening, nullptr, nullptr);
  if (BAD_SOCKET(c)) return false;
#ifdef _WIN32
  DWORD ms = 5000;
  setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
#else
  timeval rt{5, 0};
  setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt);
#endif
  connection = c;
  return true;
}

}  // namespace acmetest
