/*
 * Drives a certificate order from button clicks: each operation copies the window's fields into
 * the ACME client, starts a call there, and gets its result back through the client's events.
 * Those events write into the window and end the operation that Start marked in op_. The challenge
 * events depend on the check boxes, so they are attached again when a box or Register is clicked.
 * HTTP tokens pass from the client's event into the local server's list, while DNS digests go to a
 * dialog. Close sets closed_, which the remaining client events test before they touch the window.
 */
#include "certs/cert_order_tab.hpp"

#include "acme/openssl_loader.hpp"

#include <filesystem>

#include "certs/cert_files.hpp"
#include "certs/x509_certs.hpp"
#include "platform/strings.hpp"

namespace vr::certs {

namespace fs = std::filesystem;
using acme::TACMEOrderStatus;
using acme::TExecuteACME;
using acme::TStringList;

namespace {

void Wipe(std::u16string& s) {
  std::fill(s.begin(), s.end(), u'\0');
  s.clear();
}

}  // namespace

// Turns the order's state into the user's next step. Pending and processing share one text, since
// both call for the same wait before FinalizeDomain. osUnknown, or a value without a case, leaves
// the switch and gets the text that quotes orderURL.
std::u16string DoneMessage(TACMEOrderStatus status, const std::u16string& orderURL) {
  switch (status) {
    case TACMEOrderStatus::osNone: return u"Request done";
    case TACMEOrderStatus::osPending:
    case TACMEOrderStatus::osProcessing: return u"Call FinalizeDomain when the Challenges are processed";
    case TACMEOrderStatus::osReady: return u"Call FinalizeDomain to finalize the Order";
    case TACMEOrderStatus::osValid: return u"Call FinalizeDomain to get the Certificat";
    case TACMEOrderStatus::osInvalid:
      return u"The challenge failed, call FinalizeDomain to get the error or RegisterDomain to start a new Challenge";
    case TACMEOrderStatus::osExpired: return u"The certificat has expired, you should call RegisterDomain to renew it";
    case TACMEOrderStatus::osRevoked: return u"The certificat is revoked";
    case TACMEOrderStatus::osUnknown: break;
  }
  return u"Unknow error, check OrderURL (" + orderURL + u")";
}

// The handlers capture this and use view_, so the window must outlive the tab. It must also be
// ready before construction, because the constructor already reads the check boxes and disables
// buttons.
TCertOrderTab::TCertOrderTab(ICertOrderView& view, std::shared_ptr<acme::IGuiDispatcher> dispatcher, TCertOrderOptions options)
    : view_(view),
      options_(std::move(options)),
      acme_(std::make_unique<TExecuteACME>(dispatcher)),
      server_(dispatcher, [this](const std::u16string& line) { view_.AddStatus(line); }) {
  server_.Address = options_.httpAddress;
  server_.Port = options_.httpPort;

  // A closed window's requests end quietly: their events only end the operation.
  acme_->OnPassword = [this](TExecuteACME&, acme::TKeyType keyType, std::u16string& password) {
    // False without a prompt makes a closed window look like a cancelled password dialog to the
    // client.
    if (closed_) return false;
    const std::u16string kind = keyType == acme::TKeyType::ktDomain ? u"Domain" : u"Account";
    return view_.AskPassword(kind + u" Key", kind + u" password", password);
  };
  acme_->OnCertificate = [this](TExecuteACME&, const TStringList& certificate) {
    if (closed_) return OperationEnded();
    view_.SetCertificateLines(certificate);
    view_.EnableButton(TCertOrderButton::Save, true);
    view_.EnableButton(TCertOrderButton::Unregister, true);
    // op_ is reset before the message is shown, so Busy() is already false while the user reads
    // it. The error and done handlers keep the same order.
    OperationEnded();
    view_.Information(u"You can save and use this certificate !");
  };
  acme_->OnError = [this](TExecuteACME&, const std::u16string& error) {
    if (closed_) return OperationEnded();
    view_.AddStatus(error);
    OperationEnded();
    view_.Warning(error);
  };
  acme_->OnDone = [this](TExecuteACME& sender) {
    OperationEnded();
    if (closed_) return;
    view_.Information(DoneMessage(sender.OrderStatus(), sender.OrderURL));
  };
  SyncChallengeEvents();
  // Nothing is pending yet: the boxes only say which challenges an order will take.
  view_.EnableButton(TCertOrderButton::Finalize, false);
  view_.EnableButton(TCertOrderButton::Save, false);
}

TCertOrderTab::~TCertOrderTab() { Close(); }

// Calling it again, as the destructor does after the window has closed, changes nothing: the
// server's Stop returns at once when nothing listens.
void TCertOrderTab::Close() {
  closed_ = true;
  server_.Stop();
  // Requests still running end on their own without events.
  acme_->OnHttpChallenge = nullptr;
  acme_->OnDnsChallenge = nullptr;
}

// A null handler is how an unchecked box declines that kind of challenge. Both boxes may be
// checked, and then both handlers are attached.
void TCertOrderTab::SyncChallengeEvents() {
  if (view_.HttpChallengesChecked()) {
    acme_->OnHttpChallenge = [this](TExecuteACME&, const std::u16string& domain, const std::u16string& token,
                                    const std::u16string& thumbprint, bool& processed) {
      // The token is stored before processed is set, so the server can already answer for it when
      // the client goes on. With no listener running, processed becomes false.
      server_.Challenges().Set(domain, token, thumbprint);
      processed = server_.Active();
      view_.EnableButton(TCertOrderButton::Finalize, true);
    };
  } else {
    acme_->OnHttpChallenge = nullptr;
  }
  if (view_.DnsChallengesChecked()) {
    acme_->OnDnsChallenge = [this](TExecuteACME&, const std::u16string& domain, const std::u16string& digest, bool& processed) {
      // ShowDnsChallenge is modal, so the client waits here while the user enters the TXT record.
      // Closing the dialog other than with "Done" reports the challenge as not processed, yet
      // Finalize is enabled either way.
      processed = view_.ShowDnsChallenge(MakeDnsChallengeText(domain, digest));
      view_.EnableButton(TCertOrderButton::Finalize, true);
    };
  } else {
    acme_->OnDnsChallenge = nullptr;
  }
}

// Declining the question or the password prompt returns with strings unchanged and no error.
// Failures to read, generate or write throw instead.
void TCertOrderTab::LoadOrCreateKey(TStringList& strings, const std::u16string& fileName) {
  // A plain name is a file of the current directory.
  const std::u16string& path = fileName;
  std::string text;
  // Existence is tested apart from reading: a key file that exists but cannot be read raises an
  // error and never leads to the offer to create a new one in its place.
  if (fs::exists(fs::path(path))) {
    if (!ReadCertFile(path, text)) throw Exception(u"Can not read the key file " + path);
    std::u16string wide = Utf8ToUtf16(text);
    acme::WipeSecret(text);
    strings = acme::SplitLines(wide);
    acme::WipeSecret(wide);
    while (!strings.empty() && strings.back().empty()) strings.pop_back();
    return;
  }
  if (!view_.ConfirmYesNo(u"Do you want to create the private key '" + fileName + u"' ?")) return;
  std::u16string password;
  if (!view_.AskPassword(u"Protect your key with a password", u"Password for " + fileName, password)) return;
  TStringList lines;
  try {
    TExecuteACME::GeneraRSAKey(lines, password, 4096);
  } catch (...) {
    // Generation can throw, so the password is wiped here as well as on the normal path below.
    Wipe(password);
    throw;
  }
  Wipe(password);
  std::u16string joined = acme::StringsText(lines);
  std::string bytes = Utf16ToUtf8(joined);
  acme::WipeSecret(joined);
  // The result is kept until bytes has been wiped, so the key text is cleared on a failed write
  // too.
  const bool written = WriteCertFile(path, bytes);
  acme::WipeSecret(bytes);
  if (!written) throw Exception(u"Can not write the key file " + path);
  // Assigned last: a key that could not be saved is never handed to the client.
  strings = std::move(lines);
}

void TCertOrderTab::InitAccountClick() {
  if (!ossl::LoadOpenSSL()) {
    view_.Error(u"Can not initialize OpenSSL !");  // the window's error display
    return;
  }
  LoadOrCreateKey(acme_->AccountKey, u"account.key");
  LoadOrCreateKey(acme_->DomainKey, u"domain.key");
}

// Runs before each operation, so edits made in the window since the last click take effect.
void TCertOrderTab::Prepare() {
  acme_->SetEnvironment(view_.ModeIndex() != 0 ? acme::TEnvironment::ProductionV2 : acme::TEnvironment::StagingV2);
  // Must follow SetEnvironment, as a configured directory replaces the one chosen by the mode.
  if (!options_.directory.empty()) acme_->SetDirectory(options_.directory);
  acme_->DomainName = view_.DomainName();
  acme_->ContactEmail = view_.Contact();
  // Cleared first, or names from an earlier click would pile up. Blank memo lines are skipped.
  acme_->SubjectAltNames.clear();
  for (const auto& line : view_.SubjectAltNames()) {
    std::u16string name(TrimCtl(line));
    if (!name.empty()) acme_->SubjectAltNames.push_back(name);
  }
}

// Sets op_ before the call, so an event raised during the call finds the operation marked and can
// end it. An EAbort needs no reset here because the OnError handler has done it; other exceptions
// are shown and end the operation here.
void TCertOrderTab::Start(TOp op, const std::function<void()>& call) {
  op_ = op;
  try {
    call();
  } catch (const EAbort&) {
    // Reported through OnError already.
  } catch (const Exception& e) {
    view_.AddStatus(e.Message());
    OperationEnded();
    view_.Warning(e.Message());
  }
}

void TCertOrderTab::OperationEnded() { op_ = TOp::None; }

// Switching off always succeeds, so a Register without HTTP challenges passes this step. Switching
// on while already listening also returns true, because the server's Start then does nothing.
bool TCertOrderTab::SetServerActive(bool active) {
  if (!active) {
    server_.Stop();
    return true;
  }
  try {
    server_.Start();
    return true;
  } catch (const Exception& e) {
    view_.AddStatus(e.Message());
    view_.Warning(e.Message());
    return false;
  }
}

// The listener must be up before the order starts, since the HTTP challenge handler reports
// Active() as its result. If the port is taken, no order is placed and op_ stays None.
void TCertOrderTab::RegisterClick() {
  Prepare();
  SyncChallengeEvents();
  // The answer server listens exactly while "Process HTTP Challenges" is checked.
  if (!SetServerActive(view_.HttpChallengesChecked())) return;
  Start(TOp::Register, [this] { acme_->DoRegisterDomain(true); });
}

void TCertOrderTab::FinalizeClick() {
  Prepare();
  Start(TOp::Finalize, [this] { acme_->DoFinalizeDomain(true); });
}

void TCertOrderTab::UnregisterClick() {
  Prepare();
  // Taken from the memo rather than from the client, so a certificate brought in with Load can be
  // revoked like a newly issued one.
  const TStringList certificate = view_.CertificateLines();
  Start(TOp::Unregister, [this, &certificate] { acme_->DoUnregisterDomain(certificate, 0, true); });
}

void TCertOrderTab::HttpChallengesClick() {
  SyncChallengeEvents();
  SetServerActive(view_.HttpChallengesChecked());
}

void TCertOrderTab::DnsChallengesClick() { SyncChallengeEvents(); }

void TCertOrderTab::SaveClick() {
  std::u16string fileName = u"Domain.crt";
  if (!view_.SaveFileName(u"Save the Domain certificate", kCertificateFilter, u"CRT", fileName)) return;
  // Writes what the memo shows now, as UTF-8. Cancelling the file prompt has already returned
  // without a message.
  if (!WriteCertFile(fileName, Utf16ToUtf8(acme::StringsText(view_.CertificateLines()))))
    view_.Warning(u"Can not write the file " + fileName);
}

void TCertOrderTab::LoadClick() {
  std::u16string fileName = u"Domaine.crt";
  if (!view_.OpenFileName(u"Load a Domain certificate", kCertificateFilter, u"CRT", fileName)) return;
  std::string text;
  if (!ReadCertFile(fileName, text)) {
    view_.Warning(u"Can not read the file " + fileName);
    return;
  }
  // Trailing empty lines are dropped, so a final line break in the file does not become an extra
  // memo line.
  TStringList lines = acme::SplitLines(Utf8ToUtf16(text));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  view_.SetCertificateLines(lines);
  view_.EnableButton(TCertOrderButton::Unregister, true);
}

void TCertOrderTab::VerifyOpenSSLClick() {
  // Its downloads let the window's messages through: a second click meanwhile is not a second run.
  if (!options_.openSSLFiles || verifying_ || closed_) return;
  verifying_ = true;
  view_.EnableButton(TCertOrderButton::VerifyOpenSSL, false);
  // The destructor restores the flag and the button on every way out, including an exception. It
  // tests closed_ again because the window may have closed during the run.
  struct Done {
    TCertOrderTab& tab;
    ~Done() {
      tab.verifying_ = false;
      if (!tab.closed_) tab.view_.EnableButton(TCertOrderButton::VerifyOpenSSL, true);
    }
  } done{*this};
  VerifyOpenSSL(*options_.openSSLFiles, view_);
}

}  // namespace vr::certs
