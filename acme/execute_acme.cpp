/*
 * Obtains and revokes certificates over ACME, as request objects that run either in the caller's
 * thread or in a detached worker. The component checks its settings and builds a request in the
 * caller's thread, copying what the request needs; event handlers are then reached through
 * Synchronize, which in a worker goes by way of the dispatcher. Registration takes two calls: the
 * first creates an order, answers its challenges and leaves OrderURL, the second reads that order,
 * finalizes it and delivers the certificate. Each request fetches the directory and a nonce before
 * it posts anything signed. Component and workers share one TACMEShared, so a worker can outlive
 * the component and end quietly.
 */
#include "acme/execute_acme.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <openssl/crypto.h>

#include "acme/openssl_loader.hpp"

#include "acme/json.hpp"
#include "platform/strings.hpp"

namespace vr::acme {

using vr::json::FromJSON;
using vr::json::ToJSON;

// SetDirectory compares against these texts exactly to tell which environment a URL belongs to.
const char16_t* const kStagingV2Directory = u"https://acme-staging-v02.api.letsencrypt.org/directory";
const char16_t* const kProductionV2Directory = u"https://acme-v02.api.letsencrypt.org/directory";

namespace {

// How often a request refused for its nonce is sent again with the fresh one (RFC 8555 section 6.5).
constexpr int kBadNonceRetries = 3;

std::once_flag gNullTextOnce;

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

}  // namespace

// State shared by the component and its running requests; outlives both.
struct TACMEShared {
  // Guards owner, cancelled and active, and also the result of a call waiting in Synchronize.
  std::mutex mutex;
  std::condition_variable cv;
  TExecuteACME* owner = nullptr;  // none once the component is gone
  bool cancelled = false;
  // Counts submitted workers only; a request run in the caller's thread is not included.
  int active = 0;
  std::shared_ptr<IGuiDispatcher> dispatcher;
  // Atomic and apart from the mutex because the HTTP client polls it during a transfer.
  std::shared_ptr<std::atomic<bool>> cancelHttp = std::make_shared<std::atomic<bool>>(false);
};

// ---------------------------------------------------------------- helpers

std::string THttpResponse::Header(std::string_view name) const {
  // The name is matched without regard to case and the first match wins. An absent header and an
  // empty one both give an empty string.
  for (const auto& [k, v] : headers)
    if (SameTextAscii(k, name)) return v;
  return {};
}

void TQueueDispatcher::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(call));
  }
  cv_.notify_all();
}

// The queue is swapped out so that the calls run without the lock and may post again; what they
// post waits for the next round. Returns how many calls were taken.
size_t TQueueDispatcher::ProcessPending() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls.swap(queue_);
  }
  for (auto& c : calls) c();
  return calls.size();
}

// Runs queued calls in the calling thread until done() holds or the time is up. Calls are
// processed and done() is tested before the clock is read, so even a zero timeout gives one full
// round.
bool TQueueDispatcher::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ProcessPending();
    if (done()) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::chrono::steady_clock::now() >= until) return false;
    // The wait is capped at 20 ms because done() can become true without anything being posted
    // here.
    cv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !queue_.empty(); });
  }
}

// A key read from its PEM lines; the joined texts are wiped after use.
TSigningKey LoadKeyLines(const TStringList& lines, TKeyType type, const TPasswordCallback& password) {
  std::u16string text = StringsText(lines);
  std::string pem = U8(text);
  WipeSecret(text);
  // A destructor does the wiping so that the PEM text is also overwritten when LoadPrivateKey
  // throws, for example on a wrong password.
  struct Wiper {
    std::string& s;
    ~Wiper() { WipeSecret(s); }
  } wipe{pem};
  return LoadPrivateKey(pem, type, password);
}

// Every line gets a CR LF, the last one too: {"a", "b"} becomes "a\r\nb\r\n", and an empty list
// gives an empty text.
std::u16string StringsText(const TStringList& lines) {
  std::u16string s;
  for (const auto& l : lines) s += l + u"\r\n";
  return s;
}

// Accepts CR, LF and CR LF as line ends. Inner empty lines are kept but a final break adds none:
// "a\r\n\r\nb\r\n" gives "a", "", "b". It thus reverses StringsText for lines without breaks of
// their own.
TStringList SplitLines(std::u16string_view text) {
  TStringList out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      out.emplace_back(text.substr(start));
      break;
    }
    out.emplace_back(text.substr(start, end - start));
    // A CR LF pair is skipped as one break; advancing by 1 there would produce an extra empty
    // line.
    start = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
  }
  return out;
}

// ---------------------------------------------------------------- request base

