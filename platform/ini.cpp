#include "platform/ini.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace vr {

namespace {

char16_t FoldChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

bool IsBlank(char16_t c) { return c <= 32; }

std::u16string_view Trim(std::u16string_view s) { return TrimCtl(s); }

std::u16string_view TrimRight(std::u16string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::u16string_view TrimLeft(std::u16string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

enum class Kind { Empty, Comment, Header, Entry };

Kind Classify(std::u16string_view text) {
  auto t = Trim(text);
  if (t.empty()) return Kind::Empty;
  if (t[0] == u';') return Kind::Comment;
  if (t.size() >= 2 && t.front() == u'[' && t.back() == u']') return Kind::Header;
  return Kind::Entry;
}

std::u16string_view HeaderName(std::u16string_view text) {
  auto t = Trim(text);
  return Trim(t.substr(1, t.size() - 2));
}

// Key of an entry line; false for a line without "=".
bool EntryKey(std::u16string_view text, std::u16string_view& key) {
  auto t = Trim(text);
  size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) return false;
  key = TrimRight(t.substr(0, eq));
  return true;
}

std::u16string Folded(std::u16string_view s) {
  std::u16string f(s);
  for (auto& c : f) c = FoldChar(c);
  return f;
}

std::u16string_view EntryValue(std::u16string_view text) {
  auto t = Trim(text);
  size_t eq = t.find(u'=');
  return eq == std::u16string_view::npos ? std::u16string_view() : TrimLeft(t.substr(eq + 1));
}

std::string EncodeText(std::u16string_view s, TextEncoding enc) {
  switch (enc) {
    case TextEncoding::Ansi: return Utf16ToAnsi(s);
    case TextEncoding::Utf8Bom: return Utf16ToUtf8(s);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      std::string out;
      out.reserve(s.size() * 2);
      for (char16_t c : s) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        if (enc == TextEncoding::Utf16LE) { out.push_back(lo); out.push_back(hi); }
        else { out.push_back(hi); out.push_back(lo); }
      }
      return out;
    }
  }
  return {};
}

class StdFilePort final : public IFilePort {
 public:
  bool ReadAll(const std::u16string& path, std::string& bytes) override {
    std::filesystem::path p(path);
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return false;
    std::ifstream f(p, std::ios::binary);
    if (!f) throw EFOpenError(u"Cannot open file \"" + path + u"\"");
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (f.bad()) throw EFOpenError(u"Cannot read file \"" + path + u"\"");
    return true;
  }

  void WriteAtomic(const std::u16string& path, std::string_view bytes) override {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path target(path);
    std::filesystem::path tmp = target;
    tmp += ".~" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000) + "_" +
           std::to_string(counter++) + ".tmp";
    {
      std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
      if (!f) throw EFCreateError(u"Cannot create file \"" + path + u"\"");
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      f.flush();
      if (!f) {
        f.close();
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        throw EFCreateError(u"Cannot write file \"" + path + u"\"");
      }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
      std::error_code ec2;
      std::filesystem::remove(tmp, ec2);
      throw EFCreateError(u"Cannot replace file \"" + path + u"\"");
    }
  }
};

}  // namespace

bool SameIniText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

IFilePort& DefaultFilePort() {
  static StdFilePort port;
  return port;
}

MemIniFile::MemIniFile(std::u16string path, IFilePort& port) : path_(std::move(path)), port_(&port) {
  std::string bytes;
  if (port_->ReadAll(path_, bytes)) LoadFromBytes(bytes);
}

void MemIniFile::AddLine(Line l) {
  if (Classify(l.text) == Kind::Header) {
    Block b;
    b.name = Folded(HeaderName(l.text));
    b.live = sections_.emplace(b.name, blocks_.size()).second;
    b.lines.push_back(std::move(l));
    blocks_.push_back(std::move(b));
  } else if (blocks_.empty()) {
    prelude_.push_back(std::move(l));
  } else {
    blocks_.back().lines.push_back(std::move(l));
  }
}

