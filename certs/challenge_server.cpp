/*
 * Serves challenge tokens from a small HTTP listener on its own thread. The GUI side fills the
 * mutex-guarded list, connection threads look requests up in it, and log lines travel back as
 * posted closures. The list and the log state live outside the listener object, so they survive
 * Stop and a later Start. Handlers and posted closures hold them only weakly, so a late one finds
 * nothing and does no work.
 */
#include "certs/challenge_server.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

namespace vr::certs {

namespace {

// Counted in UTF-16 units that were kept: 300 pass unchanged, while 500 become the first 300 plus
// "...", 303 in all.
constexpr size_t kLoggedPathMax = 300;

}  // namespace

void TChallengeList::Set(const std::u16string& domain, const std::u16string& token, const std::u16string& thumbprint) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(challenges_.begin(), challenges_.end(), [&](const TChallenge& c) { return c.Domain == domain; });
  if (it == challenges_.end()) it = challenges_.insert(challenges_.end(), TChallenge{domain, {}});
  it->Token = token;
  // One thumbprint serves all domains, so the latest call also changes the answers for tokens
  // stored earlier.
  thumbprint_ = thumbprint;
}

// thumbprint_ stays, but without a stored token Answer has nothing to join it to.
void TChallengeList::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  challenges_.clear();
}

size_t TChallengeList::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return challenges_.size();
}

std::u16string LoggedPath(std::string_view path) {
  std::u16string s;
  for (char16_t c : Utf8ToUtf16(path)) {
    // Line breaks and the Unicode line and paragraph separators are among those skipped, so a path
    // stays on one log line. Skipped characters do not count towards the limit.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) continue;
    if (s.size() >= kLoggedPathMax) {
      s += u"...";
      break;
    }
    s += c;
  }
  return s;
}

TChallengeList::TAnswer TChallengeList::Answer(std::string_view method, std::string_view path) const {
  TAnswer a;
  a.log.push_back(LoggedPath(path));
  // sizeof counts the closing NUL, hence the minus 1: the prefix has 28 characters, and a path of
  // just those 28 carries no token and keeps the default 404.
  if (method != "GET" || path.size() <= sizeof kChallengePrefix - 1 || path.substr(0, sizeof kChallengePrefix - 1) != kChallengePrefix)
    return a;
  const std::u16string token = Utf8ToUtf16(path.substr(sizeof kChallengePrefix - 1));
  std::lock_guard<std::mutex> lock(mutex_);
  for (const TChallenge& c : challenges_) {
    // The comparison is exact and the first match wins. Token "abc" with thumbprint "xyz" gives
    // status 200 and body "abc.xyz", plus a second log line after the path.
    if (c.Token.empty() || c.Token != token) continue;
    const std::u16string keyAuthorization = c.Token + u"." + thumbprint_;
    a.status = 200;
    a.body = Utf16ToUtf8(keyAuthorization);
    a.log.push_back(u"Challenge for " + c.Domain + u" : " + keyAuthorization);
    break;
  }
  return a;
}

// Kept apart from TImpl because posted log lines can run after the listener has gone. requests is
// atomic as connection threads raise it while others may read it.
struct THttpChallengeServer::TShared {
  std::shared_ptr<acme::IGuiDispatcher> dispatcher;
  TLogEvent onLog;
  std::atomic<int> requests{0};
};

// Exists only between Start and Stop, which is what Active() tests.
struct THttpChallengeServer::TImpl {
  httplib::Server server;
  std::thread thread;
};

THttpChallengeServer::THttpChallengeServer(std::shared_ptr<acme::IGuiDispatcher> dispatcher, TLogEvent onLog)
    : shared_(std::make_shared<TShared>()), challenges_(std::make_shared<TChallengeList>()) {
  shared_->dispatcher = std::move(dispatcher);
  shared_->onLog = std::move(onLog);
}

THttpChallengeServer::~THttpChallengeServer() { Stop(); }

int THttpChallengeServer::Requests() const { return shared_->requests.load(); }

// Everything is built in a local object, so a failed bind throws with impl_ still null, and Start
// can be tried again. Address and Port are read only here; changing them while active has no
// effect until the next Start.
void THttpChallengeServer::Start() {
  if (impl_) return;
  auto impl = std::make_unique<TImpl>();
  httplib::Server& s = impl->server;
  // Small, bounded requests: a challenge answer needs no body, a short header, a short exchange.
  s.new_task_queue = [] { return new httplib::ThreadPool(4); };
  s.set_read_timeout(5, 0);
  s.set_write_timeout(5, 0);
  s.set_keep_alive_max_count(4);
  s.set_keep_alive_timeout(2);
  s.set_payload_max_length(1024);
  // A port another listener holds is refused (no shared ports): the user learns it is taken.
  s.set_socket_options([](socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
  });
  std::weak_ptr<TShared> weak = shared_;
  std::weak_ptr<TChallengeList> challenges = challenges_;
  // No routes are registered: this handler answers every request itself, and Handled ends the
  // processing there.
  s.set_pre_routing_handler([weak, challenges](const httplib::Request& req, httplib::Response& res) {
    auto shared = weak.lock();
    auto list = challenges.lock();
    if (!shared || !list) {
      res.status = 404;
      return httplib::Server::HandlerResponse::Handled;
    }
    TChallengeList::TAnswer a = list->Answer(req.method, req.path);
    res.status = a.status;
    if (a.status == 200) res.set_content(a.body, "application/octet-stream");
    ++shared->requests;
    // Handed to the GUI thread without waiting; dropped once the server is gone.
    for (auto& line : a.log)
      shared->dispatcher->Post([weak, line] {
        if (auto s = weak.lock(); s && s->onLog) s->onLog(line);
      });
    return httplib::Server::HandlerResponse::Handled;
  });
  // Binding happens on the caller's thread so that a taken port reaches the caller as an
  // exception; only the accept loop moves to the new thread.
  if (!s.bind_to_port(Address, Port)) {
    throw Exception(u"The local HTTP server cannot listen on " + Utf8ToUtf16(Address) + u":" + Utf8ToUtf16(std::to_string(Port)) +
                    u" (is the port in use?)");
  }
  // The pointer stays valid when impl is moved below, since the move transfers ownership and
  // leaves the server where it is on the heap.
  httplib::Server* server = &s;
  impl->thread = std::thread([server] { server->listen_after_bind(); });
  // stop() acts only on a running loop: wait (bounded) until it runs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!s.is_running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_ = std::move(impl);
}

void THttpChallengeServer::Stop() {
  if (!impl_) return;
  // stop() acts only on a running loop (Start waited for it; wait again, bounded, in case it did not come).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl_->server.is_running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The order matters: stop() makes the listening call return, join waits for that, and only then
  // may the server be destroyed. Destroying a thread that is still joinable would terminate the
  // program.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_.reset();
}

}  // namespace vr::certs