void TDomainRegistrationThread::Synchronize(const std::function<void(TExecuteACME&)>& call) {
  // Runs call against the component and returns when it has finished. A foreground request calls
  // directly; a worker posts to the dispatcher and blocks. In both cases an exception from call
  // comes out here, and a component that is gone gives EAbort.
  auto shared = shared_;
  if (!background_) {
    TExecuteACME* owner;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      owner = shared->owner;
    }
    if (!owner) throw EAbort("");
    call(*owner);
    return;
  }
  // Held by shared_ptr because the posted call may still be in the dispatcher's queue after the
  // waiting worker has given up.
  struct Pending {
    bool done = false;
    std::exception_ptr error;
  };
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->cancelled) throw EAbort("");
  }
  shared->dispatcher->Post([shared, pending, call] {
    TExecuteACME* owner;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      // The owner is looked up when the call runs, not when it is posted. The destructor clears
      // owner and sets cancelled under one lock, so once a worker has left on cancellation its
      // call, which may refer to that worker's stack, is not started.
      owner = shared->owner;
    }
    std::exception_ptr error;
    if (!owner) {
      error = std::make_exception_ptr(EAbort(""));
    } else {
      try {
        // The mutex is not held here: a handler may call ActiveRequests, which locks it, and
        // std::mutex can not be locked twice by one thread.
        call(*owner);
      } catch (...) {
        error = std::current_exception();
      }
    }
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      pending->done = true;
      pending->error = error;
    }
    shared->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(shared->mutex);
  shared->cv.wait(lock, [&] { return pending->done || shared->cancelled; });
  // A finished call counts even when cancellation came at the same time; EAbort is only for a call
  // without a result.
  if (!pending->done) throw EAbort("");
  if (pending->error) std::rethrow_exception(pending->error);
}

// Ends the request with a message. DoError's exception travels back through Synchronize, so code
// after a Report call is not executed.
void TDomainRegistrationThread::Report(const std::u16string& msg) {
  Synchronize([&](TExecuteACME& owner) { owner.DoError(msg); });
  throw EAbort("");  // not reached: DoError always raises
}

void TDomainRegistrationThread::Run() {
  try {
    // The inner try turns a failure not yet reported into a Report; the outer one decides who sees
    // the result. With OnError set, Report ends in EAbort and Run returns quietly. Without it,
    // EACMEReport leaves Run for a foreground caller.
    try {
      Execute();
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // DoError raises EACMEError when there is no OnError: that one is the report itself.
      if (dynamic_cast<const EACMEReport*>(&e) == nullptr) {
        Report(U16(e.what()));
      }
      throw;
    }
  } catch (const EAbort&) {
    return;
  } catch (...) {
    // An exception that escaped a std::thread function would terminate the program.
    if (background_) return;  // the worker only ends
    throw;
  }
}

// Takes over the request and runs it in a detached thread. The counter is raised before the thread
// starts, so ActiveRequests already includes the request when Submit returns.
void TDomainRegistrationThread::Submit(std::unique_ptr<TDomainRegistrationThread> request) {
  request->background_ = true;
  auto shared = request->shared_;
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    ++shared->active;
  }
  std::thread([req = std::move(request), shared]() mutable {
    req->Run();
    // The request goes first, while OpenSSL's thread state still exists, since it holds keys. As
    // the counter drops last, a zero from ActiveRequests means that these requests are destroyed.
    req.reset();
    // OpenSSL's state of this thread (its random generators) is released here, not by the
    // thread's exit handlers: those may still be running when the owner sees the worker end
    // and the program goes on to exit.
    if (ossl::OpenSSLLoaded()) OPENSSL_thread_stop();
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      --shared->active;
    }
    shared->cv.notify_all();
  }).detach();
}

// ---------------------------------------------------------------- the ACME requests

// The fields of the request objects as the JSON mapping writes and reads them.
struct TACMEThreadFields {
  std::string FDirectoryURL;
  std::string FDomainName;
  std::vector<std::string> FSubjectAltNames;
  TPublicKey FAccountKey;
  std::u16string FError;
  TACMEDirectory FDirectory;
  std::string FReplayNonce;
  std::string FLocation;
};
// The quoted names are the JSON member names, so changing one changes the text format. The private
// signing key is not among the fields; only its public half is written.
inline void DescribeRecord(json::Fields<TACMEThreadFields>& f) {
  using T = TACMEThreadFields;
  f.Name("TCustomACMEThread").Field("FDirectoryURL", &T::FDirectoryURL).Field("FDomainName", &T::FDomainName)
      .Field("FSubjectAltNames", &T::FSubjectAltNames).Field("FAccountKey", &T::FAccountKey).Field("FError", &T::FError)
      .Field("FDirectory", &T::FDirectory).Field("FReplayNonce", &T::FReplayNonce).Field("FLocation", &T::FLocation);
}

struct TACMERegistrationFields {
  TACMEThreadFields FThread;
  std::string FContactEmail;
  // The DER bytes of the certificate signing request; byte arrays take Base64 form in JSON.
  std::vector<uint8_t> FRequest;
  TPublicKey FDomainKey;
  std::u16string FChallengeName;
  std::u16string FChallengeToken;
  std::u16string FThumbprint;
  bool FProcessed = false;
  std::u16string FOrderURL;
  TACMEOrderInfo FOrderInfo;
  TStringList FCertificate;
};
inline void DescribeRecord(json::Fields<TACMERegistrationFields>& f) {
  using T = TACMERegistrationFields;
  f.Name("TCustomACMRegistrationThread").Field("FThread", &T::FThread).Field("FContactEmail", &T::FContactEmail)
      .Field("FRequest", &T::FRequest).Field("FDomainKey", &T::FDomainKey).Field("FChallengeName", &T::FChallengeName)
      .Field("FChallengeToken", &T::FChallengeToken).Field("FThumbprint", &T::FThumbprint)
      .Field("FProcessed", &T::FProcessed).Field("FOrderURL", &T::FOrderURL).Field("FOrderInfo", &T::FOrderInfo)
      .Field("FCertificate", &T::FCertificate);
}

