/*
 * Decides what an HTML window does with a link, where the window goes and which pages count as the
 * user's own, and turns HTML into plain text with link ranges. Addresses are normalized by
 * HtmlPagePath, lowered by HtmlPageLocation and cut to host or share by HtmlPageSite, so
 * THtmlPageOrigins compares like with like. Its calls come in order: Start, then Navigating and
 * Navigated for a frame. Navigating leaves a judgement in pending_, Navigated moves it to shown_,
 * and the queries read shown_. HtmlToText uses none of that state and reads the page in one
 * forward pass.
 */
#include "script/html_window.hpp"

#include <algorithm>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

namespace vr::script {

namespace {
bool StartsWithText(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}
}  // namespace

// Both prefixes are matched after trimming and without regard to ASCII case: "ACTION: Backup"
// gives RunAction with the name "Backup". An address that fits neither form keeps the default
// Kind, Navigate.
THtmlLinkDecision DecideHtmlLink(std::string_view url) {
  THtmlLinkDecision d;
  const AnsiString u(TrimCtl(url));
  if (StartsWithText(u, "action:")) {
    d.Kind = THtmlNavigation::RunAction;
    // 7 is the length of "action:". The second trim removes blanks between the colon and the name.
    d.ActionName = AnsiString(TrimCtl(std::string_view(u).substr(7)));
  } else if (SameTextAscii(u, "close:")) {
    // The whole address has to match, so "close:now" is still an ordinary navigation.
    d.Kind = THtmlNavigation::Close;
  }
  return d;
}

bool THtmlLinkHandler::BeforeNavigate(std::string_view url) {
  const THtmlLinkDecision d = DecideHtmlLink(url);
  switch (d.Kind) {
    case THtmlNavigation::RunAction: {
      // Without an action list no name can be found, so the handler throws for it as for an
      // unknown one.
      TVRMultiAction* group = FActions ? FActions->Find(d.ActionName) : nullptr;
      // Raised before anything runs. The wording equals msg::UnknownHtmlAction in
      // script/messages.cpp, so a change to one belongs in the other too.
      if (!group)
        throw vr::Exception(AnsiToUtf16(FormatPlaceholders(
            "Unknown action \"%s\". You should declare actions using the [Config]: HtmlActions directive before "
            "using them.",
            {d.ActionName})));
      // With no runner set nothing is run, but the navigation is still cancelled, since an
      // "action:" address is no page to load.
      if (FRun) FRun(*group);
      return true;
    }
    case THtmlNavigation::Close:
      if (FClose) FClose();
      return true;
    case THtmlNavigation::Navigate:
      break;
  }
  return false;
}

THtmlWindowPlacement ComputeHtmlWindowPlacement(THtmlWindowFlags flags, int left, int top, int width, int height,
                                                int screenWidth, int screenHeight) {
  THtmlWindowPlacement p;
  p.ShowHeader = !(flags & hwfNoHeader);
  p.ShowCloseButton = !(flags & hwfNoCloseButton);
  // Zero or a negative size means "not given" and leaves the designed size in place.
  if (width > 0) p.ClientWidth = width;
  // The requested height is that of the page area, so the visible bands are added to it: 200 with
  // both shown becomes 200 + 31 + 36 = 267. The designed height is taken as it is, with nothing
  // added.
  if (height > 0) {
    p.ClientHeight = height;
    if (p.ShowCloseButton) p.ClientHeight += HtmlWindowBottomPanelHeight;
    if (p.ShowHeader) p.ClientHeight += HtmlWindowTopPanelHeight;
  }
  // A negative position counts from the far edge of the screen: -300 on a width of 1920 gives
  // 1620. It places the window's left edge, not its right one.
  p.Left = left >= 0 ? left : left + screenWidth;
  p.Top = top >= 0 ? top : top + screenHeight;
  return p;
}

bool IsNetworkAddress(std::u16string_view a) {
  while (!a.empty() && (a.front() == u' ' || a.front() == u'\t')) a.remove_prefix(1);
  // Either slash counts, so mixed forms such as \/host are caught as well.
  auto slash = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (a.size() >= 2 && slash(a[0]) && slash(a[1])) return true;  // \\host\share, //host/share
  if (a.size() >= 5 && SameTextAscii(Utf16ToAnsi(a.substr(0, 5)), "file:")) {
    std::u16string_view rest = a.substr(5);
    size_t slashes = 0;
    while (slashes < rest.size() && slash(rest[slashes])) ++slashes;
    rest.remove_prefix(slashes);
    // file:///C:/x and file:C:/x name this computer; file://host/x and file:////host/x do not.
    const bool drive = rest.size() >= 2 && rest[1] == u':';
    if (slashes == 2 || slashes >= 4) return !drive && !SameTextAscii(Utf16ToAnsi(rest.substr(0, 10)), "localhost/");
    if (slashes == 3 && !drive) return false;
  }
  return false;
}

namespace {

bool IsSlash(char16_t c) { return c == u'\\' || c == u'/'; }

// Only A to Z change; accented letters keep their case and so still tell two addresses apart.
char16_t LowerAscii16(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// The length of a URL scheme before its colon ("http", "file"), or 0. A single letter
// before a colon is a drive.
size_t SchemeLength(std::u16string_view a) {
  size_t i = 0;
  // Digits and "+", "-", "." are accepted only after the first character, which has to be a
  // letter.
  while (i < a.size() && ((a[i] >= u'a' && a[i] <= u'z') || (a[i] >= u'A' && a[i] <= u'Z') ||
                          (i > 0 && ((a[i] >= u'0' && a[i] <= u'9') || a[i] == u'+' || a[i] == u'-' || a[i] == u'.'))))
    ++i;
  return (i >= 2 && i < a.size() && a[i] == u':') ? i : 0;
}

// Returns -1 for anything but a hex digit, which PercentDecoded uses to leave a malformed escape
// as plain text.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Percent escapes of a file: URL decoded (as UTF-8 where the bytes are; single bytes
// otherwise), so that "My%20Pages" names the folder "My Pages".
std::u16string PercentDecoded(std::u16string_view s) {
  // Neighbouring escapes are gathered here and converted together, because one UTF-8 character can
  // take several: "%C3%A9" has to be decoded as a pair.
  std::string bytes;
  std::u16string out;
  auto flush = [&] {
    if (bytes.empty()) return;
    const std::u16string d = Utf8ToUtf16(bytes);
    // An empty result from the UTF-8 conversion is the sign to read the same bytes as ANSI
    // instead.
    out += d.empty() ? AnsiToUtf16(bytes) : d;
    bytes.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must exist inside the text, so a trailing "%" or "%4" is copied unchanged.
    if (s[i] == u'%' && i + 2 < s.size()) {
      const int hi = HexDigit(s[i + 1]);
      const int lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    // The gathered bytes go out before the plain character, which keeps the order of the text.
    flush();
    out += s[i];
  }
  flush();
  return out;
}

}  // namespace

// The result is for comparing. Use HtmlPagePath where the address is to be opened or displayed
// with its own letter case.
std::u16string HtmlPageLocation(std::u16string_view address) {
  std::u16string s = HtmlPagePath(address);
  for (auto& c : s) c = LowerAscii16(c);
  return s;
}

std::u16string HtmlPagePath(std::u16string_view a) {
  while (!a.empty() && (a.front() == u' ' || a.front() == u'\t')) a.remove_prefix(1);
  while (!a.empty() && (a.back() == u' ' || a.back() == u'\t')) a.remove_suffix(1);
  // The fragment is cut before percent escapes are decoded, so "%23" in a file: URL still yields a
  // "#" within the file name.
  const size_t hash = a.find(u'#');
  if (hash != std::u16string_view::npos) a = a.substr(0, hash);
  std::u16string s;
  const size_t scheme = SchemeLength(a);
  if (scheme == 4 && SameTextAscii(Utf16ToAnsi(a.substr(0, 4)), "file")) {
    std::u16string_view rest = a.substr(5);
    size_t slashes = 0;
    while (slashes < rest.size() && IsSlash(rest[slashes])) ++slashes;
    rest.remove_prefix(slashes);
    if (slashes == 2 && rest.size() >= 10 && SameTextAscii(Utf16ToAnsi(rest.substr(0, 10)), "localhost/")) {
      rest.remove_prefix(10);
      slashes = 3;
    }
    const std::u16string path = PercentDecoded(rest);
    const bool drive = path.size() >= 2 && (path[1] == u':' || path[1] == u'|');
    if (drive)
      s = path.substr(0, 1) + u":" + path.substr(2);
    else if (slashes == 2 || slashes >= 4)
      s = u"\\\\" + path;  // another computer
    else if (slashes == 3)
      s = u"\\" + path;
    else
      s = path;
  } else {
    s = std::u16string(a);
  }
  // Only text with a scheme and "://" keeps its forward slashes. "C:/a/b.htm" has no scheme, by
  // SchemeLength's rule for single letters, and becomes "C:\a\b.htm".
  if (!SchemeLength(s) || s.find(u"://") == std::u16string::npos) {
    for (auto& c : s)
      if (c == u'/') c = u'\\';
  }
  return s;
}

std::u16string HtmlPageSite(std::u16string_view address) {
  const std::u16string loc = HtmlPageLocation(address);
  if (loc.size() >= 2 && loc[0] == u'\\' && loc[1] == u'\\') {
    // The search starts at 2 to pass the leading backslashes. "\\host\share\a.htm" gives
    // "\\host\share"; with no second or third separator the whole location is returned.
    const size_t host = loc.find(u'\\', 2);
    if (host == std::u16string::npos) return loc;
    const size_t share = loc.find(u'\\', host + 1);
    return share == std::u16string::npos ? loc : loc.substr(0, share);
  }
  const size_t scheme = SchemeLength(loc);
  if (scheme && loc.compare(scheme, 3, u"://") == 0) {
    const size_t end = loc.find_first_of(u"/?", scheme + 3);
    return end == std::u16string::npos ? loc : loc.substr(0, end);
  }
  return {};
}

bool IsPageOnThisComputer(std::u16string_view address) {
  if (IsNetworkAddress(address)) return false;
  const std::u16string loc = HtmlPageLocation(address);
  // An empty address names no page; without this test it would pass below as a relative path.
  if (loc.empty()) return false;
  if (loc.size() >= 2 && loc[1] == u':' && loc[0] >= u'a' && loc[0] <= u'z') return true;  // a drive
  // What has no scheme and is not a share path is a relative or rooted path here. Web addresses
  // fail on the scheme.
  return SchemeLength(loc) == 0 && !(loc.size() >= 2 && loc[0] == u'\\' && loc[1] == u'\\');
}

// Call this before the navigation it announces. It arms startPending_ for the next top-frame
// navigation and drops unfinished judgements, while shown_ stays until Navigated reports the new
// page.
void THtmlPageOrigins::Start(std::u16string_view src) {
  src_ = HtmlPageLocation(src);
  srcSite_ = HtmlPageSite(src);
  startPending_ = true;
  pending_.clear();
}

bool THtmlPageOrigins::NamedByScript(std::u16string_view url) const {
  // The test for an empty src_ keeps an empty address from matching before Start has been called.
  if (!src_.empty() && HtmlPageLocation(url) == src_) return true;
  const std::u16string site = HtmlPageSite(url);
  // Pages on this computer have an empty site. Without the first test all of them would match an
  // action page that is local as well.
  return !site.empty() && site == srcSite_;
}

bool THtmlPageOrigins::OwnTarget(std::u16string_view url, THtmlFrameId from) const {
  if (NamedByScript(url)) return true;
  if (!IsPageOnThisComputer(url)) return false;
  // A page on this computer is the user's own when the page it was reached from is; a
  // frame not seen before belongs to the page.
  const auto it = shown_.find(from);
  return it != shown_.end() ? it->second.Own : IsOwn(HtmlTopFrame);
}

void THtmlPageOrigins::Navigating(std::u16string_view url, THtmlFrameId frame) {
  TPage page{std::u16string(url), false};
  // The first page the window navigates to is the action's, however the page view
  // writes its address (the browser's own blank page aside).
  const bool blank = SchemeLength(url) == 5 && SameTextAscii(Utf16ToAnsi(url.substr(0, 6)), "about:");
  // A blank page does not use up startPending_, so the action's page is still recognized when it
  // follows.
  if (frame == HtmlTopFrame && startPending_ && !blank) {
    startPending_ = false;
    page.Own = true;
  } else {
    // The judgement uses the page the frame shows at this moment, which is why it is made before
    // Navigated replaces it.
    page.Own = OwnTarget(url, frame);
  }
  // A second report for the same frame replaces the first, so only the latest judgement is
  // waiting.
  pending_[frame] = std::move(page);
}

void THtmlPageOrigins::Navigated(std::u16string_view url, THtmlFrameId frame) {
  TPage page{std::u16string(url), false};
  const auto it = pending_.find(frame);
  // What the navigation was judged when it started holds also when the server sent it on
  // (a redirection); a page shown without a report before it (the history) is judged now.
  page.Own = it != pending_.end() ? it->second.Own : OwnTarget(url, frame);
  if (it != pending_.end()) pending_.erase(it);
  if (frame == HtmlTopFrame) {
    // Another page: its frames are new ones.
    std::erase_if(shown_, [](const auto& e) { return e.first != HtmlTopFrame; });
    std::erase_if(pending_, [](const auto& e) { return e.first != HtmlTopFrame; });
  }
  // Stored last: OwnTarget above still needs the previous page, and the clearing of frames is done
  // by now.
  shown_[frame] = std::move(page);
}

bool THtmlPageOrigins::MayOpenOnOtherComputer(std::u16string_view url, THtmlFrameId frame) const {
  if (NamedByScript(url)) return true;
  // A frame not seen before belongs to the page.
  auto from = shown_.find(frame);
  // A new frame is judged by the top page. If that is unknown too, the answer is no, apart from
  // what the script names itself.
  if (from == shown_.end()) from = shown_.find(HtmlTopFrame);
  if (from == shown_.end()) return false;
  // Both conditions matter: an own page that came from a web site or share does not open the way
  // to other computers.
  if (from->second.Own && IsPageOnThisComputer(from->second.Address)) return true;
  // Another page of the share the page came from: the sign-in has gone there already.
  const std::u16string site = HtmlPageSite(url);
  return !site.empty() && site == HtmlPageSite(from->second.Address);
}

bool THtmlPageOrigins::IsOwn(THtmlFrameId frame) const {
  const auto it = shown_.find(frame);
  return it != shown_.end() && it->second.Own;
}

std::u16string THtmlPageOrigins::Shown(THtmlFrameId frame) const {
  const auto it = shown_.find(frame);
  return it != shown_.end() ? it->second.Address : std::u16string();
}

// ---- The page reader --------------------------------------------------------------------

namespace {

AnsiString LowerAscii(std::string_view s) { return AsciiLowerCase(s); }

// The value of attribute `name` in a tag's text (after its name), or empty.
AnsiString Attribute(std::string_view tag, std::string_view name) {
  // Attributes are read in turn and the first with a matching name wins. One without "=" gives an
  // empty value, the same as a missing one.
  size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n' || tag[i] == '/'))
      ++i;
    size_t start = i;
    while (i < tag.size() && tag[i] != '=' && tag[i] != ' ' && tag[i] != '\t' && tag[i] != '\r' && tag[i] != '\n')
      ++i;
    std::string_view attr = tag.substr(start, i - start);
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    AnsiString value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char q = tag[i++];
        size_t end = tag.find(q, i);
        // A missing closing quote makes the value run to the end of the tag.
        if (end == std::string_view::npos) end = tag.size();
        value = AnsiString(tag.substr(i, end - i));
        i = end < tag.size() ? end + 1 : end;
      } else {
        size_t vs = i;
        while (i < tag.size() && tag[i] != ' ' && tag[i] != '\t' && tag[i] != '>') ++i;
        value = AnsiString(tag.substr(vs, i - vs));
      }
    }
    if (!attr.empty() && SameTextAscii(attr, name)) return value;
    if (i == start) ++i;
  }
  return {};
}

// Takes the text between "&" and ";" and returns empty for what it does not know, which tells the
// callers to keep the "&" as it stands.
std::u16string DecodeEntity(std::string_view name) {
  if (!name.empty() && name[0] == '#') {
    int64_t v = 0;
    bool ok = false;
    if (name.size() > 1 && (name[1] == 'x' || name[1] == 'X')) {
      for (size_t i = 2; i < name.size() && i < 10; ++i) {
        const char c = name[i];
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return {};
        v = v * 16 + d;
        ok = true;
      }
    } else {
      for (size_t i = 1; i < name.size() && i < 9; ++i) {
        if (name[i] < '0' || name[i] > '9') return {};
        v = v * 10 + (name[i] - '0');
        ok = true;
      }
    }
    // Rejects zero, values past the end of Unicode and lone surrogates, none of which would be a
    // valid character.
    if (!ok || v <= 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return {};
    if (v < 0x10000) return std::u16string(1, static_cast<char16_t>(v));
    // Larger values need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D and
    // 0xDE00.
    v -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
  }
  const AnsiString n = LowerAscii(name);
  if (n == "amp") return u"&";
  if (n == "lt") return u"<";
  if (n == "gt") return u">";
  if (n == "quot") return u"\"";
  if (n == "apos") return u"'";
  if (n == "nbsp") return u"\u00A0";
  if (n == "copy") return u"\u00A9";
  return {};
}

bool IsBlockTag(std::string_view name) {
  static const char* const blocks[] = {"p", "div", "br", "h1", "h2", "h3", "h4", "h5", "h6", "li", "tr",
                                       "ul", "ol", "table", "hr", "body", "center", "blockquote", "pre", "dl", "dt", "dd"};
  // The comparison is exact, so the name has to be in lower case already, as HtmlToText passes it.
  for (const char* b : blocks)
    if (name == b) return true;
  return false;
}

}  // namespace

THtmlText HtmlToText(std::string_view html) {
  bool utf8 = false;
  if (html.size() >= 3 && static_cast<unsigned char>(html[0]) == 0xEF && static_cast<unsigned char>(html[1]) == 0xBB &&
      static_cast<unsigned char>(html[2]) == 0xBF) {
    utf8 = true;
    html.remove_prefix(3);
  } else {
    // Only the first 2048 bytes are searched for a charset declaration; a later one has no effect.
    const AnsiString lower = LowerAscii(html.substr(0, std::min<size_t>(html.size(), 2048)));
    utf8 = lower.find("charset=utf-8") != AnsiString::npos || lower.find("charset=\"utf-8\"") != AnsiString::npos;
  }
  auto decode = [utf8](std::string_view s) { return utf8 ? Utf8ToUtf16(s) : AnsiToUtf16(s); };

  THtmlText out;
  bool inTitle = false, inPre = false, pendingSpace = false;
  bool linkOpen = false;
  THtmlLink link;
  // Adds a break only after text that does not end in one, so nested or repeated block tags do not
  // pile up empty lines. A waiting space is dropped at the line's end.
  auto breakLine = [&] {
    pendingSpace = false;
    if (!out.Text.empty() && out.Text.back() != u'\n') out.Text += u'\n';
  };
  auto closeLink = [&] {
    if (!linkOpen) return;
    linkOpen = false;
    // A link with no text after its start is dropped, for there would be nothing to click.
    if (link.Start >= out.Text.size()) return;
    link.Length = out.Text.size() - link.Start;
    out.Links.push_back(link);
  };
  auto addText = [&](const std::u16string& t) {
    for (char16_t c : t) {
      if (inTitle) {
        out.Title += (c == u'\r' || c == u'\n' || c == u'\t') ? u' ' : c;
        continue;
      }
      // Outside <pre> a run of white space is only remembered, and becomes one space when a
      // visible character follows.
      if (!inPre && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')) {
        pendingSpace = true;
        continue;
      }
      if (c == u'\r') continue;
      // For "a <a href=x>b</a>" the link opens at 1, the space moves it to 2, and the text "a b"
      // gets the range 2, length 1.
      if (pendingSpace && !out.Text.empty() && out.Text.back() != u'\n') {
        // A link's range starts at its first visible character.
        if (linkOpen && link.Start == out.Text.size()) ++link.Start;
        out.Text += u' ';
      }
      pendingSpace = false;
      out.Text += c;
    }
  };

  size_t i = 0;
  // Bytes are gathered up to the next tag or decoded reference and then converted together, so a
  // multi-byte character is not split.
  std::string raw;
  auto flushRaw = [&] {
    if (!raw.empty()) addText(decode(raw));
    raw.clear();
  };
  while (i < html.size()) {
    const char c = html[i];
    if (c == '&') {
      const size_t semi = html.find(';', i + 1);
      // The limit keeps a stray "&" from pairing with a distant semicolon. It also leaves at most
      // nine characters for DecodeEntity, so numeric references are read in full.
      if (semi != std::string_view::npos && semi - i <= 10) {
        const std::u16string ch = DecodeEntity(html.substr(i + 1, semi - i - 1));
        if (!ch.empty()) {
          flushRaw();
          addText(ch);
          i = semi + 1;
          continue;
        }
      }
      raw += c;
      ++i;
      continue;
    }
    if (c != '<') {
      raw += c;
      ++i;
      continue;
    }
    flushRaw();
    if (html.substr(i, 4) == "<!--") {
      const size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const size_t end = html.find('>', i + 1);
    // A "<" that is never closed ends the reading, and the rest of the page is left out.
    if (end == std::string_view::npos) break;
    std::string_view tag = html.substr(i + 1, end - i - 1);
    i = end + 1;
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    size_t n = 0;
    while (n < tag.size() && tag[n] != ' ' && tag[n] != '\t' && tag[n] != '\r' && tag[n] != '\n' && tag[n] != '/') ++n;
    const AnsiString name = LowerAscii(tag.substr(0, n));
    if (!closing && (name == "script" || name == "style")) {
      const AnsiString lower = LowerAscii(html.substr(i));
      const size_t stop = lower.find("</" + name);
      // Reading resumes at the closing tag itself, which then passes through the loop as an
      // ordinary tag without effect.
      i = stop == AnsiString::npos ? html.size() : i + stop;
      continue;
    }
    if (name == "title") {
      inTitle = !closing;
      continue;
    }
    if (name == "pre") inPre = !closing;
    if (name == "a") {
      // Done for opening tags too, so a new <a> ends a link that was left open and ranges do not
      // overlap.
      closeLink();
      if (!closing) {
        AnsiString href = Attribute(tag.substr(n), "href");
        if (!href.empty()) {
          // Character references inside the address.
          AnsiString plain;
          for (size_t k = 0; k < href.size(); ++k) {
            if (href[k] == '&') {
              size_t s2 = href.find(';', k + 1);
              if (s2 != AnsiString::npos && s2 - k <= 10) {
                std::u16string e = DecodeEntity(std::string_view(href).substr(k + 1, s2 - k - 1));
                if (!e.empty()) {
                  plain += Utf16ToAnsi(e);
                  // Jumping past the semicolon decodes each reference once: "&amp;lt;" becomes
                  // "&lt;" and not "<".
                  k = s2;
                  continue;
                }
              }
            }
            plain += href[k];
          }
          linkOpen = true;
          link = THtmlLink{out.Text.size(), 0, plain};
        }
      }
      continue;
    }
    if (IsBlockTag(name)) {
      if (name == "li" && !closing) {
        breakLine();
        out.Text += u"\u2022 ";
        // Keeps the bullet out of the link when the list item lies inside one.
        if (linkOpen) link.Start = out.Text.size();
        continue;
      }
      breakLine();
      if (linkOpen) link.Start = std::max(link.Start, out.Text.size());
    }
  }
  flushRaw();
  closeLink();
  while (!out.Text.empty() && out.Text.back() == u'\n') out.Text.pop_back();
  // The line breaks just taken off may have ended a link (a <pre> link ending in a
  // break, a block opened inside a link): keep every range inside the text.
  std::erase_if(out.Links, [&](const THtmlLink& l) { return l.Start >= out.Text.size(); });
  for (auto& l : out.Links) l.Length = std::min(l.Length, out.Text.size() - l.Start);
  // Title text is collected apart from the page text, and is trimmed here once it is complete.
  out.Title = std::u16string(TrimCtl(out.Title));
  return out;
}

}  // namespace vr::script
