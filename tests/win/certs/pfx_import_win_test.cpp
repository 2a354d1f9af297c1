// A PFX made here by the certificate maker goes into the local computer's
// personal store through the system's PFX import and is found there; a wrong
// password gives "Password Incorrect", a missing file its own message.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <filesystem>

#include "certs/self_signed_tab.hpp"
#include "certs/win/pfx_import_win.hpp"
#include "platform/strings.hpp"

using namespace vr::certs;
namespace fs = std::filesystem;

namespace {

// Runs PFX imports against the real local machine store, both through the tab's click handler and
// by calling the importer directly. ImportView plays the user: it answers the file and password
// prompts from its fields and collects each message as UTF-8. The fixture makes a new key and
// certificate for each test under a subject of its own, and that subject is the handle by which
// the tests and the cleanup find the certificate. The process therefore needs write access to the
// machine store.
class ImportView : public ISelfSignedView {
 public:
  TSelfSignedForm Read() override { return {}; }
  void Write(const TSelfSignedForm&) override {}
  void Information(const std::u16string& text) override { messages.push_back(vr::Utf16ToUtf8(text)); }
  bool AskPassword(const std::u16string&, const std::u16string&, std::u16string& value) override {
    value = password;
    return true;
  }
  bool OpenFileName(const std::u16string&, const std::u16string&, std::u16string& fileName) override {
    fileName = file;
    return true;
  }
  std::u16string OpenConsole(const std::u16string&) override { return {}; }
  std::u16string password, file;
  std::vector<std::string> messages;
};

// The certificate of that subject in the local computer's personal store, or none.
PCCERT_CONTEXT FindInMachineStore(const std::wstring& subject, HCERTSTORE& store) {
  // The caller owns both results. A store that opened must be closed even when no certificate was
  // found, and a returned context must be freed or deleted first. The search matches a substring
  // of the subject, so subjects have to be unique.
  store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"MY");
  if (!store) return nullptr;
  return CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_W, subject.c_str(),
                                    nullptr);
}

class PfxImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vr-pfx-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir_);
    // Tests can start within one tick of GetTickCount64, so the counter keeps their subjects
    // apart, as in pfx1234-567890-1 and pfx1234-567890-2.
    static int serial = 0;
    subject_ = u"pfx" + vr::U16(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" +
                                std::to_string(++serial)) +
               u".vantorel.test";
    TSslX509Certs maker;
    maker.DirCertWork = dir_.u16string();
    maker.CertCommonName = subject_;
    maker.PrivKeyPassword = u"right password";
    maker.CertOutFmts = OutFmtPwP12;
    maker.CertValidity = 30;
    std::u16string log;
    maker.OnCertProg = [&](int, const std::u16string& m) { log += m + u"\n"; };
    // A failure here skips the test body, but TearDown still runs; the collected progress lines
    // are printed with it.
    ASSERT_TRUE(maker.SelfSign(false)) << vr::Utf16ToUtf8(log);
    pfx_ = (dir_ / (vr::Utf16ToUtf8(subject_) + ".pfx")).u16string();
    ASSERT_TRUE(fs::exists(fs::path(pfx_)));
  }
  void TearDown() override {
    // Each pass deletes the first match and the loop ends at the first miss. The limit of five
    // keeps a failing deletion from looping forever.
    for (int i = 0; i < 5; ++i) {
      HCERTSTORE store = nullptr;
      PCCERT_CONTEXT c = FindInMachineStore(std::wstring(subject_.begin(), subject_.end()), store);
      if (c) CertDeleteCertificateFromStore(c);  // frees c
      if (store) CertCloseStore(store, 0);
      if (!c) break;
    }
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::u16string subject_, pfx_;
  win::WinPfxImporter importer_;
};

}  // namespace

TEST_F(PfxImportTest, ImportedCertificateIsFoundInThePersonalStoreWithItsKey) {
  ImportView view;
  view.file = pfx_;
  view.password = u"right password";
  TCertLog log;
  TSelfSignedTab tab(view, log, importer_, dir_.u16string(), dir_.u16string());
  tab.ImportCertPfxClick();
  ASSERT_EQ(view.messages.size(), 1u);
  // rfind with position 0 tests for a prefix, so more text may follow the subject.
  EXPECT_EQ(view.messages[0].rfind("Install of the Certificate Successful\r\nPersonal store: " + vr::Utf16ToUtf8(subject_), 0), 0u)
      << view.messages[0];

  HCERTSTORE store = nullptr;
  PCCERT_CONTEXT found = FindInMachineStore(std::wstring(subject_.begin(), subject_.end()), store);
  ASSERT_NE(found, nullptr);
  DWORD size = 0;
  // With a null buffer the call only asks for the size; it succeeds only if the certificate
  // carries a link to a private key.
  EXPECT_TRUE(CertGetCertificateContextProperty(found, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size));
  CertFreeCertificateContext(found);
  CertCloseStore(store, 0);
}

TEST_F(PfxImportTest, WrongPasswordAndMissingFile) {
  const std::pair<std::u16string, TPfxImportResult::TKind> cases[] = {
      {u"wrong password", TPfxImportResult::InvalidPassword},
      {u"", TPfxImportResult::InvalidPassword},
  };
  for (const auto& [password, kind] : cases) {
    const TPfxImportResult r = importer_.Import(pfx_, password);
    EXPECT_EQ(r.Kind, kind) << vr::Utf16ToUtf8(r.Text);
  }
  ImportView view;
  view.file = pfx_;
  view.password = u"wrong password";
  TCertLog log;
  TSelfSignedTab tab(view, log, importer_, dir_.u16string(), dir_.u16string());
  tab.ImportCertPfxClick();
  // Comparing the whole list also proves that no second message followed.
  EXPECT_EQ(view.messages, std::vector<std::string>{"Password Incorrect"});
  HCERTSTORE store = nullptr;
  EXPECT_EQ(FindInMachineStore(std::wstring(subject_.begin(), subject_.end()), store), nullptr);
  if (store) CertCloseStore(store, 0);

  EXPECT_EQ(importer_.Import((dir_ / "missing.pfx").u16string(), u"x").Kind, TPfxImportResult::FileNotFound);
  const fs::path notPfx = dir_ / "not.pfx";
  FILE* f = _wfopen(notPfx.c_str(), L"wb");
  fputs("not a pfx", f);
  fclose(f);
  // The file exists but holds no PFX data, so the result must differ from both a wrong password
  // and a missing file.
  EXPECT_EQ(importer_.Import(notPfx.u16string(), u"x").Kind, TPfxImportResult::Failed);
}