struct TACMEUnRegistrationFields {
  TACMEThreadFields FThread;
  TACMERevoke FRequest;
};
inline void DescribeRecord(json::Fields<TACMEUnRegistrationFields>& f) {
  using T = TACMEUnRegistrationFields;
  f.Name("TACMEDomainUnRegistrationThread").Field("FThread", &T::FThread).Field("FRequest", &T::FRequest);
}

// Common part of all requests: settings, directory, nonce and signed posts. response_ holds the
// latest answer and is overwritten by each request, so its status and headers must be read before
// the next one.
class TCustomACMEThread : public TDomainRegistrationThread {
 protected:
  explicit TCustomACMEThread(TExecuteACME& owner) : TDomainRegistrationThread(owner.shared_) {}

  // Copies the component's properties while still in the caller's thread, so the worker need not
  // read them later.
  void LoadSettings(TExecuteACME& owner) {
    THttpSettings settings = owner.HttpSettings;
    settings.cancel = shared_->cancelHttp;  // the component's end cuts a running request short
    http_ = owner.HttpClientFactory ? owner.HttpClientFactory(settings) : CreateDefaultHttpClient(settings);
    directoryURL_ = U8(TrimCtl(owner.Directory()));
    domainName_ = U8(TrimCtl(owner.DomainName));
    for (const auto& l : owner.SubjectAltNames) {
      std::string n = U8(TrimCtl(l));
      // domainName_ must be set before this test. With the domain "a.org", the names "a.org", "
      // b.org", "b.org" and "" leave only "b.org", so the order names each identifier once.
      if (!n.empty() && n != domainName_ && std::find(altNames_.begin(), altNames_.end(), n) == altNames_.end())
        altNames_.push_back(n);
    }
  }

  // The initializers go by position and must follow the declaration order of TACMEThreadFields;
  // several neighbours share a type, so a swap would compile.
  TACMEThreadFields ThreadFields() const {
    return TACMEThreadFields{directoryURL_, domainName_, altNames_,   accountKey_,
                             error_,        directory_,  replayNonce_, location_};
  }
  void SetThreadFields(const TACMEThreadFields& f) {
    directoryURL_ = f.FDirectoryURL;
    domainName_ = f.FDomainName;
    altNames_ = f.FSubjectAltNames;
    accountKey_ = f.FAccountKey;
    error_ = f.FError;
    directory_ = f.FDirectory;
    replayNonce_ = f.FReplayNonce;
    location_ = f.FLocation;
  }

