/*
 * Accepts connections one after another on a background thread, parses each request, asks the
 * handler for an answer and sends it. Start stores the handler and binds the port before the
 * thread begins, and Stop joins the thread before closing the socket. The list of received
 * requests is shared with the test's thread and is guarded by the mutex.
 */
#include "loopback_server.hpp"

#include <cctype>
#include <cstdlib>

#include "sockets.hpp"

namespace acmetest {

namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
  }
  return "Answer";
}

// Reads one request: its head up to the blank line, then Content-Length bytes of body.
bool ReadRequest(TSocket c, TReceivedRequest& r) {
  std::string data;
  char buf[4096];
  size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    // Checked before each read, so the data can pass 65536 by at most one buffer.
    if (data.size() > 65536) return false;
    const int n = static_cast<int>(recv(c, buf, sizeof buf, 0));
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  std::string_view head(data.data(), headEnd);
  size_t lineEnd = head.find("\r\n");
  std::string_view first = head.substr(0, lineEnd);
  // Without a first space, sp1 + 1 wraps to 0 and the second search fails as well; the next line
  // rejects both cases. "GET /dir HTTP/1.1" has its spaces at 3 and 8, so the path is the 4
  // characters from 4.
  const size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return false;
  r.method = std::string(first.substr(0, sp1));
  r.path = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
  size_t length = 0;
  // lineEnd is the end of the line before; npos means that the head has no further line.
  while (lineEnd != std::string_view::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    r.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    // When the header is repeated, the last one counts.
    if (SameText(r.headers.back().first, "Content-Length")) length = std::strtoul(r.headers.back().second.c_str(), nullptr, 10);
  }
  if (length > (1u << 20)) return false;
  // The reads for the head may already have brought part of the body.
  r.body = data.substr(headEnd + 4);
  while (r.body.size() < length) {
    const int n = static_cast<int>(recv(c, buf, sizeof buf, 0));
    if (n <= 0) return false;
    r.body.append(buf, static_cast<size_t>(n));
  }
  // Drops bytes past the stated length; without a Content-Length the body is empty.
  r.body.resize(length);
  return true;
}

}  // namespace

std::vector<std::string> TReceivedRequest::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers)
    if (SameText(k, name)) out.push_back(v);
  return out;
}

bool LoopbackServer::Start(THandler handler, std::string& error) {
  handler_ = std::move(handler);
  TSocket s{};
  if (!ListenOnLoopback(0, false, s, port_, error)) return false;
  socket_ = static_cast<intptr_t>(s);
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void LoopbackServer::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  CLOSESOCKET(static_cast<TSocket>(socket_));
  socket_ = -1;
}

std::vector<TReceivedRequest> LoopbackServer::Received() {
  // The caller gets a copy, which the server thread can no longer change.
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void LoopbackServer::Loop() {
  const auto s = static_cast<TSocket>(socket_);
  while (!stop_) {
    TSocket c{};
    if (!AcceptOne(s, c)) continue;
    TReceivedRequest request;
    if (ReadRequest(c, request)) {
      // Runs on the server thread without the lock, so a handler may call Received(); the current
      // request is not in that list yet.
      TServerAnswer answer = handler_(request);
      {
        // Stored before the answer goes out, so a client that has its answer finds its request in
        // Received().
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(request);
      }
      std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
      for (const auto& [k, v] : answer.headers) text += k + ": " + v + "\r\n";
      text += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
      // A HEAD answer still states the length of the body it leaves out.
      if (request.method != "HEAD") text += answer.body;
      send(c, text.data(), static_cast<int>(text.size()), 0);
    }
    CLOSESOCKET(c);
  }
}

}  // namespace acmetest
