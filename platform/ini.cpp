/*
 * Keeps an ini file in memory so that untouched lines go back to disk as the bytes they were read
 * from. Load splits the bytes into lines and groups them into a prelude and a block for each
 * header. Reads go from section name to block to key line, through an index built on demand.
 * Writes replace or add single lines, whose text is appended to own_. Emit turns the lines back
 * into bytes, both for saving and for the comparison that lets UpdateFile skip a save. Code that
 * changes lines must keep spanKnown, indexed, entriesEnd and changed_ in step with them.
 */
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

// Folds A to Z and the Latin-1 capitals one code unit at a time, so the length never changes. 0xD7
// is the multiplication sign; folding it would make it equal to the division sign at 0xF7.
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

// The order of the tests matters: ";[a]" is a comment, not a header. "[]" is a header with an
// empty name, while a lone "[" is an entry. A line without "=" also counts as an entry.
Kind Classify(std::u16string_view text) {
  auto t = Trim(text);
  if (t.empty()) return Kind::Empty;
  if (t[0] == u';') return Kind::Comment;
  if (t.size() >= 2 && t.front() == u'[' && t.back() == u']') return Kind::Header;
  return Kind::Entry;
}

// Call it only for a line that Classify calls a header, since the length minus 2 needs both
// brackets. "[ Main ]" gives "Main".
std::u16string_view HeaderName(std::u16string_view text) {
  auto t = Trim(text);
  return Trim(t.substr(1, t.size() - 2));
}

