// The local HTTP server that answers HTTP-01 challenges while an order is
// pending: GET /.well-known/acme-challenge/<token> for a token it holds gets the
// key authorization (token "." thumbprint) as application/octet-stream; every
// other request gets 404. Requests are read with bounded size and time. The
// request handler runs on the server's connection threads: it reads the
// challenges under a lock and hands its log lines to the GUI thread through the
// dispatcher without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acme/acme_ports.hpp"

namespace vr::certs {

inline constexpr char kChallengePrefix[] = "/.well-known/acme-challenge/";

// The challenges the server holds: one token per domain, and the account key's thumbprint.
class TChallengeList {
 public:
  struct TChallenge {
    std::u16string Domain, Token;
  };
  // A second challenge for the same domain (exact comparison) replaces its token.
  void Set(const std::u16string& domain, const std::u16string& token, const std::u16string& thumbprint);
  void Clear();
  size_t Count() const;

  struct TAnswer {
    int status = 404;
    std::string body;              // the key authorization for 200
    std::vector<std::u16string> log;  // lines for the status log
  };
  // What a request gets: method and path as received (bytes; UTF-8 expected).
  TAnswer Answer(std::string_view method, std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<TChallenge> challenges_;
  std::u16string thumbprint_;
};

// A request path fit for the log: control characters dropped, cut to a bounded length.
std::u16string LoggedPath(std::string_view path);

class THttpChallengeServer {
 public:
  using TLogEvent = std::function<void(const std::u16string& line)>;

  // Log lines go to onLog on the GUI thread, queued through dispatcher.
  THttpChallengeServer(std::shared_ptr<acme::IGuiDispatcher> dispatcher, TLogEvent onLog);
  ~THttpChallengeServer();
  THttpChallengeServer(const THttpChallengeServer&) = delete;
  THttpChallengeServer& operator=(const THttpChallengeServer&) = delete;

  // Where it listens: port 80 on every local address unless set otherwise.
  std::string Address = "0.0.0.0";
  int Port = 80;

  // Starts listening; raises vr::Exception when the port cannot be bound. Does nothing when active.
  void Start();
  // Stops and waits for the listener (connections end within the read time limit).
  void Stop();
  bool Active() const { return impl_ != nullptr; }

  TChallengeList& Challenges() { return *challenges_; }
  // Requests answered so far (any status).
  int Requests() const;

 private:
  struct TImpl;
  struct TShared;
  std::shared_ptr<TShared> shared_;
  std::shared_ptr<TChallengeList> challenges_;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vr::certs
