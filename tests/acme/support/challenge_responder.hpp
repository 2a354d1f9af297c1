// A small HTTP-01 responder for tests and the acmeorder tool: answers
// GET /.well-known/acme-challenge/TOKEN with the key authorization given for
// that token, on 127.0.0.1 only. POSIX sockets or Winsock.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace acmetest {

class ChallengeResponder {
 public:
  ChallengeResponder() = default;
  ~ChallengeResponder() { Stop(); }
  // Listens on 127.0.0.1:port (0: any free port); false with a message when it cannot.
  bool Start(int port, std::string& error);
  void Stop();
  int Port() const { return port_; }
  void Set(const std::string& token, const std::string& keyAuthorization);
  int Served() const { return served_.load(); }

 private:
  void Loop();
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  intptr_t socket_ = -1;
  int port_ = 0;
};

}  // namespace acmetest
