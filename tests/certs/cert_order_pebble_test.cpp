// The "Let's Encrypt" tab's presenter against Pebble and pebble-challtestsrv on
// 127.0.0.1: an HTTP-01 order answered by the tab's own server on a loopback
// port, a DNS-01 order through a scripted "Done" in the DNS dialog, revocation,
// and failures that reach the status log once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>

#include "certs/cert_order_tab.hpp"
#include "platform/strings.hpp"
#include "openssl_folder_fake.hpp"
#include "support/pebble_env.hpp"

using namespace vr::certs;
using namespace vr::acme;
using acmetest::RunCommand;
namespace fs = std::filesystem;

namespace {

// Plays the window for the presenter: a test sets the input fields, calls a click method on the
// tab, then compares what the presenter wrote back. Messages, questions and log lines are stored
// as UTF-8 so they can be matched against plain literals. Changing a field such as http or dns
// notifies nobody; the change counts once a click method makes the presenter read it.
class FakeOrderView : public ICertOrderView {
 public:
  int ModeIndex() override { return 0; }
  std::u16string DomainName() override { return domain; }
  std::u16string Contact() override { return u"admin@vantorel.test"; }
  std::vector<std::u16string> SubjectAltNames() override { return sans; }
  bool HttpChallengesChecked() override { return http; }
  bool DnsChallengesChecked() override { return dns; }
  // The enum value is the index, so buttons must have a slot for each value passed in; a value
  // above 3 would write past the array.
  void EnableButton(TCertOrderButton b, bool enabled) override { buttons[static_cast<int>(b)] = enabled; }
  std::vector<std::u16string> CertificateLines() override { return certificate; }
  void SetCertificateLines(const std::vector<std::u16string>& lines) override { certificate = lines; }
  void AddStatus(const std::u16string& line) override { status.push_back(vr::Utf16ToUtf8(line)); }
  void Information(const std::u16string& text) override { informations.push_back(vr::Utf16ToUtf8(text)); }
  void Warning(const std::u16string& text) override { warnings.push_back(vr::Utf16ToUtf8(text)); }
  // Shares the questions list with AskOkNo, but confirmations grows only here, which keeps the key
  // creation questions countable apart from the install offer.
  bool ConfirmYesNo(const std::u16string& text) override {
    ++confirmations;
    questions.push_back(vr::Utf16ToUtf8(text));
    return createKeys;
  }
  bool AskOkNo(const std::u16string& text) override {
    questions.push_back(vr::Utf16ToUtf8(text));
    return install;
  }
  void Progress(const std::u16string& text) override { progress.push_back(vr::Utf16ToUtf8(text)); }
  // Stays false even after the tab's Close(), so the closed-window test shows that the tab itself
  // keeps silent and does not rely on the view's answer.
  bool Closed() override { return false; }
  // Errors go into the same list as warnings, so a check that warnings is empty, or holds one
  // entry, covers both kinds of message.
  void Error(const std::u16string& text) override { warnings.push_back(vr::Utf16ToUtf8(text)); }
  // The prompt is recorded before the answer is chosen, so a refused prompt still shows up in
  // passwordPrompts. An unset password is a refusal and leaves value untouched; a set one, even if
  // empty, is an accepted answer.
  bool AskPassword(const std::u16string& caption, const std::u16string& prompt, std::u16string& value) override {
    passwordPrompts.push_back(vr::Utf16ToUtf8(caption) + " / " + vr::Utf16ToUtf8(prompt));
    if (!password) return false;
    value = *password;
    return true;
  }
  // Answers with saveAs, as OpenFileName does, so a certificate saved under a name can be loaded
  // back without setting the field again.
  bool SaveFileName(const std::u16string& title, const std::u16string&, const std::u16string&, std::u16string& fileName) override {
    fileName = saveAs;
    return true;
  }
  bool OpenFileName(const std::u16string&, const std::u16string&, const std::u16string&, std::u16string& fileName) override {
    fileName = saveAs;
    return true;
  }
  // The dialog text is kept first, then onDns decides the answer. With no handler installed the
  // dialog counts as not done, and calling the empty std::function, which would throw, is avoided.
  bool ShowDnsChallenge(const TDnsChallengeText& text) override {
    dnsDialogs.push_back(text);
    return onDns ? onDns(text) : false;
  }

