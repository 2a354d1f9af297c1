/*
 * Drives the "Self Signed" tab: creating an own authority, signing server certificates with it,
 * importing PFX files and opening the certificate consoles. A click handler reads the whole form
 * from the view, changes its copy and writes it back, since nothing reaches the window otherwise.
 * For creating and signing, SetCertParams checks the common name and copies the form into certs_,
 * which does the work. Its progress messages come back through OnCertProg, and the last one, kept
 * in lastCertMessage_, tells the handlers whether they succeeded. A handler must therefore clear
 * that message and set outFmts_ before it starts.
 */
#include "certs/self_signed_tab.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/strings.hpp"

namespace vr::certs {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kCertsFilter[] =
    u"Certs *.pem;*.cer;*.crt;*.der;*.p12;*.pfx;*.p7*;*.spc|*.pem;*.cer;*.crt;*.der;*.p12;*.pfx;*.p7*;*.spc|All Files *.*|*.*";
constexpr char16_t kForgotPassword[] = u"You have forgotten to type in your Password";
// Success is recognised by finding this text in the last message of certs_, so it has to match the
// wording reported there; otherwise the raw message is shown in place of the success text.
constexpr char16_t kUpdatedDatabase[] = u"Updated Own Certificate Authority database";

std::u16string Trim(const std::u16string& s) { return std::u16string(TrimCtl(s)); }

// clear() by itself would leave the characters in the buffer, so they are overwritten first. This
// reaches the given string's own buffer, not copies made of it.
void Wipe(std::u16string& s) {
  std::fill(s.begin(), s.end(), u'\0');
  s.clear();
}

bool Contains(const std::u16string& s, std::u16string_view part) { return s.find(part) != std::u16string::npos; }

// The folder with a trailing separator ("\\" on Windows).
std::u16string WithBackslash(std::u16string dir) {
  // An empty folder stays empty, because a lone separator would mean the root of the drive.
  if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += static_cast<char16_t>(fs::path::preferred_separator);
  return dir;
}

// The constructor stores both folders in this form, so that code adding a separator later gets
// exactly one.
std::u16string WithoutSeparator(std::u16string dir) {
  while (!dir.empty() && (dir.back() == u'\\' || dir.back() == u'/')) dir.pop_back();
  return dir;
}

bool FileExists(const std::u16string& path) {
  std::error_code ec;
  // The error_code overload turns a failed query into false instead of an exception. A directory
  // also gives false.
  return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

}  // namespace

TSelfSignedTab::TSelfSignedTab(ISelfSignedView& view, TCertLog& log, IPfxImporter& importer, std::u16string certWorkFolder,
                               std::u16string programFolder)
    : view_(view),
      log_(log),
      importer_(importer),
      workFolder_(WithoutSeparator(std::move(certWorkFolder))),
      programFolder_(WithoutSeparator(std::move(programFolder))) {
  // The callback captures this, so the tab has to stay at its address while certs_ can report.
  // Each message replaces the one before it, while the log gets them all.
  certs_.OnCertProg = [this](int, const std::u16string& msg) {
    lastCertMessage_ = msg;
    log_.AddLog(msg);
  };
  fileFilter_ = kCertsFilter;
  // A work folder "C:\certs" gives "C:\certs\.well-known\" here.
  certs_.DirWellKnown = WithBackslash(WithBackslash(workFolder_) + u".well-known");
}

int TSelfSignedTab::ValidityDays(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  int days = 0;
  // The limit is tested before each digit is taken, so the result has at most six digits and
  // cannot overflow: "1234567" gives 123456. " 366 days" gives 366, and "-5" gives 0.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && days < 100000; ++i) days = days * 10 + (text[i] - u'0');
  return days;
}

void TSelfSignedTab::SetCommParams() {}

// Changes the caller's form only; the caller has to write it to the view. The rows are emptied but
// their number stays, as the grid expects it.
void TSelfSignedTab::ResetDomain(TSelfSignedForm& form) {
  form.CommonName.clear();
  Wipe(form.PrivKeyPassword);
  for (auto& row : form.SanRows) row = TSanRow{};
}

// Both refusals return before certs_ is touched, so it keeps the values of the previous run. An
// authority takes a friendly name without dots, while a server name needs a dot unless it is
// "localhost".
bool TSelfSignedTab::SetCertParams(TSelfSignedForm& form, bool caCert) {
  domainError_ = false;
  SetCommParams();
  // Host names ignore letter case, so the server name is folded before it is compared with the
  // grid rows below. An authority's name stays as typed.
  if (!caCert) form.CommonName = AsciiLowerCase(Trim(form.CommonName));
  if (caCert && Contains(form.CommonName, u".")) {
    ResetDomain(form);
    view_.Write(form);
    view_.Information(
        u"Incorrect Domain Name. Use a friendly name without dots.\n\rExample: HarbexServer Internal Self Signed\n\rReset domain "
        u"name and password.");
    return false;
  }
  if (!caCert && form.CommonName != u"localhost" && !Contains(form.CommonName, u".")) {
    ResetDomain(form);
    // Remembered for doCASignCertClick, which chooses its closing message after this function has
    // returned.
    domainError_ = true;
    view_.Write(form);
    view_.Information(u"Incorrect domain name. Enter the correct domain name.\n\rFor example: www.harbexserver.local\n\rReset "
                      u"domain name and password.");
    return false;
  }
  certs_.PrivKeyPassword = form.PrivKeyPassword;
  // The form holds plain indexes, so they are brought into range before the casts: a key type of 7
  // becomes 3, and -1 becomes 0.
  certs_.PrivKeyType = static_cast<TPrivKeyType>(std::clamp(form.PrivKeyType, 0, 3));
  certs_.PrivKeyCipher = static_cast<TPrivKeyCipher>(std::clamp(form.PrivKeyCipher, 0, 5));
  certs_.CertSignDigestType = static_cast<TDigest>(std::clamp(form.SignDigest, 0, 8));
  certs_.CertSerNumType = form.SerNumType == 1 ? TSerNumType::Sequential : TSerNumType::Random;
  // Taken from the member that the click handler set beforehand; a direct caller gets the formats
  // of the last click, or 0 if there was none.
  certs_.CertOutFmts = outFmts_;
  certs_.CertCommonName = form.CommonName;
  certs_.CertOrganization = form.Organization;
  certs_.CertOrgUnit = form.OrganizationalUnit;
  certs_.CertAddress = form.Address;
  certs_.CertLocality = form.Locality;
  certs_.CertState = form.State;
  certs_.CertCountry = form.Country;
  certs_.CertContactEmail = form.ContactEmail;
  // A period of 0 passes here; the handlers refuse it through CheckValidity before anything is
  // created.
  certs_.CertValidity = ValidityDays(form.Validity);
  // certs_ lives as long as the tab, so names from an earlier certificate would otherwise carry
  // over. An authority gets none.
  certs_.CertSubAltNames.clear();
  if (caCert) {
    view_.Write(form);
    return true;
  }
  bool holdsCommonName = false;
  for (auto& row : form.SanRows) {
    row.Name = AsciiLowerCase(Trim(row.Name));
    if (!row.Name.empty() && row.Folder.empty()) row.Folder = certs_.DirWellKnown;
    if (!row.Name.empty() && row.Name == form.CommonName) {
      holdsCommonName = true;
      if (row.Folder != certs_.DirWellKnown) row.Folder = certs_.DirWellKnown;
    }
  }
  // The certificate names its common name among the alternative names in any case; the grid
  // shows it in its first empty row only where the certificates go to public web servers.
  if (!holdsCommonName && !certs_.DirPubWebCert.empty()) {
    // When all rows are taken, the grid stays as it is.
    for (auto& row : form.SanRows) {
      if (row.Name.empty()) {
        row = TSanRow{form.CommonName, certs_.DirWellKnown};
        break;
      }
    }
  }
  for (const auto& row : form.SanRows)
    if (!row.Name.empty()) certs_.CertSubAltNames.push_back(row.Name);
  // Shows the names as they were used: trimmed, in lower case and with the added row.
  view_.Write(form);
  return true;
}

bool TSelfSignedTab::CheckValidity(const TSelfSignedForm& form) {
  if (ValidityDays(form.Validity) > 0) return true;
  view_.Information(u"Incorrect certificate period. Enter a number of days from 1 to 999.");
  return false;
}

void TSelfSignedTab::DeleteWorkFiles() {
  std::error_code ec;
  if (workFolder_.empty()) return;
  // Matches are collected first and removed after the walk, because it is unspecified whether a
  // directory iterator notices changes made under it.
  std::vector<fs::path> doomed;
  // A missing or unreadable folder sets ec and ends the loop without an exception.
  for (fs::directory_iterator it(fs::path(workFolder_), ec), end; !ec && it != end; it.increment(ec)) {
    const std::u16string name = it->path().filename().u16string();
    // "OwnCA-*.*" as the system matches it: the prefix in any letter case, anything after it.
    if (name.size() >= 6 && SameTextAscii(std::u16string_view(name).substr(0, 6), u"OwnCA-")) doomed.push_back(it->path());
  }
  // The result is ignored, so one file that is in use does not keep the others from being removed.
  for (const auto& p : doomed) fs::remove(p, ec);
}

// The value changes only on OK. OK with an empty input also returns true, so a caller that needs a
// password has to test for it.
bool TSelfSignedTab::AskForgottenPassword(std::u16string& value) {
  std::u16string answer;
  if (!view_.AskPassword(kForgotPassword, u"", answer)) return false;
  value = std::move(answer);
  return true;
}

void TSelfSignedTab::doSelfSignedClick() {
  outFmts_ = OutFmtP12 | OutFmtPwP12;
  // A success message left from an earlier click would otherwise be taken for the result of this
  // one.
  lastCertMessage_.clear();
  SetCommParams();
  TSelfSignedForm form = view_.Read();
  if (form.PrivKeyPassword.empty()) {
    if (!AskForgottenPassword(form.PrivKeyPassword)) return;
    view_.Write(form);
    // The authority's key is always kept under a pass phrase.
    if (form.PrivKeyPassword.empty()) {
      view_.Information(kForgotPassword);
      return;
    }
  }
  certs_.DirCertWork = WithBackslash(workFolder_);
  if (!SetCertParams(form, true)) return;
  if (!CheckValidity(form)) {
    Wipe(certs_.PrivKeyPassword);
    return;
  }
  certs_.SelfSign(true);
  DeleteWorkFiles();
  view_.Information(Contains(lastCertMessage_, kUpdatedDatabase) ? std::u16string(u"CA certificate created successfully")
                                                                  : lastCertMessage_);
}

bool TSelfSignedTab::LoadCA(const TSelfSignedForm& form) {
  certs_.CACertFile = form.CACertFile;
  certs_.CAPkeyFile = form.CAPkeyFile;
  certs_.CAPkeyPw = form.CAPkeyPw;
  const bool ok = certs_.LoadOwnCA();
  // Wiped whether or not the load worked; the form keeps its own copy for the next click.
  Wipe(certs_.CAPkeyPw);
  return ok;
}

void TSelfSignedTab::doCASignCertClick() {
  outFmts_ = OutFmtSep;
  lastCertMessage_.clear();
  TSelfSignedForm form = view_.Read();
  const bool caLoaded = LoadCA(form);
  form.LabelOwnCA = caLoaded ? certs_.CertInfo() : u"Failed to load Own CA";
  view_.Write(form);
  SetCommParams();
  // The name is checked even when the authority failed to load, so the user sees both problems
  // after one click.
  const bool nameOk = SetCertParams(form, false);
  // No signing without a loaded authority or with an empty period.
  if (nameOk && caLoaded) {
    if (!CheckValidity(form)) {
      Wipe(certs_.PrivKeyPassword);
      DeleteWorkFiles();
      return;
    }
    certs_.DirCertWork = WithBackslash(workFolder_);
    certs_.OwnCASign();
  }
  Wipe(certs_.PrivKeyPassword);
  DeleteWorkFiles();
  // The success text is tested first, then the refused name, then whatever certs_ said last, which
  // can come from loading the authority. With no message at all, the label written above is the
  // only report.
  if (Contains(lastCertMessage_, kUpdatedDatabase))
    view_.Information(u"SSL certificate created successfully");
  else if (domainError_)
    view_.Information(u"Incorrect domain name");
  else if (!lastCertMessage_.empty())
    view_.Information(lastCertMessage_);
}

void TSelfSignedTab::doLoadCAClick() {
  TSelfSignedForm form = view_.Read();
  if (form.CAPkeyPw.empty()) {
    if (!AskForgottenPassword(form.CAPkeyPw)) return;
    // Puts the typed password into the window, where the next "Create SSl Cert" click reads it
    // again.
    view_.Write(form);
  }
  const bool ok = LoadCA(form);
  if (ok) {
    form.LabelOwnCA = certs_.CertInfo();
    view_.Write(form);
  } else {
    view_.Information(u"Failed to load Own CA\n\rCertificate and private key do not match");
  }
}

void TSelfSignedTab::SelectCACertFileClick() {
  TSelfSignedForm form = view_.Read();
  form.CACertFile = programFolder_ + u"\\bin\\certificats\\";
  std::u16string chosen;
  if (view_.OpenFileName(form.CACertFile, fileFilter_, chosen) && FileExists(chosen)) form.CACertFile = chosen;
  view_.Write(form);
}

void TSelfSignedTab::SelectCAPkeyFileClick() {
  TSelfSignedForm form = view_.Read();
  std::u16string folder = form.CAPkeyFile;
  // The prompt starts in the folder of the current key file: "C:\ca\key.pem" gives "C:\ca\". Text
  // without a separator is passed on unchanged.
  const size_t slash = folder.find_last_of(u"\\/");
  if (slash != std::u16string::npos && !FileExists(folder + u"\\")) folder = folder.substr(0, slash + 1);
  std::u16string chosen;
  if (view_.OpenFileName(folder, fileFilter_, chosen) && FileExists(chosen)) {
    form.CAPkeyFile = chosen;
    view_.Write(form);
  }
}

void TSelfSignedTab::ClearDomainClick() {
  TSelfSignedForm form = view_.Read();
  ResetDomain(form);
  view_.Write(form);
}

// Clears the form and leaves certs_ alone; the next signing click loads the authority from the
// form's fields again.
void TSelfSignedTab::ClearCAClick() {
  TSelfSignedForm form = view_.Read();
  form.CACertFile.clear();
  form.CAPkeyFile.clear();
  Wipe(form.CAPkeyPw);
  form.LabelOwnCA = u"CA Information";
  view_.Write(form);
}

void TSelfSignedTab::ClearPropertiesClick() {
  TSelfSignedForm form = view_.Read();
  for (auto* f : {&form.Country, &form.Organization, &form.OrganizationalUnit, &form.Address, &form.Locality, &form.State,
                  &form.ContactEmail})
    f->clear();
  view_.Write(form);
}

void TSelfSignedTab::ImportCertPfxClick() {
  fileFilter_ = kPfxFilter;  // stays for later uses of the file prompt
  std::u16string file;
  if (!view_.OpenFileName(programFolder_ + u"\\bin\\certificats", fileFilter_, file) || !FileExists(file)) return;
  std::u16string password;
  if (!view_.AskPassword(u"Certificate Password", u"Password Certificate Pfx", password)) return;
  const TPfxImportResult r = importer_.Import(file, password);
  // Wiped before the result is shown, so the password does not stay in this string while a message
  // box is open.
  Wipe(password);
  // Only Installed and Failed carry details in Text; the other kinds have a fixed explanation.
  switch (r.Kind) {
    case TPfxImportResult::FileNotFound: view_.Information(u"The certificate does not exist in the store."); break;
    case TPfxImportResult::AccessDenied: view_.Information(u"Elevation required to install the certificate"); break;
    case TPfxImportResult::InvalidPassword: view_.Information(u"Password Incorrect"); break;
    case TPfxImportResult::Installed: view_.Information(u"Install of the Certificate Successful\r\n" + r.Text); break;
    case TPfxImportResult::Failed: view_.Information(u"Install of the Certificate failed\r\n" + r.Text); break;
  }
}

void TSelfSignedTab::ManageCertsUserClick() {
  const std::u16string error = view_.OpenConsole(u"certmgr.msc");
  if (!error.empty()) view_.Information(error);
}

void TSelfSignedTab::ManageCertsMachineClick() {
  // This console shows the local computer's stores, where ImportCertPfxClick puts its
  // certificates; certmgr.msc shows those of the current user.
  const std::u16string error = view_.OpenConsole(u"certlm.msc");
  if (!error.empty()) view_.Information(error);
}

}  // namespace vr::certs
