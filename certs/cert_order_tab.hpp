// The "Let's Encrypt" tab: orders, saves, reloads and revokes certificates
// through the ACME client, answers HTTP-01 challenges with the local HTTP server
// (listening while "Process HTTP Challenges" is checked, from that box's click or a
// Register on) and DNS-01 challenges with the DNS dialog. The key files "account.key" and
// "domain.key" are files of the current directory.
// The window implements ICertOrderView; everything here runs on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acme/execute_acme.hpp"
#include "certs/challenge_server.hpp"
#include "certs/dns_challenge.hpp"
#include "certs/openssl_files.hpp"

namespace vr::certs {

enum class TCertOrderButton { Finalize, Save, Unregister, VerifyOpenSSL };

class ICertOrderView : public IOpenSSLFilesView {
 public:
  virtual int ModeIndex() = 0;  // 0 "Staging", 1 "Production"
  virtual std::u16string DomainName() = 0;
  virtual std::u16string Contact() = 0;
  virtual std::vector<std::u16string> SubjectAltNames() = 0;  // the memo's lines
  virtual bool HttpChallengesChecked() = 0;
  virtual bool DnsChallengesChecked() = 0;
  virtual void EnableButton(TCertOrderButton button, bool enabled) = 0;
  // The certificate memo.
  virtual std::vector<std::u16string> CertificateLines() = 0;
  virtual void SetCertificateLines(const std::vector<std::u16string>& lines) = 0;
  // The status memo (it starts with "Status").
  virtual void AddStatus(const std::u16string& line) = 0;
  virtual void Warning(const std::u16string& text) = 0;
  virtual bool ConfirmYesNo(const std::u16string& text) = 0;
  // Masked input; true for OK with value filled.
  virtual bool AskPassword(const std::u16string& caption, const std::u16string& prompt, std::u16string& value) = 0;
  // File prompts; fileName in: the proposed name (and folder), out: the chosen path.
  virtual bool SaveFileName(const std::u16string& title, const std::u16string& filter, const std::u16string& defaultExt,
                            std::u16string& fileName) = 0;
  virtual bool OpenFileName(const std::u16string& title, const std::u16string& filter, const std::u16string& defaultExt,
                            std::u16string& fileName) = 0;
  // The DNS challenge dialog, modal; true when it was closed with "Done".
  virtual bool ShowDnsChallenge(const TDnsChallengeText& text) = 0;
};

struct TCertOrderOptions {
  // The local HTTP server: port 80 on every address unless set (tests use a loopback port).
  std::string httpAddress = "0.0.0.0";
  int httpPort = 80;
  // A directory URL used in place of the two fixed ones (tests, a private authority).
  std::u16string directory;
  // The OpenSSL files folder and the download of its files ("Verify OpenSSL").
  std::shared_ptr<IOpenSSLFilesPort> openSSLFiles;
};

inline constexpr char16_t kCertificateFilter[] = u"Certificat (*.crt)|*.crt|All files(*.*)|*.*";

// The message shown for an order status when an operation is done.
std::u16string DoneMessage(acme::TACMEOrderStatus status, const std::u16string& orderURL);

class TCertOrderTab {
 public:
  TCertOrderTab(ICertOrderView& view, std::shared_ptr<acme::IGuiDispatcher> dispatcher, TCertOrderOptions options);
  ~TCertOrderTab();
  TCertOrderTab(const TCertOrderTab&) = delete;
  TCertOrderTab& operator=(const TCertOrderTab&) = delete;

  // "Initialize Account": loads or creates "account.key" and "domain.key" (current directory).
  void InitAccountClick();
  void RegisterClick();
  void FinalizeClick();
  void UnregisterClick();
  void HttpChallengesClick();
  void DnsChallengesClick();
  void SaveClick();
  void LoadClick();
  // "Verify OpenSSL": the status of the OpenSSL files; offers to install them when missing.
  // One run at a time: its button is disabled while it runs.
  void VerifyOpenSSLClick();
  // The window closes: the local server stops; running requests end without anything shown,
  // asked or written into the window.
  void Close();
  bool Closed() const { return closed_; }

  acme::TExecuteACME& Acme() { return *acme_; }
  THttpChallengeServer& Server() { return server_; }
  // An operation was started and its last event has not come yet.
  bool Busy() const { return op_ != TOp::None; }

  // Loads the key file into strings, or offers to create it (4096-bit RSA).
  void LoadOrCreateKey(acme::TStringList& strings, const std::u16string& fileName);

 private:
  enum class TOp { None, Register, Finalize, Unregister };
  void Prepare();
  void Start(TOp op, const std::function<void()>& call);
  void OperationEnded();
  // Starts or stops the answer server; a port it cannot take is shown, and false.
  bool SetServerActive(bool active);
  void SyncChallengeEvents();

  ICertOrderView& view_;
  TCertOrderOptions options_;
  std::unique_ptr<acme::TExecuteACME> acme_;
  THttpChallengeServer server_;
  TOp op_ = TOp::None;
  bool closed_ = false;
  bool verifying_ = false;
};

}  // namespace vr::certs