  std::u16string domain;
  std::vector<std::u16string> sans;
  bool http = true, dns = false;
  bool buttons[4] = {false, false, false, true};
  bool install = false;
  std::vector<std::string> progress;
  std::vector<std::u16string> certificate;
  // The log begins with one line already in it, so tests compare its size with an earlier size or
  // count a given text instead of expecting an empty start.
  std::vector<std::string> status{"Status"}, informations, warnings;
  int confirmations = 0;
  bool createKeys = false;
  // Three states matter here: unset refuses the prompt, empty accepts it without a pass phrase,
  // and any other text is the pass phrase.
  std::optional<std::u16string> password;
  std::vector<std::string> questions, passwordPrompts;
  std::u16string saveAs;
  std::vector<TDnsChallengeText> dnsDialogs;
  std::function<bool(const TDnsChallengeText&)> onDns;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a check that some text is absent needs another check beside it that expects text to
// be present.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts whole lines equal to text; a line that merely contains it is not counted.
int CountOf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// Gives each test a running Pebble, a working directory with its own copies of the two keys, and a
// tab wired to both. The tab's events arrive through dispatcher_, so nothing asynchronous is
// visible in view_ until a test pumps that queue, normally through WaitIdle.
class OrderTabTest : public ::testing::Test {
 protected:
  // Key generation is slow, above all for 4096 bits, so it runs once for the suite and SetUp
  // copies the results. The process id in the path keeps test processes running side by side from
  // overwriting each other's keys.
  static void SetUpTestSuite() {
    // The keys, made once with the openssl tool: a 4096-bit domain key, as the request needs.
    keys_ = new std::string("/tmp/vr-order-keys-" + std::to_string(getpid()));
    fs::create_directories(*keys_);
    std::string out;
    ASSERT_EQ(RunCommand("openssl genrsa -traditional -out " + *keys_ + "/account.key 2048 && openssl genrsa -traditional -out " +
                             *keys_ + "/domain.key 4096",
                         &out),
              0)
        << out;
  }
  static void TearDownTestSuite() {
    fs::remove_all(*keys_);
    delete keys_;
  }

  // The order matters: Pebble must be up before its directory address and root file can go into
  // the options, and the keys must be in place before the tab looks for them. httpPort_ goes both
  // to Pebble and to the tab, because the authority has to fetch the tokens from the port where
  // the tab answers.
  void SetUp() override {
    httpPort_ = acmetest::FreePort();
    std::string error;
    ASSERT_TRUE(env_.Start(httpPort_, error)) << error;
    work_ = env_.dir + "/certificats";
    fs::create_directories(work_);
    // Copies, not links, so a test may delete or replace its key files without harming the next
    // test.
    for (const char* k : {"account.key", "domain.key"}) fs::copy_file(*keys_ + "/" + k, work_ + "/" + k);
    // The key files are files of the current directory.
    previousDirectory_ = fs::current_path();
    // The current directory belongs to the whole process, which is why TearDown has to put it
    // back.
    fs::current_path(work_);
    TCertOrderOptions options;
    options.httpAddress = "127.0.0.1";
    options.httpPort = httpPort_;
    options.directory = vr::U16(env_.directory);
    options.openSSLFiles = openSSLFiles_;
    tab_ = std::make_unique<TCertOrderTab>(view_, dispatcher_, options);
    // Pebble's HTTPS certificate comes from its own test root, so the client must be told to
    // accept that root. Verify passes the same file to curl.
    tab_->Acme().HttpSettings.caRootFile = vr::U16(env_.tlsRoot);
    tab_->Acme().HttpSettings.timeoutSeconds = 20;
  }

  // The tab goes first, while the view, the queue and the directory it worked in still exist.
  // previousDirectory_ is empty if SetUp stopped at a failed Pebble start; the directory was not
  // changed then and there is nothing to restore.
  void TearDown() override {
    tab_.reset();
    if (!previousDirectory_.empty()) fs::current_path(previousDirectory_);
  }