// Key of an entry line; false for a line without "=".
bool EntryKey(std::u16string_view text, std::u16string_view& key) {
  auto t = Trim(text);
  // The first "=" divides the line, so "a = b=c" has the key "a" and the value "b=c". EntryValue
  // splits at the same place.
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

// Gives the text alone; the byte order mark and the line breaks are added by Emit. For UTF-16 each
// code unit is split as it stands, so surrogates pass through unchanged.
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
    // A missing file is reported by false, not by an exception, which lets MemIniFile start out
    // empty. A file that exists but cannot be opened or read raises EFOpenError.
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
    // The temporary file lies beside the target, so the rename stays within one directory. The
    // clock part and the counter keep the names of different writes apart.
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
    // The target is replaced only after all the bytes have been written, so a failed write leaves
    // the old file in place. If the rename fails, the temporary file is removed before the error
    // is raised.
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
  // Folding keeps the length, so texts of different length cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

IFilePort& DefaultFilePort() {
  static StdFilePort port;
  return port;
}

// Only the port's address is kept, so the port must outlive this object. With no file there is
// nothing to load, and the object starts without lines.
MemIniFile::MemIniFile(std::u16string path, IFilePort& port) : path_(std::move(path)), port_(&port) {
  std::string bytes;
  if (port_->ReadAll(path_, bytes)) Load(std::move(bytes));
}

namespace {

bool Wide(TextEncoding e) { return e == TextEncoding::Utf16LE || e == TextEncoding::Utf16BE; }

size_t BomSize(TextEncoding e) {
  switch (e) {
    case TextEncoding::Utf8Bom: return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return 2;
    case TextEncoding::Ansi: break;
  }
  return 0;
}

}  // namespace

void MemIniFile::SetText(Line& l, std::u16string_view text) {
  // The text may live in own_ itself: it is copied before own_ grows.
  const std::u16string copy(text);
  // Lines hold offsets, not pointers, so own_ may grow and move without harm to them. Text that a
  // line no longer uses stays behind in own_.
  l.off = static_cast<uint32_t>(own_.size());
  l.len = static_cast<uint32_t>(copy.size());
  l.owned = true;
  own_ += copy;
}

void MemIniFile::AddLine(const Line& l) {
  if (Classify(Text(l)) == Kind::Header) {
    Block b;
    b.name = Folded(HeaderName(Text(l)));
    // Only the first block of a name gets into sections_. A later block with the same name has
    // live false: lookups pass it by, but it stays in blocks_ and is still written.
    b.live = sections_.emplace(b.name, blocks_.size()).second;
    b.lines.push_back(l);
    blocks_.push_back(std::move(b));
  } else if (blocks_.empty()) {
    prelude_.push_back(l);
  } else {
    blocks_.back().lines.push_back(l);
    // The block has gained a line, so the byte range remembered for it no longer covers the whole
    // block.
    blocks_.back().spanKnown = false;
  }
}

void MemIniFile::LoadFromBytes(std::string_view bytes) { Load(std::string(bytes)); }

void MemIniFile::Load(std::string&& input) {
  // Offsets and lengths are stored in 32 bits, so larger input is refused before anything is
  // cleared.
  if (input.size() >= UINT32_MAX) throw EFOpenError(u"The ini file is too large");
  prelude_.clear();
  blocks_.clear();
  sections_.clear();
  own_.clear();
  changed_ = true;
  auto src = std::make_shared<Source>();
  src->bytes = std::move(input);
  const std::string_view all = src->bytes;
  auto starts = [&](std::string_view p) { return all.substr(0, p.size()) == p; };
  if (starts("\xEF\xBB\xBF")) encoding_ = TextEncoding::Utf8Bom;
  else if (starts("\xFF\xFE")) encoding_ = TextEncoding::Utf16LE;
  else if (starts("\xFE\xFF")) encoding_ = TextEncoding::Utf16BE;
  else encoding_ = TextEncoding::Ansi;
  const size_t bom = BomSize(encoding_);
  std::u16string& text = src->text;

  // The lines first, then the blocks, each made once with room for the blank line a load
  // may add at its end.
  std::vector<Line> lines;
  lines.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
  bool eolSeen = false;
  // The first line's break becomes the default for added lines. An empty file, or a single line
  // without a break, gives CR LF.
  defaultEol_ = Eol::CrLf;
  auto eolAt = [](char16_t c, bool pair) { return pair ? Eol::CrLf : c == u'\r' ? Eol::Cr : Eol::Lf; };
  if (!Wide(encoding_)) {
    text.reserve(all.size());
    const bool ansi = encoding_ == TextEncoding::Ansi;
    size_t i = bom;
    // A break at the very end starts no further line: "a=1" followed by a break is one line.
    while (i < all.size()) {
      size_t j = i;
      bool ascii = true;
      for (; j < all.size() && all[j] != '\n' && all[j] != '\r'; ++j) ascii = ascii && static_cast<unsigned char>(all[j]) < 0x80;
      Line l;
      l.raw = static_cast<uint32_t>(i);
      l.rawLen = static_cast<uint32_t>(j - i);
      l.keepRaw = true;
      // Offsets in the bytes and in the decoded text are kept apart, because they drift: a
      // two-byte UTF-8 letter is one code unit.
      l.off = static_cast<uint32_t>(text.size());
      const std::string_view raw = all.substr(i, j - i);
      if (ascii) {  // the same in every code page and in UTF-8
        text.resize(l.off + raw.size());
        char16_t* to = text.data() + l.off;
        for (char c : raw) *to++ = static_cast<char16_t>(c);
      } else {
        text += ansi ? AnsiToUtf16(raw) : Utf8ToUtf16(raw);
      }
      l.len = static_cast<uint32_t>(text.size() - l.off);
      if (j < all.size()) {
        // CR followed by LF is one break of two characters. Taken singly, they would add an empty
        // line after each real one.
        const bool pair = all[j] == '\r' && j + 1 < all.size() && all[j + 1] == '\n';
        l.eol = l.srcEol = eolAt(static_cast<char16_t>(all[j]), pair);
        j += pair ? 2 : 1;
      }
      if (!eolSeen) defaultEol_ = l.eol == Eol::None ? Eol::CrLf : l.eol, eolSeen = true;
      lines.push_back(l);
      i = j;
    }
  } else {
    const bool le = encoding_ == TextEncoding::Utf16LE;
    text.reserve((all.size() - bom) / 2);
    for (size_t i = bom; i + 1 < all.size(); i += 2) {
      auto a = static_cast<unsigned char>(all[i]), b = static_cast<unsigned char>(all[i + 1]);
      text.push_back(le ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b));
    }
    size_t i = 0;
    while (i < text.size()) {
      size_t j = i;
      while (j < text.size() && text[j] != u'\n' && text[j] != u'\r') ++j;
      Line l;
      l.off = static_cast<uint32_t>(i);
      l.len = static_cast<uint32_t>(j - i);
      // Each code unit takes two bytes after the mark, so a line at unit 5 begins at byte 2 + 10 =
      // 12.
      l.raw = static_cast<uint32_t>(bom + 2 * i);  // the code units as read are the encoded text
      l.rawLen = 2 * l.len;
      l.keepRaw = true;
      if (j < text.size()) {
        const bool pair = text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n';
        l.eol = l.srcEol = eolAt(text[j], pair);
        j += pair ? 2 : 1;
      }
      if (!eolSeen) defaultEol_ = l.eol == Eol::None ? Eol::CrLf : l.eol, eolSeen = true;
      lines.push_back(l);
      i = j;
    }
  }
  // The offsets in `lines` refer to this source, so it must be in place before Text is called on
  // them below.
  src_ = std::move(src);

  size_t first = 0;
  while (first < lines.size() && Classify(Text(lines[first])) != Kind::Header) ++first;
  prelude_.assign(lines.begin(), lines.begin() + static_cast<long>(first));
  for (size_t h = first; h < lines.size();) {
    // A block runs from its header up to the next header, so comments and blank lines in front of
    // a header belong to the block before it.
    size_t end = h + 1;
    while (end < lines.size() && Classify(Text(lines[end])) != Kind::Header) ++end;
    Block b;
    b.name = Folded(HeaderName(Text(lines[h])));
    b.live = sections_.emplace(b.name, blocks_.size()).second;
    b.lines.reserve(end - h + 1);
    b.lines.assign(lines.begin() + static_cast<long>(h), lines.begin() + static_cast<long>(end));
    blocks_.push_back(std::move(b));
    h = end;
  }
}

