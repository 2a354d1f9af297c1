// "Verify OpenSSL" on fakes: the digest list's format, the three statuses, the install offer,
// and the checks each downloaded program file passes before anything may load it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "certs/openssl_files.hpp"

using namespace vr::certs;

namespace {

const std::string kA(64, 'a');
const std::string kB(64, 'b');

TEST(ParseHashInfo, ReadsTheLinesOfTheListAndNothingElse) {
  struct Case {
    const char* what;
    std::string text;
    std::map<std::u16string, std::string> expected;
  };
  const Case cases[] = {
      {"two blanks, a star, CR LF, upper-case digits", kA + "  libcrypto-3-x64.dll\r\n" + std::string(64, 'B') + " *OpenSSL.exe\r\n",
       {{u"libcrypto-3-x64.dll", kA}, {u"openssl.exe", kB}}},
      {"a tab and blanks at the end", kA + "\tlegacy.dll  \n", {{u"legacy.dll", kA}}},
      {"a short digest, a non-hex digit, no blank, no name", std::string(63, 'a') + "  x.dll\n" + std::string(63, 'a') + "g  y.dll\n" + kA + "z.dll\n" + kA + "   \n", {}},
      {"the same digest twice stays", kA + "  a.dll\n" + kA + "  A.DLL\n", {{u"a.dll", kA}}},
      {"two different digests for one name drop it", kA + "  a.dll\n" + kB + "  a.dll\n" + kA + "  b.dll\n", {{u"b.dll", kA}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHashInfo(c.text), c.expected) << c.what;
}

// The folder, the download host (path -> bytes) and the checks, in memory.
struct FakeFiles : IOpenSSLFilesPort {
  std::u16string folder = u"C:\\ProgramData\\ICS-OpenSSL\\lib-openssl\\";
  std::map<std::u16string, std::string> local;   // path -> bytes
  std::map<std::u16string, std::string> remote;  // download path -> bytes
  // The loader's judgement by file name (without the download ending); accepted when not named.
  std::map<std::u16string, vr::ossl::TFileVerdict> verdicts;
  std::vector<std::u16string> fetched, deleted;
  bool folderMade = false;
  std::function<void()> onFetch;  // runs while a fetch waits (the window's messages flow)
  std::function<void()> onRead;   // runs when a file is read (the checks begin with the list)

  std::u16string Folder() override { return folder; }
  bool FileExists(const std::u16string& p) override { return local.count(p) != 0; }
  bool CreateFolder(const std::u16string&) override { return folderMade = true; }
  bool FetchNewer(const std::u16string& path, const std::u16string&, const std::u16string& into) override {
    fetched.push_back(path);
    if (onFetch) onFetch();
    auto it = remote.find(path);
    if (it == remote.end()) return false;
    local[into] = it->second;
    return true;
  }
  bool RenameFile(const std::u16string& from, const std::u16string& to) override {
    auto it = local.find(from);
    if (it == local.end()) return false;
    local[to] = it->second;
    local.erase(it);
    return true;
  }
  std::optional<std::string> ReadFile(const std::u16string& p) override {
    if (onRead) onRead();
    auto it = local.find(p);
    if (it == local.end()) return std::nullopt;
    return it->second;
  }
  // The "digest" of a file is its content repeated to 64 characters.
  std::optional<std::string> FileSha256(const std::u16string& p) override {
    auto it = local.find(p);
    if (it == local.end()) return std::nullopt;
    return Digest(it->second);
  }
  vr::ossl::TFileVerdict JudgeFile(const std::u16string& p) override {
    std::u16string name = p.substr(p.find_last_of(u'\\') + 1);
    if (name.ends_with(kDownloadEnding)) name.resize(name.size() - kDownloadEnding.size());
    auto it = verdicts.find(name);
    return it == verdicts.end() ? vr::ossl::TFileVerdict{} : it->second;
  }
  // The loader refuses the unsigned file name there: others can change its folder.
  void OpenToOthers(const std::u16string& name) {
    verdicts[name] = {vr::ossl::TFileVerdict::TKind::ChangeableByOthers, folder, u"Everyone (S-1-1-0) may change it",
                      folder + name + u": not signed, and ..."};
  }
  void RemoveFile(const std::u16string& p) override {
    deleted.push_back(p.substr(p.find_last_of(u'\\') + 1));
    local.erase(p);
  }
  static std::string Digest(const std::string& bytes) {
    std::string d;
    while (d.size() < 64) d += bytes.empty() ? "0" : bytes;
    return d.substr(0, 64);
  }
  // The seven files on the host with a digest list that names each program file.
  void Serve() {
    std::string hashInfo;
    for (const TOpenSSLFile& f : kOpenSSLFiles) {
      const std::string bytes = f.program ? "c" + std::to_string(f.file.size()) : "text";
      if (f.program) hashInfo += Digest(bytes) + "  " + std::string(f.file.begin(), f.file.end()) + "\r\n";
      if (f.label != u"HashInfo.txt") remote[std::u16string(kOpenSSLDownloadPath) + std::u16string(f.label)] = bytes;
    }
    remote[std::u16string(kOpenSSLDownloadPath) + u"HashInfo.txt"] = hashInfo;
  }
};

struct FakeView : IOpenSSLFilesView {
  std::vector<std::u16string> infos, errors, questions, progress;
  bool answer = true;
  bool closed = false;
  void Progress(const std::u16string& t) override { progress.push_back(t); }
  bool Closed() override { return closed; }
  void Information(const std::u16string& t) override { infos.push_back(t); }
  bool AskOkNo(const std::u16string& t) override {
    questions.push_back(t);
    return answer;
  }
  void Error(const std::u16string& t) override { errors.push_back(t); }
};

const std::u16string kAllMissing =
    u"Status for OpenSSL Files:\n\rlibeay32.dll: File Not Found\n\ropenssl.exe: File Not Found\n\rssleay32.dll: File Not Found";

TEST(VerifyOpenSSL, WithTheCryptoLibraryPresentOnlyTheStatusesAreShown) {
  FakeFiles files;
  FakeView view;
  files.local[files.folder + u"libcrypto-3-x64.dll"] = "x";
  files.local[files.folder + u"openssl.exe"] = "x";
  VerifyOpenSSL(files, view);
  ASSERT_EQ(view.infos.size(), 1u);
  EXPECT_EQ(view.infos[0],
            u"Status for OpenSSL Files:\n\rlibeay32.dll: File OK\n\ropenssl.exe: File OK\n\rssleay32.dll: File Not Found");
  EXPECT_TRUE(view.questions.empty());
  EXPECT_TRUE(files.fetched.empty());
}

TEST(VerifyOpenSSL, NoLeavesEverythingAsItWas) {
  FakeFiles files;
  FakeView view;
  files.Serve();
  view.answer = false;
  VerifyOpenSSL(files, view);
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0], kAllMissing + u"\n\rVoulez vous installer la librairie openssl?");
  EXPECT_FALSE(files.folderMade);
  EXPECT_TRUE(files.fetched.empty());
  EXPECT_TRUE(view.infos.empty());
}

TEST(VerifyOpenSSL, OkFetchesTheSevenFilesInOrderAndChecksThem) {
  FakeFiles files;
  FakeView view;
  files.Serve();
  VerifyOpenSSL(files, view);
  EXPECT_TRUE(files.folderMade);
  const std::vector<std::u16string> order = {u"libeay32.dll", u"ssleay32.dll", u"legacy.dll", u"openssl.exe",
                                             u"HashInfo.txt", u"License.txt", u"ReadMe.txt"};
  ASSERT_EQ(files.fetched.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(files.fetched[i], u"/download/openssl/versionsq/" + order[i]);
  EXPECT_TRUE(files.deleted.empty());
  EXPECT_TRUE(view.errors.empty());
  ASSERT_EQ(view.infos.size(), 1u);
  EXPECT_EQ(view.infos[0], u"The OpenSSl library was successfully installed.");
  EXPECT_TRUE(files.FileExists(files.folder + u"libcrypto-3-x64.dll"));
}

TEST(VerifyOpenSSL, AFileThatFailsItsCheckIsDeletedAndNamedAndNoSuccessIsShown) {
  struct Case {
    const char* what;
    std::function<void(FakeFiles&)> spoil;
    std::u16string refused;
  };
  const Case cases[] = {
      {"a tampered library", [](FakeFiles& f) { f.remote[u"/download/openssl/versionsq/libeay32.dll"] = "tampered"; },
       u"libcrypto-3-x64.dll"},
      {"a file the list does not name",
       [](FakeFiles& f) {
         auto& list = f.remote[u"/download/openssl/versionsq/HashInfo.txt"];
         list = list.substr(list.find('\n') + 1);  // drops the crypto library's line
       },
       u"libcrypto-3-x64.dll"},
      {"a signature that does not check out",
       [](FakeFiles& f) { f.verdicts[u"legacy.dll"].kind = vr::ossl::TFileVerdict::TKind::SignatureRefused; }, u"legacy.dll"},
      {"no list at all", [](FakeFiles& f) { f.remote.erase(u"/download/openssl/versionsq/HashInfo.txt"); }, u"openssl.exe"},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    FakeView view;
    files.Serve();
    c.spoil(files);
    VerifyOpenSSL(files, view);
    EXPECT_TRUE(view.infos.empty()) << c.what;
    ASSERT_EQ(view.errors.size(), 1u) << c.what;
    EXPECT_NE(view.errors[0].find(c.refused), std::u16string::npos) << c.what;
    EXPECT_NE(std::find(files.deleted.begin(), files.deleted.end(), c.refused + u".download"), files.deleted.end())
        << c.what;
    EXPECT_FALSE(files.FileExists(files.folder + c.refused)) << c.what;
    EXPECT_FALSE(files.FileExists(files.folder + c.refused + u".download")) << c.what;
  }
}

// The files are sound, but the loader would refuse the unsigned ones in a folder that others
// can change (one made before by someone else): no success, the folder named, and no such file
// left under the name the loader looks for.
TEST(VerifyOpenSSL, UnsignedFilesInAFolderOthersCanChangeAreNotKeptAndTheFolderIsNamed) {
  const std::u16string folderText =
      u"The OpenSSL library was not installed: other users can change the folder "
      u"C:\\ProgramData\\ICS-OpenSSL\\lib-openssl\\ (Everyone (S-1-1-0) may change it), and the program does not "
      u"load an unsigned library from there.\r\nRemove the folder or let only the administrators change it, then "
      u"press Verify OpenSSL again.";
  struct Case {
    const char* what;
    std::vector<std::u16string> open;  // the program files the loader refuses there
    bool tampered;                     // and the crypto library fails its digest
    std::u16string error;
  };
  const Case cases[] = {
      {"every program file unsigned",
       {u"libcrypto-3-x64.dll", u"libssl-3-x64.dll", u"legacy.dll", u"openssl.exe"},
       false,
       folderText},
      {"only the program unsigned: the signed libraries stay", {u"openssl.exe"}, false, folderText},
      {"and a tampered library",
       {u"libssl-3-x64.dll", u"legacy.dll", u"openssl.exe"},
       true,
       u"These OpenSSL files failed their check and were deleted:\r\nlibcrypto-3-x64.dll\r\n\r\n" + folderText},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    FakeView view;
    files.Serve();
    for (const auto& name : c.open) files.OpenToOthers(name);
    if (c.tampered) files.remote[u"/download/openssl/versionsq/libeay32.dll"] = "tampered";
    VerifyOpenSSL(files, view);
    EXPECT_TRUE(view.infos.empty()) << c.what;
    ASSERT_EQ(view.errors.size(), 1u) << c.what;
    EXPECT_EQ(view.errors[0], c.error) << c.what;
    for (const TOpenSSLFile& f : kOpenSSLFiles) {
      const std::u16string name(f.file);
      const bool gone = std::count(c.open.begin(), c.open.end(), name) || (c.tampered && f.label == u"libeay32.dll");
      EXPECT_EQ(files.FileExists(files.folder + name), !gone) << c.what << ": " << std::string(name.begin(), name.end());
      EXPECT_FALSE(files.FileExists(files.folder + name + u".download")) << c.what;
    }
  }
}

TEST(VerifyOpenSSL, AProgramFileTheHostDoesNotHaveIsNamedAndNoSuccessIsShown) {
  FakeFiles files;
  FakeView view;
  files.Serve();
  files.remote.erase(u"/download/openssl/versionsq/openssl.exe");
  VerifyOpenSSL(files, view);
  EXPECT_TRUE(view.infos.empty());
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_NE(view.errors[0].find(u"openssl.exe"), std::u16string::npos);
}

// The loader looks in the folder first: while the files arrive and until their checks ended,
// no program file stands there under the name the loader looks for.
TEST(VerifyOpenSSL, AProgramFileGetsItsNameOnlyAfterItsCheck) {
  struct Case {
    const char* what;
    bool tampered;
  } cases[] = {{"all good", false}, {"a tampered crypto library", true}};
  for (const Case& c : cases) {
    FakeFiles files;
    FakeView view;
    files.Serve();
    if (c.tampered) files.remote[u"/download/openssl/versionsq/libeay32.dll"] = "tampered";
    std::vector<std::u16string> seenBeforeChecks;
    auto lookForPrograms = [&] {
      for (const TOpenSSLFile& f : kOpenSSLFiles)
        if (f.program && files.FileExists(files.folder + std::u16string(f.file)))
          seenBeforeChecks.push_back(std::u16string(f.file));
    };
    files.onFetch = lookForPrograms;
    files.onRead = lookForPrograms;
    VerifyOpenSSL(files, view);
    EXPECT_TRUE(seenBeforeChecks.empty()) << c.what << ": an unchecked file under its own name";
    // Afterwards: the checked files under their names, no download left over.
    for (const TOpenSSLFile& f : kOpenSSLFiles) {
      const bool refused = c.tampered && f.label == u"libeay32.dll";
      EXPECT_EQ(files.FileExists(files.folder + std::u16string(f.file)), !refused) << c.what;
      EXPECT_FALSE(files.FileExists(files.folder + std::u16string(f.file) + u".download")) << c.what;
    }
    EXPECT_EQ(view.errors.size(), c.tampered ? 1u : 0u) << c.what;
  }
}

// The window is closed while a download waits: the install stops there, without a box, and
// leaves no download behind.
TEST(VerifyOpenSSL, AWindowClosedDuringADownloadStopsTheInstallQuietly) {
  FakeFiles files;
  FakeView view;
  files.Serve();
  files.onFetch = [&] { view.closed = true; };
  VerifyOpenSSL(files, view);
  EXPECT_EQ(files.fetched.size(), 1u);
  EXPECT_TRUE(view.infos.empty());
  EXPECT_TRUE(view.errors.empty());
  for (const auto& [path, bytes] : files.local) ADD_FAILURE() << "left: " << std::string(path.begin(), path.end());
}

TEST(VerifyOpenSSL, EachDownloadIsNamedBeforeItWaits) {
  FakeFiles files;
  FakeView view;
  files.Serve();
  std::vector<size_t> shownAtFetch;
  files.onFetch = [&] { shownAtFetch.push_back(view.progress.size()); };
  VerifyOpenSSL(files, view);
  EXPECT_EQ(shownAtFetch, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(view.progress.size(), 7u);
  EXPECT_EQ(view.progress[0], u"Downloading libeay32.dll (1/7)");
  EXPECT_EQ(view.progress[6], u"Downloading ReadMe.txt (7/7)");
}

}  // namespace