  // Pumps the GUI queue until the operation's last event came (bounded).
  void WaitIdle() {
    // A failed ASSERT leaves only this function, so the calling test goes on to its own checks
    // after a timeout.
    ASSERT_TRUE(dispatcher_->PumpUntil([&] { return !tab_->Busy(); }, std::chrono::seconds(60))) << "no last event";
    // The last event can come before the request count is back to zero, so the queue is pumped a
    // little longer. The result is not checked: running out of time here does not fail the test.
    dispatcher_->PumpUntil([&] { return tab_->Acme().ActiveRequests() == 0; }, std::chrono::seconds(30));
  }

  // Finalize until the certificate comes: the authority validates on its own time (bounded polling).
  void FinalizeUntilCertificate() {
    // Stops at the first certificate or the first warning, whichever comes sooner. Both lists must
    // therefore be empty on entry, or FinalizeClick is not called at all. With 40 rounds and a 250
    // ms pause before all but the first, the pauses add up to at most 39 * 250 ms = 9.75 s,
    // besides the time spent in WaitIdle.
    for (int i = 0; i < 40 && view_.certificate.empty() && view_.warnings.empty(); ++i) {
      // The condition is never true, so this is a pause that still runs queued events, where a
      // plain sleep would hold them back.
      if (i > 0) dispatcher_->PumpUntil([] { return false; }, std::chrono::milliseconds(250));
      tab_->FinalizeClick();
      WaitIdle();
    }
    ASSERT_FALSE(view_.certificate.empty()) << (view_.warnings.empty() ? "" : view_.warnings.back());
  }

  // Two different roots are in play: tlsRoot authenticates the management connection, while the
  // root that signs issued certificates is downloaded through it. The intermediate is passed as
  // untrusted, so openssl has to build the chain from the certificate up to that downloaded root.
  // Success reads as the path followed by ": OK"; a failed download shows up as some other text.
  std::string Verify(const std::string& certPath) {
    std::string out;
    const std::string curl = "curl -sS --max-time 10 --cacert " + env_.tlsRoot + " ";
    RunCommand(curl + env_.management + "/roots/0 -o " + env_.dir + "/ca-root.pem", &out);
    RunCommand(curl + env_.management + "/intermediates/0 -o " + env_.dir + "/ca-int.pem", &out);
    RunCommand("openssl verify -CAfile " + env_.dir + "/ca-root.pem -untrusted " + env_.dir + "/ca-int.pem " + certPath, &out);
    return out;
  }

  // saveAs is the answer the fake gives to the save dialog. It keeps its value afterwards, so a
  // later LoadClick is offered the same file.
  std::string SaveCertificate(const std::string& name) {
    view_.saveAs = vr::U16(work_ + "/" + name);
    tab_->SaveClick();
    return work_ + "/" + name;
  }

