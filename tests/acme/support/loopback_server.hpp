// A small HTTP/1.1 server on 127.0.0.1 for the client's tests: it keeps every request as it
// arrived (method, path, headers, body) and answers each with what the test's handler gives.
// One request per connection ("Connection: close"). POSIX sockets or Winsock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace acmetest {

struct TReceivedRequest {
  std::string method, path, body;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  // The values of every header of that name (ASCII case ignored).
  std::vector<std::string> Values(std::string_view name) const;
};

struct TServerAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class LoopbackServer {
 public:
  using THandler = std::function<TServerAnswer(const TReceivedRequest&)>;
  LoopbackServer() = default;
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Listens on a free port of 127.0.0.1; false with a message when it cannot.
  bool Start(THandler handler, std::string& error);
  void Stop();
  int Port() const { return port_; }
  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<TReceivedRequest> Received();

 private:
  void Loop();
  THandler handler_;
  std::mutex mutex_;
  std::vector<TReceivedRequest> received_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  intptr_t socket_ = -1;
  int port_ = 0;
};

}  // namespace acmetest
