// The certificate windows: the "Let's Encrypt" and "Self Signed" sheets that the
// options window hosts on its two certificate tabs (child dialogs with templates
// of their own), the DNS challenge dialog, the "Certificates Log" window and the
// masked password prompt. Thin views: the behaviour is in the presenters.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acme/acme_ports.hpp"
#include "certs/cert_log.hpp"
#include "certs/cert_order_tab.hpp"
#include "certs/self_signed_tab.hpp"
#include "certs/win/pfx_import_win.hpp"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/dialog.hpp"

namespace vr::certs::win {

// A multi-line edit control as a log memo.
class EditMemo : public ILogMemo {
 public:
  EditMemo() = default;
  explicit EditMemo(HWND edit) : edit_(edit) {}
  void Attach(HWND edit) { edit_ = edit; }
  void AddLine(const std::u16string& line) override;
  void AppendText(const std::u16string& text) override;
  void Clear() override;

 private:
  HWND edit_ = nullptr;
};

// Masked input: true for OK with value filled (the typed text).
bool AskPassword(HWND owner, const std::u16string& caption, const std::u16string& prompt, std::u16string& value);

// The open- and save-file prompts; filter as "Text|pattern|Text|pattern"; fileName in: the
// proposed name (a plain name: in the current directory) or folder, out: the chosen path.
bool PromptForFile(HWND owner, bool save, const std::u16string& title, const std::u16string& filter,
                   const std::u16string& defaultExt, std::u16string& fileName);

// The DNS challenge dialog (TDNSChallenge): modal, centred; true when closed with "Done".
class DnsChallengeDialog : public ui::Dialog {
 public:
  explicit DnsChallengeDialog(TDnsChallengeText text);
  static bool Execute(HWND owner, const TDnsChallengeText& text);

 protected:
  bool OnInit() override;

 private:
  TDnsChallengeText text_;
};

// The "Certificates Log" window (TCertLogWin): one instance for the program's life,
// shown modeless by "External Log"; closing it hides it.
class CertLogWindow : public ui::Dialog {
 public:
  CertLogWindow();
  // Creates it hidden, owned by `owner` (none: top-level).
  bool Create(HWND owner);
  void ShowLog();
  ILogMemo& Memo() { return memo_; }

 protected:
  bool OnInit() override;
  void OnCancel() override;
  void OnSize(int width, int height) override;

 private:
  EditMemo memo_;
};

// The "Let's Encrypt" sheet.
class CertOrderSheet : public ui::Dialog, public ICertOrderView {
 public:
  // certificateMemo: the memo that holds the certificate text (the "Options" tab's, in the
  // mouse buttons group); looked up at each use. Without one there is no certificate text.
  CertOrderSheet(std::shared_ptr<acme::IGuiDispatcher> dispatcher, TCertOrderOptions options,
                 std::function<HWND()> certificateMemo = {});
  ~CertOrderSheet() override;
  // Creates the sheet as a child of the options window's tab sheet, at its top left.
  bool Create(HWND parentSheet);
  TCertOrderTab& Presenter() { return *presenter_; }
  // The options window closes: the answer server stops and running requests raise no events.
  void WindowClosing() {
    if (presenter_) presenter_->Close();
  }

  // ICertOrderView
  int ModeIndex() override;
  std::u16string DomainName() override;
  std::u16string Contact() override;
  std::vector<std::u16string> SubjectAltNames() override;
  bool HttpChallengesChecked() override;
  bool DnsChallengesChecked() override;
  void EnableButton(TCertOrderButton button, bool enabled) override;
  std::vector<std::u16string> CertificateLines() override;
  void SetCertificateLines(const std::vector<std::u16string>& lines) override;
  void AddStatus(const std::u16string& line) override;
  void Information(const std::u16string& text) override;
  void Warning(const std::u16string& text) override;
  bool ConfirmYesNo(const std::u16string& text) override;
  bool AskOkNo(const std::u16string& text) override;
  void Error(const std::u16string& text) override;
  bool AskPassword(const std::u16string& caption, const std::u16string& prompt, std::u16string& value) override;
  bool SaveFileName(const std::u16string& title, const std::u16string& filter, const std::u16string& defaultExt,
                    std::u16string& fileName) override;
  bool OpenFileName(const std::u16string& title, const std::u16string& filter, const std::u16string& defaultExt,
                    std::u16string& fileName) override;
  bool ShowDnsChallenge(const TDnsChallengeText& text) override;
  void Progress(const std::u16string& text) override;
  bool Closed() override;

 protected:
  bool OnInit() override;
  bool OnButtonClicked(int id) override;
  void OnDestroy() override;
  // A sheet is not ended by Enter or Escape: the window that hosts it decides.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  std::shared_ptr<acme::IGuiDispatcher> dispatcher_;
  TCertOrderOptions options_;
  std::function<HWND()> certificateMemo_;
  std::unique_ptr<TCertOrderTab> presenter_;
  EditMemo status_;
};

// The "Self Signed" sheet: a tab pager with four pages.
class SelfSignedSheet : public ui::Dialog, public ISelfSignedView {
 public:
  // log: where the certificate tools write (its memos: this sheet's "Verify Log" page and
  // the Certificates Log window, which showLog shows).
  SelfSignedSheet(TCertLog& log, std::u16string certWorkFolder, std::u16string programFolder, CertLogWindow* logWindow);
  ~SelfSignedSheet() override;
  bool Create(HWND parentSheet);
  TSelfSignedTab& Presenter() { return *presenter_; }
  // Shows page 0 to 3.
  void ShowPage(int index);
  // The address list of the local server field (its text stays as it is).
  void SetWebIpAddresses(const std::vector<std::u16string>& addresses);

  // ISelfSignedView
  TSelfSignedForm Read() override;
  void Write(const TSelfSignedForm& form) override;
  void Information(const std::u16string& text) override;
  bool AskPassword(const std::u16string& caption, const std::u16string& prompt, std::u16string& value) override;
  bool OpenFileName(const std::u16string& folder, const std::u16string& filter, std::u16string& fileName) override;
  std::u16string OpenConsole(const std::u16string& name) override;

 protected:
  bool OnInit() override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnDestroy() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  class Page;
  friend class Page;
  bool PageCommand(int id);
  HWND PageItem(int id) const;

  TCertLog& log_;
  std::u16string workFolder_, programFolder_;
  CertLogWindow* logWindow_;
  WinPfxImporter importer_;
  std::unique_ptr<TSelfSignedTab> presenter_;
  std::vector<std::unique_ptr<Page>> pages_;
  ui::Tab tabs_;
  ui::StringGrid grid_;
  std::vector<std::u16string> gridFolders_;
  EditMemo verifyLog_;
};

}  // namespace vr::certs::win
