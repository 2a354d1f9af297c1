// The in-memory ini file.
//
// The .ini file beside the executable is the user's own: it holds the
// configuration script and the program's text and look sections in one file.
// This model therefore keeps the file as an ordered list of lines, not as a map:
// comments, blank lines, repeated section blocks, duplicate keys and the exact
// bytes of every line the program does not change survive a save. Only the lines
// the program writes (new or changed entries, erased sections, inserted empty
// lines) are encoded anew, in the file's own encoding.
//
// Reading follows the ini rules the program relies on:
// - every line is looked at trimmed; empty lines, lines beginning with ";" and
//   lines before the first section header are not entries;
// - "[" name "]" starts a section; names and keys compare without regard to case;
//   a section's second block (same name again) is not read;
// - an entry's key is the text before its first "=" (trailing blanks removed),
//   its value the text after it (leading blanks removed); a line without "=" is
//   an entry without key.
//
// The lines are kept per block (the lines before the first header, then each header
// with the lines up to the next one), with an index from section name to its block
// and, per block, from key to its first entry, both kept up to date by the writes: a
// load, its writes and its saves cost time in proportion to the file, not its square.
//
// A line is a small record, not a string of its own: the file's bytes and their decoded
// text are kept once (shared by copies of the model), and a line names its text and its
// original bytes there. A save copies the bytes of untouched lines, in runs, as they
// were read; only the lines the program wrote are encoded.
//
// Saving writes a temporary file beside the target and then replaces it, so a
// crash mid-write leaves the old file whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/exceptions.hpp"

namespace vr {

VR_EXCEPTION_CLASS(EFOpenError, Exception);
VR_EXCEPTION_CLASS(EFCreateError, Exception);

// Whole-file access for the ini model and other small text files.
class IFilePort {
 public:
  virtual ~IFilePort() = default;
  // False when the file does not exist; throws EFOpenError when it exists but cannot be read.
  virtual bool ReadAll(const std::u16string& path, std::string& bytes) = 0;
  // Writes bytes to a temporary file beside path, then replaces path with it.
  // Throws EFCreateError on failure; path is then left as it was.
  virtual void WriteAtomic(const std::u16string& path, std::string_view bytes) = 0;
};

// Portable implementation over the standard library.
IFilePort& DefaultFilePort();

enum class TextEncoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };

class MemIniFile {
 public:
  MemIniFile() = default;
  // Loads path through port (a missing file gives an empty ini).
  explicit MemIniFile(std::u16string path, IFilePort& port = DefaultFilePort());

  void LoadFromBytes(std::string_view bytes);
  std::string ToBytes() const;
  // Saves to the path given at construction. A save of the bytes this object saved last is
  // left out (a load saves after each of its steps, most of which change nothing); the first
  // save always writes, so a load always rewrites the file.
  void UpdateFile();

  // A copy holding only the named sections (their first blocks, in file order), for readers
  // of a few sections; it shares the file's text with this one and has no file name.
  MemIniFile CopyOfSections(std::initializer_list<std::u16string_view> sections) const;

  const std::u16string& FileName() const { return path_; }
  TextEncoding Encoding() const { return encoding_; }

