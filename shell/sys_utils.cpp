/*
 * Turns raw version numbers, name=value lines, program arguments and a web reply into display or
 * command-line text, and runs a configuration reload behind a wait window. The version formatter
 * stores its parts in globals besides returning the whole text. The reload reads two global wait
 * values to learn whether a wait window is already up, and leaves both at 0. The other routines
 * keep no state between calls.
 */
#include "shell/sys_utils.hpp"

#include "platform/strings.hpp"

namespace vr::shell {

std::u16string WindowsVersionText;
std::u16string WindowsBuildRevisionText;
std::u16string WindowsDisplayVersionText;
std::u16string WindowsBitnessText;
int ParametersServicesWait = 0;
int ParametersRefreshWait = 0;

namespace {

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

// An empty result means the numbers are not known here; FormatWindowsVersionText then writes them
// out, so 6.4 becomes "Unknown OS (6.4)".
std::u16string WindowsName(uint32_t major, uint32_t minor, uint32_t build) {
  if (major == 3 || major == 4) return u"Windows NT";
  if (major == 5) {
    if (minor == 0) return u"Windows 2000";
    if (minor == 1) return u"Windows XP";
    if (minor == 2) return u"Windows 2003";
  }
  if (major == 6) {
    if (minor == 0) return u"Windows Vista";
    if (minor == 1) return u"Windows 7";
    if (minor == 2) return u"Windows 8";
    if (minor == 3) return u"Windows 8.1";
  }
  if (major == 10) return build >= 22000 ? u"Windows 11" : u"Windows 10";
  return {};
}

// Splits at the first "=", so "k=x=y" has the value "x=y". A line without "=" counts as a name
// with no value, and its comma stays so that positions match: "a=1", "b", "c=3" give "a,b,c" and
// "1,,3".
std::u16string JoinPart(const std::vector<std::u16string>& lines, bool names) {
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += u",";
    size_t eq = lines[i].find(u'=');
    if (names) out += eq == std::u16string::npos ? lines[i] : lines[i].substr(0, eq);
    else if (eq != std::u16string::npos) out += lines[i].substr(eq + 1);
  }
  return out;
}

void Reload(const std::u16string& text, const ReloadHost& host, bool large) {
  bool shown = false;
  struct Closer {
    const ReloadHost& h;
    bool& shown;
    ~Closer() {
      if (shown && h.closeWaitWindow) h.closeWaitWindow();
    }
  };
  // An action's wait window already up is the current one: it is closed at the end.
  if (ParametersServicesWait == 2 || ParametersRefreshWait == 2) {
    shown = true;
  } else {
    if (host.showWaitWindow) host.showWaitWindow(text, large);
    shown = true;
    if (host.processMessages) host.processMessages();
  }
  Closer closer{host, shown};
  // Both values are cleared again after each callback below, because reading the configuration or
  // handling messages can run code that sets them. Closer runs after the last clearing, and also
  // when readConfig throws, so the window does not stay up.
  ParametersServicesWait = ParametersRefreshWait = 0;
  if (host.readConfig) host.readConfig();
  ParametersServicesWait = ParametersRefreshWait = 0;
  if (host.processMessages) host.processMessages();
  ParametersServicesWait = ParametersRefreshWait = 0;
}

}  // namespace

// Fills the four global texts as well. Version 10.0, build 22631, ubr 3007, display version "23H2"
// on x64 gives "Windows 11 [Version: 23H2] [Build: 22631.3007] 64 Bits Edition"; a ubr of 0 drops
// ".3007".
std::u16string FormatWindowsVersionText(const WindowsVersionInfo& info) {
  std::u16string name = WindowsName(info.major, info.minor, info.build);
  if (name.empty()) name = u"Unknown OS (" + Num(info.major) + u"." + Num(info.minor) + u")";
  WindowsBuildRevisionText = info.ubr ? u"." + Num(info.ubr) : u"";
  WindowsDisplayVersionText = info.displayVersion.empty() ? u"" : u" [Version: " + info.displayVersion + u"]";
  WindowsBitnessText = info.x64 ? u" 64 Bits Edition" : u" 32 Bits Edition";
  WindowsVersionText = name + WindowsDisplayVersionText + u" [Build: " + Num(info.build) + WindowsBuildRevisionText +
                       u"]" + WindowsBitnessText;
  return WindowsVersionText;
}

std::u16string JoinNames(const std::vector<std::u16string>& lines) { return JoinPart(lines, true); }
std::u16string JoinValues(const std::vector<std::u16string>& lines) { return JoinPart(lines, false); }

// Overlapping matches count, since the search resumes one character on: "aa" occurs twice in
// "aaa".
int CountOccurrences(std::u16string_view text, std::u16string_view part) {
  if (part.empty()) return 0;
  int n = 0;
  size_t from = 0;
  while (true) {
    size_t p = text.find(part, from);
    if (p == std::u16string_view::npos) return n;
    ++n;
    from = p + 1;
  }
}

// An empty argument becomes a pair of quotes, as it would otherwise vanish from the command line.
std::u16string QuoteArgument(std::u16string_view arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) return std::u16string(arg);
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: n of them become 2n + 1 there, the last one
    // escaping the quote itself.
    if (c == u'"') out.append(backslashes * 2 + 1, u'\\');
    else out.append(backslashes, u'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Trailing backslashes are doubled so that they do not escape the closing quote.
  out.append(backslashes * 2, u'\\');
  out.push_back(u'"');
  return out;
}

std::u16string BuildCommandLine(std::u16string_view program, const std::vector<std::u16string>& args) {
  std::u16string line = QuoteArgument(program);
  for (const auto& a : args) line += u" " + QuoteArgument(a);
  return line;
}

// A failed request, an empty body and any exception give the same "not available" text, so callers
// need no error handling.
std::u16string GetExternalIp(IHttpClient& http, std::u16string_view host, uint16_t port) {
  try {
    HttpResponse r = http.Get(host, port, kExternalIpPath, u"", u"", true);
    if (!r.ok || r.body.empty()) return std::u16string(kServiceIpNotAvailable);
    return Utf8ToUtf16(r.body);
  } catch (...) {
    return std::u16string(kServiceIpNotAvailable);
  }
}

void ReloadConfigWithWait(const std::u16string& text, const ReloadHost& host) { Reload(text, host, false); }
void ReloadConfigWithWaitLarge(const std::u16string& text, const ReloadHost& host) { Reload(text, host, true); }

}  // namespace vr::shell
