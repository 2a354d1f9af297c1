// The "Let's Encrypt" sheet: binds its controls to the ordering presenter.
#include <windows.h>

#include <utility>

#include "certs/win/cert_dialogs_ids.h"
#include "certs/win/cert_windows.hpp"
#include "platform/win/ui/hints.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/window_waits.hpp"
#include "platform/win/wstr.hpp"

namespace vr::certs::win {

namespace {

// Lines end in "\r\n" because a Windows edit control does not break a line at a lone line feed.
constexpr char16_t kInstructions[] =
    u"1. Initialize Account: loads the account key (account.key) and the domain key (domain.key) from the current "
    u"folder, or creates them there (RSA 4096 bits), optionally protected by a password.\r\n"
    u"2. Enter the domain name, the other names of the certificate (one per line) and an optional contact e-mail.\r\n"
    u"3. Choose the challenges: HTTP (this computer answers on port 80 while the box is checked, from its click or "
    u"Register on) or DNS (you publish a TXT record).\r\n"
    u"4. Use Staging for your tests, Production for a real certificate.\r\n"
    u"5. Register, then Finalize once the challenges are processed; save the certificate.\r\n"
    u"6. The certificate is shown in the memo of the Options tab (Reverse Mouse Buttons); Unregister revokes the "
    u"certificate shown there (Load... reads one from a file).";

// Empty lines at the end are dropped, so a final line break does not count as another name or
// certificate line; empty lines in between stay. An empty control gives an empty list.
std::vector<std::u16string> EditLines(HWND edit) {
  std::vector<std::u16string> lines = acme::SplitLines(ui::Control(edit).Text());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

// Stores its arguments and nothing more: the window comes with Create and the presenter with
// OnInit. The memo is passed as a function, so it is looked up at each use and need not exist yet.
CertOrderSheet::CertOrderSheet(std::shared_ptr<acme::IGuiDispatcher> dispatcher, TCertOrderOptions options,
                               std::function<HWND()> certificateMemo)
    : ui::Dialog(IDD_CERT_ORDER),
      dispatcher_(std::move(dispatcher)),
      options_(std::move(options)),
      certificateMemo_(std::move(certificateMemo)) {}

// The presenter holds this sheet as its view, so it has to go while the sheet's other members
// still exist.
CertOrderSheet::~CertOrderSheet() { presenter_.reset(); }

bool CertOrderSheet::Create(HWND parentSheet) { return CreateModeless(parentSheet); }

bool CertOrderSheet::OnInit() {
  ui::ComboBox mode(Item(IDC_MODE));
  mode.Add(u"Staging");
  mode.Add(u"Production");
  // Staging is preselected, so a first try does not use up the limits of the production service.
  // The order of the two entries matters, because ModeIndex reports the position: 0 for Staging, 1
  // for Production.
  mode.Select(0);
  // The boxes get their first state before the presenter exists; a click reported at this point
  // would be dropped by the test in OnButtonClicked.
  ui::Button(Item(IDC_HTTP)).SetChecked(true);
  ui::Button(Item(IDC_DNS)).SetChecked(false);
  SetItemText(IDC_STATUS_LOG, u"Status");
  SetItemText(IDC_INSTRUCTIONS, kInstructions);
  // For an edit control, a limit of zero asks for the largest possible text instead of the default
  // limit, which a long log could reach.
  SendMessageW(Item(IDC_STATUS_LOG), EM_LIMITTEXT, 0, 0);
  // Attached before the presenter is made, so that its first status lines already have a place to
  // go.
  status_.Attach(Item(IDC_STATUS_LOG));
  constexpr std::u16string_view kRegisterHint = u"Request a certificate for the specified domain";
  const std::pair<int, std::u16string_view> hints[] = {
      {IDC_MODE, u"Use staging for your test !"},
      {IDC_DOMAIN, u"Main domain name"},
      {IDC_CONTACT, u"An optional contact email"},
      {IDC_SANS, u"Subject alternative names, one per line, for example www.example.com"},
      {IDC_REGISTER, kRegisterHint},
      {IDC_FINALIZE, kRegisterHint},
      {IDC_UNREGISTER, u"Revoke the certificate displayed in the memo"},
      {IDC_LOAD, u"Load an existing certificate, so you can revoke it"},
      {IDC_SAVE, u"Save the certificate (the content of the memo)"},
  };
  for (const auto& [id, hint] : hints) ui::SetHint(Item(id), hint);
  // Comes last because the presenter gets this sheet as its view and may read any control from
  // then on.
  presenter_ = std::make_unique<TCertOrderTab>(*this, dispatcher_, options_);
  return false;
}

void CertOrderSheet::OnDestroy() {
  // The window goes: the answer server stops and running requests end without events.
  presenter_.reset();
  // Detached after the presenter is gone, since the presenter writes its lines through status_.
  status_.Attach(nullptr);
}

bool CertOrderSheet::OnButtonClicked(int id) {
  // There is no presenter before OnInit has finished or after OnDestroy, so a click arriving then
  // is reported as not handled.
  if (!presenter_) return false;
  switch (id) {
    case IDC_INIT_ACCOUNT: presenter_->InitAccountClick(); return true;
    case IDC_REGISTER: presenter_->RegisterClick(); return true;
    case IDC_FINALIZE: presenter_->FinalizeClick(); return true;
    case IDC_UNREGISTER: presenter_->UnregisterClick(); return true;
    case IDC_HTTP: presenter_->HttpChallengesClick(); return true;
    case IDC_DNS: presenter_->DnsChallengesClick(); return true;
    case IDC_SAVE: presenter_->SaveClick(); return true;
    case IDC_LOAD: presenter_->LoadClick(); return true;
    case IDC_VERIFY_OPENSSL: {
      // The wait lasts until the end of this block and so covers the whole install. Closed() asks
      // about the same window handle, which is how VerifyOpenSSL learns between two downloads that
      // it should stop.
      ui::WindowWait wait(Handle());  // its downloads wait: the window and this sheet stay meanwhile
      presenter_->VerifyOpenSSLClick();
      return true;
    }
    default: return false;
  }
}

int CertOrderSheet::ModeIndex() { return ui::ComboBox(Item(IDC_MODE)).Selected(); }
std::u16string CertOrderSheet::DomainName() { return ItemText(IDC_DOMAIN); }
std::u16string CertOrderSheet::Contact() { return ItemText(IDC_CONTACT); }
// Names come back one per line as typed, without trimming or a check for duplicates; blank lines
// in the middle are included.
std::vector<std::u16string> CertOrderSheet::SubjectAltNames() { return EditLines(Item(IDC_SANS)); }
bool CertOrderSheet::HttpChallengesChecked() { return ui::Button(Item(IDC_HTTP)).Checked(); }
bool CertOrderSheet::DnsChallengesChecked() { return ui::Button(Item(IDC_DNS)).Checked(); }

void CertOrderSheet::EnableButton(TCertOrderButton button, bool enabled) {
  // The starting value covers a button that no case matches, so that id is set on every path.
  int id = IDC_UNREGISTER;
  switch (button) {
    case TCertOrderButton::Finalize: id = IDC_FINALIZE; break;
    case TCertOrderButton::Save: id = IDC_SAVE; break;
    case TCertOrderButton::Unregister: id = IDC_UNREGISTER; break;
    case TCertOrderButton::VerifyOpenSSL: id = IDC_VERIFY_OPENSSL; break;
  }
  EnableItem(id, enabled);
}

// The certificate text lives in the memo of the "Options" tab.
std::vector<std::u16string> CertOrderSheet::CertificateLines() {
  // Both an empty function and a null window mean there is no memo; the certificate then reads as
  // having no lines.
  HWND memo = certificateMemo_ ? certificateMemo_() : nullptr;
  return memo ? EditLines(memo) : std::vector<std::u16string>{};
}

void CertOrderSheet::SetCertificateLines(const std::vector<std::u16string>& lines) {
  // Without a memo the lines are dropped silently, so a caller cannot tell from here whether the
  // text was shown.
  if (HWND memo = certificateMemo_ ? certificateMemo_() : nullptr) ui::Control(memo).SetText(acme::StringsText(lines));
}

void CertOrderSheet::AddStatus(const std::u16string& line) { status_.AddLine(line); }

void CertOrderSheet::Information(const std::u16string& text) { ui::ShowMessage(Handle(), text, ui::MessageKind::Information); }

void CertOrderSheet::Warning(const std::u16string& text) { ui::ShowMessage(Handle(), text, ui::MessageKind::Warning); }

// A result other than OK, such as the one from closing the box, counts as No. OK is the default
// button, so Enter accepts; for the OpenSSL question that starts the download.
bool CertOrderSheet::AskOkNo(const std::u16string& text) {
  ui::TaskDialogSpec spec;
  spec.content = text;
  spec.kind = ui::MessageKind::Information;
  spec.buttons = {{IDNO, u"No"}, {IDOK, u"OK"}};
  spec.defaultButton = IDOK;
  return ui::ShowTaskDialog(Handle(), spec).button == IDOK;
}

void CertOrderSheet::Error(const std::u16string& text) { ui::ShowMessage(Handle(), text, ui::MessageKind::Error); }

bool CertOrderSheet::ConfirmYesNo(const std::u16string& text) { return ui::AskYesNo(Handle(), text); }

bool CertOrderSheet::AskPassword(const std::u16string& caption, const std::u16string& prompt, std::u16string& value) {
  // The namespace is needed: inside the class, the plain name would find this member function and
  // not the free function that shows the prompt.
  return win::AskPassword(Handle(), caption, prompt, value);
}

bool CertOrderSheet::SaveFileName(const std::u16string& title, const std::u16string& filter, const std::u16string& defaultExt,
                                  std::u16string& fileName) {
  // The second argument chooses the kind of prompt: true for saving here, false for opening in
  // OpenFileName.
  return PromptForFile(Handle(), true, title, filter, defaultExt, fileName);
}

bool CertOrderSheet::OpenFileName(const std::u16string& title, const std::u16string& filter, const std::u16string& defaultExt,
                                  std::u16string& fileName) {
  return PromptForFile(Handle(), false, title, filter, defaultExt, fileName);
}

// Progress of the OpenSSL install goes into the same status log as the messages about orders, one
// line for each file, so earlier lines stay readable.
void CertOrderSheet::Progress(const std::u16string& text) { status_.AddLine(text); }

// Answers for the window itself and not for the presenter, which is still running its install when
// this is asked.
bool CertOrderSheet::Closed() { return ui::WindowClosed(Handle()); }

bool CertOrderSheet::ShowDnsChallenge(const TDnsChallengeText& text) { return DnsChallengeDialog::Execute(Handle(), text); }

}  // namespace vr::certs::win