  // Static because SetUpTestSuite runs before any fixture object exists; a pointer, so that
  // TearDownTestSuite decides when the string goes.
  static std::string* keys_;
  acmetest::PebbleEnv env_;
  int httpPort_ = 0;
  std::string work_;
  fs::path previousDirectory_;
  std::shared_ptr<TQueueDispatcher> dispatcher_ = std::make_shared<TQueueDispatcher>();
  FakeOrderView view_;
  std::shared_ptr<vr::certs::testing::OpenSSLFolderFake> openSSLFiles_ =
      std::make_shared<vr::certs::testing::OpenSSLFolderFake>();
  // Declared after view_ and dispatcher_, which it uses, so it is destroyed before them even when
  // TearDown has not reset it.
  std::unique_ptr<TCertOrderTab> tab_;
};

std::string* OrderTabTest::keys_ = nullptr;

}  // namespace

// Follows one order through its whole life: keys, registration, validation by the authority,
// finalizing, saving, loading back and revoking. Each stage needs the state the one before left in
// the tab, so the clicks cannot be reordered.
TEST_F(OrderTabTest, Http01OrderWithTheLocalServerThenRevocation) {
  view_.domain = u"vantorel.test";
  view_.sans = {u"www.vantorel.test", u""};
  tab_->InitAccountClick();
  EXPECT_EQ(view_.confirmations, 0);  // both key files exist: loaded without a question
  EXPECT_FALSE(tab_->Server().Active());

  tab_->RegisterClick();
  EXPECT_TRUE(tab_->Server().Active());
  WaitIdle();
  ASSERT_TRUE(view_.warnings.empty()) << view_.warnings[0];
  EXPECT_EQ(view_.informations, std::vector<std::string>{"Call FinalizeDomain when the Challenges are processed"});
  EXPECT_TRUE(view_.buttons[static_cast<int>(TCertOrderButton::Finalize)]);
  EXPECT_TRUE(tab_->Server().Active());
  EXPECT_EQ(tab_->Server().Challenges().Count(), 2u);

  FinalizeUntilCertificate();
  EXPECT_TRUE(tab_->Server().Active());  // the box is still checked
  EXPECT_EQ(view_.informations.back(), "You can save and use this certificate !");
  EXPECT_TRUE(view_.buttons[static_cast<int>(TCertOrderButton::Save)]);
  // At least two, not exactly two, since the authority is free to fetch a token more than once.
  EXPECT_TRUE(view_.buttons[static_cast<int>(TCertOrderButton::Unregister)]);
  // The authority fetched both tokens from the tab's server, and the log says so.
  EXPECT_GE(tab_->Server().Requests(), 2);
  int served = 0;
  // rfind with position 0 tests for a prefix, and the bool result adds 1 for each matching line.
  for (const auto& line : view_.status) served += line.rfind("Challenge for ", 0) == 0;
  EXPECT_GE(served, 2);
  EXPECT_GE(std::count_if(view_.status.begin(), view_.status.end(),
                          [](const std::string& l) { return l.rfind("/.well-known/acme-challenge/", 0) == 0; }),
            2);

  const std::string certPath = SaveCertificate("Domain.crt");
  // The whole output is compared, so any extra openssl message fails the check too.
  EXPECT_EQ(Verify(certPath), certPath + ": OK\n");
  std::string text;
  RunCommand("openssl x509 -noout -ext subjectAltName -in " + certPath, &text);
  EXPECT_NE(text.find("DNS:vantorel.test"), std::string::npos) << text;
  EXPECT_NE(text.find("DNS:www.vantorel.test"), std::string::npos) << text;

  // Revocation of the certificate in the memo, loaded back from its file.
  view_.certificate.clear();
  tab_->LoadClick();
  ASSERT_FALSE(view_.certificate.empty());
  tab_->UnregisterClick();
  WaitIdle();
  EXPECT_EQ(view_.informations.back(), "The certificat is revoked");
  std::string serial, status;
  RunCommand("openssl x509 -noout -serial -in " + certPath, &serial);
  // openssl prints a line such as "serial=4AF3"; cutting after '=', trimming the line end and
  // lowering the case gives "4af3" for the status address. Without a '=' find returns npos, npos +
  // 1 wraps to 0, and the whole text would be kept.
  serial = vr::AsciiLowerCase(std::string(vr::TrimCtl(serial.substr(serial.find('=') + 1))));
  RunCommand("curl -sS --max-time 10 --cacert " + env_.tlsRoot + " " + env_.management + "/cert-status-by-serial/" + serial, &status);
  EXPECT_NE(status.find("Revoked"), std::string::npos) << status;

  // A second revocation is refused: the refusal reaches the log once, and the warning once.
  const size_t before = view_.status.size();
  tab_->UnregisterClick();
  WaitIdle();
  ASSERT_EQ(view_.status.size(), before + 1);
  // No warning came up earlier in this test, so equality with a one-element list proves both that
  // the refusal was shown once and that its text is the logged one.
  EXPECT_EQ(view_.warnings, std::vector<std::string>{view_.status.back()});
}

// The wildcard makes the DNS route necessary, as ACME does not validate wildcard names over
// HTTP-01. The test plays the user: the dialog callback publishes the record and its return value
// is the user's answer.
TEST_F(OrderTabTest, Dns01OrderThroughTheDialogsDoneAnswer) {
  view_.domain = u"*.vantorel.test";
  view_.sans = {u"www.vantorel.test"};
  view_.http = false;
  view_.dns = true;
  // Both click handlers run after both fields are set, so the tab sees DNS on and HTTP off before
  // the order begins.
  tab_->DnsChallengesClick();
  tab_->HttpChallengesClick();
  // "Done": the record the dialog names is published, under the registered domain.
  view_.onDns = [&](const TDnsChallengeText& t) {
    // stoi reads the digits after the last colon and stops at the first other character, so a path
    // behind the port does no harm.
    httplib::Client c("127.0.0.1", std::stoi(env_.setTxtURL.substr(env_.setTxtURL.rfind(':') + 1)));
    c.set_read_timeout(5, 0);
    const std::string body =
        "{\"host\":\"" + vr::Utf16ToUtf8(t.Entry) + ".vantorel.test.\",\"value\":\"" + vr::Utf16ToUtf8(t.Value) + "\"}";
    auto r = c.Post("/set-txt", body, "application/json");
    // A failed post counts as a dialog that was not confirmed, so the order is not told that a
    // missing record is in place.
    return r && r->status == 200;
  };
  tab_->InitAccountClick();
  tab_->RegisterClick();
  EXPECT_FALSE(tab_->Server().Active());
  WaitIdle();
  ASSERT_TRUE(view_.warnings.empty()) << view_.warnings[0];
  ASSERT_EQ(view_.dnsDialogs.size(), 2u);
  std::vector<std::u16string> entries{view_.dnsDialogs[0].Entry, view_.dnsDialogs[1].Entry};
  // The test does not depend on the order in which the authority lists the names. The wildcard's
  // star is dropped, so "*.vantorel.test" gives the bare "_acme-challenge".
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::u16string>{u"_acme-challenge", u"_acme-challenge.www"}));
  EXPECT_EQ(view_.dnsDialogs[0].Zone, view_.dnsDialogs[0].Entry + u" IN TXT \"" + view_.dnsDialogs[0].Value + u"\"");

  FinalizeUntilCertificate();
  const std::string certPath = SaveCertificate("wildcard.crt");
  EXPECT_EQ(Verify(certPath), certPath + ": OK\n");
  std::string text;
  RunCommand("openssl x509 -noout -ext subjectAltName -in " + certPath, &text);
  EXPECT_NE(text.find("DNS:*.vantorel.test"), std::string::npos) << text;
  EXPECT_NE(text.find("DNS:www.vantorel.test"), std::string::npos) << text;
}