void MemIniFile::LoadFromBytes(std::string_view bytes) {
  prelude_.clear();
  blocks_.clear();
  sections_.clear();
  defaultEol_.clear();
  // Room for every block at once (a header per ten lines is common).
  blocks_.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) / 8 + 1);
  auto starts = [&](std::string_view p) { return bytes.substr(0, p.size()) == p; };
  if (starts("\xEF\xBB\xBF")) {
    encoding_ = TextEncoding::Utf8Bom;
    bytes.remove_prefix(3);
  } else if (starts("\xFF\xFE")) {
    encoding_ = TextEncoding::Utf16LE;
    bytes.remove_prefix(2);
  } else if (starts("\xFE\xFF")) {
    encoding_ = TextEncoding::Utf16BE;
    bytes.remove_prefix(2);
  } else {
    encoding_ = TextEncoding::Ansi;
  }

  if (encoding_ == TextEncoding::Ansi || encoding_ == TextEncoding::Utf8Bom) {
    size_t i = 0;
    while (i < bytes.size()) {
      size_t j = i;
      while (j < bytes.size() && bytes[j] != '\n' && bytes[j] != '\r') ++j;
      Line l;
      l.raw.assign(bytes.substr(i, j - i));
      l.keepRaw = true;
      l.text = encoding_ == TextEncoding::Ansi ? AnsiToUtf16(l.raw) : Utf8ToUtf16(l.raw);
      if (j < bytes.size()) {
        size_t n = (bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n') ? 2 : 1;
        l.eol.assign(bytes.substr(j, n));
        j += n;
      }
      if (defaultEol_.empty()) defaultEol_ = l.eol;
      AddLine(std::move(l));
      i = j;
    }
  } else {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      text.push_back(encoding_ == TextEncoding::Utf16LE ? static_cast<char16_t>(a | (b << 8))
                                                        : static_cast<char16_t>((a << 8) | b));
    }
    size_t i = 0;
    while (i < text.size()) {
      size_t j = i;
      while (j < text.size() && text[j] != u'\n' && text[j] != u'\r') ++j;
      Line l;
      l.text = text.substr(i, j - i);
      if (j < text.size()) {
        size_t n = (text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n') ? 2 : 1;
        l.eol = n == 2 ? "\r\n" : (text[j] == u'\r' ? "\r" : "\n");
        j += n;
      }
      if (defaultEol_.empty()) defaultEol_ = l.eol;
      AddLine(std::move(l));
      i = j;
    }
  }
  if (defaultEol_.empty()) defaultEol_ = "\r\n";
}

std::string MemIniFile::ToBytes() const {
  std::string out;
  switch (encoding_) {
    case TextEncoding::Utf8Bom: out = "\xEF\xBB\xBF"; break;
    case TextEncoding::Utf16LE: out = "\xFF\xFE"; break;
    case TextEncoding::Utf16BE: out = "\xFE\xFF"; break;
    case TextEncoding::Ansi: break;
  }
  const bool wide = encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE;
  // One allocation for the whole file (a large text grown step by step is copied each time).
  size_t size = out.size();
  auto measure = [&](const Line& l) {
    size += (l.keepRaw ? l.raw.size() : l.text.size() * 3) + l.eol.size() * (wide ? 2 : 1);
  };
  for (const auto& l : prelude_) measure(l);
  for (const auto& b : blocks_)
    for (const auto& l : b.lines) measure(l);
  out.reserve(size);
  auto put = [&](const Line& l) {
    if (l.keepRaw) out += l.raw;
    else out += EncodeText(l.text, encoding_);
    if (wide) out += EncodeText(std::u16string(l.eol.begin(), l.eol.end()), encoding_);
    else out += l.eol;
  };
  for (const auto& l : prelude_) put(l);
  for (const auto& b : blocks_)
    for (const auto& l : b.lines) put(l);
  return out;
}

void MemIniFile::UpdateFile() {
  if (!port_) throw EFCreateError(u"The ini file has no file name");
  std::string bytes = ToBytes();
  if (saved_ && bytes == savedBytes_) return;
  port_->WriteAtomic(path_, bytes);
  savedBytes_ = std::move(bytes);
  saved_ = true;
}

size_t MemIniFile::LineCount() const {
  size_t n = prelude_.size();
  for (const auto& b : blocks_) n += b.lines.size();
  return n;
}

