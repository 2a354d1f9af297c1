// Which links the program opens: web pages over http and https and mail addresses
// (mailto) only. Everything else that a page, a rich text or an about text may carry
// (file: and UNC paths, javascript:, shell: and other registered schemes, bare paths
// of programs) is refused, since opening it would run or expose something on the
// user's computer or send the user's credentials to another host.
#pragma once

#include <string_view>

namespace vr {

namespace link_policy_detail {
constexpr bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
constexpr bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
}  // namespace link_policy_detail

// The link without surrounding blanks; empty when it may not be opened.
constexpr std::u16string_view OpenableLink(std::u16string_view link) {
  using namespace link_policy_detail;
  while (!link.empty() && IsBlank(link.front())) link.remove_prefix(1);
  while (!link.empty() && IsBlank(link.back())) link.remove_suffix(1);
  for (char16_t c : link)
    if (c < 0x20 || c == 0x7F) return {};  // no control characters inside an address
  for (std::u16string_view scheme : {std::u16string_view(u"http://"), std::u16string_view(u"https://"),
                                     std::u16string_view(u"mailto:")}) {
    if (StartsWithNoCase(link, scheme) && link.size() > scheme.size()) {
      // A web address names a host: "http:///x" and "http://\\host" are not web pages.
      if (scheme != u"mailto:" && (link[scheme.size()] == u'/' || link[scheme.size()] == u'\\')) return {};
      return link;
    }
  }
  return {};
}

constexpr bool IsOpenableLink(std::u16string_view link) { return !OpenableLink(link).empty(); }

}  // namespace vr
