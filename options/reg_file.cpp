/*
 * Writes and reads registry script text. For writing, the value helpers turn strings and numbers
 * into the registry's raw bytes, and RegFileWriter formats these as lines and collects them until
 * Bytes encodes the whole text as UTF-16. A value line belongs to the last key line before it, so
 * BeginKey has to come before AddValue and DeleteValue. For reading, DecodeRegFileBytes turns file
 * bytes into text and ParseRegText splits that into keys and values, noting errors by line and
 * going on with the next one. The quoting and hex forms of both directions match, so a change to
 * one side needs the same change on the other.
 */
#include "options/reg_file.hpp"

#include "platform/strings.hpp"

namespace vr::options {

namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
// Names the registry cannot hold: it ends a name at its first NUL.
constexpr std::u16string_view kNulInKeyName = u"a NUL character in a key name";
constexpr std::u16string_view kNulInValueName = u"a NUL character in a value name";

struct RootEntry {
  RegRoot root;
  std::u16string_view name;
  std::u16string_view shortName;
};

// Used in both directions: RootName looks up by root, RootFromName by either name. An empty short
// name means the root has no abbreviation.
constexpr RootEntry kRoots[] = {
    {RegRoot::ClassesRoot, u"HKEY_CLASSES_ROOT", u"HKCR"},
    {RegRoot::CurrentUser, u"HKEY_CURRENT_USER", u"HKCU"},
    {RegRoot::LocalMachine, u"HKEY_LOCAL_MACHINE", u"HKLM"},
    {RegRoot::Users, u"HKEY_USERS", u"HKU"},
    {RegRoot::PerformanceData, u"HKEY_PERFORMANCE_DATA", u""},
    {RegRoot::CurrentConfig, u"HKEY_CURRENT_CONFIG", u"HKCC"},
    {RegRoot::DynData, u"HKEY_DYN_DATA", u""},
};

void AppendHexByte(std::u16string& out, uint8_t b) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

std::vector<uint8_t> Utf16Bytes(std::u16string_view text, bool terminator) {
  std::vector<uint8_t> out;
  // Room for the terminator is counted in, whether or not it is added.
  out.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    // Low byte first, as Windows stores text: "A" with its terminator becomes 41 00 00 00.
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminator) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

// The text of a REG_SZ value when a quoted string gives back the same bytes: UTF-16 of even
// length ending with its one terminator, no other NUL and no line break.
std::optional<std::u16string> PlainStringOf(const std::vector<uint8_t>& data) {
  // Empty or odd-sized data cannot come from a quoted string, so FormatRegData writes it as hex
  // bytes instead.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string text;
  for (size_t i = 0; i < data.size(); i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  // Reading a quoted string always adds a terminator, so data without one would come back two
  // bytes longer.
  if (text.back() != 0) return std::nullopt;
  text.pop_back();
  for (char16_t c : text)
    if (c == 0 || c == u'\r' || c == u'\n') return std::nullopt;
  return text;
}

// Sets v only when c is a digit; on failure v keeps its earlier value.
bool IsHexDigit(char16_t c, unsigned& v) {
  if (c >= u'0' && c <= u'9') v = c - u'0';
  else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
  else return false;
  return true;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The size test comes first because substr would otherwise return a shorter text for a short line.
bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}

// What may follow a value's data: blanks and an optional ";" comment.
bool OnlyTrailer(std::u16string_view rest) {
  rest = TrimBlanks(rest);
  return rest.empty() || rest.front() == u';';
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(std::u16string_view s, size_t& pos, std::u16string& out) {
  // On success pos stands just behind the closing quote, where the caller looks for what follows.
  // After a failure, pos and out may hold a partial result and must not be used.
  if (pos >= s.size() || s[pos] != u'"') return false;
  ++pos;
  out.clear();
  while (pos < s.size()) {
    char16_t c = s[pos++];
    if (c == u'"') return true;
    // A backslash that is the very last character has nothing to escape; it is kept as text, and
    // the missing closing quote then makes the read fail.
    if (c == u'\\' && pos < s.size()) {
      char16_t n = s[pos++];
      if (n == u'\\' || n == u'"') out += n;
      else if (n == u'n') out += u'\n';
      else if (n == u'r') out += u'\r';
      else if (n == u'0') out += char16_t(0);
      else {
        // An unknown escape keeps its backslash, so \t in a file stays as two characters.
        out += c;
        out += n;
      }
      continue;
    }
    out += c;
  }
  return false;  // no closing quote
}

// Reads bytes of one or two hex digits separated by commas, with blanks allowed around each byte.
// Empty data is valid and gives no bytes; "123" and "01 02" are refused because a comma must
// follow each byte.
bool ParseHexBytes(std::u16string_view s, std::vector<uint8_t>& out) {
  out.clear();
  size_t pos = 0;
  auto skip = [&] {
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
  };
  skip();
  if (pos >= s.size() || s[pos] == u';') return true;
  while (true) {
    skip();
    unsigned hi = 0, lo = 0;
    if (pos >= s.size() || !IsHexDigit(s[pos], hi)) {
      // A trailing comma before the end or a comment is accepted.
      if (!out.empty() && (pos >= s.size() || s[pos] == u';')) return true;
      return false;
    }
    ++pos;
    if (pos < s.size() && IsHexDigit(s[pos], lo)) {
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
      ++pos;
    } else {
      // A single digit is a whole byte: "1,F" gives 01 0F.
      out.push_back(static_cast<uint8_t>(hi));
    }
    skip();
    if (pos >= s.size() || s[pos] == u';') return true;
    if (s[pos] != u',') return false;
    ++pos;
  }
}

}  // namespace

std::u16string RootName(RegRoot root) {
  for (const auto& r : kRoots)
    if (r.root == root) return std::u16string(r.name);
  return {};
}

std::optional<RegRoot> RootFromName(std::u16string_view name) {
  for (const auto& r : kRoots) {
    if (SameTextAscii(name, r.name)) return r.root;
    // Without the test for an empty short name, the empty root of a line such as "[]" would match
    // the first root that has no abbreviation.
    if (!r.shortName.empty() && SameTextAscii(name, r.shortName)) return r.root;
  }
  return std::nullopt;
}

// Doubles backslashes only and leaves quotes and line breaks alone, unlike RegQuote.
std::u16string RegEscape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    out += c;
    if (c == u'\\') out += u'\\';
  }
  return out;
}

