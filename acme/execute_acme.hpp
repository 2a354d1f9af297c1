// TExecuteACME: orders a certificate for a domain and its other names from an
// ACME certificate authority (RFC 8555), finalizes the order and revokes
// certificates. Each operation is one request object that runs on its own
// worker thread (or at once in the caller's thread); every event reaches the
// owner on the GUI thread through the dispatcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acme/acme_crypto.hpp"
#include "acme/acme_messages.hpp"
#include "acme/acme_ports.hpp"

namespace vr::acme {

using TStringList = std::vector<std::u16string>;

// Raised by DoError when no OnError handler is set.
VR_EXCEPTION_CLASS(EACMEReport, EACMEError);

enum class TEnvironment : uint8_t { StagingV2, ProductionV2, Custom };
enum class TACMEOrderStatus : uint8_t { osNone, osPending, osProcessing, osReady, osValid, osInvalid, osExpired, osRevoked, osUnknown };

extern const char16_t* const kStagingV2Directory;
extern const char16_t* const kProductionV2Directory;

// Joins lines with CR LF, and splits text at CR LF, LF or CR.
std::u16string StringsText(const TStringList& lines);
TStringList SplitLines(std::u16string_view text);

class TExecuteACME;
struct TACMEShared;
class TDomainRegistrationThread;

class TExecuteACME {
 public:
  using TPasswordEvent = std::function<bool(TExecuteACME& sender, TKeyType keyType, std::u16string& password)>;
  using THttpChallengeEvent = std::function<void(TExecuteACME& sender, const std::u16string& domain,
                                                 const std::u16string& token, const std::u16string& thumbprint, bool& processed)>;
  using TDnsChallengeEvent =
      std::function<void(TExecuteACME& sender, const std::u16string& domain, const std::u16string& digest, bool& processed)>;
  using TCertificateEvent = std::function<void(TExecuteACME& sender, const TStringList& certificate)>;
  using TErrorEvent = std::function<void(TExecuteACME& sender, const std::u16string& error)>;
  using TNotifyEvent = std::function<void(TExecuteACME& sender)>;

  explicit TExecuteACME(std::shared_ptr<IGuiDispatcher> dispatcher);
  // Safe while requests run: they are cancelled, raise no further event, and end on their own.
  ~TExecuteACME();
  TExecuteACME(const TExecuteACME&) = delete;
  TExecuteACME& operator=(const TExecuteACME&) = delete;

  TEnvironment Environment() const { return environment_; }
  void SetEnvironment(TEnvironment e);
  const std::u16string& Directory() const { return directory_; }
  void SetDirectory(const std::u16string& url);

  std::u16string DomainName;
  TStringList SubjectAltNames;
  std::u16string ContactEmail;
  TStringList AccountKey;  // PEM private key
  TStringList DomainKey;   // PEM private key (4096-bit RSA)

  TPasswordEvent OnPassword;
  THttpChallengeEvent OnHttpChallenge;
  TDnsChallengeEvent OnDnsChallenge;
  TCertificateEvent OnCertificate;
  TErrorEvent OnError;
  TNotifyEvent OnDone;

  // The HTTP port and its settings (trust anchors, time limit); the platform's client by default.
  THttpClientFactory HttpClientFactory;
  THttpSettings HttpSettings;

  std::u16string OrderURL;
  TACMEOrderStatus OrderStatus() const { return orderStatus_.load(); }

  // Submit: run in the background (the returned object frees itself; do not use
  // it after the last event) or run to the end now and return nothing.
  TDomainRegistrationThread* DoRegisterDomain(bool submit);
  TDomainRegistrationThread* RegisterDomain() { return DoRegisterDomain(true); }
  void RegisterDomainNow() { DoRegisterDomain(false); }
  TDomainRegistrationThread* DoFinalizeDomain(bool submit);
  TDomainRegistrationThread* FinalizeDomain() { return DoFinalizeDomain(true); }
  void FinalizeDomainNow() { DoFinalizeDomain(false); }
  TDomainRegistrationThread* DoUnregisterDomain(const TStringList& certificate, int reason, bool submit);
  TDomainRegistrationThread* UnregisterDomain(const TStringList& certificate, int reason) {
    return DoUnregisterDomain(certificate, reason, true);
  }
  void UnregisterDomainNow(const TStringList& certificate, int reason) { DoUnregisterDomain(certificate, reason, false); }

  // A new key's PEM lines; encrypted with Triple-DES CBC under a non-empty pass phrase.
  static void GeneraRSAKey(TStringList& strings, const std::u16string& password, int keyLength);

  // Requests still running (background ones until their thread ends).
  int ActiveRequests() const;

  // Reports an error: OnError and a silent abort (EAbort), or, without OnError, EACMEError.
  [[noreturn]] void DoError(const std::u16string& msg);

 private:
  friend class TCustomACMEThread;
  friend class TCustomACMRegistrationThread;
  friend class TACMEDomainUnRegistrationThread;
  void CheckSettings();
  void CheckEvents();
  TDomainRegistrationThread* Run(std::unique_ptr<TDomainRegistrationThread> request, bool submit);
  void SetOrderStatus(TACMEOrderStatus s) { orderStatus_.store(s); }
  TPasswordCallback PasswordCallback();

  TEnvironment environment_ = TEnvironment::StagingV2;
  std::u16string directory_;
  std::atomic<TACMEOrderStatus> orderStatus_{TACMEOrderStatus::osNone};
  std::shared_ptr<TACMEShared> shared_;
};

// A request object: constructed in the caller's thread, run by Execute.
class TDomainRegistrationThread {
 public:
  virtual ~TDomainRegistrationThread() = default;
  virtual void Execute() = 0;
  // Runs the whole request and reports an escaping failure once; used by the worker thread.
  void Run();
  // Starts a worker that runs the request and frees it.
  static void Submit(std::unique_ptr<TDomainRegistrationThread> request);
  bool Background() const { return background_; }
  // The request's fields as JSON through the mapping, and read back into them (to look at or
  // keep a request; the client itself calls neither). The signing key and the HTTP client are
  // no such fields: they are never written or read.
  virtual std::string toJSON() const { return "{}"; }
  virtual void fromJSON(std::string_view json) {}

 protected:
  explicit TDomainRegistrationThread(std::shared_ptr<TACMEShared> shared) : shared_(std::move(shared)) {}
  // Runs call on the GUI thread and waits for it (directly when not in the background).
  void Synchronize(const std::function<void(TExecuteACME&)>& call);
  // Reports msg through the owner's DoError on the GUI thread; never returns.
  [[noreturn]] void Report(const std::u16string& msg);

  std::shared_ptr<TACMEShared> shared_;
  bool background_ = false;
};

}  // namespace vr::acme