template <class Put>
void MemIniFile::Emit(Put&& put) const {
  const bool wide = Wide(encoding_);
  const std::string_view srcBytes = src_ ? std::string_view(src_->bytes) : std::string_view();
  auto eolBytes = [&](Eol e) -> std::string_view {
    static constexpr std::string_view narrow[] = {"", "\r\n", "\n", "\r"};
    // UTF-16 breaks contain zero bytes, so their lengths are given; a plain literal would end at
    // the first zero. The three tables are indexed by the value of Eol and must keep its order.
    static constexpr std::string_view le[] = {{"", 0}, {"\r\0\n\0", 4}, {"\n\0", 2}, {"\r\0", 2}};
    static constexpr std::string_view be[] = {{"", 0}, {"\0\r\0\n", 4}, {"\0\n", 2}, {"\0\r", 2}};
    const auto i = static_cast<size_t>(e);
    return !wide ? narrow[i] : encoding_ == TextEncoding::Utf16LE ? le[i] : be[i];
  };
  switch (encoding_) {
    case TextEncoding::Utf8Bom: put(std::string_view("\xEF\xBB\xBF")); break;
    case TextEncoding::Utf16LE: put(std::string_view("\xFF\xFE")); break;
    case TextEncoding::Utf16BE: put(std::string_view("\xFE\xFF")); break;
    case TextEncoding::Ansi: break;
  }
  // Untouched lines are copied from the file's bytes in runs; the others are encoded.
  size_t runBegin = 0, runEnd = 0;
  auto flush = [&] {
    if (runEnd > runBegin) put(srcBytes.substr(runBegin, runEnd - runBegin));
    runBegin = runEnd = 0;
  };
  auto span = [&](size_t begin, size_t end) {
    // A range that starts where the last one ended extends the run: 0 to 5 and 5 to 12 go out as
    // one piece, 0 to 12. A gap flushes the run first.
    if (begin != runEnd || runBegin == runEnd) {
      flush();
      runBegin = begin;
    }
    runEnd = end;
  };
  auto line = [&](const Line& l) {
    // Text and break are both as read, so the line can join a run. A line whose break alone was
    // changed keeps its own bytes and gets the new break.
    if (l.keepRaw && l.eol == l.srcEol) {
      span(l.raw, l.raw + l.rawLen + eolBytes(l.srcEol).size());
      return;
    }
    // Pending bytes must go out before this line, or the order of the lines would change.
    flush();
    if (l.keepRaw) put(srcBytes.substr(l.raw, l.rawLen));
    else put(std::string_view(EncodeText(Text(l), encoding_)));
    put(eolBytes(l.eol));
  };
  for (const auto& l : prelude_) line(l);
  for (const auto& b : blocks_) {
    // An unchanged block is remembered as one byte range, so later calls need not visit its lines.
    // One changed, added or missing line breaks the chain, and the empty range 0 to 0 then sends
    // the block line by line.
    if (!b.spanKnown) {
      size_t begin = b.lines[0].raw, end = begin;
      bool whole = true;
      for (const auto& l : b.lines) {
        whole = whole && l.keepRaw && l.eol == l.srcEol && l.raw == end;
        if (!whole) break;
        end = l.raw + l.rawLen + eolBytes(l.srcEol).size();
      }
      b.spanBegin = static_cast<uint32_t>(whole ? begin : 0);
      b.spanEnd = static_cast<uint32_t>(whole ? end : 0);
      b.spanKnown = true;
    }
    if (b.spanEnd > b.spanBegin) span(b.spanBegin, b.spanEnd);
    else
      for (const auto& l : b.lines) line(l);
  }
  flush();
}