  // Unlike the events, this is set straight from the request's thread, under the mutex that keeps
  // the component from being destroyed meanwhile. SetOrderStatus must therefore not lock that
  // mutex. Without an owner nothing happens.
  void SetStatus(TACMEOrderStatus s) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->owner) shared_->owner->SetOrderStatus(s);
  }

  // The problem document of the last answer, when it holds one.
  TACMEProblem Problem() const {
    TACMEProblem p;
    try {
      // An unreadable body is no failure here: an answer of 500 with an HTML page still gets the
      // status message of CheckAnswer.
      FromJSON(response_.body, p);
    } catch (const std::exception&) {
    }
    return p;
  }

  // Every answer's status is checked: another status reports the problem's detail.
  void CheckAnswer(std::initializer_list<int> expected, const std::string& url) {
    // Judges response_, so it must be called before another request is sent.
    if (std::find(expected.begin(), expected.end(), response_.status) != expected.end()) return;
    TACMEProblem p = Problem();
    if (!p.detail.empty()) Report(p.detail);
    Report(u"Unexpected answer " + U16(std::to_string(response_.status)) + u" from " + U16(url));
  }

  // Must come first in each request: it supplies the endpoint URLs and the nonce for the first
  // signed post.
  void GetDirectory() {
    response_ = http_->Get(directoryURL_);
    CheckAnswer({200}, directoryURL_);
    // Cleared because FromJSON leaves members alone that the text does not name.
    directory_ = {};
    FromJSON(response_.body, directory_);
    const std::string nonceURL = U8(directory_.newNonce);
    if (nonceURL.empty()) Report(u"The ACME directory names no newNonce");
    response_ = http_->Head(nonceURL);
    CheckAnswer({200, 204}, nonceURL);
    replayNonce_ = response_.Header("Replay-Nonce");
  }

  // Sends payload as a signed JWS and returns the body without judging the status; callers do that
  // with CheckAnswer or by their own test. withJwk puts the public key in the header, for use
  // where no account URL is known; otherwise location_ names the account.
  std::string PostJWS(const std::string& url, const std::string& payload, bool withJwk) {
    // The header is rebuilt and signed anew in each round, since it contains the nonce. With three
    // retries, attempts 0 to 3 make at most four posts.
    for (int attempt = 0;; ++attempt) {
      std::string header;
      if (withJwk) {
        TJKSProtection h{url, "RS256", MakeJSONWebKey(accountKey_), replayNonce_};
        header = ToJSON(h);
      } else {
        TKIDProtection h{url, "RS256", location_, replayNonce_};
        header = ToJSON(h);
      }
      TJOSERequest req;
      req.protected_ = EncodeBase64URL(header);
      // An empty payload stays empty, which makes the post a read (POST-as-GET). An empty object
      // is different: "{}" is encoded as "e30".
      req.payload = payload.empty() ? std::string() : EncodeBase64URL(payload);
      // The signature covers the two encoded parts joined by a dot, so both must be final before
      // this line.
      req.signature = EncodeBase64URL(signingKey_.Sign(req.protected_ + "." + req.payload));
      response_ = http_->Post(url, ToJSON(req));
      // A nonce is good for one request; each answer, a refusal included, brings the one for the
      // next post.
      replayNonce_ = response_.Header("Replay-Nonce");
      if (attempt < kBadNonceRetries && response_.status == 400 && !replayNonce_.empty() &&
          Problem().type == "urn:ietf:params:acme:error:badNonce")
        continue;
      return response_.body;
    }
  }
  std::string PostWithJWK(const std::string& url, const std::string& payload) { return PostJWS(url, payload, true); }
  // Needs location_, so NewAccount must have succeeded first.
  std::string PostWithKid(const std::string& url, const std::string& payload) { return PostJWS(url, payload, false); }

  std::unique_ptr<IHttpClient> http_;
  THttpResponse response_;
  std::string directoryURL_;
  std::string domainName_;
  std::vector<std::string> altNames_;
  // The account key when registering, the domain key when revoking; accountKey_ is its public half
  // in both cases.
  TSigningKey signingKey_;
  TPublicKey accountKey_;
  std::u16string error_;
  TACMEDirectory directory_;
  std::string replayNonce_;
  std::string location_;  // the account URL
};

// Common part of both registration steps: account, order, challenges and download.
// CheckOrderStatus is the centre, choosing the next action from the status in orderInfo_.
class TCustomACMRegistrationThread : public TCustomACMEThread {
 protected:
  // Runs in the caller's thread, so a password handler is called there directly, and a bad key
  // fails before any worker starts.
  explicit TCustomACMRegistrationThread(TExecuteACME& owner) : TCustomACMEThread(owner) {
    contactEmail_ = U8(owner.ContactEmail);
    const auto password = owner.PasswordCallback();
    {
      // The private domain key lives only in this block. Later steps need just the signed request
      // and the public key.
      TSigningKey domainKey = LoadKeyLines(owner.DomainKey, TKeyType::ktDomain, password);
      std::vector<std::string> alt;
      // The names are trimmed here separately because altNames_ is filled only by LoadSettings
      // below.
      for (const auto& l : owner.SubjectAltNames) {
        std::string n = U8(TrimCtl(l));
        if (!n.empty()) alt.push_back(n);
      }
      TCertificateRequest csr = CreateCSR(domainKey, U8(TrimCtl(owner.DomainName)), alt);
      request_ = std::move(csr.der);
      domainKey_ = std::move(csr.domainKey);
    }
    signingKey_ = LoadKeyLines(owner.AccountKey, TKeyType::ktAccount, password);
    accountKey_ = signingKey_.PublicKey();
    thumbprint_ = Thumbprint(accountKey_);
    LoadSettings(owner);
  }

  // Creates the account or finds the existing one for this key; its URL becomes the key id of
  // later posts. It is signed with the full public key, as that URL is not known yet.
  void NewAccount() {
    TACMENewAccount account;
    if (!contactEmail_.empty()) account.contact.push_back("mailto:" + contactEmail_);
    account.termsOfServiceAgreed = true;
    const std::string payload = ToJSON(account);
    const std::string body = PostWithJWK(directory_.newAccount, payload);
    CheckAnswer({200, 201}, directory_.newAccount);
    location_ = response_.Header("Location");
    if (location_.empty()) Report(u"The account answer has no Location");
    TACMEAccountInfo info;
    FromJSON(body, info);
    // 200 means the account existed already, 201 that it is new. The contact lists are compared as
    // JSON text, and an existing account with another contact is updated at its own URL.
    if (response_.status == 200 && ToJSON(info.contact) != ToJSON(account.contact)) {
      PostWithKid(location_, payload);
      CheckAnswer({200}, location_);
    }
  }

