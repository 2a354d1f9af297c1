// What the ACME client needs from outside: an HTTP client and a way to run a
// call on the GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exceptions.hpp"

namespace vr::acme {

// A request that failed below HTTP (no connection, TLS refused, timeout).
VR_EXCEPTION_CLASS(EHttpError, Exception);

struct THttpResponse {
  int status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (ASCII case ignored), or an empty text.
  std::string Header(std::string_view name) const;
};

struct THttpSettings {
  std::string userAgent = "Execute.ACME.2";
  // A PEM file of trust anchors to use in place of the system's roots (tests,
  // private authorities). Empty: the system's roots. TLS is always verified.
  std::u16string caRootFile;
  int timeoutSeconds = 30;
  // When set and true, a running request ends at once with EHttpError (where the
  // platform's client allows it; elsewhere the time limit bounds it).
  std::shared_ptr<const std::atomic<bool>> cancel;
};

// One client per worker; used by one thread at a time. Every request sends the
// headers "Accept-Encoding: identity" and "Content-Type: application/jose+json".
class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  virtual THttpResponse Get(const std::string& url) = 0;
  virtual THttpResponse Head(const std::string& url) = 0;
  virtual THttpResponse Post(const std::string& url, std::string_view body) = 0;
};

using THttpClientFactory = std::function<std::unique_ptr<IHttpClient>(const THttpSettings&)>;

// The platform's client: libcurl natively, WinHTTP on Windows.
std::unique_ptr<IHttpClient> CreateDefaultHttpClient(const THttpSettings& settings);

// Runs calls on the GUI thread, in the order posted. Post may be called from
// any thread and must not run the call itself.
class IGuiDispatcher {
 public:
  virtual ~IGuiDispatcher() = default;
  virtual void Post(std::function<void()> call) = 0;
};

// A dispatcher whose queue the GUI thread (or a test standing in for it) runs
// with ProcessPending or PumpUntil.
class TQueueDispatcher : public IGuiDispatcher {
 public:
  void Post(std::function<void()> call) override;
  // Runs the calls queued so far; returns how many ran.
  size_t ProcessPending();
  // Runs queued calls until done() is true or the time is up; returns done().
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace vr::acme
