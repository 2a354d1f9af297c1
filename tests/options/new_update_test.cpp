#include "options/new_update.hpp"
#include "options/update_tab.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fakes/memory_file_port.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;
using vr::shell::HttpResponse;
using vr::shell::IHttpClient;

namespace {

// Read in binary so that line ends reach the parser unchanged. A file that cannot be opened gives
// an empty string, which would surface as a page without values.
std::string Fixture(const char* name) {
  std::ifstream f(std::string(VR_FIXTURES) + "/options/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The real OpenSSL digest.
class OpenSslDigest : public IDigest {
 public:
  std::string Sha256Hex(std::string_view bytes) override {
    unsigned char md[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
      out += hex[md[i] >> 4];
      out += hex[md[i] & 15];
    }
    return out;
  }
};

// Pages and files by path; a response may announce a length other than its body's.
class FakeHttp : public IHttpClient {
 public:
  std::map<std::u16string, HttpResponse> pages;
  std::vector<std::u16string> requested;
  int plainRequests = 0;  // requests that did not ask for TLS
  // The announced length is taken before the body is moved away; read afterwards it could be
  // wrong. Tests that need a false length change the stored response later.
  void Page(const std::u16string& path, std::string body, bool withLength = true) {
    HttpResponse r;
    r.ok = true;
    r.hasContentLength = withLength;
    r.contentLength = body.size();
    r.body = std::move(body);
    pages[path] = r;
  }
  // Pages are found by path alone; the host is only recorded. An unregistered path gets a default
  // HttpResponse, which serves as the failed request.
  HttpResponse Get(std::u16string_view host, uint16_t, std::u16string_view path, std::u16string_view,
                   std::u16string_view, bool tls) override {
    if (!tls) ++plainRequests;
    requested.push_back(std::u16string(host) + std::u16string(path));
    auto it = pages.find(std::u16string(path));
    return it == pages.end() ? HttpResponse{} : it->second;
  }
  // The body arrives in pieces of `piece` bytes; the progress is told after the head and after
  // each piece, and a false answer ends the transfer there, failed.
  size_t piece = 2;
  std::map<std::u16string, size_t> handedOver;  // path -> body bytes handed over
  // Goes through Get, so a transfer with progress is logged in requested and counted for TLS like
  // a plain one.
  HttpResponse GetWithProgress(std::u16string_view host, uint16_t port, std::u16string_view path,
                               std::u16string_view user, std::u16string_view password, bool tls,
                               const vr::shell::HttpProgress& progress) override {
    HttpResponse whole = Get(host, port, path, user, password, tls);
    if (!whole.ok || !progress) return whole;
    HttpResponse r = whole;
    r.body.clear();
    // Zero tells the progress callback that no length was announced.
    const uint64_t announced = whole.hasContentLength ? whole.contentLength : 0;
    if (!progress(announced, 0)) return {};
    for (size_t at = 0; at < whole.body.size(); at += piece) {
      r.body += whole.body.substr(at, piece);
      // Recorded before the callback is asked, so the piece during which a transfer is aborted
      // still counts as handed over.
      handedOver[std::u16string(path)] = r.body.size();
      if (!progress(announced, r.body.size())) return {};
    }
    return r;
  }
};

// Shares the Rig's file map through the files pointer, so FileExists sees what the updater
// downloaded and RemoveFile really deletes it. The remaining calls are only recorded for the tests
// to inspect.
class FakeHost : public IUpdateHost {
 public:
  fakes::MemoryFilePort* files = nullptr;
  bool changeLogOk = true;
  int changeLogShown = 0;
  std::vector<std::u16string> infos, runs, stopped;
  // Follows the ShellExecute convention, where a result above 32 means the program was started.
  intptr_t shellResult = 42;
  bool terminated = false;
  std::u16string ExecutablePath() override { return u"C:\\Prog\\Vantorel.exe"; }
  bool FileExists(const std::u16string& p) override { return files->files.count(p) != 0; }
  bool ShowChangeLog(const std::u16string&, const std::u16string&, const std::u16string&) override {
    ++changeLogShown;
    return changeLogOk;
  }
  void ShowInformation(const std::u16string& t) override { infos.push_back(t); }
  intptr_t ShellOpen(const std::u16string& f, const std::u16string& p) override {
    runs.push_back(f + u"|" + p);
    return shellResult;
  }
  void StopService(const std::u16string& n) override { stopped.push_back(n); }
  void Terminate() override { terminated = true; }
  void RemoveFile(const std::u16string& p) override { files->files.erase(p); }
};

const std::string kPayload = "hello";  // its SHA-256 is the fixture's mxControl

// The fakes are declared before u, which is built on them, so they are constructed first and
// destroyed last. The event handlers capture this, so a Rig must not be copied or moved.
struct Rig {
  FakeHttp http;
  fakes::MemoryFilePort files;
  OpenSslDigest digest;
  FakeHost host;
  TNewUpdate u{http, files, digest, host};
  int errors = 0, noUpdate = 0, afterDownload = 0, cannotExecute = 0;
  Rig() {
    host.files = &files;
    ConfigureOptionsUpdate(u, u"127.0.0.1", 80);
    u.ProductInfo.Version = u"3.2.8.0";
    u.OnDownloadError = [this](TNewUpdate&) { ++errors; };
    u.OnNoUpdateFound = [this](TNewUpdate&) { ++noUpdate; };
    u.OnAfterDownload = [this](TNewUpdate&, const std::u16string&) { ++afterDownload; };
    u.OnCannotExecute = [this](TNewUpdate&) { ++cannotExecute; };
    http.Page(u"/webupdatesq.html", Fixture("update.html"));
    http.Page(u"/files/VantorelSetup.exe", kPayload);
    // Covers the forms a service line may take: the key in either case, with or without a space
    // after the colon. "Apache 2" is expected to be stopped as "Apache2", and the [Other] section
    // must not add a service.
    files.files[u"C:\\Prog\\Vantorel.ini"] = "[Services]\r\nName: Apache 2\r\nname:MariaDB\r\n\r\n[Other]\r\nx=1\r\n";
  }
};

}  // namespace

TEST(NewUpdatePage, ReadsEveryTagLaterLinesWinCaseSensitive) {
  auto v = ParseUpdateInfo(shell::SplitLines(AnsiToUtf16(Fixture("path_name.html"))), TTagInfo{});
  EXPECT_EQ(v.ProductVersion, u"9.1");
  // The parser hands the name over as it stands. A path in it is refused later, before a file is
  // written, as PathInDownloadNameIsRefused shows.
  EXPECT_EQ(v.ClientFileName, u"..\\..\\Windows\\evil.exe");
  EXPECT_EQ(v.Author, u"");  // "meta name" in lower case is not a tag line
  auto w = ParseUpdateInfo(shell::SplitLines(AnsiToUtf16(Fixture("update.html"))), TTagInfo{});
  EXPECT_EQ(w.ProductName, u"Vantorel");
  EXPECT_EQ(w.UpdateURL, u"/files/VantorelSetup.exe");
  EXPECT_EQ(w.RunParameters, u"/silent");
  EXPECT_EQ(w.SiteWeb, u"http://www.example.invalid/");
  EXPECT_EQ(w.EMail, u"updates@example.invalid");
}

TEST(NewUpdatePage, DownloadNamesAndDigests) {
  struct Case {
    // A download name may not leave the program's folder: separators, a drive colon, ".." and
    // control characters are refused, while a leading dot alone is allowed.
    const char16_t* name;
    bool plain;
  } cases[] = {{u"Setup.exe", true},  {u"", false},        {u"..", false},       {u"a\\b.exe", false},
               {u"a/b.exe", false},   {u"C:x.exe", false}, {u"x\ty.exe", false}, {u".hidden", true}};
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << Utf16ToUtf8(c.name);
  OpenSslDigest d;
  // Surrounding blanks and letter case do not matter, which the fixture needs: its digest is upper
  // case with spaces around it, while Sha256Hex gives lower case. A correct but shortened digest
  // does not match.
  EXPECT_TRUE(DigestMatches(d, "hello", u" 2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824\t"));
  EXPECT_FALSE(DigestMatches(d, "hellp", u"2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"));
  EXPECT_FALSE(DigestMatches(d, "", u""));
  EXPECT_FALSE(DigestMatches(d, "hello", u"2cf24dba"));
}

// The full successful path; the other tests change one condition of it.
TEST(NewUpdate, NewerVersionDownloadsChecksRunsStopsServicesAndEnds) {
  Rig r;
  std::vector<std::pair<int64_t, int64_t>> progress;
  r.u.OnDownload = [&](TNewUpdate&, int64_t t, int64_t d) { progress.push_back({t, d}); };
  EXPECT_TRUE(r.u.CheckForAnUpdate());
  EXPECT_EQ(r.files.files.at(u"C:\\Prog\\VantorelSetup.exe"), kPayload);
  ASSERT_EQ(r.host.runs.size(), 1u);
  EXPECT_EQ(r.host.runs[0], u"C:\\Prog\\VantorelSetup.exe|/silent");
  EXPECT_EQ(r.host.stopped, (std::vector<std::u16string>{u"Apache2", u"MariaDB"}));
  EXPECT_TRUE(r.host.terminated);
  EXPECT_EQ(r.host.changeLogShown, 1);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.afterDownload, 1);
  ASSERT_FALSE(progress.empty());
  // The pair is total, then done. Five bytes in pieces of two are reported as 2, 4 and 5, so the
  // last call has both numbers equal.
  EXPECT_EQ(progress.back(), (std::pair<int64_t, int64_t>{5, 5}));
  EXPECT_FALSE(r.u.Active());
  EXPECT_EQ(r.u.Author(), u"Kelvora");
}

// Abort (the window closes) stops a running transfer at its next step: nothing more of the
// body is read, nothing is written, and no event reports it.
TEST(NewUpdate, AbortStopsTheTransferAtItsNextStep) {
  struct Case {
    const char* what;
    const char16_t* path;  // the transfer during which Abort comes
    size_t handedOver;     // body bytes read by then
    int errors;            // the aborted fetch reports none; a page without values one
  } cases[] = {{"the page", u"/webupdatesq.html", 2, 1}, {"the download", u"/files/VantorelSetup.exe", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    int downloadErrors = 0;
    // Replaces the Rig's handler, so errors are counted here and r.errors stays at zero.
    r.u.OnDownloadError = [&](TNewUpdate&) { ++downloadErrors; };
    r.u.OnDownload = [&](TNewUpdate& u, int64_t, int64_t done) {
      // The first call comes with done at 0, before any body. Waiting for done > 0 puts the abort
      // after the first two-byte piece, hence handedOver 2. The last requested entry, host and
      // path joined, tells which of the two transfers is running.
      if (done > 0 && r.http.requested.back() == u"127.0.0.1" + std::u16string(c.path)) u.Abort();
    };
    EXPECT_FALSE(r.u.CheckForAnUpdate());
    EXPECT_EQ(r.http.handedOver[c.path], c.handedOver);
    EXPECT_EQ(r.files.files.count(u"C:\\Prog\\VantorelSetup.exe"), 0u);
    EXPECT_EQ(r.afterDownload, 0);
    EXPECT_EQ(downloadErrors, c.errors);
    EXPECT_TRUE(r.host.runs.empty());
  }
}

TEST(NewUpdate, DigestMismatchOrMissingNeverRunsDeletesAndStopsNothing) {
  for (const char* control : {"0000", ""}) {
    Rig r;
    std::string page = Fixture("update.html");
    size_t at = page.find("CONTENT=\"  2CF");
    // CONTENT=" is nine characters long, so at + 9 is the start of the value. The search for the
    // closing quote begins there, and the replacement leaves both quotes in place.
    size_t end = page.find('"', at + 9);
    page.replace(at + 9, end - at - 9, control);
    r.http.Page(u"/webupdatesq.html", page);
    // The check still returns true, because the download itself succeeded. The refusal shows only
    // in the OnCannotExecute event and in the missing file.
    EXPECT_TRUE(r.u.CheckForAnUpdate());
    EXPECT_TRUE(r.host.runs.empty()) << control;
    EXPECT_EQ(r.cannotExecute, 1);
    EXPECT_EQ(r.files.files.count(u"C:\\Prog\\VantorelSetup.exe"), 0u) << control;  // deleted
    // A failed check never stops the user's services nor ends the program.
    EXPECT_TRUE(r.host.stopped.empty());
    EXPECT_FALSE(r.host.terminated);
  }
}

TEST(NewUpdate, FailedStartCallsCannotExecute) {
  Rig r;
  // A ShellExecute error code (2 is file not found). The start counts as failed, so the services
  // keep running and the program stays open.
  r.host.shellResult = 2;
  EXPECT_TRUE(r.u.CheckForAnUpdate());
  EXPECT_EQ(r.cannotExecute, 1);
  EXPECT_TRUE(r.host.stopped.empty());
  EXPECT_FALSE(r.host.terminated);
}

TEST(NewUpdate, WithoutTerminateNothingStopsAndWithoutRunNothingStarts) {
  Rig r;
  // Without uoTerminate the installer is started, but neither the services nor the program are
  // touched.
  r.u.Options = uoRunUpdate;
  EXPECT_TRUE(r.u.CheckForAnUpdate());
  EXPECT_EQ(r.host.runs.size(), 1u);
  EXPECT_TRUE(r.host.stopped.empty());
  EXPECT_FALSE(r.host.terminated);
  Rig s;
  // Ending the program depends on an update that was started, so uoTerminate without uoRunUpdate
  // has no effect.
  s.u.Options = uoTerminate | uoOverwrite;
  EXPECT_TRUE(s.u.CheckForAnUpdate());
  EXPECT_TRUE(s.host.runs.empty());
  EXPECT_FALSE(s.host.terminated);
}

TEST(NewUpdate, EmptyServicesSectionEndsWithoutStopping) {
  Rig r;
  // Having no service to stop does not hold up the end of the program.
  r.files.files[u"C:\\Prog\\Vantorel.ini"] = "[Services]\r\n[Other]\r\n";
  EXPECT_TRUE(r.u.CheckForAnUpdate());
  EXPECT_TRUE(r.host.stopped.empty());
  EXPECT_TRUE(r.host.terminated);
}

TEST(NewUpdate, SameOrOlderVersionIsNoUpdate) {
  for (const char16_t* local : {u"3.3.0.0", u"3.4"}) {
    Rig r;
    r.u.ProductInfo.Version = local;
    EXPECT_FALSE(r.u.CheckForAnUpdate());
    EXPECT_EQ(r.noUpdate, 1);
    EXPECT_EQ(r.host.changeLogShown, 0);
    EXPECT_EQ(r.http.requested.size(), 1u);
  }
}

TEST(NewUpdate, PageFailuresRaiseDownloadError) {
  Rig unreachable;
  unreachable.http.pages.clear();
  EXPECT_FALSE(unreachable.u.CheckForAnUpdate());
  EXPECT_EQ(unreachable.errors, 2);  // the fetch, then the missing product and version
  Rig noProduct;
  // The fetch works here, so the single error comes from the missing product name. An unreachable
  // page reports twice, once for the fetch and once for the missing values.
  noProduct.http.Page(u"/webupdatesq.html", "<META NAME=\"mxVersion\" CONTENT=\"9.0\">");
  EXPECT_FALSE(noProduct.u.CheckForAnUpdate());
  EXPECT_EQ(noProduct.errors, 1);
}

TEST(NewUpdate, UserDeclinesAtEachQuestion) {
  Rig no;
  no.u.OnUpdateAvailable = [](TNewUpdate&, const std::u16string& a, const std::u16string& n, bool& can) {
    EXPECT_EQ(a, u"3.2.8.0");
    EXPECT_EQ(n, u"3.3.0.0");
    // Clearing the flag ends the check before the download, so the page remains the only request.
    can = false;
  };
  EXPECT_FALSE(no.u.CheckForAnUpdate());
  EXPECT_EQ(no.http.requested.size(), 1u);

  Rig cancel;
  // Cancelling the change log ends the update, unlike skipping the log below, which carries on
  // with the download.
  cancel.host.changeLogOk = false;
  EXPECT_FALSE(cancel.u.CheckForAnUpdate());
  EXPECT_EQ(cancel.files.files.count(u"C:\\Prog\\VantorelSetup.exe"), 0u);

  Rig skipLog;  // No to "read the information file" goes straight to the download
  skipLog.u.OnBeforeShowInfo = [](TNewUpdate&, bool& show, bool&) { show = false; };
  EXPECT_TRUE(skipLog.u.CheckForAnUpdate());
  EXPECT_EQ(skipLog.host.changeLogShown, 0);
  EXPECT_EQ(skipLog.host.runs.size(), 1u);
}

TEST(NewUpdate, ExistingFileAskedAndDeclined) {
  Rig r;
  r.files.files[u"C:\\Prog\\VantorelSetup.exe"] = "old";
  bool asked = false;
  // The handler receives overwrite as false and leaves it so, which counts as a refusal: the user
  // is told of the abort and the old file keeps its content.
  r.u.OnClientFileExists = [&](TNewUpdate&, std::u16string&, bool& overwrite) {
    asked = true;
    EXPECT_FALSE(overwrite);
  };
  EXPECT_FALSE(r.u.CheckForAnUpdate());
  EXPECT_TRUE(asked);
  EXPECT_EQ(r.host.infos, (std::vector<std::u16string>{u"The download action has been aborted!"}));
  EXPECT_EQ(r.files.files[u"C:\\Prog\\VantorelSetup.exe"], "old");
  EXPECT_TRUE(r.host.runs.empty());
}

TEST(NewUpdate, ShortOrUnannouncedDownloadIsAnErrorAndNothingRuns) {
  for (int variant = 0; variant < 2; ++variant) {
    Rig r;
    if (variant == 0) {
      // The body is still five bytes against ten announced, as after a broken connection.
      r.http.pages[u"/files/VantorelSetup.exe"].contentLength = 10;  // the connection ended early
    } else {
      // The body arrives whole but without an announced length. With nothing to compare it to, the
      // download is treated as failed too.
      r.http.Page(u"/files/VantorelSetup.exe", kPayload, false);
    }
    EXPECT_FALSE(r.u.CheckForAnUpdate());
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.afterDownload, 0);
    EXPECT_TRUE(r.host.runs.empty());
    EXPECT_FALSE(r.host.terminated);
    EXPECT_EQ(r.files.files.count(u"C:\\Prog\\VantorelSetup.exe"), 0u);
  }
}

TEST(NewUpdate, PathInDownloadNameIsRefused) {
  Rig r;
  r.http.Page(u"/webupdatesq.html", Fixture("path_name.html"));
  r.http.Page(u"/files/evil.exe", "x");
  EXPECT_FALSE(r.u.CheckForAnUpdate());
  EXPECT_EQ(r.errors, 1);
  // Counts writes, not files, so even a file written and then removed would be noticed.
  EXPECT_EQ(r.files.writes, 0);
}

TEST(NewUpdate, RedirectionChainIsFollowedAndBounded) {
  Rig r;
  r.http.Page(u"/webupdatesq.html", Fixture("redirect.html"));
  std::string next = Fixture("update.html");
  // This page carries a redirection as well as a complete set of values; the redirection must win,
  // otherwise last.html would not be requested.
  next.insert(0, "<META NAME=\"mxRedirection\" CONTENT=\"http://127.0.0.1/last.html\">\n");
  r.http.Page(u"/next.html", next);
  r.http.Page(u"/last.html", Fixture("update.html"));
  EXPECT_TRUE(r.u.CheckForAnUpdate());
  EXPECT_EQ(r.http.requested.size(), 4u);  // three pages and the download
  EXPECT_EQ(r.u.ProductName(), u"Vantorel");

  Rig loop;
  std::string self = Fixture("update.html");
  // The page points to itself, so only the kMaxPages limit ends the chain.
  self.insert(0, "<META NAME=\"mxRedirection\" CONTENT=\"http://127.0.0.1/webupdatesq.html\">\n");
  loop.http.Page(u"/webupdatesq.html", self);
  // Declining the update keeps a download request out of the count below, which must equal the
  // number of pages read.
  loop.u.OnUpdateAvailable = [](TNewUpdate&, const std::u16string&, const std::u16string&, bool& c) { c = false; };
  EXPECT_FALSE(loop.u.CheckForAnUpdate());
  EXPECT_EQ(loop.http.requested.size(), static_cast<size_t>(TNewUpdate::kMaxPages));
}

TEST(NewUpdate, SecondCheckWhileActiveAndComponentTexts) {
  Rig r;
  bool inner = true;
  // Starts a second check from inside the first. inner begins as true, so finding it false proves
  // both that the handler ran and that the nested call was refused.
  r.u.OnBeforeGetInfo = [&](TNewUpdate& u) { inner = u.CheckForAnUpdate(); };
  r.u.CheckForAnUpdate();
  EXPECT_FALSE(inner);
  EXPECT_EQ(r.u.Version(), u"2.37");
  // Port 80 is left out of the address.
  EXPECT_EQ(r.u.ProductInfo.URL(), u"http://127.0.0.1/webupdatesq.html");
  auto b = CentreButtons(733, 75, 75);
  // The second button begins at 288 + 75 + 3 = 366, so a gap of 3 separates the two. A width
  // smaller than the buttons gives a negative position.
  EXPECT_EQ(b.ok, 288);
  EXPECT_EQ(b.cancel, 366);
  EXPECT_EQ(CentreButtons(100, 75, 75).ok, -28);  // toward zero
  EXPECT_EQ(CentreButtons(101, 75, 75).ok, -27);
}

namespace {
// Messages, questions and window calls go into one log with a prefix for their kind, so a test can
// compare their order as a whole. Labels, colour and progress keep only the last value set. The
// yes flag answers both kinds of question.
class FakeView : public IUpdateTabView {
 public:
  std::vector<std::u16string> log;
  std::map<UpdateLabel, std::u16string> labels;
  uint32_t colour = 0;
  bool yes = true;
  std::u16string fileVersion = u"3.2.8.0";
  std::u16string copied;
  ClipboardResult copyFails;  // what the clipboard answers
  int64_t max = -1, pos = -1;
  void ShowMessageWindow(const std::u16string& c) override { log.push_back(u"show:" + c); }
  void CloseMessageWindow() override { log.push_back(u"close"); }
  void SetLabel(UpdateLabel l, const std::u16string& t) override { labels[l] = t; }
  void SetYourVersionColour(uint32_t c) override { colour = c; }
  void SetProgress(int64_t m, int64_t p) override {
    max = m;
    pos = p;
  }
  void Information(const std::u16string& t) override { log.push_back(u"info:" + t); }
  void Error(const std::u16string& t) override { log.push_back(u"error:" + t); }
  bool WarningYesNo(const std::u16string& t) override {
    log.push_back(u"warn:" + t);
    return yes;
  }
  bool ConfirmYesNo(const std::u16string& t) override {
    log.push_back(u"confirm:" + t);
    return yes;
  }
  ClipboardResult CopyText(const std::u16string& t) override {
    // A ClipboardResult that holds a failure tests as true, so the text is stored only when no
    // failure was set.
    if (!copyFails) copied = t;
    return copyFails;
  }
  std::u16string FileVersion() override { return fileVersion; }
};
}  // namespace

TEST(UpdateTab, WholeUpdateAsTheUserSeesIt) {
  Rig r;
  FakeView view;
  BindUpdateTab(r.u, view);
  r.u.ProductInfo.Version = u"2.37";  // replaced by the file version after the page is read
  EXPECT_TRUE(r.u.CheckForAnUpdate());
  // The whole conversation in order: the message window is closed before the first question, and
  // both version numbers appear in it, the local one read from the file and not from the 2.37 set
  // above.
  EXPECT_EQ(view.log, (std::vector<std::u16string>{
                          u"show:Checking for an update", u"close",
                          u"warn:Your Current Version: 3.2.8.0\r\nLatest Version Available: 3.3.0.0\r\n"
                          u"This Version is Available on the author's website.\r\n"
                          u"Do you want to Update your Application Now?",
                          u"confirm:Would you like to read the information file?",
                          u"info:Update will be downloaded to C:\\Prog\\VantorelSetup.exe",
                          u"info:Update has been downloaded."}));
  EXPECT_EQ(view.labels[UpdateLabel::File], u"Downloading file VantorelSetup.exe");
  EXPECT_EQ(view.labels[UpdateLabel::WebVersion], u"3.3.0.0");
  EXPECT_EQ(view.labels[UpdateLabel::YourVersion], u"3.2.8.0");
  EXPECT_EQ(view.colour, kClRed);
  EXPECT_EQ(view.max, 5);
  EXPECT_EQ(view.pos, 5);
  CopyControlText(view, view.labels[UpdateLabel::Control]);
  // The digest is copied just as the page writes it, spaces included; trimming happens only when
  // it is compared.
  EXPECT_EQ(view.copied, u"  2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824 ");
  EXPECT_EQ(view.log.back(), u"info:Copy SHA256 to the Clipboard " + view.copied);
}

// The digest's copy says it was copied only when it was; a failure names its step.
TEST(UpdateTab, AFailedDigestCopyIsToldNotReportedAsDone) {
  FakeView view;
  // Setting a failure on the view leaves copied empty. The error then has a line of its own,
  // followed by the text for the Open step and the system's message.
  view.copyFails = MakeClipboardFailure(ClipboardStep::Open, 5, u"Access is denied.");
  CopyControlText(view, u" 2CF24DBA ");
  EXPECT_EQ(view.copied, u"");
  EXPECT_EQ(view.log, (std::vector<std::u16string>{
                          u"error:The SHA256 could not be copied to the clipboard.\n"
                          u"The clipboard cannot be opened; another program may be using it. Access is denied."}));
}

TEST(UpdateTab, EqualVersionUnreachablePageAndDeclinedFile) {
  Rig same;
  FakeView v1;
  // Equal to the page's version, so the label turns green instead of red and the tab reports that
  // there is no update.
  v1.fileVersion = u"3.3.0.0";
  BindUpdateTab(same.u, v1);
  EXPECT_FALSE(same.u.CheckForAnUpdate());
  EXPECT_EQ(v1.colour, kClGreen);
  EXPECT_EQ(v1.log.back(), u"info:There is no update available!");

  Rig down;
  down.http.pages.clear();
  FakeView v2;
  BindUpdateTab(down.u, v2);
  EXPECT_FALSE(down.u.CheckForAnUpdate());
  int errors = 0;
  // Counts by text, since other messages are logged too. The two errors are those of
  // PageFailuresRaiseDownloadError: the fetch, then the missing values.
  for (const auto& l : v2.log) errors += l == u"error:Unable to download data from the web!";
  EXPECT_EQ(errors, 2);

  Rig exists;
  exists.files.files[u"C:\\Prog\\VantorelSetup.exe"] = "old";
  FakeView v3;
  BindUpdateTab(exists.u, v3);
  // Yes to the update and to the change log, No to overwriting.
  bool asked = false;
  // Assigned after BindUpdateTab, so it takes the place of whatever handler the tab may have set.
  // The view's yes flag cannot do this, as it would answer the earlier questions with No as well.
  exists.u.OnClientFileExists = [&](TNewUpdate&, std::u16string&, bool& o) {
    o = false;
    asked = true;
  };
  EXPECT_FALSE(exists.u.CheckForAnUpdate());
  EXPECT_TRUE(asked);
  EXPECT_EQ(exists.host.infos, (std::vector<std::u16string>{u"The download action has been aborted!"}));
}

TEST(NewUpdate, AbortDuringTheFetchReportsNoFetchError) {
  Rig r;
  // Aborts on the first progress call, before a byte of the body is read, so the page leaves no
  // values behind.
  r.u.OnDownload = [](TNewUpdate& u, int64_t, int64_t) { u.Abort(); };
  EXPECT_FALSE(r.u.CheckForAnUpdate());
  EXPECT_EQ(r.errors, 1);  // only for the missing product and version
  EXPECT_TRUE(r.u.ProductName().empty());
}

TEST(NewUpdate, EveryRequestAsksForTlsAndOversizedAnswersFail) {
  Rig r;
  EXPECT_TRUE(r.u.CheckForAnUpdate());
  // The Rig uses port 80, yet each request still asks for TLS: the port does not decide it.
  EXPECT_EQ(r.http.plainRequests, 0);
  // Built directly, without ConfigureOptionsUpdate, to see the default port.
  EXPECT_EQ(TNewUpdate(r.http, r.files, r.digest, r.host).HTTPPort, 443u);

  // An announced length above the bound fails like a short read: nothing written, nothing run.
  Rig big;
  HttpResponse huge = big.http.pages[u"/files/VantorelSetup.exe"];
  // Only the announced length is raised; the body stays five bytes, so the test needs no large
  // buffer.
  huge.contentLength = TNewUpdate::kMaxDownloadBytes + 1;
  big.http.pages[u"/files/VantorelSetup.exe"] = huge;
  EXPECT_FALSE(big.u.CheckForAnUpdate());
  EXPECT_EQ(big.files.files.count(u"C:\\Prog\\VantorelSetup.exe"), 0u);
  EXPECT_TRUE(big.host.runs.empty());
  EXPECT_EQ(big.errors, 1);
  EXPECT_FALSE(big.host.terminated);

  Rig bigPage;
  // One byte over the page limit, with a matching announced length, so the size is the only thing
  // wrong with the transfer.
  bigPage.http.Page(u"/webupdatesq.html", std::string(TNewUpdate::kMaxPageBytes + 1, 'x'));
  EXPECT_FALSE(bigPage.u.CheckForAnUpdate());
  EXPECT_TRUE(bigPage.host.runs.empty());
}
