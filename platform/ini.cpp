#include "platform/ini.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_set>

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

void MemIniFile::LoadFromBytes(std::string_view bytes) {
  Changed();
  lines_.clear();
  defaultEol_.clear();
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
      lines_.push_back(std::move(l));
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
      lines_.push_back(std::move(l));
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
  for (const auto& l : lines_) {
    if (l.keepRaw) out += l.raw;
    else out += EncodeText(l.text, encoding_);
    if (encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE) {
      out += EncodeText(std::u16string(l.eol.begin(), l.eol.end()), encoding_);
    } else {
      out += l.eol;
    }
  }
  return out;
}

void MemIniFile::UpdateFile() {
  if (!port_) throw EFCreateError(u"The ini file has no file name");
  port_->WriteAtomic(path_, ToBytes());
}

const std::vector<MemIniFile::Block>& MemIniFile::Blocks() const {
  if (blocksValid_) return blocks_;
  std::vector<Block>& blocks = blocks_;
  blocks.clear();
  std::unordered_set<std::u16string> seen;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (Classify(lines_[i].text) != Kind::Header) continue;
    if (!blocks.empty()) blocks.back().end = i;
    std::u16string folded(HeaderName(lines_[i].text));
    for (auto& c : folded) c = FoldChar(c);
    bool live = seen.insert(std::move(folded)).second;
    blocks.push_back({i, lines_.size(), live});
  }
  blocksValid_ = true;
  return blocks;
}

const MemIniFile::Block* MemIniFile::FindBlock(std::u16string_view section, const std::vector<Block>& blocks) const {
  auto name = Trim(section);
  for (const auto& b : blocks)
    if (b.live && SameIniText(HeaderName(lines_[b.header].text), name)) return &b;
  return nullptr;
}

long MemIniFile::FindKeyLine(const Block& b, std::u16string_view key) const {
  for (size_t i = b.header + 1; i < b.end; ++i) {
    if (Classify(lines_[i].text) != Kind::Entry) continue;
    std::u16string_view k;
    if (EntryKey(lines_[i].text, k) && SameIniText(k, key)) return static_cast<long>(i);
  }
  return -1;
}

MemIniFile::Line MemIniFile::NewLine(std::u16string text) const {
  Line l;
  l.text = std::move(text);
  l.eol = defaultEol_;
  return l;
}

void MemIniFile::EnsureLastLineBreak() {
  if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = defaultEol_;
}

bool MemIniFile::SectionExists(std::u16string_view section) const {
  const auto& blocks = Blocks();
  return FindBlock(section, blocks) != nullptr;
}

bool MemIniFile::ValueExists(std::u16string_view section, std::u16string_view key) const {
  const auto& blocks = Blocks();
  const Block* b = FindBlock(section, blocks);
  return b && FindKeyLine(*b, key) >= 0;
}

std::u16string MemIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view def) const {
  const auto& blocks = Blocks();
  const Block* b = FindBlock(section, blocks);
  if (!b) return std::u16string(def);
  long i = FindKeyLine(*b, key);
  if (i < 0) return std::u16string(def);
  return std::u16string(EntryValue(lines_[static_cast<size_t>(i)].text));
}

int32_t MemIniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int32_t def) const {
  std::u16string s = ReadString(section, key, u"");
  int32_t v;
  return TryStrToInt(Utf16ToUtf8(s), v) ? v : def;
}

void MemIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  const auto& blocks = Blocks();
  const Block* b = FindBlock(section, blocks);
  std::u16string k(Trim(key));
  Changed();  // b stays valid: the cache is only rebuilt by the next lookup
  if (b) {
    long i = FindKeyLine(*b, k);
    if (i >= 0) {
      Line& l = lines_[static_cast<size_t>(i)];
      if (EntryValue(l.text) == value) return;
      std::u16string_view oldKey;
      EntryKey(l.text, oldKey);
      l.text = std::u16string(oldKey) + u"=" + std::u16string(value);
      l.keepRaw = false;
      l.raw.clear();
      return;
    }
    size_t at = b->header + 1;
    for (size_t j = b->header + 1; j < b->end; ++j)
      if (Classify(lines_[j].text) == Kind::Entry) at = j + 1;
    if (at == lines_.size()) EnsureLastLineBreak();
    lines_.insert(lines_.begin() + static_cast<long>(at), NewLine(k + u"=" + std::u16string(value)));
    return;
  }
  EnsureLastLineBreak();
  if (!lines_.empty() && Classify(lines_.back().text) != Kind::Empty) lines_.push_back(NewLine(u""));
  std::u16string header(1, u'[');
  header.append(Trim(section));
  header.push_back(u']');
  lines_.push_back(NewLine(std::move(header)));
  lines_.push_back(NewLine(k + u"=" + std::u16string(value)));
}

void MemIniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value) {
  WriteString(section, key, Utf8ToUtf16(std::to_string(value)));
}

void MemIniFile::EraseSection(std::u16string_view section) {
  auto name = Trim(section);
  auto blocks = Blocks();  // a copy: the lines change below
  Changed();
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (!SameIniText(HeaderName(lines_[it->header].text), name)) continue;
    for (size_t i = it->end; i-- > it->header;) {
      Kind k = Classify(lines_[i].text);
      if (k == Kind::Header || k == Kind::Entry) lines_.erase(lines_.begin() + static_cast<long>(i));
    }
  }
}

void MemIniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  const auto& blocks = Blocks();
  const Block* b = FindBlock(section, blocks);
  if (!b) return;
  long i = FindKeyLine(*b, key);
  Changed();
  if (i >= 0) lines_.erase(lines_.begin() + i);
}

std::vector<std::u16string> MemIniFile::ReadSectionValues(std::u16string_view section) const {
  std::vector<std::u16string> out;
  const auto& blocks = Blocks();
  const Block* b = FindBlock(section, blocks);
  if (!b) return out;
  for (size_t i = b->header + 1; i < b->end; ++i) {
    if (Classify(lines_[i].text) != Kind::Entry) continue;
    std::u16string_view k;
    if (EntryKey(lines_[i].text, k)) out.push_back(std::u16string(k) + u"=" + std::u16string(EntryValue(lines_[i].text)));
    else out.emplace_back(Trim(lines_[i].text));
  }
  return out;
}

std::vector<std::u16string> MemIniFile::ReadSection(std::u16string_view section) const {
  std::vector<std::u16string> out;
  const auto& blocks = Blocks();
  const Block* b = FindBlock(section, blocks);
  if (!b) return out;
  for (size_t i = b->header + 1; i < b->end; ++i) {
    std::u16string_view k;
    if (Classify(lines_[i].text) == Kind::Entry && EntryKey(lines_[i].text, k)) out.emplace_back(k);
  }
  return out;
}

std::vector<std::u16string> MemIniFile::ReadSections() const {
  std::vector<std::u16string> out;
  for (const auto& b : Blocks())
    if (b.live) out.emplace_back(HeaderName(lines_[b.header].text));
  return out;
}

void MemIniFile::InsertBlankLinesBeforeSections() {
  Changed();
  bool first = true;
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto t = Trim(lines_[i].text);
    bool header = t.size() > 1 && t.front() == u'[' && t.back() == u']';
    if (!header) continue;
    if (first) { first = false; continue; }
    if (i > 0 && Trim(lines_[i - 1].text).empty()) continue;
    lines_.insert(lines_.begin() + static_cast<long>(i), NewLine(u""));
    ++i;
  }
}

}  // namespace vr