void MemIniFile::BytesInto(std::string& out) const {
  size_t size = 0;
  // The first pass only measures, so the second fills the buffer without growing it.
  Emit([&](std::string_view piece) { size += piece.size(); });
  out.clear();
  out.reserve(size);
  Emit([&](std::string_view piece) { out.append(piece); });
}

std::string MemIniFile::ToBytes() const {
  std::string out;
  BytesInto(out);
  return out;
}

// Compares while emitting, without building the whole output. `at` moves only on a match, so it
// cannot pass the end of `bytes`. The last test catches output that is merely a beginning: "ab"
// against "abc" stops at 2, not 3.
bool MemIniFile::SameAs(std::string_view bytes) const {
  size_t at = 0;
  bool same = true;
  Emit([&](std::string_view piece) {
    same = same && piece.size() <= bytes.size() - at && bytes.compare(at, piece.size(), piece) == 0;
    at += same ? piece.size() : 0;
  });
  return same && at == bytes.size();
}

void MemIniFile::UpdateFile() {
  if (!port_) throw EFCreateError(u"The ini file has no file name");
  const std::string_view saved = savedSource_ ? std::string_view(savedSource_->bytes) : std::string_view(savedBytes_);
  // The comparison is with what this object last saved, not with the file on disk. The first call
  // therefore writes even when nothing changed, and an edit that was undone causes no write.
  if (saved_ && (!changed_ || SameAs(saved))) {
    changed_ = false;
    return;
  }
  if (src_ && SameAs(src_->bytes)) {
    // The file as it was read (a later load that changed nothing): written from its bytes.
    port_->WriteAtomic(path_, src_->bytes);
    savedSource_ = src_;
  } else {
    // Two buffers take turns (a load saves a large file many times: no new memory each time).
    BytesInto(nextBytes_);
    port_->WriteAtomic(path_, nextBytes_);
    savedBytes_.swap(nextBytes_);
    // From here savedBytes_ holds the last save. While savedSource_ is set, it takes precedence.
    savedSource_.reset();
  }
  saved_ = true;
  changed_ = false;
}

MemIniFile MemIniFile::CopyOfSections(std::initializer_list<std::u16string_view> sections) const {
  MemIniFile copy;
  copy.encoding_ = encoding_;
  copy.defaultEol_ = defaultEol_;
  copy.src_ = src_;
  // The copied lines keep their offsets, so the whole of own_ comes along, and the source is
  // shared, not copied. Lines before the first header are left out, as are repeated blocks of a
  // name.
  copy.own_ = own_;
  for (const auto& b : blocks_) {
    if (!b.live) continue;
    bool wanted = false;
    for (auto s : sections) wanted = wanted || b.name == Folded(Trim(s));
    if (!wanted) continue;
    copy.sections_.emplace(b.name, copy.blocks_.size());
    copy.blocks_.push_back(b);
  }
  return copy;
}

size_t MemIniFile::LineCount() const {
  size_t n = prelude_.size();
  for (const auto& b : blocks_) n += b.lines.size();
  return n;
}

