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

THtmlLinkDecision DecideHtmlLink(std::string_view url) {
  THtmlLinkDecision d;
  const AnsiString u(TrimCtl(url));
  if (StartsWithText(u, "action:")) {
    d.Kind = THtmlNavigation::RunAction;
    d.ActionName = AnsiString(TrimCtl(std::string_view(u).substr(7)));
  } else if (SameTextAscii(u, "close:")) {
    d.Kind = THtmlNavigation::Close;
  }
  return d;
}

bool THtmlLinkHandler::BeforeNavigate(std::string_view url) {
  const THtmlLinkDecision d = DecideHtmlLink(url);
  switch (d.Kind) {
    case THtmlNavigation::RunAction: {
      TVRMultiAction* group = FActions ? FActions->Find(d.ActionName) : nullptr;
      if (!group)
        throw vr::Exception(AnsiToUtf16(FormatPlaceholders(
            "Unknown action \"%s\". You should declare actions using the [Config]: HtmlActions directive before "
            "using them.",
            {d.ActionName})));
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
  if (width > 0) p.ClientWidth = width;
  if (height > 0) {
    p.ClientHeight = height;
    if (p.ShowCloseButton) p.ClientHeight += HtmlWindowBottomPanelHeight;
    if (p.ShowHeader) p.ClientHeight += HtmlWindowTopPanelHeight;
  }
  p.Left = left >= 0 ? left : left + screenWidth;
  p.Top = top >= 0 ? top : top + screenHeight;
  return p;
}

bool IsNetworkAddress(std::u16string_view a) {
  while (!a.empty() && (a.front() == u' ' || a.front() == u'\t')) a.remove_prefix(1);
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

// ---- The page reader --------------------------------------------------------------------

namespace {

AnsiString LowerAscii(std::string_view s) { return AsciiLowerCase(s); }

// The value of attribute `name` in a tag's text (after its name), or empty.
AnsiString Attribute(std::string_view tag, std::string_view name) {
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
    if (!ok || v <= 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return {};
    if (v < 0x10000) return std::u16string(1, static_cast<char16_t>(v));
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
    const AnsiString lower = LowerAscii(html.substr(0, std::min<size_t>(html.size(), 2048)));
    utf8 = lower.find("charset=utf-8") != AnsiString::npos || lower.find("charset=\"utf-8\"") != AnsiString::npos;
  }
  auto decode = [utf8](std::string_view s) { return utf8 ? Utf8ToUtf16(s) : AnsiToUtf16(s); };

  THtmlText out;
  bool inTitle = false, inPre = false, pendingSpace = false;
  bool linkOpen = false;
  THtmlLink link;
  auto breakLine = [&] {
    pendingSpace = false;
    if (!out.Text.empty() && out.Text.back() != u'\n') out.Text += u'\n';
  };
  auto closeLink = [&] {
    if (!linkOpen) return;
    linkOpen = false;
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
      if (!inPre && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')) {
        pendingSpace = true;
        continue;
      }
      if (c == u'\r') continue;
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
  std::string raw;
  auto flushRaw = [&] {
    if (!raw.empty()) addText(decode(raw));
    raw.clear();
  };
  while (i < html.size()) {
    const char c = html[i];
    if (c == '&') {
      const size_t semi = html.find(';', i + 1);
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
      i = stop == AnsiString::npos ? html.size() : i + stop;
      continue;
    }
    if (name == "title") {
      inTitle = !closing;
      continue;
    }
    if (name == "pre") inPre = !closing;
    if (name == "a") {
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
  out.Title = std::u16string(TrimCtl(out.Title));
  return out;
}

}  // namespace vr::script
