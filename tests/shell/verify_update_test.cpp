/*
 * Covers the update check from its parts to the whole: version comparison, reading tags from the
 * page, splitting addresses, and complete checks with a fake HTTP client and files in memory. In a
 * complete check the configured host, port and path lead to one request, the page body is parsed
 * into product name and version, and the test compares that version with a local one. Page bodies
 * come from fixture files on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes/memory_file_port.hpp"
#include "shell/verify_update.hpp"

using namespace vr;
using namespace vr::shell;

TEST(Versions, CompareTable) {
  struct Case { const char16_t* local; const char16_t* page; VersionOrder want; };
  const Case cases[] = {
      {u"3.2.8", u"3.3", VersionOrder::Newer},
      {u"3.2.8", u"2.37", VersionOrder::Older},
      {u"3.2.8", u"3.2.8.1", VersionOrder::Equal},  // the page's extra fields are not looked at
      {u"3.0", u"3", VersionOrder::Equal},
      {u"3", u"3.0", VersionOrder::Equal},
      {u"3.2.8.0", u"3.2.8", VersionOrder::Equal},
      {u"3.2.8.0", u"3.2.9", VersionOrder::Newer},
      {u"3.2.8.1", u"3.2.8", VersionOrder::Older},
      {u"2.37", u"3.2.9", VersionOrder::Newer},
      {u"3.2.10", u"3.2.9", VersionOrder::Older},
      {u"3.2", u"3.2.1", VersionOrder::Equal},
      {u"1.x.5", u"1.0.6", VersionOrder::Newer},  // a field that is not a number counts as 0
      {u"", u"", VersionOrder::Equal},
      {u"1..2", u"1.0.1", VersionOrder::Older},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.local) + " vs " + Utf16ToUtf8(c.page));
    EXPECT_EQ(CompareVersions(c.local, c.page), c.want);
    EXPECT_EQ(IsNewerVersion(c.local, c.page, vfStandard), c.want == VersionOrder::Newer);
  }
  // As strings the first characters decide: "1" sorts before "9", so page 10 is not newer than 9,
  // while page 9 is newer than 10.
  EXPECT_FALSE(IsNewerVersion(u"9", u"10", vfString));
  EXPECT_TRUE(IsNewerVersion(u"10", u"9", vfString));
  EXPECT_TRUE(IsNewerVersion(u"2.4", u"2.5", vfNumber));
  // A comma makes the text no number, and if either side is no number the answer is false.
  EXPECT_FALSE(IsNewerVersion(u"2.4", u"2,5", vfNumber));
  EXPECT_FALSE(IsNewerVersion(u"x", u"2.5", vfNumber));
}

TEST(UpdatePage, TagLinesTable) {
  struct Case { std::u16string line; bool isTag; std::u16string tag, value; };
  // Marks the length limit: 255 characters give an empty value, while substr(1) leaves 254, which
  // are kept whole.
  const std::u16string longValue(255, u'v');
  const Case cases[] = {
      {u"<META NAME=\"mxVersion\" CONTENT=\"3.2.9\">", true, u"mxVersion", u"3.2.9"},
      {u"  <META NAME=\"mxProduct\" content=\"Vantorel\">", true, u"mxProduct", u"Vantorel"},
      {u"<meta name=\"mxVersion\" content=\"9\">", false, u"", u""},
      {u"<META NAME=\"mxVersion\" CONTENT=\"" + longValue + u"\">", true, u"mxVersion", u""},
      {u"<META NAME=\"mxVersion\" CONTENT=\"" + longValue.substr(1) + u"\">", true, u"mxVersion", longValue.substr(1)},
      {u"<META NAME=\"mxVersion\">", true, u"mxVersion", u"ME="},  // value from the ninth character on
      {u"META NAME", true, u"", u""},
      {u"<META NAME=\"unclosed", true, u"", u"ME="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    std::u16string tag, value;
    ASSERT_EQ(ParseTagLine(c.line, tag, value), c.isTag);
    // Tag and value are compared only for lines accepted as tags; a refused line promises nothing
    // about them.
    if (!c.isTag) continue;
    EXPECT_EQ(tag, c.tag);
    // A missing CONTENT is no error. The value then starts at the ninth character of the line and
    // runs to the next quote, which for a line beginning with <META NAME=" gives ME=.
    EXPECT_EQ(value, c.value);
  }
  // A lone carriage return ends a line just as a line feed does, and when a tag name repeats the
  // last value wins.
  auto tags = ParseUpdatePage(u"<META NAME=\"a\" CONTENT=\"1\">\r<META NAME=\"a\" CONTENT=\"2\">\n");
  EXPECT_EQ(tags[u"a"], u"2");
}

TEST(UpdatePage, SplitUrlAndProductUrl) {
  std::u16string host, path;
  SplitURL(u"HTTP://update.harbex.example/dir/webupdatesq.html", host, path);
  EXPECT_EQ(host, u"update.harbex.example");
  EXPECT_EQ(path, u"/dir/webupdatesq.html");
  // The strings still hold the previous result, so an empty host here shows that it is cleared
  // when there is no slash.
  SplitURL(u"no-slash", host, path);
  EXPECT_EQ(host, u"");
  EXPECT_EQ(path, u"no-slash");
  TmaxProductInfo info;
  EXPECT_EQ(info.URL(), u"http://");
  info.SetURL(u"Http://x/y");
  EXPECT_EQ(info.URL(), u"Http://x/y");
  info.SetURL(u"x/y");
  EXPECT_EQ(info.URL(), u"http://x/y");
}

namespace {

class FakeHttp : public IHttpClient {
 public:
  // Untouched, this answer has ok unset, which the failure test uses as a server that does not
  // respond.
  HttpResponse response;
  std::vector<std::u16string> requests;
  uint16_t lastPort = 0;
  HttpResponse Get(std::u16string_view host, uint16_t port, std::u16string_view path, std::u16string_view,
                   std::u16string_view, bool) override {
    // Copied into strings because the views may point to text that is gone once the call returns.
    requests.push_back(std::u16string(host) + std::u16string(path));
    lastPort = port;
    return response;
  }
};

std::string Fixture(const char* name) {
  // Binary mode keeps line ends as they are in the file, so the parser sees the real bytes and the
  // body size matches the announced length. A file that cannot be opened gives an empty string.
  std::ifstream f(std::filesystem::path(VR_FIXTURES) / "shell" / "update" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(VerifyUpdate, ChecksThePageAndComparesVersions) {
  struct Case { const char* page; bool fetched; const char16_t* version; VersionOrder order; };
  const Case cases[] = {
      {"newer.html", true, u"3.3.0", VersionOrder::Newer},
      {"equal.html", true, u"3.2.8", VersionOrder::Equal},
      {"older.html", true, u"2.37", VersionOrder::Older},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    FakeHttp http;
    fakes::MemoryFilePort files;
    TVerifyUpdate v(http, files);
    ConfigureStartupCheck(v, u"127.0.0.1", 8123);
    http.response.ok = true;
    http.response.body = Fixture(c.page);
    http.response.hasContentLength = true;
    http.response.contentLength = http.response.body.size();
    int after = 0;
    v.OnAfterGetInfo = [&](TVerifyUpdate&) { ++after; };
    // Nothing to download: the page names no client file, so the check ends False.
    EXPECT_FALSE(v.CheckForAnUpdate());
    EXPECT_EQ(after, 1);
    EXPECT_EQ(http.requests, std::vector<std::u16string>{u"127.0.0.1/webupdatesq.html"});
    EXPECT_EQ(http.lastPort, 8123);
    EXPECT_EQ(v.ProductName(), u"Vantorel");
    EXPECT_EQ(v.ProductVersion(), c.version);
    // The check ends False even for the newer page, so its result does not tell whether there is a
    // new version; this comparison does. For 3.3.0 the second field decides, 2 against 3.
    EXPECT_EQ(CompareVersions(u"3.2.8.0", v.ProductVersion()), c.order);
    EXPECT_TRUE(files.files.empty());
    EXPECT_FALSE(v.Active());
  }
}

TEST(VerifyUpdate, FailuresGiveEmptyResults) {
  FakeHttp http;
  fakes::MemoryFilePort files;
  // One object goes through all three checks, so results of an earlier one must not leak into the
  // next.
  TVerifyUpdate v(http, files);
  ConfigureStartupCheck(v, u"host", 80);
  EXPECT_FALSE(v.CheckForAnUpdate());  // no answer
  EXPECT_EQ(v.ProductVersion(), u"");
  http.response.ok = true;
  http.response.body = Fixture("noproduct.html");
  EXPECT_FALSE(v.CheckForAnUpdate());  // no product tag
  // The version is read although the product tag is missing: a filled ProductVersion does not mean
  // that the check succeeded.
  EXPECT_EQ(v.ProductVersion(), u"4.0");
  EXPECT_EQ(v.ProductName(), u"");
  http.response.body.clear();
  EXPECT_FALSE(v.CheckForAnUpdate());  // empty page
  EXPECT_EQ(v.Version(), u"2.37");
}