  // The main domain comes first: with "a.org" and the other name "b.org", the order lists a.org,
  // then b.org.
  void NewOrder() {
    TACMENewOrder order;
    order.identifiers.push_back({"dns", domainName_});
    for (const auto& n : altNames_) order.identifiers.push_back({"dns", n});
    const std::string body = PostWithKid(directory_.newOrder, ToJSON(order));
    CheckAnswer({201}, directory_.newOrder);
    // Kept because the body does not replace it: the later finalizing request finds the order
    // through this URL.
    orderURL_ = U16(response_.Header("Location"));
    orderInfo_ = {};
    FromJSON(body, orderInfo_);
  }

  // The second step starts here from the stored URL, with an empty payload since it only reads.
  void ReadOrder() {
    const std::string url = U8(orderURL_);
    const std::string body = PostWithKid(url, "");
    CheckAnswer({200}, url);
    orderInfo_ = {};
    FromJSON(body, orderInfo_);
  }

  // The order of the branches matters: pending and processing come before the error detail, and
  // the detail before ready and valid. A ready order without a finalize URL, or a valid one
  // without a certificate URL, falls to the last branch and is reported.
  void CheckOrderStatus() {
    const std::string& s = orderInfo_.status;
    if (s == "pending") {
      SetStatus(TACMEOrderStatus::osPending);
      ProcessAuthorizations();
    } else if (s == "processing") {
      SetStatus(TACMEOrderStatus::osProcessing);
      // After finalizing, an order still processing has valid authorizations, so the loop skips
      // them and OnDone is called; the caller can finalize again later.
      ProcessAuthorizations();
    } else if (!orderInfo_.detail.empty()) {
      Report(U16(orderInfo_.detail));
    } else if (s == "ready" && !orderInfo_.finalize.empty()) {
      SetStatus(TACMEOrderStatus::osReady);
      FinalizeOrder();
    } else if (s == "valid" && !orderInfo_.certificate.empty()) {
      SetStatus(TACMEOrderStatus::osValid);
      DownloadCertificate();
    } else if (s == "invalid") {
      CollectErrors();
    } else if (s == "expired") {
      SetStatus(TACMEOrderStatus::osExpired);
      Synchronize([](TExecuteACME& o) {
        if (o.OnDone) o.OnDone(o);
      });
    } else {
      SetStatus(TACMEOrderStatus::osUnknown);
      Report(u"Unknow status : " + U16(s));
    }
  }

  TACMEAuthorization ReadAuthorization(const std::string& url) {
    const std::string body = PostWithKid(url, "");
    CheckAnswer({200}, url);
    TACMEAuthorization a;
    FromJSON(body, a);
    return a;
  }

  // Goes through the authorizations in turn, then stores OrderURL and calls OnDone. It does not
  // wait for validation; the result is seen when the order is next read.
  void ProcessAuthorizations() {
    for (const std::string& url : orderInfo_.authorizations) {
      TACMEAuthorization a = ReadAuthorization(url);
      // Set before the challenges are handled, as the handlers and the error texts use it.
      challengeName_ = U16(a.identifier.value);
      // An authorization already valid needs no answer; its other challenges stay "pending" for good.
      if (a.status == "valid") continue;
      int handled = 0;
      for (const TACMEChallenge& ch : a.challenges)
        if (ProcessChallenge(ch)) ++handled;
      if (handled == 0)
        Report(a.wildcard ? std::u16string(u"HTTP Challenge not supported with wildcard")
                          : u"no HTTP Challenge found for " + challengeName_);
    }
    Synchronize([this](TExecuteACME& o) {
      o.OrderURL = orderURL_;
      if (o.OnDone) o.OnDone(o);
    });
  }

  // Returns whether the challenge counts as handled. That includes one already answered, a pending
  // one of another type, and one whose handler left processed_ false. Other statuses, such as
  // "invalid", give false.
  bool ProcessChallenge(const TACMEChallenge& ch) {
    // "processing": answered already and being validated.
    if (ch.status == "valid" || ch.status == "processing") return true;
    if (ch.status != "pending") return false;
    const bool http = ch.type == "http-01", dns = ch.type == "dns-01";
    if (!http && !dns) return true;
    challengeToken_ = U16(ch.token);
    const std::u16string thumbprint = U16(thumbprint_);
    const std::u16string digest = dns ? U16(DnsDigest(ch.token, thumbprint_)) : std::u16string();
    Synchronize([&](TExecuteACME& o) {
      // Reset for each challenge, or a true from the previous one would answer this one without
      // its handler's consent.
      processed_ = false;
      std::u16string failure;
      // A separate flag, because an exception's text may be empty and would not show that the
      // handler failed.
      bool failed = false;
      try {
        if (http && o.OnHttpChallenge) o.OnHttpChallenge(o, challengeName_, challengeToken_, thumbprint, processed_);
        if (dns && o.OnDnsChallenge) o.OnDnsChallenge(o, challengeName_, digest, processed_);
      } catch (const std::exception& e) {
        failed = true;
        failure = U16(e.what());
      }
      if (failed) o.DoError(failure);
    });
    // The server is told to validate only when the handler says its response is in place;
    // otherwise the challenge stays pending.
    if (processed_) {
      // RFC 8555 section 7.5.1: the answer is an empty object.
      const std::string body = PostWithKid(ch.url, ToJSON(TACMEChallengeAnswer{}));
      CheckAnswer({200}, ch.url);
      TACMEChallenge answered;
      FromJSON(body, answered);
      if (answered.status == "invalid")
        Report(u"[" + challengeName_ + u"] " + (answered.error.detail.empty() ? u"invalid challenge" : answered.error.detail));
    }
    return true;
  }