// Four failures at different stages: before any request, in the authority's answer, at the
// listening port, and with no order to finalize. The warnings are cleared in between so that each
// check sees one failure alone.
TEST_F(OrderTabTest, EachFailureReachesTheLogOnce) {
  view_.domain = u"vantorel.test";
  // No keys loaded yet.
  tab_->RegisterClick();
  WaitIdle();
  EXPECT_EQ(CountOf(view_.status, "Unabled to load Domain private key"), 1);
  EXPECT_EQ(view_.warnings, std::vector<std::string>{"Unabled to load Domain private key"});
  EXPECT_TRUE(tab_->Server().Active());  // the box is checked: it listens, whatever became of the order

  // A name the authority refuses: its problem text, once.
  tab_->InitAccountClick();
  view_.warnings.clear();
  view_.domain = u"bad_name.vantorel.test";
  const size_t before = view_.status.size();
  tab_->RegisterClick();
  WaitIdle();
  ASSERT_EQ(view_.warnings.size(), 1u);
  // One new line means the failure is not logged a second time by another layer on its way up.
  ASSERT_EQ(view_.status.size(), before + 1);
  EXPECT_EQ(view_.status.back(), view_.warnings[0]);
  EXPECT_TRUE(tab_->Server().Active());

  // The answer port is taken: the order does not start.
  view_.http = false;
  // Running the click with the box off stops the server and frees the port for the squatter. The
  // box is then set again without a click, so the Register below is the first to try listening.
  tab_->HttpChallengesClick();
  view_.http = true;
  view_.warnings.clear();
  view_.domain = u"vantorel.test";
  httplib::Server squatter;
  // Binding is enough to occupy the port; this server never handles a request.
  ASSERT_TRUE(squatter.bind_to_port("127.0.0.1", httpPort_));
  tab_->RegisterClick();
  // Checked without pumping the queue: the refusal happens inside RegisterClick itself, before any
  // request goes out.
  EXPECT_FALSE(tab_->Busy());
  EXPECT_EQ(tab_->Acme().ActiveRequests(), 0);
  ASSERT_EQ(view_.warnings.size(), 1u);
  EXPECT_EQ(CountOf(view_.status, view_.warnings[0]), 1);
  EXPECT_NE(view_.warnings[0].find("cannot listen"), std::string::npos);

  // Finalize before any order.
  view_.warnings.clear();
  TCertOrderOptions options;
  options.directory = vr::U16(env_.directory);
  FakeOrderView fresh;
  fresh.domain = u"vantorel.test";
  // A separate tab is used because the fixture's one has already tried to register. fresh is
  // declared before it and so outlives it, while both tabs share the fixture's queue.
  TCertOrderTab other(fresh, dispatcher_, options);
  other.FinalizeClick();
  EXPECT_EQ(fresh.warnings, std::vector<std::string>{"No OrderURL, call RegisterDomain first"});
  EXPECT_EQ(CountOf(fresh.status, "No OrderURL, call RegisterDomain first"), 1);
}

