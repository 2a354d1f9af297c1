/*
 * Converts between UTF-8 and UTF-16, folds and compares ASCII letters, trims, substitutes and
 * parses integers, without shared state. Malformed text does not stop a conversion but is
 * replaced, while IsValidUtf8 applies the same rules as a yes-or-no test. The trimming functions
 * return views into the caller's text, which must outlive them; the other text results are new
 * strings. TryStrToInt narrows what TryStrToInt64 parses, and that begins with TrimCtl.
 */
#include "platform/strings.hpp"

#include <charconv>
#include <limits>

namespace vr {

// Decodes one sequence per turn. A byte that starts no complete sequence becomes one U+FFFD and
// decoding resumes at the very next byte, so a cut-off E2 82 gives two of them.
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  // Tests the bound before reading, so a sequence cut off at the end of s is never read past it.
  auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2 && cont(i + 1)) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F); len = 2;
    } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      // Example: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); len = 3;
      // Overlong forms and encoded surrogates have the right shape, so all three bytes are
      // consumed for a single U+FFFD.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) { cp = 0xFFFD; }
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) { cp = 0xFFFD; }
    } else { cp = 0xFFFD; len = 1; }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits give D83D and
      // lower ten DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate counts only with a low one right after it; the pair is joined and the extra
    // ++i skips its second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so it is written as U+FFFD (EF BF BD).
      cp = 0xFFFD;
    }
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Bytes outside A to Z pass unchanged, so accented letters of a code page are not folded and UTF-8
// sequences stay intact.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string AsciiLowerCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = AsciiLower(c);
  return r;
}
std::string AsciiUpperCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = AsciiUpper(c);
  return r;
}
std::u16string AsciiLowerCase(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return r;
}
std::u16string AsciiUpperCase(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
bool SameTextAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  auto low = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (low(a[i]) != low(b[i])) return false;
  return true;
}
bool StartsTextAscii(std::string_view prefix, std::string_view s) {
  // The size test comes first so that the slice has the full prefix length; an empty prefix
  // matches any text.
  return s.size() >= prefix.size() && SameTextAscii(prefix, s.substr(0, prefix.size()));
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would be trimmed
// as control characters.
static bool IsCtl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimLeftCtl(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsCtl(s[b])) ++b;
  return s.substr(b);
}
std::string_view TrimRightCtl(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsCtl(s[e - 1])) --e;
  return s.substr(0, e);
}
std::string_view TrimCtl(std::string_view s) { return TrimRightCtl(TrimLeftCtl(s)); }
std::string_view TrimSpaces(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}
std::u16string_view TrimCtl(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= 32) ++b;
  while (e > b && s[e - 1] <= 32) --e;
  return s.substr(b, e - b);
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase) {
  // An empty pattern would match at every position without advancing i, and the loop would not
  // end.
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    bool match = i + from.size() <= s.size() &&
                 (ignoreCase ? SameTextAscii(s.substr(i, from.size()), from) : s.substr(i, from.size()) == from);
    if (match) {
      out.append(to);
      // Continues after the match and does not look at the inserted text again: "aa" to "b" turns
      // "aaa" into "ba", and a replacement containing the pattern cannot loop.
      i += from.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

std::string FormatPlaceholders(std::string_view fmt, std::initializer_list<std::string_view> args) {
  std::string out;
  auto it = args.begin();
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == 's' || fmt[i + 1] == 'd')) {
      // Both placeholder kinds take the next argument whatever the letter. Once the arguments run
      // out, further placeholders vanish from the output; surplus arguments are ignored.
      if (it != args.end()) out.append(*it++);
      ++i;
    } else {
      out.push_back(fmt[i]);
    }
  }
  return out;
}

// Parses the magnitude as unsigned and applies the sign afterwards; out is written only on
// success. The sign comes before the hex prefix, so "-$10" gives -16.
bool TryStrToInt64(std::string_view s, int64_t& out) {
  s = TrimCtl(s);
  if (s.empty()) return false;
  bool neg = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') { neg = s[0] == '-'; i = 1; }
  int base = 10;
  if (i < s.size() && s[i] == '$') { base = 16; ++i; }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
  // A sign or prefix with no digits behind it, such as "-", "$" or "0x", is refused.
  if (i >= s.size()) return false;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  if (neg) {
    // The negative range reaches one further than the positive, so 9223372036854775808 is accepted
    // here but not without the minus sign.
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return false;
    // Subtracting in unsigned arithmetic avoids the signed overflow that negating the lowest value
    // would cause.
    out = static_cast<int64_t>(0 - v);
  } else {
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(v);
  }
  return true;
}

bool TryStrToInt(std::string_view s, int32_t& out) {
  int64_t v;
  if (!TryStrToInt64(s, v)) return false;
  // Hex is held to the signed range too: "$FFFFFFFF" is 4294967295 and is refused, not read as -1.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Empty text is valid. The lead byte sets the length and the first bits of cp, and each
// continuation byte adds six more.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Range checks wait until cp is complete, since the bit patterns alone let C0 80 through as an
    // overlong zero.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

}  // namespace vr