  // Sends the DER request, encoded as base64url, to the order's finalize URL and continues with
  // the status that comes back.
  void FinalizeOrder() {
    TACMEFinalizeOrder f{EncodeBase64URL(request_)};
    const std::string body = PostWithKid(orderInfo_.finalize, ToJSON(f));
    CheckAnswer({200}, orderInfo_.finalize);
    orderInfo_ = {};
    FromJSON(body, orderInfo_);
    // Without this stop a "ready" answer would make CheckOrderStatus call FinalizeOrder again, and
    // so on without end.
    if (orderInfo_.status == "ready") Report(u"Unexpected \"ready\" state");
    CheckOrderStatus();
  }

  // Fetches the certificate text and hands it over as lines. This path ends with OnCertificate and
  // does not call OnDone.
  void DownloadCertificate() {
    const std::string url = orderInfo_.certificate;
    const std::string body = PostWithKid(url, "");
    CheckAnswer({200}, url);
    certificate_ = SplitLines(U16(body));
    Synchronize([this](TExecuteACME& o) {
      // DoError raises, so the empty handler is not called below. The handler may have been
      // removed since CheckEvents looked.
      if (!o.OnCertificate) o.DoError(u"OnCertificate is not defined");
      std::u16string failure;
      bool failed = false;
      try {
        o.OnCertificate(o, certificate_);
      } catch (const std::exception& e) {
        failed = true;
        failure = U16(e.what());
      }
      if (failed) o.DoError(failure);
    });
  }

  // Reads each authorization again to gather the reasons, then reports them as one text. A failed
  // challenge gives a line such as "[a.org] detail", followed by the URL of its first validation
  // record if there is one.
  void CollectErrors() {
    SetStatus(TACMEOrderStatus::osInvalid);
    error_.clear();
    for (const std::string& url : orderInfo_.authorizations) {
      TACMEAuthorization a = ReadAuthorization(url);
      for (const TACMEChallenge& ch : a.challenges) {
        if ((ch.type != "http-01" && ch.type != "dns-01") || ch.status != "invalid") continue;
        error_ += u"[" + U16(a.identifier.value) + u"] " + ch.error.detail + u"\r\n";
        if (!ch.ValidationRecord.empty()) error_ += u" " + ch.ValidationRecord[0].url + u"\r\n";
      }
    }
    // Report needs some text even when no http-01 or dns-01 challenge is marked invalid.
    if (error_.empty()) error_ = u"invalid status";
    Report(error_);
  }


 public:
  std::string toJSON() const override { return ToJSON(Fields()); }
  // Members absent from the text keep their values.
  void fromJSON(std::string_view json) override {
    // Starting from the current values is what keeps absent members. signingKey_ is not part of
    // the text, so the key loaded by the constructor stays.
    TACMERegistrationFields f = Fields();
    FromJSON(json, f);
    SetThreadFields(f.FThread);
    contactEmail_ = f.FContactEmail;
    request_ = f.FRequest;
    domainKey_ = f.FDomainKey;
    challengeName_ = f.FChallengeName;
    challengeToken_ = f.FChallengeToken;
    thumbprint_ = U8(f.FThumbprint);
    processed_ = f.FProcessed;
    orderURL_ = f.FOrderURL;
    orderInfo_ = f.FOrderInfo;
    certificate_ = f.FCertificate;
  }

 protected:
  // Filled by position: the name comes before the token here, the reverse of the member
  // declarations below. Both are the same type, so a mix-up would go unnoticed by the compiler.
  TACMERegistrationFields Fields() const {
    return TACMERegistrationFields{ThreadFields(), contactEmail_, request_,           domainKey_,
                                   challengeName_, challengeToken_, U16(thumbprint_), processed_,
                                   orderURL_,      orderInfo_,      certificate_};
  }

  std::string contactEmail_;
  std::vector<uint8_t> request_;  // DER certificate signing request
  TPublicKey domainKey_;
  std::u16string challengeToken_;
  std::u16string challengeName_;
  std::string thumbprint_;
  // Handlers get this by reference and set it to true to have the challenge answered.
  bool processed_ = false;
  std::u16string orderURL_;
  TACMEOrderInfo orderInfo_;
  TStringList certificate_;
};

// First step: always creates a new order and normally stops once the challenges are answered. If
// the order is ready at once, CheckOrderStatus goes straight on to the certificate.
class TACMEDomainRegistrationThread : public TCustomACMRegistrationThread {
 public:
  explicit TACMEDomainRegistrationThread(TExecuteACME& owner) : TCustomACMRegistrationThread(owner) {}
  void Execute() override {
    GetDirectory();
    NewAccount();
    NewOrder();
    CheckOrderStatus();
  }
};