const std::u16string& MemIniFile::LineText(size_t i) const {
  if (i < prelude_.size()) return prelude_[i].text;
  i -= prelude_.size();
  for (const auto& b : blocks_) {
    if (i < b.lines.size()) return b.lines[i].text;
    i -= b.lines.size();
  }
  throw EInvalidOperation(u"Line index out of bounds");
}

const MemIniFile::Block* MemIniFile::FindBlock(std::u16string_view section) const {
  auto it = sections_.find(Folded(Trim(section)));
  return it == sections_.end() ? nullptr : &blocks_[it->second];
}

MemIniFile::Block* MemIniFile::FindBlock(std::u16string_view section) {
  return const_cast<Block*>(std::as_const(*this).FindBlock(section));
}

namespace {
// Blocks up to this many lines are searched line by line (cheaper than a hash index).
constexpr size_t kHashedFrom = 24;
}  // namespace

void MemIniFile::IndexKeys(const Block& b) {
  if (b.indexed) return;
  b.keys.clear();
  b.entriesEnd = 1;
  b.hashed = b.lines.size() > kHashedFrom;
  for (size_t i = 1; i < b.lines.size(); ++i) {
    if (Classify(b.lines[i].text) != Kind::Entry) continue;
    b.entriesEnd = i + 1;
    std::u16string_view k;
    if (b.hashed && EntryKey(b.lines[i].text, k)) b.keys.emplace(Folded(k), i);
  }
  b.indexed = true;
}

long MemIniFile::FindKeyLine(const Block& b, std::u16string_view key) {
  IndexKeys(b);
  if (!b.hashed) {
    for (size_t i = 1; i < b.entriesEnd; ++i) {
      if (Classify(b.lines[i].text) != Kind::Entry) continue;
      std::u16string_view k;
      if (EntryKey(b.lines[i].text, k) && SameIniText(k, key)) return static_cast<long>(i);
    }
    return -1;
  }
  auto it = b.keys.find(Folded(key));
  return it == b.keys.end() ? -1 : static_cast<long>(it->second);
}

MemIniFile::Line MemIniFile::NewLine(std::u16string text) const {
  Line l;
  l.text = std::move(text);
  l.eol = defaultEol_;
  return l;
}

MemIniFile::Line* MemIniFile::LastLine() {
  if (!blocks_.empty()) return &blocks_.back().lines.back();
  return prelude_.empty() ? nullptr : &prelude_.back();
}

void MemIniFile::EnsureLastLineBreak() {
  if (Line* last = LastLine(); last && last->eol.empty()) last->eol = defaultEol_;
}

void MemIniFile::Rebuild() {
  std::vector<Line> all = std::move(prelude_);
  for (auto& b : blocks_)
    for (auto& l : b.lines) all.push_back(std::move(l));
  prelude_.clear();
  blocks_.clear();
  sections_.clear();
  for (auto& l : all) AddLine(std::move(l));
}

void MemIniFile::ReindexSections() {
  sections_.clear();
  for (size_t i = 0; i < blocks_.size(); ++i) blocks_[i].live = sections_.emplace(blocks_[i].name, i).second;
}

bool MemIniFile::SectionExists(std::u16string_view section) const { return FindBlock(section) != nullptr; }

bool MemIniFile::ValueExists(std::u16string_view section, std::u16string_view key) const {
  const Block* b = FindBlock(section);
  return b && FindKeyLine(*b, key) >= 0;
}

std::u16string MemIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view def) const {
  const Block* b = FindBlock(section);
  if (!b) return std::u16string(def);
  long i = FindKeyLine(*b, key);
  if (i < 0) return std::u16string(def);
  return std::u16string(EntryValue(b->lines[static_cast<size_t>(i)].text));
}

int32_t MemIniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int32_t def) const {
  std::u16string s = ReadString(section, key, u"");
  int32_t v;
  return TryStrToInt(Utf16ToUtf8(s), v) ? v : def;
}

void MemIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  Block* b = FindBlock(section);
  std::u16string k(Trim(key));
  if (b) {
    long i = FindKeyLine(*b, k);
    if (i >= 0) {
      Line& l = b->lines[static_cast<size_t>(i)];
      if (EntryValue(l.text) == value) return;
      std::u16string_view oldKey;
      EntryKey(l.text, oldKey);
      l.text = std::u16string(oldKey) + u"=" + std::u16string(value);
      l.keepRaw = false;
      l.raw.clear();
      if (Classify(l.text) != Kind::Entry) Rebuild();  // a value that turns the line into a header
      return;
    }
    // After the block's last entry: no indexed entry moves.
    const size_t at = b->entriesEnd;
    if (at == b->lines.size() && b == &blocks_.back()) EnsureLastLineBreak();
    Line added = NewLine(k + u"=" + std::u16string(value));
    std::u16string_view addedKey;
    const bool entry = Classify(added.text) == Kind::Entry && EntryKey(added.text, addedKey);
    std::u16string folded = Folded(addedKey);
    b->lines.insert(b->lines.begin() + static_cast<long>(at), std::move(added));
    if (!entry) {
      Rebuild();
      return;
    }
    if (b->hashed) b->keys.emplace(std::move(folded), at);
    else if (b->lines.size() > kHashedFrom) b->indexed = false;  // grown: hashed at the next lookup
    b->entriesEnd = at + 1;
    return;
  }
  EnsureLastLineBreak();
  if (const Line* last = LastLine(); last && Classify(last->text) != Kind::Empty) AddLine(NewLine(u""));
  std::u16string header(1, u'[');
  header.append(Trim(section));
  header.push_back(u']');
  AddLine(NewLine(std::move(header)));
  AddLine(NewLine(k + u"=" + std::u16string(value)));
}

void MemIniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value) {
  WriteString(section, key, Utf8ToUtf16(std::to_string(value)));
}

void MemIniFile::EraseSection(std::u16string_view section) {
  const std::u16string name = Folded(Trim(section));
  if (!sections_.count(name)) return;
  // The comment and blank lines of an erased block join the lines before it.
  std::vector<Block> kept;
  kept.reserve(blocks_.size());
  for (auto& b : blocks_) {
    if (b.name != name) {
      kept.push_back(std::move(b));
      continue;
    }
    std::vector<Line>& into = kept.empty() ? prelude_ : kept.back().lines;
    for (size_t i = 1; i < b.lines.size(); ++i)
      if (Classify(b.lines[i].text) != Kind::Entry) into.push_back(std::move(b.lines[i]));
  }
  blocks_ = std::move(kept);
  ReindexSections();
}

void MemIniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  Block* b = FindBlock(section);
  if (!b) return;
  long i = FindKeyLine(*b, key);
  if (i < 0) return;
  b->lines.erase(b->lines.begin() + i);
  b->indexed = false;
}

std::vector<std::u16string> MemIniFile::ReadSectionValues(std::u16string_view section) const {
  std::vector<std::u16string> out;
  const Block* b = FindBlock(section);
  if (!b) return out;
  for (size_t i = 1; i < b->lines.size(); ++i) {
    const std::u16string& text = b->lines[i].text;
    if (Classify(text) != Kind::Entry) continue;
    std::u16string_view k;
    if (EntryKey(text, k)) out.push_back(std::u16string(k) + u"=" + std::u16string(EntryValue(text)));
    else out.emplace_back(Trim(text));
  }
  return out;
}

std::vector<std::u16string> MemIniFile::ReadSection(std::u16string_view section) const {
  std::vector<std::u16string> out;
  const Block* b = FindBlock(section);
  if (!b) return out;
  for (size_t i = 1; i < b->lines.size(); ++i) {
    std::u16string_view k;
    if (Classify(b->lines[i].text) == Kind::Entry && EntryKey(b->lines[i].text, k)) out.emplace_back(k);
  }
  return out;
}

std::vector<std::u16string> MemIniFile::ReadSections() const {
  std::vector<std::u16string> out;
  for (const auto& b : blocks_)
    if (b.live) out.emplace_back(HeaderName(b.lines[0].text));
  return out;
}

void MemIniFile::InsertBlankLinesBeforeSections() {
  // Every block but the first starts with a header; the line before it ends the block before.
  for (size_t i = 1; i < blocks_.size(); ++i) {
    std::vector<Line>& before = blocks_[i - 1].lines;
    if (!Trim(before.back().text).empty()) before.push_back(NewLine(u""));
  }
}

}  // namespace vr
