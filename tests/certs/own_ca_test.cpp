// The "Self Signed" tab and its certificate maker: an own CA, server
// certificates signed by it, checked with the openssl tool; the refused names
// and periods; the work files left behind.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "certs/self_signed_tab.hpp"
#include "platform/strings.hpp"
#include "support/pebble_env.hpp"

using namespace vr::certs;
namespace fs = std::filesystem;

namespace {

int Shell(const std::string& cmd, std::string* out = nullptr) { return acmetest::RunCommand(cmd, out); }

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class MemoryMemo : public ILogMemo {
 public:
  void AddLine(const std::u16string& line) override { text += (text.empty() ? u"" : u"\r\n") + line; }
  void AppendText(const std::u16string& t) override { text += t; }
  void Clear() override { text.clear(); }
  std::u16string text;
};

class FakeView : public ISelfSignedView {
 public:
  TSelfSignedForm Read() override { return form; }
  void Write(const TSelfSignedForm& f) override { form = f; }
  void Information(const std::u16string& text) override { messages.push_back(vr::Utf16ToUtf8(text)); }
  bool AskPassword(const std::u16string& caption, const std::u16string&, std::u16string& value) override {
    asked.push_back(vr::Utf16ToUtf8(caption));
    if (!answer) return false;
    value = *answer;
    return true;
  }
  bool OpenFileName(const std::u16string& folder, const std::u16string& filter, std::u16string& fileName) override {
    openedIn = folder;
    openedFilter = filter;
    fileName = chosenFile;
    return !chosenFile.empty();
  }
  std::u16string OpenConsole(const std::u16string& name) override {
    consoles.push_back(name);
    return {};
  }

  TSelfSignedForm form;
  std::vector<std::string> messages, asked;
  std::optional<std::u16string> answer;
  std::u16string openedIn, openedFilter, chosenFile;
  std::vector<std::u16string> consoles;
};

class FakeImporter : public IPfxImporter {
 public:
  TPfxImportResult Import(const std::u16string& file, const std::u16string& password) override {
    this->file = file;
    return result;
  }
  TPfxImportResult result;
  std::u16string file;
};

constexpr char kCAPassword[] = "ca pass phrase";
constexpr char kKeyPassword[] = "key-secret-42";

// One tab on a fresh work folder; the CA is made once per test program.
class OwnCATest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    caDir_ = new fs::path(MakeDir());
    FakeView view;
    MemoryMemo memo;
    TCertLog log;
    log.SetMemos(&memo, nullptr);
    FakeImporter importer;
    TSelfSignedTab tab(view, log, importer, caDir_->u16string(), u"C:\\Vantorel");
    view.form.CommonName = u"Vantorel Test Authority";
    view.form.PrivKeyPassword = vr::U16(kCAPassword);
    view.form.Organization = u"Vantorel";
    view.form.Country = u"FR";
    tab.doSelfSignedClick();
    ASSERT_EQ(view.messages, std::vector<std::string>{"CA certificate created successfully"}) << vr::Utf16ToUtf8(memo.text);
    caPfx_ = new fs::path(*caDir_ / "Vantorel Test Authority.pfx");
    ASSERT_TRUE(fs::exists(*caPfx_));
    std::string out;
    ASSERT_EQ(Shell("openssl pkcs12 -in '" + caPfx_->string() + "' -nokeys -passin 'pass:" + kCAPassword + "' -out '" +
                  (*caDir_ / "ca.pem").string() + "'", &out), 0) << out;
  }
  static void TearDownTestSuite() {
    fs::remove_all(*caDir_);
    delete caDir_;
    delete caPfx_;
  }

  static std::string MakeDir() {
    char tmpl[] = "/tmp/vr-ownca-XXXXXX";
    return mkdtemp(tmpl);
  }

  void SetUp() override {
    dir_ = MakeDir();
    log_.SetMemos(&verifyLog_, &windowLog_);
    tab_ = std::make_unique<TSelfSignedTab>(view_, log_, importer_, vr::U16(dir_), u"C:\\Vantorel");
    view_.form.CACertFile = caPfx_->u16string();
    view_.form.CAPkeyPw = vr::U16(kCAPassword);
    view_.form.PrivKeyPassword = vr::U16(kKeyPassword);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string CertText(const std::string& cn) {
    std::string out;
    Shell("openssl x509 -noout -text -in '" + dir_ + "/" + cn + "-cert.pem'", &out);
    return out;
  }

  static fs::path* caDir_;
  static fs::path* caPfx_;
  std::string dir_;
  FakeView view_;
  MemoryMemo verifyLog_, windowLog_;
  TCertLog log_;
  FakeImporter importer_;
  std::unique_ptr<TSelfSignedTab> tab_;
};