// Second step, for the order left by the first. It may be repeated while the order is still
// pending or processing.
class TACMEFinalizeDomainThread : public TCustomACMRegistrationThread {
 public:
  explicit TACMEFinalizeDomainThread(TExecuteACME& owner) : TCustomACMRegistrationThread(owner) {
    orderURL_ = owner.OrderURL;
  }
  void Execute() override {
    GetDirectory();
    // Asked for again because the account URL is not carried over from the first step, and
    // ReadOrder signs with it.
    NewAccount();
    ReadOrder();
    CheckOrderStatus();
  }
};

// Revokes a certificate by proof of its own key: the post is signed with the domain key and
// carries the public key, so no account is needed.
class TACMEDomainUnRegistrationThread : public TCustomACMEThread {
 public:
  TACMEDomainUnRegistrationThread(TExecuteACME& owner, const std::vector<uint8_t>& der, int reason) : TCustomACMEThread(owner) {
    request_.certificate = EncodeBase64URL(der);
    request_.reason = reason;
    signingKey_ = LoadKeyLines(owner.DomainKey, TKeyType::ktDomain, owner.PasswordCallback());
    accountKey_ = signingKey_.PublicKey();
    LoadSettings(owner);
  }
  void Execute() override {
    // Failures not yet reported, such as a broken connection, are collected in error_ and reported
    // once below. EAbort and EACMEReport pass through, since reporting them again would double the
    // message.
    try {
      GetDirectory();
      const std::string body = PostWithJWK(directory_.revokeCert, ToJSON(request_));
      // Revocation succeeds by its status, whatever the body holds.
      if (response_.status == 200) {
        error_.clear();
      } else {
        // The text is chosen in steps: the detail if the body has one, else the raw body, else the
        // status. An empty answer of 500 gives "Revocation refused: 500".
        error_ = U16(body);
        TACMEForbidden f;
        try {
          FromJSON(body, f);
        } catch (const std::exception&) {
        }
        if (!f.detail.empty()) error_ = f.detail;
        if (error_.empty()) error_ = u"Revocation refused: " + U16(std::to_string(response_.status));
      }
    } catch (const EAbort&) {
      throw;
    } catch (const EACMEReport&) {
      throw;
    } catch (const std::exception& e) {
      error_ = U16(e.what());
    }
    // Report raises, so the revoked status and OnDone are reached only after success.
    if (!error_.empty()) Report(error_);
    SetStatus(TACMEOrderStatus::osRevoked);
    Synchronize([](TExecuteACME& o) {
      if (o.OnDone) o.OnDone(o);
    });
  }

  std::string toJSON() const override { return ToJSON(TACMEUnRegistrationFields{ThreadFields(), request_}); }
  void fromJSON(std::string_view json) override {
    TACMEUnRegistrationFields f{ThreadFields(), request_};
    FromJSON(json, f);
    SetThreadFields(f.FThread);
    request_ = f.FRequest;
  }

 private:
  TACMERevoke request_;
};

// ---------------------------------------------------------------- component

TExecuteACME::TExecuteACME(std::shared_ptr<IGuiDispatcher> dispatcher) : shared_(std::make_shared<TACMEShared>()) {
  // Workers reach the handlers only through the dispatcher, so a component without one is refused
  // at once.
  if (!dispatcher) throw EInvalidOperation("TExecuteACME needs a GUI dispatcher");
  shared_->owner = this;
  shared_->dispatcher = std::move(dispatcher);
  // Empty members of the requests go out as empty JSON strings; set once, before the first request is written.
  std::call_once(gNullTextOnce, [] { vr::json::JSONNullText = "\"\""; });
  SetEnvironment(TEnvironment::StagingV2);
}

TExecuteACME::~TExecuteACME() {
  // The key texts are secrets: their memory is overwritten before it is given back.
  for (TStringList* keys : {&AccountKey, &DomainKey})
    for (std::u16string& line : *keys) WipeSecret(line);
  {
    // Does not wait for workers. Clearing the owner stops later calls into this object, and the
    // workers keep the shared state alive for themselves.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->cancelled = true;
  }
  // Two ways to be stopped: the flag ends a running transfer, the notification wakes a worker
  // waiting in Synchronize.
  shared_->cancelHttp->store(true);
  shared_->cv.notify_all();
}

// Custom matches neither test and leaves the present URL as it is.
void TExecuteACME::SetEnvironment(TEnvironment e) {
  environment_ = e;
  if (e == TEnvironment::StagingV2) directory_ = kStagingV2Directory;
  if (e == TEnvironment::ProductionV2) directory_ = kProductionV2Directory;
}

// The match is exact, so a known URL with an extra slash at its end counts as Custom.
void TExecuteACME::SetDirectory(const std::u16string& url) {
  directory_ = url;
  environment_ = url == kStagingV2Directory    ? TEnvironment::StagingV2
                 : url == kProductionV2Directory ? TEnvironment::ProductionV2
                                                 : TEnvironment::Custom;
}

