// The type-driven JSON mapping: writes a described value as compact UTF-8 JSON
// in one pass and reads JSON text back into such a value in one forward pass,
// without a document tree.
#pragma once

#include <cstdint>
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

class TJSONBuilder {
 public:
  TJSONBuilder();
  void Append(std::string_view str);
  void Append(int32_t value);
  void AppendString(std::string_view utf8, bool nullable);
  void AppendString(std::u16string_view str, bool nullable);
  bool BeginArray(int32_t count);
  void EndArray();
  void AppendValue(const void* instance, const TypeInfo* type);
  std::string ToString() const { return buffer_.substr(0, length_); }

 private:
  void AppendFields(const void* record, const TypeInfo* type);
  bool IsStored(const void* p, const TypeInfo* type) const;
  void AppendQuoted(std::string_view utf8);
  void Reserve(size_t extra);

  std::string buffer_;  // its size is the capacity
  size_t length_ = 0;
  std::string nullText_;
  bool countItems_;
  bool storeEmptyArrays_;
  char dateTimeSeparator_;
};

class TJSONParser {
 public:
  explicit TJSONParser(std::string_view text);

  void ParseType(void* instance, const TypeInfo* type);

  // Low-level reading.
  char NextChar();
  char ReadChar();
  bool Skip(char ch);
  void Drop(char ch);
  void Blanks();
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
  void GetNullBoolean(TNullBoolean& value);
  double GetDateTime();
  bool BeginObject();
  bool EndObject();
  bool BeginArray();
  bool EndArray();
  bool OpenArray(int32_t& count);
  void CloseArray(int32_t count);

 private:
  void ParseRecord(void* record, const TypeInfo* type);
  void ParseDynArray(void* array, const TypeInfo* type);
  void ParseFixedArray(void* array, const TypeInfo* type);
  void ParseBytes(std::vector<uint8_t>& bytes);
  [[noreturn]] void Expected(char ch);
  void Enter();
  void Leave() { --depth_; }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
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