fs::path* OwnCATest::caDir_ = nullptr;
fs::path* OwnCATest::caPfx_ = nullptr;

struct ServerCase {
  const char* name;
  int keyType, cipher, digest;
  const char* commonName;
  std::vector<std::u16string> altNames;  // as typed in the grid
  int bits;
  const char* cipherName;     // in the encrypted key's parameters; nullptr: unencrypted
  const char* signatureName;  // as the openssl tool prints it
  const char* sans;
};

const ServerCase kServerCases[] = {
    {"Localhost1024Aes128Sha256", 0, 3, 2, "localhost", {}, 1024, "aes-128-cbc", "sha256WithRSAEncryption", "DNS:localhost"},
    {"AltNames2048TripleDesSha3", 1, 1, 6, " WWW.Vantorel.Test ", {u"  Alt.Vantorel.TEST ", u"api.vantorel.test", u"www.vantorel.test"},
     2048, "des-ede3-cbc", "RSA-SHA3-256", "DNS:www.vantorel.test, DNS:alt.vantorel.test, DNS:api.vantorel.test"},
    {"Key3072Aes256Sha384", 2, 5, 3, "db.vantorel.test", {u"127.0.0.1"}, 3072, "aes-256-cbc", "sha384WithRSAEncryption",
     "DNS:db.vantorel.test, IP Address:127.0.0.1"},
    {"Key4096NoCipherSha3_256", 3, 0, 6, "mail.vantorel.test", {}, 4096, nullptr, "RSA-SHA3-256", "DNS:mail.vantorel.test"},
};

class OwnCASignTest : public OwnCATest, public ::testing::WithParamInterface<ServerCase> {};

}  // namespace