int TExecuteACME::ActiveRequests() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->active;
}

// Always raises: EAbort once OnError has been told, else EACMEReport with the message. Callers
// rely on it not returning.
void TExecuteACME::DoError(const std::u16string& msg) {
  if (OnError) {
    OnError(*this, msg);
    throw EAbort("");
  }
  throw EACMEReport(msg);
}

TPasswordCallback TExecuteACME::PasswordCallback() {
  // Captures the component, so it is for use while a request is being constructed. Without an
  // OnPassword handler it returns false.
  return [this](TKeyType type, std::u16string& password) { return OnPassword && OnPassword(*this, type, password); };
}

void TExecuteACME::CheckSettings() {
  // Must precede construction, where keys are loaded and the signing request is made.
  if (!ossl::LoadOpenSSL()) DoError(u"Can not initialize OpenSSL");
  if (TrimCtl(directory_).empty()) DoError(u"Specify a Directory URL or an Environment");
}

void TExecuteACME::CheckEvents() {
  if (TrimCtl(DomainName).empty()) DoError(u"DomainName is not defined");
  // One of the two challenge handlers is enough.
  if (!OnHttpChallenge && !OnDnsChallenge) DoError(u"Challenge events are not defined");
  if (!OnCertificate) DoError(u"OnCertificate is not defined");
}

// For a submitted request the returned pointer does not own it and is valid only until the worker
// destroys it. A foreground request gives null and is destroyed on return.
TDomainRegistrationThread* TExecuteACME::Run(std::unique_ptr<TDomainRegistrationThread> request, bool submit) {
  if (submit) {
    // Taken before the move, which leaves the unique_ptr empty.
    TDomainRegistrationThread* r = request.get();
    TDomainRegistrationThread::Submit(std::move(request));
    return r;
  }
  request->Run();
  return nullptr;
}

// Construction runs in the caller's thread; its failures are reported there.
template <class F>
static std::unique_ptr<TDomainRegistrationThread> Construct(TExecuteACME& owner, F make) {
  try {
    return make();
  } catch (const EAbort&) {
    throw;
  } catch (const EACMEReport&) {
    throw;
  } catch (const std::exception& e) {
    // DoError raises, so no value has to be returned after it.
    owner.DoError(U16(e.what()));
  }
}

TDomainRegistrationThread* TExecuteACME::DoRegisterDomain(bool submit) {
  try {
    CheckSettings();
    CheckEvents();
    SetOrderStatus(TACMEOrderStatus::osNone);
    auto r = Construct(*this, [&] { return std::unique_ptr<TDomainRegistrationThread>(new TACMEDomainRegistrationThread(*this)); });
    return Run(std::move(r), submit);
  } catch (const EAbort&) {
    // OnError has already been told, so null is enough. Without OnError the EACMEReport goes on to
    // the caller.
    return nullptr;
  }
}

TDomainRegistrationThread* TExecuteACME::DoFinalizeDomain(bool submit) {
  try {
    CheckSettings();
    CheckEvents();
    // Filled by the first step through OrderURL, or set by the caller, for instance from a stored
    // value.
    if (OrderURL.empty()) DoError(u"No OrderURL, call RegisterDomain first");
    auto r = Construct(*this, [&] { return std::unique_ptr<TDomainRegistrationThread>(new TACMEFinalizeDomainThread(*this)); });
    return Run(std::move(r), submit);
  } catch (const EAbort&) {
    return nullptr;
  }
}

TDomainRegistrationThread* TExecuteACME::DoUnregisterDomain(const TStringList& certificate, int reason, bool submit) {
  try {
    // CheckEvents is left out, as revoking uses neither challenges nor OnCertificate.
    CheckSettings();
    TLoadedCertificate cert;
    try {
      cert = LoadCertificate(U8(StringsText(certificate)));
    } catch (const EACMEError& e) {
      DoError(e.Message());
    }
    const std::u16string cn = U16(cert.commonName);
    // Guards against revoking the certificate of another domain. The comparison is exact; an empty
    // DomainName accepts the certificate and takes over its name below.
    if (!DomainName.empty() && DomainName != cn) DoError(u"Domaine mistach : " + DomainName + u" <> " + cn);
    if (!cn.empty()) DomainName = cn;
    auto r = Construct(*this, [&] {
      return std::unique_ptr<TDomainRegistrationThread>(new TACMEDomainUnRegistrationThread(*this, cert.der, reason));
    });
    return Run(std::move(r), submit);
  } catch (const EAbort&) {
    return nullptr;
  }
}

void TExecuteACME::GeneraRSAKey(TStringList& strings, const std::u16string& password, int keyLength) {
  // The qualified name reaches the free function; unqualified, it would find this method.
  std::string pem = vr::acme::GeneraRSAKey(password, keyLength);
  std::u16string text = U16(pem);
  // Both joined copies of the private key are overwritten; the lines in strings remain, and wiping
  // them is up to their holder.
  WipeSecret(pem);
  strings = SplitLines(text);
  WipeSecret(text);
}

}  // namespace vr::acme
