/*
 * Runs one certificate order or one revocation from start to end and returns the outcome as a
 * value. A Session owns the client, its queue and the result; its callbacks write into that result
 * and raise a flag, and its Wait method pumps the queue until the flag is up. The challenge
 * handler has to be installed before registration starts. After that, finalizing is repeated until
 * a certificate, an error or the attempt limit ends it.
 */
#include "acme_order.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "challenge_responder.hpp"
#include "platform/strings.hpp"

namespace acmetest {

using namespace vr::acme;

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the line endings as stored.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

namespace {

// The key of a file, made (and written) when the file does not exist yet.
TStringList KeyFile(const std::string& path, int bits) {
  // An existing file is used whatever its key size; bits matters only when a key is made.
  if (!std::filesystem::exists(path)) {
    TStringList lines;
    TExecuteACME::GeneraRSAKey(lines, u"", bits);
    WriteFile(path, vr::Utf16ToUtf8(StringsText(lines)));
  }
  // A new key is read back from the file too, so first and later runs get their lines the same
  // way.
  return SplitLines(vr::Utf8ToUtf16(ReadFile(path)));
}

struct Session {
  std::shared_ptr<TQueueDispatcher> dispatcher = std::make_shared<TQueueDispatcher>();
  std::unique_ptr<TExecuteACME> acme;
  OrderResult result;
  bool finished = false;  // this step's last event came

  explicit Session(const OrderOptions& o) {
    acme = std::make_unique<TExecuteACME>(dispatcher);
    acme->SetDirectory(vr::U16(o.directory));
    acme->HttpSettings.caRootFile = vr::U16(o.caRoot);
    acme->HttpSettings.timeoutSeconds = 20;
    acme->DomainName = vr::U16(o.domain);
    for (const auto& s : o.sans) acme->SubjectAltNames.push_back(vr::U16(s));
    acme->ContactEmail = vr::U16(o.contact);
    acme->AccountKey = KeyFile(o.accountKeyFile, 2048);
    acme->DomainKey = KeyFile(o.domainKeyFile, 4096);
    // The callbacks capture this, so a Session has to stay where it was built; both users keep it
    // as a local.
    acme->OnDone = [this](TExecuteACME&) {
      ++result.done;
      finished = true;
    };
    acme->OnError = [this](TExecuteACME&, const std::u16string& e) {
      ++result.errors;
      result.error = vr::Utf16ToUtf8(e);
      finished = true;
    };
    acme->OnCertificate = [this](TExecuteACME&, const TStringList& cert) {
      result.certificate = cert;
      finished = true;
    };
  }

  // Pumps the GUI queue until the step's last event, then until its worker ended.
  bool Wait(int seconds) {
    const auto limit = std::chrono::seconds(seconds);
    bool ok = dispatcher->PumpUntil([&] { return finished; }, limit);
    // This second wait has its own limit, so Wait(60) can take up to 90 seconds. It also runs
    // after a timeout, and its result does not change the return value.
    dispatcher->PumpUntil([&] { return acme->ActiveRequests() == 0; }, std::chrono::seconds(30));
    if (!ok) result.timedOut = true;
    return ok;
  }
};

}  // namespace

OrderResult RunOrder(const OrderOptions& o) {
  Session s(o);
  ChallengeResponder responder;
  // Every value other than "http-01" takes the DNS branch.
  if (o.challenge == "http-01") {
    std::string err;
    if (!responder.Start(o.httpPort, err)) {
      s.result.error = err;
      return s.result;
    }
    s.acme->OnHttpChallenge = [&](TExecuteACME&, const std::u16string&, const std::u16string& token,
                                  const std::u16string& thumbprint, bool& processed) {
      const std::string t = vr::Utf16ToUtf8(token);
      // For the token "abc" the wrong answer is "abc.wrong".
      responder.Set(t, o.wrongKeyAuthorization ? t + ".wrong" : KeyAuthorization(t, vr::Utf16ToUtf8(thumbprint)));
      processed = true;
    };
  } else {
    s.acme->OnDnsChallenge = [&](TExecuteACME&, const std::u16string& domain, const std::u16string& digest, bool& processed) {
      THttpSettings settings;
      auto http = CreateDefaultHttpClient(settings);
      const std::string body = "{\"host\":\"_acme-challenge." + vr::Utf16ToUtf8(domain) + ".\",\"value\":\"" +
                               vr::Utf16ToUtf8(digest) + "\"}";
      THttpResponse r = http->Post(o.dnsSetTxtURL, body);
      // The exception leaves the handler before processed is set.
      if (r.status != 200) throw vr::Exception("set-txt answered " + std::to_string(r.status));
      processed = true;
    };
  }

  s.acme->RegisterDomain();
  if (!s.Wait(o.timeoutSeconds)) return s.result;
  // A step may end with OnDone and no certificate yet, hence the repeats. With 30 attempts the
  // pauses add up to 100 + 29 * 300 ms, or 8.8 seconds.
  for (int i = 0; i < o.finalizeAttempts && s.result.errors == 0 && s.result.certificate.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 100 : 300));
    // Cleared before the call: left over from the step before, it would end the next Wait at once.
    s.finished = false;
    s.acme->FinalizeDomain();
    if (!s.Wait(o.timeoutSeconds)) return s.result;
  }
  s.result.ok = s.result.errors == 0 && !s.result.certificate.empty();
  if (s.result.ok && !o.outDir.empty()) {
    std::string name = o.domain;
    // A wildcard "*.example.test" is stored as "_.example.test.crt".
    for (char& c : name)
      if (c == '*') c = '_';
    s.result.certificatePath = (std::filesystem::path(o.outDir) / (name + ".crt")).string();
    WriteFile(s.result.certificatePath, vr::Utf16ToUtf8(StringsText(s.result.certificate)));
  }
  return s.result;
}

OrderResult RunRevoke(const OrderOptions& o, const TStringList& certificate, int reason) {
  Session s(o);
  s.acme->UnregisterDomain(certificate, reason);
  s.Wait(o.timeoutSeconds);
  // Without an OnDone the count stays 0 and ok false, so Wait's return value is not needed here.
  s.result.ok = s.result.errors == 0 && s.result.done == 1 && s.acme->OrderStatus() == TACMEOrderStatus::osRevoked;
  return s.result;
}

}  // namespace acmetest
