// The registry editor's import format (.reg, "Windows Registry Editor Version 5.00"): the
// writer used by the backup and the reader used to check and import a backup.
//
// Files are written as the registry editor writes them: UTF-16LE with a byte-order mark and
// CR LF line ends. Names and strings are quoted with backslash and double quote escaped and
// line breaks written as \r and \n; numbers as dword:XXXXXXXX; binary data as hex:..; every
// other type (expandable and multi strings, 64-bit numbers, ...) and a string that a quoted
// text would not give back byte for byte as hex(N): with its raw bytes, so that a restore
// gives back the same type and data: what the writer writes, the reader reads back the same.
// The reader takes what this writer and the registry editor write (UTF-16LE with BOM, UTF-8
// with BOM, or 8-bit text; REGEDIT4 headers; continued hex lines; comments; key and value
// deletions) and refuses, with its line, a key or value name that holds a NUL character,
// which the registry cannot hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vr::options {

inline constexpr std::u16string_view kRegFileHeader = u"Windows Registry Editor Version 5.00";

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, PerformanceData, CurrentConfig, DynData, Unknown };

// Registry value types as the registry numbers them.
inline constexpr uint32_t kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4,
                          kRegMultiSz = 7, kRegQword = 11;

// "HKEY_CURRENT_USER" and the like; empty for Unknown.
std::u16string RootName(RegRoot root);
// The long names and the short ones (HKCU, HKLM, HKCR, HKU, HKCC), ASCII case-insensitive.
std::optional<RegRoot> RootFromName(std::u16string_view name);

// Every backslash doubled; nothing else changes.
std::u16string RegEscape(std::u16string_view text);
// A quoted name or string as written to the file: backslash and double quote escaped, CR and
// LF written as \r and \n.
std::u16string RegQuote(std::u16string_view text);
// False for a key name that no key line can hold: one with a line break or a NUL character.
bool RegKeyNameWritable(std::u16string_view name);

struct RegValueData {
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;  // raw bytes as the registry keeps them (strings UTF-16LE with their terminator)
};

// Helpers for building raw values.
RegValueData RegStringValue(std::u16string_view text, uint32_t type = kRegSz);
RegValueData RegDwordValue(uint32_t number);
RegValueData RegQwordValue(uint64_t number);
RegValueData RegMultiStringValue(const std::vector<std::u16string>& items);
RegValueData RegBinaryValue(std::vector<uint8_t> bytes);

// The data part of a value line (after "=").
std::u16string FormatRegData(const RegValueData& value);
// One whole value line (without the line end); an empty name is the default value "@".
std::u16string FormatRegValueLine(std::u16string_view name, const RegValueData& value);

// Builds the file text line by line.
class RegFileWriter {
 public:
  RegFileWriter();
  // An empty line and the key line "[ROOT\path]"; path begins with "\".
  void BeginKey(RegRoot root, std::u16string_view path);
  // An empty line and the line that deletes the key: "[-ROOT\path]".
  void DeleteKey(RegRoot root, std::u16string_view path);
  void AddValue(std::u16string_view name, const RegValueData& value);
  // The line that deletes a value: "name"=-.
  void DeleteValue(std::u16string_view name);
  const std::u16string& Text() const { return text_; }
  // The file's bytes: UTF-16LE with byte-order mark.
  std::string Bytes() const;

 private:
  void KeyLine(std::u16string_view opening, RegRoot root, std::u16string_view path);
  std::u16string text_;
};

struct RegFileValue {
  std::u16string name;  // empty for the default value
  bool remove = false;  // "name"=-
  RegValueData value;
};

struct RegFileKey {
  RegRoot root = RegRoot::Unknown;
  std::u16string path;  // below the root, without a leading backslash
  bool remove = false;  // [-ROOT\path]
  std::vector<RegFileValue> values;
};

struct RegFileError {
  size_t line = 0;  // 1-based
  std::u16string message;
};

struct RegFile {
  bool headerOk = false;
  std::vector<RegFileKey> keys;
  std::vector<RegFileError> errors;
  bool ok() const { return headerOk && errors.empty(); }
};

// Decodes the file's bytes: UTF-16LE with BOM, UTF-8 with BOM, otherwise the system's 8-bit code page.
std::u16string DecodeRegFileBytes(std::string_view bytes);
RegFile ParseRegText(std::u16string_view text);
inline RegFile ParseRegFileBytes(std::string_view bytes) { return ParseRegText(DecodeRegFileBytes(bytes)); }

}  // namespace vr::options