  bool SectionExists(std::u16string_view section) const;
  bool ValueExists(std::u16string_view section, std::u16string_view key) const;
  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view def) const;
  int32_t ReadInteger(std::u16string_view section, std::u16string_view key, int32_t def) const;
  // Changes the first entry of key (its line is untouched when the value is the same), or adds
  // it after the section's last entry, or appends the section at the end of the file.
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value);
  // Removes every block of the section: its header and its entries (comment and blank lines stay).
  void EraseSection(std::u16string_view section);
  void DeleteKey(std::u16string_view section, std::u16string_view key);

  // The section's entries in file order: key "=" value, or the bare line.
  std::vector<std::u16string> ReadSectionValues(std::u16string_view section) const;
  // The keys of the section's entries.
  std::vector<std::u16string> ReadSection(std::u16string_view section) const;
  // Section names in the order they first appear.
  std::vector<std::u16string> ReadSections() const;

  // Puts one empty line before every section header but the first, unless the line before it
  // is already empty or blank. Other lines are left as they are.
  void InsertBlankLinesBeforeSections();

  // Raw line access (text as decoded, without line break).
  size_t LineCount() const;
  std::u16string_view LineText(size_t i) const;

 private:
  enum class Eol : uint8_t { None, CrLf, Lf, Cr };
  // The file as read: its bytes and the decoded text of its lines, one after another.
  struct Source {
    std::string bytes;
    std::u16string text;
  };
  struct Line {
    uint32_t off = 0, len = 0;  // the text: in the source's text, or in own_ when owned
    uint32_t raw = 0;           // the original bytes of the text (without line break)
    uint32_t rawLen = 0;
    bool owned = false;
    bool keepRaw = false;       // the original bytes stand for the text
    Eol eol = Eol::None;        // the line break written after it
    Eol srcEol = Eol::None;     // the line break that followed it in the file
  };
  // A header line and the lines up to the next header.
  struct Block {
    std::vector<Line> lines;  // lines[0] is the header
    std::u16string name;      // the section name, folded for comparison
    bool live = false;        // first block of its name
    // Key index, built at the first lookup: one past the block's last entry line (where a
    // new key goes) and, for a block of more than a few lines looked up more than once
    // (hashed), folded key -> its first entry line; otherwise the block is searched line by
    // line. A copy builds its own.
    mutable bool indexed = false;
    mutable bool hashed = false;
    mutable uint32_t lookups = 0;
    // Open addressing: line number + 1 of each key's first entry, 0 for a free slot.
    mutable std::vector<uint32_t> slots;
    mutable size_t keyCount = 0;
    mutable size_t entriesEnd = 1;
    // The block's bytes when every line of it is untouched and they follow one another in
    // the file: [spanBegin, spanEnd) of the file's bytes (empty when not). Found at the
    // next save after a write to the block forgot it.
    mutable bool spanKnown = false;
    mutable uint32_t spanBegin = 0, spanEnd = 0;

    Block() = default;
    Block(const Block& o) : lines(o.lines), name(o.name), live(o.live) {}
    Block(Block&&) = default;
    Block& operator=(const Block& o) {
      if (this != &o) *this = Block(o);
      return *this;
    }
    Block& operator=(Block&&) = default;
  };

  std::u16string_view Text(const Line& l) const {
    return {(l.owned ? own_.data() : src_->text.data()) + l.off, l.len};
  }
  void SetText(Line& l, std::u16string_view text);
  void Load(std::string&& bytes);
  // Hands the file's bytes to put, in pieces, in order.
  template <class Put>
  void Emit(Put&& put) const;
  // True when the file's bytes would be these.
  bool SameAs(std::string_view bytes) const;
  void BytesInto(std::string& out) const;
  const Block* FindBlock(std::u16string_view section) const;
  Block* FindBlock(std::u16string_view section);
  void IndexKeys(const Block& b) const;
  // Adds line i (an entry with key) unless its key is indexed already; false then.
  bool IndexKey(const Block& b, size_t i) const;
  long HashedKeyLine(const Block& b, std::u16string_view key, size_t hash) const;
  long FindKeyLine(const Block& b, std::u16string_view key) const;
  Line NewLine(std::u16string_view text);
  Line* LastLine();
  void EnsureLastLineBreak();
  void AddLine(const Line& l);
  void ReindexSections();
  // The blocks and indexes made again from the lines (after a write that made a header).
  void Rebuild();

  std::u16string path_;
  IFilePort* port_ = nullptr;
  std::string savedBytes_;  // the bytes of this object's last save
  std::string nextBytes_;   // the buffer the next save is made in
  std::shared_ptr<const Source> savedSource_;  // set when the last save wrote the file as read
  bool saved_ = false;
  bool changed_ = true;     // written since the last save
  TextEncoding encoding_ = TextEncoding::Ansi;
  Eol defaultEol_ = Eol::CrLf;
  std::shared_ptr<const Source> src_;
  std::u16string own_;  // the text of the lines the program wrote
  std::vector<Line> prelude_;  // the lines before the first header
  std::vector<Block> blocks_;
  std::unordered_map<std::u16string, size_t> sections_;  // folded name -> its live block
};

// Case-insensitive comparison of section names and keys (ASCII and Latin-1 letters).
bool SameIniText(std::u16string_view a, std::u16string_view b);

}  // namespace vr