TEST_P(OwnCASignTest, SignedCertificateIsWhatWasChosenAndVerifies) {
  const ServerCase& c = GetParam();
  view_.form.CommonName = vr::U16(c.commonName);
  view_.form.PrivKeyType = c.keyType;
  view_.form.PrivKeyCipher = c.cipher;
  view_.form.SignDigest = c.digest;
  for (size_t i = 0; i < c.altNames.size(); ++i) view_.form.SanRows[i].Name = c.altNames[i];
  tab_->doCASignCertClick();
  ASSERT_EQ(view_.messages, std::vector<std::string>{"SSL certificate created successfully"}) << vr::Utf16ToUtf8(verifyLog_.text);
  EXPECT_NE(view_.form.LabelOwnCA.find(u"Issued to (CN): Vantorel Test Authority"), std::u16string::npos);

  const std::string cn = vr::Utf16ToUtf8(view_.form.CommonName);
  EXPECT_EQ(cn, vr::AsciiLowerCase(std::string(vr::TrimCtl(c.commonName))));
  // Only the certificate, its key and the database stay: the request work files are gone.
  EXPECT_EQ(Files(), (std::vector<std::string>{"OwnCertAuthority.db", cn + "-cert.pem", cn + "-privatekey.pem"}));

  std::string out;
  EXPECT_EQ(Shell("openssl verify -CAfile '" + (*caDir_ / "ca.pem").string() + "' '" + dir_ + "/" + cn + "-cert.pem'", &out), 0) << out;
  const std::string text = CertText(cn);
  EXPECT_NE(text.find("Public-Key: (" + std::to_string(c.bits) + " bit)"), std::string::npos) << text;
  EXPECT_NE(text.find("Signature Algorithm: " + std::string(c.signatureName)), std::string::npos) << text;
  EXPECT_NE(text.find("X509v3 Subject Alternative Name: \n                " + std::string(c.sans) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Issuer: C = FR, O = Vantorel, CN = Vantorel Test Authority"), std::string::npos) << text;

  const std::string key = dir_ + "/" + cn + "-privatekey.pem";
  Shell("openssl asn1parse -in '" + key + "'", &out);
  if (c.cipherName) {
    EXPECT_NE(out.find(c.cipherName), std::string::npos) << out;
    const std::string pkey = "openssl pkey -provider legacy -provider default -noout -in '" + key + "' -passin pass:";
    EXPECT_NE(Shell(pkey + "wrong"), 0);
    EXPECT_EQ(Shell(pkey + kKeyPassword, &out), 0) << out;
  } else {
    EXPECT_NE(Slurp(key).find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
  }
  // The key file belongs to the certificate.
  std::string certMod, keyMod;
  Shell("openssl x509 -noout -modulus -in '" + dir_ + "/" + cn + "-cert.pem'", &certMod);
  Shell("openssl rsa -provider legacy -provider default -noout -modulus -in '" + key + "' -passin pass:" + kKeyPassword, &keyMod);
  EXPECT_EQ(certMod, keyMod);
  // The grid shows the names trimmed, lower-cased, with their folder; the common name only where
  // it was typed there (the certificate names it in any case, above).
  bool cnShown = false, cnTyped = false;
  for (const auto& typed : c.altNames) cnTyped = cnTyped || vr::AsciiLowerCase(std::u16string(vr::TrimCtl(typed))) == view_.form.CommonName;
  for (const auto& row : view_.form.SanRows) {
    if (row.Name.empty()) continue;
    EXPECT_EQ(row.Name, vr::AsciiLowerCase(std::u16string(vr::TrimCtl(row.Name))));
    EXPECT_FALSE(row.Folder.empty());
    cnShown = cnShown || row.Name == view_.form.CommonName;
  }
  EXPECT_EQ(cnShown, cnTyped);
  // Pass phrases are never written to the log.
  for (const auto* memo : {&verifyLog_, &windowLog_}) {
    EXPECT_EQ(memo->text.find(vr::U16(kKeyPassword)), std::u16string::npos);
    EXPECT_EQ(memo->text.find(vr::U16(kCAPassword)), std::u16string::npos);
    EXPECT_NE(memo->text.find(u"Updated Own Certificate Authority database"), std::u16string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OwnCASignTest, ::testing::ValuesIn(kServerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// IDEA lives in OpenSSL's legacy provider, which some builds leave out (Debian's has no
// IDEA): the key is then refused with the reason and nothing is written.
TEST_F(OwnCATest, IdeaAsTheLibraryOffersIt) {
  OSSL_PROVIDER_load(nullptr, "default");
  OSSL_PROVIDER_load(nullptr, "legacy");
  EVP_CIPHER* idea = EVP_CIPHER_fetch(nullptr, "idea-cbc", nullptr);
  ERR_clear_error();
  view_.form.CommonName = u"idea.vantorel.test";
  view_.form.PrivKeyCipher = 2;
  tab_->doCASignCertClick();
  if (idea) {
    EXPECT_EQ(view_.messages, std::vector<std::string>{"SSL certificate created successfully"});
    std::string out;
    Shell("openssl asn1parse -in '" + dir_ + "/idea.vantorel.test-privatekey.pem'", &out);
    EXPECT_NE(out.find("idea-cbc"), std::string::npos) << out;
    EVP_CIPHER_free(idea);
  } else {
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].rfind("Private key cipher not available: idea-cbc", 0), 0u) << view_.messages[0];
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(OwnCATest, CertificateAuthorityIsProtectedAndMarkedAsCA) {
  std::string out;
  // The PKCS#12 opens only with the pass phrase.
  EXPECT_NE(Shell("openssl pkcs12 -in '" + caPfx_->string() + "' -nokeys -passin pass: -out /dev/null"), 0);
  EXPECT_NE(Shell("openssl pkcs12 -in '" + caPfx_->string() + "' -nokeys -passin pass:wrong -out /dev/null"), 0);
  Shell("openssl x509 -noout -text -in '" + (*caDir_ / "ca.pem").string() + "'", &out);
  EXPECT_NE(out.find("CA:TRUE"), std::string::npos) << out;
  EXPECT_NE(out.find("Certificate Sign"), std::string::npos) << out;
  EXPECT_NE(out.find("Public-Key: (2048 bit)"), std::string::npos) << out;
  EXPECT_NE(out.find("sha256WithRSAEncryption"), std::string::npos) << out;
  for (const auto& e : fs::directory_iterator(*caDir_))
    EXPECT_NE(e.path().filename().string().rfind("OwnCA-", 0), 0u) << e.path();
}

TEST_F(OwnCATest, CreateCAAsksForAForgottenPasswordAndNeedsOne) {
  view_.form.CommonName = u"Second Authority";
  view_.form.PrivKeyPassword.clear();
  view_.answer.reset();  // Cancel
  tab_->doSelfSignedClick();
  EXPECT_EQ(view_.asked, std::vector<std::string>{"You have forgotten to type in your Password"});
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_TRUE(Files().empty());

  view_.answer = u"";  // OK with nothing typed: an unprotected authority is not made
  tab_->doSelfSignedClick();
  EXPECT_EQ(view_.messages, std::vector<std::string>{"You have forgotten to type in your Password"});
  EXPECT_TRUE(Files().empty());

  view_.messages.clear();
  view_.answer = u"typed later";
  tab_->doSelfSignedClick();
  EXPECT_EQ(view_.messages, std::vector<std::string>{"CA certificate created successfully"});
  EXPECT_EQ(Shell("openssl pkcs12 -in '" + dir_ + "/Second Authority.pfx' -nokeys -passin 'pass:typed later' -out /dev/null"), 0);
}

struct RefusedCase {
  const char* name;
  bool ca;
  const char* commonName;
  const char* validity;
  std::vector<std::string> messages;
  bool fieldsReset;
};

const RefusedCase kRefusedCases[] = {
    {"CANameWithDot", true, "my.authority", "366",
     {"Incorrect Domain Name. Use a friendly name without dots.\n\rExample: HarbexServer Internal Self Signed\n\rReset domain name and "
      "password."},
     true},
    {"ServerNameWithoutDot", false, "Intranet", "366",
     {"Incorrect domain name. Enter the correct domain name.\n\rFor example: www.harbexserver.local\n\rReset domain name and password.",
      "Incorrect domain name"},
     true},
    {"CAEmptyPeriod", true, "Authority", "", {"Incorrect certificate period. Enter a number of days from 1 to 999."}, false},
    {"ServerLettersPeriod", false, "localhost", "abc", {"Incorrect certificate period. Enter a number of days from 1 to 999."}, false},
    {"ServerZeroPeriod", false, "localhost", " 0", {"Incorrect certificate period. Enter a number of days from 1 to 999."}, false},
};

class OwnCARefusedTest : public OwnCATest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(OwnCARefusedTest, NothingIsMade) {
  const RefusedCase& c = GetParam();
  view_.form.CommonName = vr::U16(c.commonName);
  view_.form.Validity = vr::U16(c.validity);
  view_.form.SanRows[0].Name = u"www.vantorel.test";
  if (c.ca)
    tab_->doSelfSignedClick();
  else
    tab_->doCASignCertClick();
  EXPECT_EQ(view_.messages, c.messages);
  EXPECT_TRUE(Files().empty());
  if (c.fieldsReset) {
    EXPECT_TRUE(view_.form.CommonName.empty());
    EXPECT_TRUE(view_.form.PrivKeyPassword.empty());
    EXPECT_TRUE(view_.form.SanRows[0].Name.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OwnCARefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnCATest, NoSigningAfterTheCAFailedToLoad) {
  view_.form.CommonName = u"localhost";
  view_.form.CAPkeyPw = u"not the pass phrase";
  tab_->doCASignCertClick();
  EXPECT_EQ(view_.form.LabelOwnCA, u"Failed to load Own CA");
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_NE(view_.messages[0].find("wrong password"), std::string::npos) << view_.messages[0];
  EXPECT_TRUE(Files().empty());

  // "Load CA Cert" reports the failure its own way, and loads with the right pass phrase.
  view_.messages.clear();
  tab_->doLoadCAClick();
  EXPECT_EQ(view_.messages, std::vector<std::string>{"Failed to load Own CA\n\rCertificate and private key do not match"});
  view_.form.CAPkeyPw = vr::U16(kCAPassword);
  tab_->doLoadCAClick();
  EXPECT_NE(view_.form.LabelOwnCA.find(u"Issued to (CN): Vantorel Test Authority, (O): Vantorel"), std::u16string::npos);
}

TEST_F(OwnCATest, PeriodAndSequentialSerialNumbers) {
  view_.form.Validity = u" 12x";
  view_.form.SerNumType = 1;
  for (const char* cn : {"one.vantorel.test", "two.vantorel.test"}) {
    view_.form.CommonName = vr::U16(cn);
    view_.form.PrivKeyPassword = vr::U16(kKeyPassword);
    tab_->doCASignCertClick();
  }
  EXPECT_EQ(view_.messages, std::vector<std::string>(2, "SSL certificate created successfully"));
  std::string out;
  Shell("openssl x509 -noout -serial -in '" + dir_ + "/one.vantorel.test-cert.pem'", &out);
  EXPECT_EQ(out, "serial=01\n");
  Shell("openssl x509 -noout -serial -in '" + dir_ + "/two.vantorel.test-cert.pem'", &out);
  EXPECT_EQ(out, "serial=02\n");
  std::ifstream in(dir_ + "/two.vantorel.test-cert.pem");
  std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  ASSERT_NE(cert, nullptr);
  int days = 0, seconds = 0;
  ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(cert), X509_get0_notAfter(cert));
  EXPECT_EQ(days, 12);
  EXPECT_EQ(seconds, 0);
  X509_free(cert);
  BIO_free(bio);
}

// The grid gets the common name in its first empty row only when the certificates go to public
// web server folders; a row that holds it gets the well-known folder in any case.
TEST(SelfSignedGrid, CommonNameWrittenIntoAnEmptyRowOnlyForPublicWebServerFolders) {
  struct Case {
    const char* name;
    std::vector<std::u16string> publicFolders;
    std::vector<TSanRow> rows;
    std::vector<TSanRow> shown;  // after; the folder "*" stands for the well-known folder
  };
  const std::u16string wk = u"*";
  const Case cases[] = {
      {"no public folders: the grid as typed", {}, {{u" Alt.Test ", u""}, {}, {}}, {{u"alt.test", wk}, {}, {}}},
      {"public folders: into the first empty row", {u"C:\\www"}, {{u"alt.test", u"f"}, {}, {}},
       {{u"alt.test", u"f"}, {u"www.site.test", wk}, {}}},
      {"already there: its folder set, nothing added", {}, {{u"WWW.site.test", u"x"}, {}},
       {{u"www.site.test", wk}, {}}},
      {"public folders, no empty row: nothing added", {u"C:\\www"}, {{u"a.test", u"f"}, {u"b.test", u"f"}},
       {{u"a.test", u"f"}, {u"b.test", u"f"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeView view;
    TCertLog log;
    FakeImporter importer;
    TSelfSignedTab tab(view, log, importer, u"C:\\work", u"C:\\Vantorel");
    tab.Certs().DirPubWebCert = c.publicFolders;
    TSelfSignedForm form;
    form.CommonName = u"www.site.test";
    form.SanRows = c.rows;
    ASSERT_TRUE(tab.SetCertParams(form, false));
    ASSERT_EQ(form.SanRows.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(form.SanRows[i].Name, c.shown[i].Name) << i;
      EXPECT_EQ(form.SanRows[i].Folder, c.shown[i].Folder == wk ? tab.Certs().DirWellKnown : c.shown[i].Folder) << i;
    }
  }
}

TEST_F(OwnCATest, WorkFilesAreDeletedInAnyLetterCase) {
  // Left by an earlier run, whatever their case; other files stay.
  for (const char* f : {"OwnCA-left.csr", "ownca-other.tmp", "OwnCA-", "keep.pem"}) std::ofstream(dir_ + "/" + f) << "x";
  view_.form.CommonName = u"nodot";
  tab_->doCASignCertClick();
  EXPECT_EQ(Files(), (std::vector<std::string>{"keep.pem"}));
}

TEST_F(OwnCATest, ClearButtonsAndFileNames) {
  view_.form.Country = u"FR";
  view_.form.Validity = u"30";
  view_.form.CommonName = u"x.test";
  view_.form.SanRows[2] = {u"a.test", u"f"};
  tab_->ClearPropertiesClick();
  EXPECT_TRUE(view_.form.Country.empty());
  EXPECT_EQ(view_.form.Validity, u"30");
  tab_->ClearDomainClick();
  EXPECT_TRUE(view_.form.CommonName.empty() && view_.form.PrivKeyPassword.empty() && view_.form.SanRows[2].Name.empty());
  tab_->ClearCAClick();
  EXPECT_TRUE(view_.form.CACertFile.empty() && view_.form.CAPkeyPw.empty());
  EXPECT_EQ(view_.form.LabelOwnCA, u"CA Information");

  const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"*.vantorel.test", u"_.vantorel.test"}, {u"..\\..\\evil.test", u"_._.._evil.test"}, {u"a/b:c.test.", u"a_b_c.test"}};
  for (const auto& [cn, file] : names) EXPECT_EQ(CertFileBase(cn), file);
}

TEST_F(OwnCATest, PfxImportMessages) {
  const std::string pfx = dir_ + "/site.pfx";
  std::ofstream(pfx) << "x";
  view_.chosenFile = vr::U16(pfx);
  view_.answer = u"pw";
  const std::pair<TPfxImportResult, const char*> cases[] = {
      {{TPfxImportResult::Installed, u"CN=site"}, "Install of the Certificate Successful\r\nCN=site"},
      {{TPfxImportResult::InvalidPassword, u""}, "Password Incorrect"},
      {{TPfxImportResult::AccessDenied, u""}, "Elevation required to install the certificate"},
      {{TPfxImportResult::FileNotFound, u""}, "The certificate does not exist in the store."},
      {{TPfxImportResult::Failed, u"Bad data"}, "Install of the Certificate failed\r\nBad data"},
  };
  for (const auto& [result, message] : cases) {
    importer_.result = result;
    view_.messages.clear();
    tab_->ImportCertPfxClick();
    EXPECT_EQ(view_.messages, std::vector<std::string>{message});
  }
  EXPECT_EQ(importer_.file, vr::U16(pfx));
  EXPECT_EQ(view_.openedIn, u"C:\\Vantorel\\bin\\certificats");
  EXPECT_EQ(view_.openedFilter, u"Certificate (*.pfx)|*.PFX");
  // Cancel at the password: nothing is imported.
  importer_.file.clear();
  view_.answer.reset();
  tab_->ImportCertPfxClick();
  EXPECT_TRUE(importer_.file.empty());
}
