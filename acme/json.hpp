// The type-driven JSON mapping: writes a described value as compact UTF-8 JSON
// in one pass and reads JSON text back into such a value in one forward pass,
// without a document tree.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "acme/base64.hpp"      // byte arrays are written as Base64
#include "acme/json_dates.hpp"  // and dates as date texts
#include "acme/json_rtti.hpp"
#include "platform/exceptions.hpp"

namespace vr::json {

VR_EXCEPTION_CLASS(EJSONError, Exception);
VR_EXCEPTION_CLASS(EInOutError, Exception);

// Process-wide settings, set at start. A builder copies them when it is made,
// so a writer never sees a setting change half-way.
extern std::string JSONNullText;         // "null"
extern bool JSONCountItemsArrays;        // false: [..] rather than {"count":N,"items":[..]}
extern bool JSONStoreEmptyArrays;        // true
extern char JSONDateTimeSeparator;       // 'T'

// Number and date formatting of the mapping, independent of the user's locale. A
// locale's other settings (month and day names, currency format) play no part here.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char TimeSeparator = ':';
  char DateSeparator = '/';
};
extern TFormatSettings JSONFormatSettings;

// One level of the values being written: a record or an object whose members are
// being written, linked in for as long as they are.
struct TBuildChain {
  TBuildFieldMethod Build = nullptr;  // the type's JSONBuildField hook
  const void* Self = nullptr;         // passed to the hook
  const void* Sender = nullptr;       // the object being written; none for a record
  const TypeInfo* SenderClass = nullptr;
  std::string_view Member;            // the member being written
  TBuildChain* Next = nullptr;        // the enclosing level
  std::u16string Path() const;        // the member's name followed by "."
};

// One level of the values being read.
struct TParseChain {
  TParseFieldMethod Parse = nullptr;  // the type's JSONParseField hook
  void* Self = nullptr;
  std::string_view Member;            // the member just read as a key
  TParseChain* Next = nullptr;
  std::u16string Path() const;
};

// For messages: from the outermost level inwards, each object level's class name and
// ".", then the level's path.
std::u16string ChainPath(const TBuildChain* top);

class TJSONBuilder {
 public:
  TJSONBuilder();
  void Append(std::string_view str) {
    if (str.empty()) return;
    Reserve(str.size());
    std::memcpy(&buffer_[length_], str.data(), str.size());
    length_ += str.size();
  }
  void Append(int32_t value);
  void AppendString(std::string_view utf8, bool nullable);
  void AppendString(std::u16string_view str, bool nullable);
  // A string list as a JSON array; no list or no item: "[]".
  void AppendStrings(const TStringList* list);
  // An object as its class; no object: "null".
  void AppendObject(const void* obj, const TypeInfo* cls);
  template <class T>
  void AppendObject(const T* obj) {
    AppendObject(obj, TypeOf<T>());
  }
  bool BeginArray(int32_t count);
  void EndArray();
  void AppendValue(const void* instance, const TypeInfo* type);
  std::string ToString() const { return buffer_.substr(0, length_); }

 private:
  void AppendFields(const void* instance, const TypeInfo* type);
  bool IsStored(const void* p, const TypeInfo* type) const;
  bool CallFieldHook(std::string_view name);
  void AppendQuoted(std::string_view utf8);
  void AppendFloat(double v);
  std::string TimeText(double v) const;
  void Reserve(size_t extra) {
    if (length_ + extra > buffer_.size()) Grow(length_ + extra);
  }
  void Grow(size_t need);

  std::string buffer_;  // its size is the capacity
  size_t length_ = 0;
  TBuildChain* build_ = nullptr;  // FBuild: the innermost level
  std::string nullText_;
  bool countItems_;
  bool storeEmptyArrays_;
  char dateTimeSeparator_;
  TFormatSettings format_;
};

class TJSONParser {
 public:
  explicit TJSONParser(std::string_view text);

  void ParseType(void* instance, const TypeInfo* type);
  // Reads the next value into an object as its class; no object: the value is read and dropped.
  void ParseObject(void* obj, const TypeInfo* cls);
  template <class T>
  void ParseObject(T* obj) {
    ParseObject(obj, TypeOf<T>());
  }

  // Low-level reading.
  char NextChar() {
    if (pos_ >= text_.size()) EndOfStream();
    return text_[pos_];
  }
  char ReadChar() {
    const char c = NextChar();
    ++pos_;
    return c;
  }
  bool Skip(char ch) {
    if (pos_ >= text_.size() || text_[pos_] != ch) return false;
    ++pos_;
    return true;
  }
  void Drop(char ch) {
    if (NextChar() != ch) Expected(ch);
    ++pos_;
  }
  void Blanks() {
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c != '\t' && c != '\n' && c != '\r' && c != ' ') return;
    }
  }
  bool SkipStr(std::string_view str);
  void DropKey(std::string_view key);
  std::string GetKey();
  bool Eof() const { return pos_ >= text_.size(); }
  size_t Position() const { return pos_; }

  // Value reading.
  std::string GetValue();
  std::string GetString();
  char16_t GetChar();
  std::string GetNumber();
  int32_t GetInteger();
  int64_t GetInt64();
  bool GetBoolean();
  double GetFloat();
  TCurrency GetCurrency();
  // Adds the array's strings to the list (an object element adds its first key).
  void GetStrings(TStringList& list);
  void GetNullBoolean(TNullBoolean& value);
  double GetDateTime();
  bool BeginObject();
  bool EndObject() {
    Blanks();
    if (Skip(',')) return false;
    Drop('}');
    return true;
  }
  bool BeginArray();
  bool EndArray() {
    Blanks();
    if (Skip(',')) return false;
    Drop(']');
    return true;
  }
  bool OpenArray(int32_t& count);
  void CloseArray(int32_t count);

 private:
  void ParseRecord(void* record, const TypeInfo* type);
  bool CallFieldHook(std::string_view name);
  double ToFloat(const std::string& text) const;
  void ParseDynArray(void* array, const TypeInfo* type);
  void ParseFixedArray(void* array, const TypeInfo* type);
  void ParseBytes(std::vector<uint8_t>& bytes);
  [[noreturn]] void Expected(char ch);
  [[noreturn]] void EndOfStream();
  [[noreturn]] void TooDeep();
  void Enter() {
    if (++depth_ > kMaxDepth) TooDeep();
  }
  // Deeper nesting than this is refused rather than recursed into: a hostile
  // text must not exhaust the stack.
  static constexpr int kMaxDepth = 512;
  void Leave() { --depth_; }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  TParseChain* parse_ = nullptr;  // FParse: the innermost level
  char decimalSeparator_;
};

class JSON {
 public:
  static std::string buildJSON(const TypeInfo* type, const void* instance);
  // Whole files as bytes (json_file.cpp): a missing file reads as empty; EInOutError when
  // a file cannot be written.
  static std::string LoadFromFile(const std::u16string& fileName);
  static void SaveToFile(const std::u16string& fileName, std::string_view str);
};

template <class T>
std::string ToJSON(const T& value) {
  return JSON::buildJSON(TypeOf<T>(), &value);
}

// Reads into `value` as it stands: members absent from the text keep their values.
template <class T>
void FromJSON(std::string_view text, T& value) {
  TJSONParser p(text);
  p.ParseType(&value, TypeOf<T>());
}

}  // namespace vr::json