TEST_F(OrderTabTest, SecondHttpChallengeForTheSameDomainReplacesTheToken) {
  view_.domain = u"vantorel.test";
  tab_->Server().Start();
  bool processed = false;
  // Calls the handler the tab installed on its ACME client directly, so the token store is tested
  // without an order or the authority.
  tab_->Acme().OnHttpChallenge(tab_->Acme(), u"vantorel.test", u"first", u"thumb", processed);
  EXPECT_TRUE(processed);
  tab_->Acme().OnHttpChallenge(tab_->Acme(), u"vantorel.test", u"second", u"thumb", processed);
  httplib::Client c("127.0.0.1", httpPort_);
  c.set_read_timeout(5, 0);
  EXPECT_EQ(c.Get("/.well-known/acme-challenge/first")->status, 404);
  // The body is the token, a dot and the thumbprint, as HTTP-01 demands. The 404 for "first" above
  // shows that the older token is gone and not merely joined by the new one.
  EXPECT_EQ(c.Get("/.well-known/acme-challenge/second")->body, "second.thumb");
  // Unchecking the box stops the server; a challenge then is not reported as answered.
  view_.http = false;
  tab_->HttpChallengesClick();
  EXPECT_FALSE(tab_->Server().Active());
  // An empty handler leaves nobody to set processed to true, so the client cannot take the
  // challenge as answered while the server is down.
  EXPECT_FALSE(tab_->Acme().OnHttpChallenge);
  // Closing the window stops it too.
  view_.http = true;
  tab_->HttpChallengesClick();
  tab_->Server().Start();
  tab_->Close();
  EXPECT_FALSE(tab_->Server().Active());
}

// The answer server listens exactly while "Process HTTP Challenges" is checked: from the
// box's click or a Register on, whatever the orders do; not before the first of them.
TEST_F(OrderTabTest, TheAnswerServerListensExactlyWhileTheBoxIsChecked) {
  // Asks over a real connection, as a cross-check on Active(). The token is unknown, so a 404
  // proves that the server answers, while a refused connection gives an empty result and false.
  auto listening = [&] {
    httplib::Client c("127.0.0.1", httpPort_);
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(5, 0);
    auto r = c.Get("/.well-known/acme-challenge/none");
    return r && r->status == 404;
  };
  view_.domain = u"vantorel.test";
  EXPECT_FALSE(tab_->Server().Active()) << "at start";
  EXPECT_FALSE(listening());
  // The steps run in this order on one tab, and each starts from the state the last one left.
  // "Unregister" and "Finalize", for instance, find the server already running and must leave it
  // so.
  const struct {
    const char* step;
    bool checked;
    std::function<void()> action;
    bool active;
  } steps[] = {
      {"box checked", true, [&] { tab_->HttpChallengesClick(); }, true},
      {"box unchecked", false, [&] { tab_->HttpChallengesClick(); }, false},
      {"Register unchecked", false, [&] { tab_->RegisterClick(); }, false},
      {"Register checked, the order fails at once (no keys)", true, [&] { tab_->RegisterClick(); }, true},
      {"Unregister", true, [&] { tab_->UnregisterClick(); }, true},
      {"Finalize", true, [&] { tab_->FinalizeClick(); }, true},
      {"box unchecked again", false, [&] { tab_->HttpChallengesClick(); }, false},
      {"box checked again", true, [&] { tab_->HttpChallengesClick(); }, true},
  };
  for (const auto& s : steps) {
    // The box is set before the action, as the click methods read its state when they run.
    view_.http = s.checked;
    s.action();
    WaitIdle();
    EXPECT_EQ(tab_->Server().Active(), s.active) << s.step;
    EXPECT_EQ(listening(), s.active) << s.step;
  }
  tab_->Close();
  EXPECT_FALSE(listening()) << "after the window closed";
}

