/*
 * Serves HTTP-01 answers from a background thread while its owner adds tokens. Start binds the
 * socket before it launches the thread, so the port is known when it returns; Stop joins the
 * thread before it closes the socket that the thread polls. The answer map is locked, because a
 * token may be added while a request is being looked up.
 */
#include "challenge_responder.hpp"

#include <cstring>

#include "sockets.hpp"

namespace acmetest {

bool ChallengeResponder::Start(int port, std::string& error) {
  TSocket s{};
  if (!ListenOnLoopback(port, true, s, port_, error)) return false;
  socket_ = static_cast<intptr_t>(s);
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void ChallengeResponder::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  CLOSESOCKET(static_cast<TSocket>(socket_));
  socket_ = -1;
}

void ChallengeResponder::Set(const std::string& token, const std::string& keyAuthorization) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[token] = keyAuthorization;
}

void ChallengeResponder::Loop() {
  const auto s = static_cast<TSocket>(socket_);
  while (!stop_) {
    TSocket c{};
    if (!AcceptOne(s, c)) continue;
    std::string request;
    char buf[2048];
    // Only the head is needed for a GET. A closed connection, a read timeout or 16384 bytes also
    // end the reading.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      int n = static_cast<int>(recv(c, buf, sizeof buf, 0));
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    const std::string prefix = "GET /.well-known/acme-challenge/";
    std::string status = "404 Not Found", body = "not found";
    if (request.compare(0, prefix.size(), prefix) == 0) {
      // The token runs up to the next space: "GET /.well-known/acme-challenge/abc HTTP/1.1" gives
      // "abc".
      std::string token = request.substr(prefix.size(), request.find(' ', prefix.size()) - prefix.size());
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = answers_.find(token);
      if (it != answers_.end()) {
        status = "200 OK";
        body = it->second;
        ++served_;
      }
    }
    std::string answer = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
    send(c, answer.data(), static_cast<int>(answer.size()), 0);
    CLOSESOCKET(c);
  }
}

}  // namespace acmetest
