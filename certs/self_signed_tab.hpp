// The "Self Signed" tab: an own certificate authority, server certificates
// signed by it, PFX import into the certificate store and the certificate
// consoles. The window implements ISelfSignedView; everything runs on the GUI
// thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "certs/cert_log.hpp"
#include "certs/x509_certs.hpp"

namespace vr::certs {

// One row of the alternative-name grid: the name (column 0) and its folder (column 1, not shown).
struct TSanRow {
  std::u16string Name, Folder;
};

// The tab's fields, as the window holds them.
struct TSelfSignedForm {
  std::u16string CommonName, PrivKeyPassword;
  int PrivKeyCipher = 1;  // "None", "Triple DES", "IDEA", "AES128", "AES192", "AES256"
  int PrivKeyType = 1;    // RSA 1024, 2048, 3072, 4096
  int SerNumType = 0;     // "Random", "Sequential"
  int SignDigest = 2;     // "SHA1 (old)" ... "SHA3_512"
  std::u16string Country, Organization, OrganizationalUnit, Address, Locality, State, ContactEmail;
  std::u16string Validity = u"366";
  std::u16string OAuthWebIP = u"127.0.0.1";  // the local server's address, kept in the settings only
  std::vector<TSanRow> SanRows = std::vector<TSanRow>(9);  // grid rows 1 and up
  std::u16string CACertFile, CAPkeyFile, CAPkeyPw;
  std::u16string LabelOwnCA = u"CA Information";
};

// The result of importing a PFX file into the certificate store.
struct TPfxImportResult {
  enum TKind { Installed, FileNotFound, AccessDenied, InvalidPassword, Failed } Kind = Failed;
  std::u16string Text;  // what was installed, or the system's error text
};

class IPfxImporter {
 public:
  virtual ~IPfxImporter() = default;
  // Into the local computer's personal store.
  virtual TPfxImportResult Import(const std::u16string& file, const std::u16string& password) = 0;
};

class ISelfSignedView {
 public:
  virtual ~ISelfSignedView() = default;
  virtual TSelfSignedForm Read() = 0;
  virtual void Write(const TSelfSignedForm& form) = 0;
  virtual void Information(const std::u16string& text) = 0;
  // Masked input; true for OK with value filled.
  virtual bool AskPassword(const std::u16string& caption, const std::u16string& prompt, std::u16string& value) = 0;
  // The open-file prompt starting in folder with the given filter; true with the chosen path.
  virtual bool OpenFileName(const std::u16string& folder, const std::u16string& filter, std::u16string& fileName) = 0;
  // Opens a console ("certmgr.msc") through the shell; empty on success, else the system's error text.
  virtual std::u16string OpenConsole(const std::u16string& name) = 0;
};

inline constexpr char16_t kPfxFilter[] = u"Certificate (*.pfx)|*.PFX";

class TSelfSignedTab {
 public:
  // certWorkFolder: where certificates are written; programFolder: the executable's folder.
  TSelfSignedTab(ISelfSignedView& view, TCertLog& log, IPfxImporter& importer, std::u16string certWorkFolder,
                 std::u16string programFolder);

  void doSelfSignedClick();  // "Create CA Cert"
  void doCASignCertClick();  // "Create SSl Cert"
  void doLoadCAClick();      // "Load CA Cert"
  void SelectCACertFileClick();
  void SelectCAPkeyFileClick();
  void ClearDomainClick();
  void ClearCAClick();
  void ClearPropertiesClick();
  void ImportCertPfxClick();  // "Install Certificate in Store"
  void ManageCertsUserClick();
  void ManageCertsMachineClick();

  TSslX509Certs& Certs() { return certs_; }
  const std::u16string& LastCertMessage() const { return lastCertMessage_; }

  // Reads the form into the certificate maker; false when the common name was refused (the message was shown).
  bool SetCertParams(TSelfSignedForm& form, bool caCert);
  // The leading decimal digits of the validity text after leading blanks (0 when none).
  static int ValidityDays(const std::u16string& text);

 private:
  void SetCommParams();
  void ResetDomain(TSelfSignedForm& form);
  bool CheckValidity(const TSelfSignedForm& form);
  bool LoadCA(const TSelfSignedForm& form);
  void DeleteWorkFiles();
  bool AskForgottenPassword(std::u16string& value);

  ISelfSignedView& view_;
  TCertLog& log_;
  IPfxImporter& importer_;
  std::u16string workFolder_, programFolder_;
  TSslX509Certs certs_;
  std::u16string lastCertMessage_;
  std::u16string fileFilter_;
  bool domainError_ = false;
  unsigned outFmts_ = 0;
};

}  // namespace vr::certs