// The counterpart of ReadQuoted: the text a"b\c is written as "a\"b\\c" and read back unchanged.
std::u16string RegQuote(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n') {
      // A line break would end the line; the reader takes these two back.
      out += u'\\';
      out += c == u'\r' ? u'r' : u'n';
      continue;
    }
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  out += u'"';
  return out;
}

// Key lines have no escapes, so a line break in a name would split the line. KeyLine does not test
// this itself; the caller has to ask here first. A closing bracket is allowed because the reader
// ends the key at the last one on the line.
bool RegKeyNameWritable(std::u16string_view name) {
  for (char16_t c : name)
    if (c == u'\r' || c == u'\n' || c == 0) return false;
  return true;
}

// The terminator is part of the data, so even an empty text gives two zero bytes.
RegValueData RegStringValue(std::u16string_view text, uint32_t type) { return {type, Utf16Bytes(text, true)}; }

RegValueData RegDwordValue(uint32_t n) {
  // Low byte first: 0x12345678 is stored as 78 56 34 12.
  return {kRegDword, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}};
}

RegValueData RegQwordValue(uint64_t n) {
  RegValueData v{kRegQword, {}};
  for (int i = 0; i < 8; ++i) v.data.push_back(static_cast<uint8_t>(n >> (8 * i)));
  return v;
}