std::u16string_view MemIniFile::LineText(size_t i) const {
  if (i < prelude_.size()) return Text(prelude_[i]);
  i -= prelude_.size();
  for (const auto& b : blocks_) {
    if (i < b.lines.size()) return Text(b.lines[i]);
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

namespace {

// Each character is folded first, so keys that SameIniText calls equal have equal hashes.
size_t KeyHash(std::u16string_view key) {
  size_t h = 1469598103934665603ull;
  for (char16_t c : key) h = (h ^ FoldChar(c)) * 1099511628211ull;
  return h;
}

}  // namespace

long MemIniFile::HashedKeyLine(const Block& b, std::u16string_view key, size_t hash) const {
  // The table size is a power of two, so the mask stands in for a remainder. The table must not be
  // empty: a size of 0 would give a mask of all ones.
  const size_t mask = b.slots.size() - 1;
  // Slots hold the line number plus one, so 0 can mean free. The search ends at a free slot, and
  // there is one because the table is kept at most half full.
  for (size_t s = hash & mask; b.slots[s] != 0; s = (s + 1) & mask) {
    const size_t line = b.slots[s] - 1;
    std::u16string_view k;
    if (EntryKey(Text(b.lines[line]), k) && SameIniText(k, key)) return static_cast<long>(line);
  }
  return -1;
}

bool MemIniFile::IndexKey(const Block& b, size_t i) const {
  std::u16string_view k;
  if (!EntryKey(Text(b.lines[i]), k)) return false;
  // With 16 slots, the ninth key makes 18 > 16 and the table doubles to 32. Old entries are placed
  // anew, because their slot depends on the size.
  if ((b.keyCount + 1) * 2 > b.slots.size()) {  // at most half full
    std::vector<uint32_t> old = std::move(b.slots);
    b.slots.assign(std::max<size_t>(16, old.size() * 2), 0);
    for (uint32_t v : old) {
      if (v == 0) continue;
      std::u16string_view ok;
      EntryKey(Text(b.lines[v - 1]), ok);
      size_t s = KeyHash(ok) & (b.slots.size() - 1);
      while (b.slots[s] != 0) s = (s + 1) & (b.slots.size() - 1);
      b.slots[s] = v;
    }
  }
  const size_t hash = KeyHash(k);
  if (HashedKeyLine(b, k, hash) >= 0) return false;  // the first entry of a key answers
  size_t s = hash & (b.slots.size() - 1);
  while (b.slots[s] != 0) s = (s + 1) & (b.slots.size() - 1);
  b.slots[s] = static_cast<uint32_t>(i + 1);
  ++b.keyCount;
  return true;
}

void MemIniFile::IndexKeys(const Block& b) const {
  if (b.indexed) return;
  b.slots.clear();
  b.keyCount = 0;
  b.entriesEnd = 1;
  b.hashed = false;
  for (size_t i = 1; i < b.lines.size(); ++i)
    if (Classify(Text(b.lines[i])) == Kind::Entry) b.entriesEnd = i + 1;
  b.indexed = true;
}

long MemIniFile::FindKeyLine(const Block& b, std::u16string_view key) const {
  IndexKeys(b);
  // A large block is hashed from its second lookup on (a load looks most blocks up once).
  if (!b.hashed && b.lines.size() > kHashedFrom && b.lookups++ > 0) {
    for (size_t i = 1; i < b.entriesEnd; ++i)
      if (Classify(Text(b.lines[i])) == Kind::Entry) IndexKey(b, i);
    b.hashed = true;
  }
  if (!b.hashed) {
    // The scan takes the first matching entry, as the hash index does, so a repeated key gives the
    // same answer either way.
    for (size_t i = 1; i < b.entriesEnd; ++i) {
      const std::u16string_view text = Text(b.lines[i]);
      if (Classify(text) != Kind::Entry) continue;
      std::u16string_view k;
      if (EntryKey(text, k) && SameIniText(k, key)) return static_cast<long>(i);
    }
    return -1;
  }
  // A block without any key has no table, and HashedKeyLine needs one.
  if (b.slots.empty()) return -1;
  return HashedKeyLine(b, key, KeyHash(key));
}

MemIniFile::Line MemIniFile::NewLine(std::u16string_view text) {
  Line l;
  SetText(l, text);
  l.eol = defaultEol_;
  return l;
}

MemIniFile::Line* MemIniFile::LastLine() {
  if (!blocks_.empty()) return &blocks_.back().lines.back();
  return prelude_.empty() ? nullptr : &prelude_.back();
}

void MemIniFile::EnsureLastLineBreak() {
  if (Line* last = LastLine(); last && last->eol == Eol::None) {
    last->eol = defaultEol_;
    if (!blocks_.empty()) blocks_.back().spanKnown = false;
  }
}

void MemIniFile::Rebuild() {
  // The lines are sorted into blocks again from the start. They keep their raw positions, so
  // untouched ones are still written from the source bytes, but pointers to the old blocks no
  // longer hold.
  std::vector<Line> all = std::move(prelude_);
  for (auto& b : blocks_) all.insert(all.end(), b.lines.begin(), b.lines.end());
  prelude_.clear();
  blocks_.clear();
  sections_.clear();
  for (const auto& l : all) AddLine(l);
}

void MemIniFile::ReindexSections() {
  sections_.clear();
  // sections_ holds positions in blocks_, which shift when a block goes. The first block of a name
  // wins here as it does on loading.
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
  // The default stands for a missing section or key only. A key with nothing after "=" gives an
  // empty string.
  if (!b) return std::u16string(def);
  long i = FindKeyLine(*b, key);
  if (i < 0) return std::u16string(def);
  return std::u16string(EntryValue(Text(b->lines[static_cast<size_t>(i)])));
}

int32_t MemIniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int32_t def) const {
  std::u16string s = ReadString(section, key, u"");
  int32_t v;
  // The default also answers for text that TryStrToInt refuses.
  return TryStrToInt(Utf16ToUtf8(s), v) ? v : def;
}

void MemIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  Block* b = FindBlock(section);
  std::u16string k(Trim(key));
  if (b) {
    long i = FindKeyLine(*b, k);
    if (i >= 0) {
      Line& l = b->lines[static_cast<size_t>(i)];
      // Writing the value already there changes nothing, so the line keeps its original spacing
      // and changed_ stays as it was.
      if (EntryValue(Text(l)) == value) return;
      std::u16string_view oldKey;
      EntryKey(Text(l), oldKey);
      // The key keeps the spelling it has in the file, and its line does not move, so the key
      // index stays valid.
      SetText(l, std::u16string(oldKey) + u"=" + std::u16string(value));
      l.keepRaw = false;
      b->spanKnown = false;
      changed_ = true;
      // The key "[a" with the value "b]" makes "[a=b]", which Classify takes for a header. The
      // blocks then have to be divided anew.
      if (Classify(Text(l)) != Kind::Entry) Rebuild();  // a value that turns the line into a header
      return;
    }
    // After the block's last entry: no indexed entry moves.
    changed_ = true;
    // FindKeyLine above has brought entriesEnd up to date. The new entry goes in front of the
    // comments and blank lines that close the block.
    const size_t at = b->entriesEnd;
    // If the last line of the file has no break, the new entry would be joined to it: "x=1" and
    // "y=2" would become "x=1y=2".
    if (at == b->lines.size() && b == &blocks_.back()) EnsureLastLineBreak();
    Line added = NewLine(k + u"=" + std::u16string(value));
    std::u16string_view addedKey;
    const bool entry = Classify(Text(added)) == Kind::Entry && EntryKey(Text(added), addedKey);
    b->lines.insert(b->lines.begin() + static_cast<long>(at), added);
    b->spanKnown = false;
    // A key that begins with ";" makes a comment, and one that begins with "[" may make a header.
    // Such a line must not enter the index, so the blocks are rebuilt.
    if (!entry) {
      Rebuild();
      return;
    }
    if (b->hashed) IndexKey(*b, at);
    b->entriesEnd = at + 1;
    return;
  }
  changed_ = true;
  // A new section goes to the end of the file: a break for the last line, a blank line unless one
  // is there, then the header and the entry. The header must come first, because AddLine puts the
  // entry into the last block.
  EnsureLastLineBreak();
  if (const Line* last = LastLine(); last && Classify(Text(*last)) != Kind::Empty) AddLine(NewLine(u""));
  std::u16string header(1, u'[');
  header.append(Trim(section));
  header.push_back(u']');
  AddLine(NewLine(header));
  AddLine(NewLine(k + u"=" + std::u16string(value)));
}

void MemIniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value) {
  WriteString(section, key, Utf8ToUtf16(std::to_string(value)));
}

void MemIniFile::EraseSection(std::u16string_view section) {
  const std::u16string name = Folded(Trim(section));
  if (!sections_.count(name)) return;
  changed_ = true;
  // The comment and blank lines of an erased block join the lines before it.
  std::vector<Block> kept;
  kept.reserve(blocks_.size());
  for (auto& b : blocks_) {
    // All blocks of this name go, including repeated ones that lookups never reach; otherwise the
    // next of them would come to life.
    if (b.name != name) {
      kept.push_back(std::move(b));
      continue;
    }
    if (!kept.empty()) kept.back().spanKnown = false;
    // Only lines that are not entries move, so the entriesEnd and key index of the receiving block
    // still hold. Without an earlier block they go to the prelude.
    std::vector<Line>& into = kept.empty() ? prelude_ : kept.back().lines;
    for (size_t i = 1; i < b.lines.size(); ++i)
      if (Classify(Text(b.lines[i])) != Kind::Entry) into.push_back(b.lines[i]);
  }
  blocks_ = std::move(kept);
  ReindexSections();
}

void MemIniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  Block* b = FindBlock(section);
  if (!b) return;
  long i = FindKeyLine(*b, key);
  if (i < 0) return;
  changed_ = true;
  b->lines.erase(b->lines.begin() + i);
  b->spanKnown = false;
  // The lines after the erased one move up, so the stored line numbers are wrong and the index is
  // built again at the next lookup. A later entry with the same key, if any, answers from then on.
  b->indexed = false;
}