// The fake folder lists the files present by full path. The text reports libcrypto-3-x64.dll under
// the name libeay32.dll, so one file there gives one "File OK" and two "File Not Found".
TEST_F(OrderTabTest, VerifyOpenSSLReportsTheFilesOfItsFolderAndOffersTheInstall) {
  // Only the crypto library is there: the statuses alone.
  openSSLFiles_->present = {openSSLFiles_->folder + u"libcrypto-3-x64.dll"};
  tab_->VerifyOpenSSLClick();
  ASSERT_EQ(view_.informations.size(), 1u);
  EXPECT_EQ(view_.informations[0],
            "Status for OpenSSL Files:\n\rlibeay32.dll: File OK\n\ropenssl.exe: File Not Found\n\rssleay32.dll: File Not Found");
  // Nothing there: the install is offered (and declined here).
  openSSLFiles_->present.clear();
  tab_->VerifyOpenSSLClick();
  // One question after two clicks also proves that the first click, which found a file, offered no
  // install.
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_NE(view_.questions[0].find("Voulez vous installer la librairie openssl?"), std::string::npos);
  EXPECT_EQ(openSSLFiles_->fetches, 0);
}

// Its downloads let the window's messages through: a click meanwhile starts no second run, and
// the button says so while the first runs.
TEST_F(OrderTabTest, VerifyOpenSSLRunsOnceAtATime) {
  view_.install = true;
  int clicksDuringDownload = 0;
  std::vector<bool> buttonDuringDownload;
  // Runs inside each fetch, where the real window would be handling its messages. The button state
  // is recorded every time, but only the first fetch clicks again, when the counter is still 0.
  openSSLFiles_->onFetch = [&] {
    buttonDuringDownload.push_back(view_.buttons[static_cast<int>(TCertOrderButton::VerifyOpenSSL)]);
    if (clicksDuringDownload++ == 0) tab_->VerifyOpenSSLClick();
  };
  tab_->VerifyOpenSSLClick();
  EXPECT_EQ(view_.questions.size(), 1u);
  // A second run would show up as a second question and as more than 7 fetches.
  EXPECT_EQ(openSSLFiles_->fetches, 7);
  EXPECT_EQ(view_.warnings.size(), 1u);  // "could not be downloaded", once
  EXPECT_EQ(buttonDuringDownload, std::vector<bool>(7, false));
  EXPECT_TRUE(view_.buttons[static_cast<int>(TCertOrderButton::VerifyOpenSSL)]);
  EXPECT_EQ(view_.progress.size(), 7u);
}

// A closed window's running requests end without anything shown, asked or written into it:
// one whose authority cannot be reached (OnError) and one that reaches its challenges.
TEST_F(OrderTabTest, AClosedWindowShowsNothingOfItsRunningRequests) {
  // Nothing listens on the first address, so that request ends in an error; the second gets as far
  // as the challenges. Each round has its own view and tab, so nothing shown in one can hide in
  // the other.
  for (const std::string& directory : {std::string("https://127.0.0.1:1/dir"), env_.directory}) {
    SCOPED_TRACE(directory);
    FakeOrderView view;
    view.domain = u"vantorel.test";
    TCertOrderOptions options;
    options.httpAddress = "127.0.0.1";
    options.httpPort = httpPort_;
    options.directory = vr::U16(directory);
    TCertOrderTab tab(view, dispatcher_, options);
    tab.Acme().HttpSettings.caRootFile = vr::U16(env_.tlsRoot);
    tab.Acme().HttpSettings.timeoutSeconds = 20;
    tab.InitAccountClick();
    tab.RegisterClick();
    // Without a running request at this point, the silence checked below would prove nothing.
    ASSERT_TRUE(tab.Busy()) << (view.warnings.empty() ? "" : view.warnings.back());
    // A copy taken before Close: lines logged up to here are legitimate, and any later one breaks
    // the comparison.
    const auto status = view.status;
    tab.Close();
    // The queue has to be pumped after Close, since an event still waiting in it would otherwise
    // never get the chance to write into the view.
    ASSERT_TRUE(dispatcher_->PumpUntil([&] { return !tab.Busy(); }, std::chrono::seconds(60))) << "no last event";
    dispatcher_->PumpUntil([&] { return tab.Acme().ActiveRequests() == 0; }, std::chrono::seconds(30));
    EXPECT_TRUE(view.warnings.empty()) << view.warnings.front();
    EXPECT_TRUE(view.informations.empty()) << view.informations.front();
    EXPECT_EQ(view.status, status);
    EXPECT_TRUE(view.certificate.empty());
    EXPECT_TRUE(view.passwordPrompts.empty());
  }
}

