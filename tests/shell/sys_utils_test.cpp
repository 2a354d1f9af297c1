#include <gtest/gtest.h>

#include "platform/exceptions.hpp"
#include "shell/command_line.hpp"
#include "shell/external_ip.hpp"
#include "shell/name_value_lists.hpp"
#include "shell/reload_wait.hpp"
#include "shell/windows_version.hpp"

using namespace vr;
using namespace vr::shell;

TEST(SysUtils, WindowsVersionTextTable) {
  struct Case { WindowsVersionInfo info; const char16_t* want; };
  // Major version 10 covers two systems, and the build number tells them apart: 19045 gives
  // Windows 10, 22631 gives Windows 11. An empty version name drops its bracket, and a revision of
  // 0 drops the part after the dot.
  const Case cases[] = {
      {{10, 0, 19045, 3803, u"22H2", true}, u"Windows 10 [Version: 22H2] [Build: 19045.3803] 64 Bits Edition"},
      {{10, 0, 19045, 0, u"", true}, u"Windows 10 [Build: 19045] 64 Bits Edition"},
      {{10, 0, 22631, 2861, u"23H2", true}, u"Windows 11 [Version: 23H2] [Build: 22631.2861] 64 Bits Edition"},
      {{6, 1, 7601, 0, u"", false}, u"Windows 7 [Build: 7601] 32 Bits Edition"},
      {{6, 4, 9841, 0, u"", true}, u"Unknown OS (6.4) [Build: 9841] 64 Bits Edition"},
      {{4, 0, 1381, 0, u"", false}, u"Windows NT [Build: 1381] 32 Bits Edition"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatWindowsVersionText(c.info), c.want);
  FormatWindowsVersionText({6, 4, 1, 0, u"", true});
  EXPECT_EQ(FormatWindowsVersionText({6, 4, 1, 0, u"", true}).substr(0, 16), u"Unknown OS (6.4)");
  EXPECT_EQ(WindowsBuildRevisionText, u"");
}

TEST(SysUtils, JoinsAndCounts) {
  EXPECT_EQ(JoinNames({u"a=1", u"b=2"}), u"a,b");
  EXPECT_EQ(JoinValues({u"a=1", u"b=2"}), u"1,2");
  EXPECT_EQ(JoinNames({}), u"");
  // Matches may overlap: "aa" is found at positions 0 and 1 of "aaa".
  EXPECT_EQ(CountOccurrences(u"aaa", u"aa"), 2);
  EXPECT_EQ(CountOccurrences(u"a,b,,c", u","), 3);
  EXPECT_EQ(CountOccurrences(u"ABC", u"b"), 0);
}

TEST(SysUtils, ArgumentsReachTheProgramUnchanged) {
  EXPECT_EQ(QuoteArgument(u"plain"), u"plain");
  // Without the quotes an empty argument would vanish from the command line.
  EXPECT_EQ(QuoteArgument(u""), u"\"\"");
  EXPECT_EQ(QuoteArgument(u"a b"), u"\"a b\"");
  EXPECT_EQ(QuoteArgument(u"say \"hi\""), u"\"say \\\"hi\\\"\"");
  // The last backslash is doubled, since a single one before the closing quote would escape it and
  // the argument would run on.
  EXPECT_EQ(QuoteArgument(u"C:\\dir with space\\"), u"\"C:\\dir with space\\\\\"");
  EXPECT_EQ(BuildCommandLine(u"C:\\Program Files\\x.exe", {u"-f", u"a&b"}), u"\"C:\\Program Files\\x.exe\" -f a&b");
}

namespace {
// Returns the response held in r for any request and keeps the path and TLS flag for the test to
// inspect.
class FixedHttp : public IHttpClient {
 public:
  HttpResponse r;
  bool tls = false;
  std::u16string path;
  HttpResponse Get(std::u16string_view, uint16_t, std::u16string_view p, std::u16string_view, std::u16string_view,
                   bool t) override {
    tls = t;
    path = p;
    return r;
  }
};
}  // namespace

TEST(SysUtils, ExternalIpOverTls) {
  FixedHttp http;
  EXPECT_EQ(GetExternalIp(http, u"ip.example", 443), kServiceIpNotAvailable);
  EXPECT_TRUE(http.tls);
  EXPECT_EQ(http.path, u"/get_an_external_ip_address.php");
  http.r.ok = true;
  http.r.body = "203.0.113.7";
  EXPECT_EQ(GetExternalIp(http, u"ip.example", 443), u"203.0.113.7");
}

TEST(SysUtils, ReloadWithWaitWindow) {
  std::vector<std::string> log;
  ReloadHost host;
  host.showWaitWindow = [&](const std::u16string& t, bool large) { log.push_back("show " + Utf16ToUtf8(t) + (large ? " large" : "")); };
  host.closeWaitWindow = [&] { log.push_back("close"); };
  host.processMessages = [&] { log.push_back("pump"); };
  host.readConfig = [&] { log.push_back("read"); };
  ParametersServicesWait = 1;
  ReloadConfigWithWait(u"Update settings !", host);
  // Messages are pumped between showing the window and reading, which gives the window a chance to
  // paint before the read holds up the thread.
  EXPECT_EQ(log, (std::vector<std::string>{"show Update settings !", "pump", "read", "pump", "close"}));
  EXPECT_EQ(ParametersServicesWait, 0);
  // An action's wait window is up: no second window, and it is closed at the end, also on failure.
  log.clear();
  ParametersRefreshWait = 2;
  host.readConfig = [&] { throw Exception("bad"); };
  // The exception still reaches the caller, but only after the window is closed and the flag
  // reset.
  EXPECT_THROW(ReloadConfigWithWaitLarge(u"x", host), Exception);
  EXPECT_EQ(log, (std::vector<std::string>{"close"}));
  EXPECT_EQ(ParametersRefreshWait, 0);
}