std::vector<std::u16string> MemIniFile::ReadSectionValues(std::u16string_view section) const {
  std::vector<std::u16string> out;
  const Block* b = FindBlock(section);
  if (!b) return out;
  out.reserve(b->lines.size());
  for (size_t i = 1; i < b->lines.size(); ++i) {
    const std::u16string_view text = Text(b->lines[i]);
    if (Classify(text) != Kind::Entry) continue;
    std::u16string_view k;
    if (EntryKey(text, k)) {
      const std::u16string_view v = EntryValue(text);
      std::u16string e;
      e.reserve(k.size() + 1 + v.size());
      // Spaces around "=" are left out: "a = 1" is returned as "a=1". Repeated keys are all
      // returned, and a line without "=" is returned trimmed.
      e.append(k).append(1, u'=').append(v);
      out.push_back(std::move(e));
    } else {
      out.emplace_back(Trim(text));
    }
  }
  return out;
}

std::vector<std::u16string> MemIniFile::ReadSection(std::u16string_view section) const {
  std::vector<std::u16string> out;
  const Block* b = FindBlock(section);
  if (!b) return out;
  for (size_t i = 1; i < b->lines.size(); ++i) {
    std::u16string_view k;
    if (Classify(Text(b->lines[i])) == Kind::Entry && EntryKey(Text(b->lines[i]), k)) out.emplace_back(k);
  }
  return out;
}

std::vector<std::u16string> MemIniFile::ReadSections() const {
  std::vector<std::u16string> out;
  for (const auto& b : blocks_)
    if (b.live) out.emplace_back(HeaderName(Text(b.lines[0])));
  return out;
}

void MemIniFile::InsertBlankLinesBeforeSections() {
  // Every block but the first starts with a header; the line before it ends the block before.
  for (size_t i = 1; i < blocks_.size(); ++i) {
    std::vector<Line>& before = blocks_[i - 1].lines;
    // A block holds at least its header, so back() has a line to give. A blank line already there
    // is enough, so a second call adds nothing.
    if (Trim(Text(before.back())).empty()) continue;
    before.push_back(NewLine(u""));
    blocks_[i - 1].spanKnown = false;
    changed_ = true;
  }
}

}  // namespace vr