// Goes through the key questions in turn: creation declined, accepted without a pass phrase,
// accepted with one, and finally a pass phrase refused when an order needs the key.
TEST_F(OrderTabTest, KeysAreMadeInTheCurrentDirectoryUnderTheirPassPhrase) {
  for (const char* k : {"account.key", "domain.key"}) fs::remove(work_ + "/" + k);
  // No: nothing is made, and each file was asked for once, by its name.
  tab_->InitAccountClick();
  EXPECT_EQ(view_.questions, (std::vector<std::string>{"Do you want to create the private key 'account.key' ?",
                                                        "Do you want to create the private key 'domain.key' ?"}));
  EXPECT_FALSE(fs::exists(work_ + "/account.key"));

  // Yes, with a pass phrase for the domain key only (the account key's prompt is left empty).
  view_.createKeys = true;
  view_.password = u"";
  TStringList account;
  // Called for one key alone, because InitAccountClick would ask about both files with the same
  // scripted pass phrase.
  tab_->LoadOrCreateKey(account, u"account.key");
  view_.password = u"domain secret";
  tab_->InitAccountClick();  // account.key exists now: only domain.key is asked for
  // Two declined questions, one for account.key just above and one for domain.key make 4;
  // account.key already exists at the last click and is loaded without asking.
  EXPECT_EQ(view_.confirmations, 4);
  EXPECT_EQ(view_.passwordPrompts, (std::vector<std::string>{"Protect your key with a password / Password for account.key",
                                                              "Protect your key with a password / Password for domain.key"}));
  const std::string domainPem = Slurp(work_ + "/domain.key");
  // This header marks an encrypted key in the traditional PEM format, so the pass phrase was
  // really applied and not just asked for.
  EXPECT_NE(domainPem.find("DEK-Info: DES-EDE3-CBC"), std::string::npos);
  EXPECT_EQ(domainPem.find("domain secret"), std::string::npos);
  std::string out;
  // The inner quotes keep the space in the pass phrase from splitting the argument. In a pipeline
  // the exit status is that of head, so the "4096 bit" check is what proves that the key was
  // decrypted.
  EXPECT_EQ(RunCommand("openssl rsa -noout -text -passin 'pass:domain secret' -in " + work_ + "/domain.key | head -1", &out), 0);
  EXPECT_NE(out.find("4096 bit"), std::string::npos) << out;
  EXPECT_NE(Slurp(work_ + "/account.key").find("BEGIN RSA PRIVATE KEY"), std::string::npos);
  // Compares the key kept when it was made with the one InitAccountClick read back from the file.
  EXPECT_EQ(tab_->Acme().AccountKey, account);

  // An order asks for the domain key's pass phrase; a refused prompt is reported once.
  view_.domain = u"vantorel.test";
  // Unset, not empty: the fake now refuses the prompt, as a user does who cancels it.
  view_.password.reset();
  view_.passwordPrompts.clear();
  tab_->RegisterClick();
  WaitIdle();
  EXPECT_EQ(view_.passwordPrompts, std::vector<std::string>{"Domain Key / Domain password"});
  EXPECT_EQ(view_.warnings, std::vector<std::string>{"Invalid Domain private key"});
}