RegValueData RegMultiStringValue(const std::vector<std::u16string>& items) {
  RegValueData v{kRegMultiSz, {}};
  for (const auto& item : items) {
    // Each item carries its own terminator and one more closes the list: "a" and "b" give 61 00 00
    // 00 62 00 00 00 00 00. An empty list is just the closing pair of zero bytes.
    auto b = Utf16Bytes(item, true);
    v.data.insert(v.data.end(), b.begin(), b.end());
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

RegValueData RegBinaryValue(std::vector<uint8_t> bytes) { return {kRegBinary, std::move(bytes)}; }

// Chooses the readable form only where it gives back the same bytes. A string that fails
// PlainStringOf or a DWORD not exactly four bytes long falls through to the hex form with its type
// number, which can hold any data.
std::u16string FormatRegData(const RegValueData& value) {
  if (value.type == kRegSz) {
    if (auto text = PlainStringOf(value.data)) return RegQuote(*text);
  }
  if (value.type == kRegDword && value.data.size() == 4) {
    std::u16string out = u"dword:";
    // Runs from the last byte to the first, since the number is written high digit first but
    // stored low byte first.
    for (int i = 3; i >= 0; --i) AppendHexByte(out, value.data[i]);
    return out;
  }
  std::u16string out;
  if (value.type == kRegBinary) {
    out = u"hex:";
  } else {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string n;
    uint32_t t = value.type;
    // Digits are produced from the low end and put in front, so 0x1f gives "1f". The body runs at
    // least once so that type 0 is written as "hex(0):" and not with empty brackets.
    do {
      n.insert(n.begin(), kDigits[t & 15]);
      t >>= 4;
    } while (t != 0);
    out = u"hex(" + n + u"):";
  }
  // After the comma that follows byte j (j > 0, a multiple of 25) the line breaks, so the
  // first line holds 26 bytes and every further full line 25.
  for (size_t j = 0; j < value.data.size(); ++j) {
    AppendHexByte(out, value.data[j]);
    // The last byte gets neither comma nor line break. As an example, 60 bytes are written as
    // lines of 26, 25 and 9.
    if (j + 1 < value.data.size()) {
      out += u',';
      if (j > 0 && j % 25 == 0) {
        out += u'\\';
        out += kCrLf;
      }
    }
  }
  return out;
}

std::u16string FormatRegValueLine(std::u16string_view name, const RegValueData& value) {
  // An empty name stands for the key's default value, which the format writes as @ without quotes.
  std::u16string line = name.empty() ? std::u16string(u"@") : RegQuote(name);
  line += u'=';
  line += FormatRegData(value);
  return line;
}

RegFileWriter::RegFileWriter() {
  text_ = kRegFileHeader;
  text_ += kCrLf;
}

// The path is added directly behind the root name, so it must bring its own leading backslash, or
// be empty for the root itself. ParseRegText returns paths without that backslash. The line break
// in front leaves a blank line before each key.
void RegFileWriter::KeyLine(std::u16string_view opening, RegRoot root, std::u16string_view path) {
  text_ += kCrLf;
  text_ += opening;
  text_ += RootName(root);
  text_ += path;
  text_ += u']';
  text_ += kCrLf;
}

void RegFileWriter::BeginKey(RegRoot root, std::u16string_view path) { KeyLine(u"[", root, path); }

// No values may be added after this until the next BeginKey, since ParseRegText reports a value
// under a deleted key as an error.
void RegFileWriter::DeleteKey(RegRoot root, std::u16string_view path) { KeyLine(u"[-", root, path); }

void RegFileWriter::AddValue(std::u16string_view name, const RegValueData& value) {
  text_ += FormatRegValueLine(name, value);
  text_ += kCrLf;
}

void RegFileWriter::DeleteValue(std::u16string_view name) {
  text_ += name.empty() ? std::u16string(u"@") : RegQuote(name);
  text_ += u"=-";
  text_ += kCrLf;
}

std::string RegFileWriter::Bytes() const {
  // The UTF-16 byte order mark, low byte first; DecodeRegFileBytes recognises the encoding by it.
  std::string out = "\xFF\xFE";
  out.reserve(2 + text_.size() * 2);
  for (char16_t c : text_) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::u16string DecodeRegFileBytes(std::string_view bytes) {
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // Starts behind the mark and takes whole pairs only, so an odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out += static_cast<char16_t>(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return out;
  }
  if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF)
    return Utf8ToUtf16(bytes.substr(3));
  return AnsiToUtf16(bytes);
}

// A wrong or absent header ends the parsing at once with headerOk false and no error entries.
// After a valid header, a bad line costs only itself, or its whole section if it is a key line.
RegFile ParseRegText(std::u16string_view text) {
  RegFile file;
  if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);

  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      lines.push_back(text.substr(start, i - start));
      // Steps over the second half of a CR LF pair so that it counts as one line end; otherwise
      // the line numbers in errors would be too high.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));

  size_t i = 0;
  while (i < lines.size() && TrimBlanks(lines[i]).empty()) ++i;
  if (i >= lines.size()) return file;
  auto header = TrimBlanks(lines[i]);
  // The header is compared exactly, letter case included. Blank lines may come before it, but
  // comments may not.
  if (header != kRegFileHeader && header != u"REGEDIT4") return file;
  file.headerOk = true;
  ++i;

  RegFileKey* current = nullptr;
  bool skipKey = false;  // values of a key line that failed are dropped with it
  auto error = [&](size_t line, std::u16string_view message) {
    // Lines are counted from 0 here and reported from 1.
    file.errors.push_back({line + 1, std::u16string(message)});
  };

  for (; i < lines.size(); ++i) {
    size_t lineNo = i;
    std::u16string_view line = TrimBlanks(lines[i]);
    if (line.empty() || line.front() == u';') continue;

    if (line.front() == u'[') {
      // The last bracket is taken, not the first, so that a key name may itself contain a closing
      // bracket.
      size_t close = line.rfind(u']');
      if (close == std::u16string_view::npos || !OnlyTrailer(line.substr(close + 1))) {
        error(lineNo, u"malformed key line");
        current = nullptr;
        skipKey = true;
        continue;
      }
      std::u16string_view inner = line.substr(1, close - 1);
      if (inner.find(char16_t(0)) != std::u16string_view::npos) {
        error(lineNo, kNulInKeyName);
        current = nullptr;
        skipKey = true;
        continue;
      }
      RegFileKey key;
      if (!inner.empty() && inner.front() == u'-') {
        key.remove = true;
        inner.remove_prefix(1);
      }
      size_t slash = inner.find(u'\\');
      // Without a backslash slash is npos, and substr then returns the whole text, so a line
      // naming only a root works too.
      auto root = RootFromName(inner.substr(0, slash));
      if (!root) {
        error(lineNo, u"unknown registry root");
        current = nullptr;
        skipKey = true;
        continue;
      }
      key.root = *root;
      // Everything behind the first backslash; for a bare root the path stays empty. Trailing
      // backslashes are then removed.
      if (slash != std::u16string_view::npos) key.path = std::u16string(inner.substr(slash + 1));
      while (!key.path.empty() && key.path.back() == u'\\') key.path.pop_back();
      file.keys.push_back(std::move(key));
      // Taken anew after each push_back, because adding a key may move those already stored.
      current = &file.keys.back();
      skipKey = false;
      continue;
    }

    // A value line, maybe continued over further lines by a final backslash.
    std::u16string logical(line);
    while (!logical.empty() && logical.back() == u'\\') {
      logical.pop_back();
      if (i + 1 >= lines.size()) break;  // a continuation at the end of the file ends the value
      // Advancing i here makes the outer loop skip the joined lines. Errors still use lineNo, the
      // line where the value began. Trimming removes the indentation that continued hex lines
      // often have.
      logical += TrimBlanks(lines[++i]);
    }
    std::u16string_view v = logical;

    RegFileValue value;
    size_t pos = 0;
    if (v.front() == u'@') {
      pos = 1;
    } else if (v.front() == u'"') {
      if (!ReadQuoted(v, pos, value.name)) {
        error(lineNo, u"unterminated value name");
        continue;
      }
      // "" names the default value as well.
      if (value.name.find(char16_t(0)) != std::u16string::npos) {
        error(lineNo, kNulInValueName);
        continue;
      }
    } else {
      error(lineNo, u"unrecognised line");
      continue;
    }
    while (pos < v.size() && IsBlank(v[pos])) ++pos;
    if (pos >= v.size() || v[pos] != u'=') {
      error(lineNo, u"missing \"=\"");
      continue;
    }
    ++pos;
    while (pos < v.size() && IsBlank(v[pos])) ++pos;
    std::u16string_view data = v.substr(pos);

    bool good = true;
    // A lone minus asks for the value to be deleted; "-5" does not pass the trailer test and ends
    // as malformed data.
    if (!data.empty() && data.front() == u'-' && OnlyTrailer(data.substr(1))) {
      value.remove = true;
    } else if (!data.empty() && data.front() == u'"') {
      size_t p = 0;
      std::u16string s;
      good = ReadQuoted(data, p, s) && OnlyTrailer(data.substr(p));
      value.value = RegStringValue(s);
    } else if (StartsWithNoCase(data, u"dword:")) {
      std::u16string_view digits = data.substr(6);
      uint32_t n = 0;
      size_t k = 0;
      unsigned d = 0;
      while (k < digits.size() && IsHexDigit(digits[k], d)) {
        n = (n << 4) | d;
        ++k;
      }
      // More than 8 digits push the high ones out of n, but the count refuses such a line. Fewer
      // are allowed, so "dword:1f" gives 31.
      good = k >= 1 && k <= 8 && OnlyTrailer(digits.substr(k));
      value.value = RegDwordValue(n);
    } else if (StartsWithNoCase(data, u"hex")) {
      std::u16string_view rest = data.substr(3);
      // Plain "hex:" means binary data; a number in brackets replaces this, so "hex(7):" gives
      // type 7.
      uint32_t type = kRegBinary;
      if (!rest.empty() && rest.front() == u'(') {
        size_t closeParen = rest.find(u')');
        unsigned d = 0;
        uint32_t t = 0;
        size_t digits = 0;
        if (closeParen == std::u16string_view::npos) {
          good = false;
        } else {
          for (size_t k = 1; k < closeParen; ++k) {
            // The loop goes on after a bad digit, but good stays false and the type is then not
            // used.
            if (!IsHexDigit(rest[k], d)) good = false;
            t = (t << 4) | d;
            ++digits;
          }
          if (digits == 0 || digits > 8) good = false;
          rest = rest.substr(closeParen + 1);
          type = t;
        }
      }
      if (good && !rest.empty() && rest.front() == u':') {
        value.value.type = type;
        good = ParseHexBytes(rest.substr(1), value.value.data);
      } else {
        good = false;
      }
    } else {
      good = false;
    }
    // Data is checked before the key, so malformed data is reported even below a key line that
    // failed, while well-formed values there are dropped silently.
    if (!good) {
      error(lineNo, u"malformed value data");
      continue;
    }
    if (!current) {
      if (!skipKey) error(lineNo, u"value outside a key");
      continue;
    }
    if (current->remove) {
      error(lineNo, u"value under a deleted key");
      continue;
    }
    // Repeated names are not merged: each value is kept in file order, and a key that appears
    // twice gives two entries.
    current->values.push_back(std::move(value));
  }
  return file;
}

}  // namespace vr::options
