#include "acme/json.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/number_text.hpp"
#include "platform/strings.hpp"

namespace vr::json {

std::string JSONNullText = "null";
bool JSONCountItemsArrays = false;
bool JSONStoreEmptyArrays = true;
char JSONDateTimeSeparator = 'T';

namespace {

// Deeper nesting than this is refused rather than recursed into: a hostile
// text must not exhaust the stack.
constexpr int kMaxDepth = 512;

}  // namespace

// ---------------------------------------------------------------- ordinals and fields

int32_t GetOrdinalValue(const TypeInfo* type, const void* p) {
  switch (type->Size) {
    case 1: return type->Signed ? *static_cast<const int8_t*>(p) : *static_cast<const uint8_t*>(p);
    case 2: return type->Signed ? *static_cast<const int16_t*>(p) : *static_cast<const uint16_t*>(p);
    case 4: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
  throw ETypeInfo("Unknown ordinal type " + type->Name);
}

void SetOrdinalValue(const TypeInfo* type, void* p, int32_t v) {
  switch (type->Size) {
    case 1: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v); return;
    case 2: *static_cast<uint16_t*>(p) = static_cast<uint16_t>(v); return;
    case 4: std::memcpy(p, &v, 4); return;
  }
  throw ETypeInfo("Unknown ordinal type " + type->Name);
}

int FindRecordField(const TypeInfo* record, std::string_view name) {
  for (size_t i = 0; i < record->Fields.size(); ++i) {
    const FieldInfo& f = record->Fields[i];
    if (SameTextAscii(f.Name, name) || (!f.Alias.empty() && SameTextAscii(f.Alias, name))) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- builder

TJSONBuilder::TJSONBuilder()
    : nullText_(JSONNullText),
      countItems_(JSONCountItemsArrays),
      storeEmptyArrays_(JSONStoreEmptyArrays),
      dateTimeSeparator_(JSONDateTimeSeparator) {}

void TJSONBuilder::Reserve(size_t extra) {
  const size_t need = length_ + extra;
  if (need <= buffer_.size()) return;
  size_t cap = buffer_.size() * 3 / 2;
  if (cap < need) cap = need * 2;
  buffer_.resize(cap);
}

void TJSONBuilder::Append(std::string_view str) {
  if (str.empty()) return;
  Reserve(str.size());
  std::memcpy(&buffer_[length_], str.data(), str.size());
  length_ += str.size();
}

void TJSONBuilder::Append(int32_t value) { Append(std::to_string(value)); }

void TJSONBuilder::AppendQuoted(std::string_view s) {
  Reserve(s.size() + 2);
  buffer_[length_++] = '"';
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char* esc = nullptr;
    switch (s[i]) {
      case '\t': esc = "\\t"; break;
      case '\n': esc = "\\n"; break;
      case '\r': esc = "\\r"; break;
      case '"': esc = "\\\""; break;
      case '\\': esc = "\\\\"; break;
      default: continue;
    }
    Append(s.substr(start, i - start));
    Append(esc);
    start = i + 1;
  }
  Append(s.substr(start));
  Append("\"");
}

void TJSONBuilder::AppendString(std::string_view utf8, bool nullable) {
  if (nullable && utf8.empty())
    Append(nullText_);
  else
    AppendQuoted(utf8);
}

void TJSONBuilder::AppendString(std::u16string_view str, bool nullable) { AppendString(Utf16ToUtf8(str), nullable); }

bool TJSONBuilder::BeginArray(int32_t count) {
  if (count <= 0) {
    Append("[]");
    return false;
  }
  Append("{\"count\":");
  Append(count);
  Append(",\"items\":[");
  return true;
}

void TJSONBuilder::EndArray() { Append("]}"); }

bool TJSONBuilder::IsStored(const void* p, const TypeInfo* type) const {
  if (type->DontStore) return false;
  switch (type->Kind) {
    case TypeKind::Enumeration: return GetOrdinalValue(type, p) != 0;
    case TypeKind::String8: return !static_cast<const std::string*>(p)->empty() || !nullText_.empty();
    case TypeKind::String16: return !static_cast<const std::u16string*>(p)->empty() || !nullText_.empty();
    case TypeKind::DateTime: return static_cast<const TDateTime*>(p)->Value >= 1.0;
    case TypeKind::Record: return type->Stored ? type->Stored(p) : true;
    case TypeKind::ByteArray:
      return storeEmptyArrays_ || !static_cast<const std::vector<uint8_t>*>(p)->empty();
    case TypeKind::DynArray: return storeEmptyArrays_ || type->Length(p) > 0;
    default: return true;
  }
}

void TJSONBuilder::AppendFields(const void* record, const TypeInfo* type) {
  Append("{");
  bool first = true;
  for (const FieldInfo& f : type->Fields) {
    const void* p = static_cast<const char*>(record) + f.Offset;
    if (!IsStored(p, f.Type)) continue;
    if (!first) Append(",");
    first = false;
    Append("\"");
    Append(f.WrittenName());
    Append("\":");
    AppendValue(p, f.Type);
  }
  Append("}");
}

void TJSONBuilder::AppendValue(const void* p, const TypeInfo* type) {
  if (!p) {
    Append("null");
    return;
  }
  switch (type->Kind) {
    case TypeKind::Boolean: Append(*static_cast<const bool*>(p) ? "true" : "false"); return;
    case TypeKind::Enumeration: {
      int32_t ord = GetOrdinalValue(type, p);
      if (ord >= 0 && static_cast<size_t>(ord) < type->EnumNames.size())
        AppendQuoted(type->EnumNames[ord]);
      else
        AppendQuoted(std::to_string(ord));
      return;
    }
    case TypeKind::Integer: {
      int32_t v = 0;
      switch (type->Size) {
        case 1: v = type->Signed ? *static_cast<const int8_t*>(p) : *static_cast<const uint8_t*>(p); break;
        case 2: v = type->Signed ? *static_cast<const int16_t*>(p) : *static_cast<const uint16_t*>(p); break;
        default: std::memcpy(&v, p, 4); break;
      }
      Append(v);
      return;
    }
    case TypeKind::Int64: Append(std::to_string(*static_cast<const int64_t*>(p))); return;
    case TypeKind::UInt64: Append(std::to_string(*static_cast<const uint64_t*>(p))); return;
    case TypeKind::Float: {
      double v = type->Size == 4 ? *static_cast<const float*>(p)
               : type->Size == 8 ? *static_cast<const double*>(p)
                                 : static_cast<double>(*static_cast<const long double*>(p));
      Append(FormatFloat(v));
      return;
    }
    case TypeKind::Date: {
      double v = static_cast<const TDate*>(p)->Value;
      if (v < 1) Append("null"); else AppendQuoted(FormatDate(v));
      return;
    }
    case TypeKind::Time: AppendQuoted(FormatTime(static_cast<const TTime*>(p)->Value)); return;
    case TypeKind::DateTime: {
      double v = static_cast<const TDateTime*>(p)->Value;
      if (v < 1)
        Append("null");
      else
        AppendQuoted(FormatDate(v) + dateTimeSeparator_ + FormatTime(v));
      return;
    }
    case TypeKind::String8: AppendString(*static_cast<const std::string*>(p), true); return;
    case TypeKind::String16: AppendString(std::u16string_view(*static_cast<const std::u16string*>(p)), true); return;
    case TypeKind::Char16: {
      char16_t c = *static_cast<const char16_t*>(p);
      if (c == 0) Append("null"); else AppendQuoted(Utf16ToUtf8(std::u16string_view(&c, 1)));
      return;
    }
    case TypeKind::RawValue: Append(static_cast<const TJSONRawValue*>(p)->Text); return;
    case TypeKind::NullBoolean: {
      auto v = static_cast<const TNullBoolean*>(p)->Value;
      Append(v == 0 ? "null" : v == 2 ? "true" : "false");
      return;
    }
    case TypeKind::Record: AppendFields(p, type); return;
    case TypeKind::FixedArray: {
      Append("[");
      for (size_t i = 0; i < type->Count; ++i) {
        if (i) Append(",");
        AppendValue(static_cast<const char*>(p) + i * type->ElementSize, type->Element);
      }
      Append("]");
      return;
    }
    case TypeKind::ByteArray: {
      auto& b = *static_cast<const std::vector<uint8_t>*>(p);
      if (b.empty()) Append("null"); else AppendQuoted(Base64Encode(b));
      return;
    }
    case TypeKind::DynArray: {
      size_t n = type->Length(p);
      if (n == 0) {
        Append("[]");
        return;
      }
      if (countItems_) {
        Append("{\"count\":");
        Append(std::to_string(n));
        Append(",\"items\":");
      }
      Append("[");
      for (size_t i = 0; i < n; ++i) {
        if (i) Append(",");
        AppendValue(type->At(const_cast<void*>(p), i), type->Element);
      }
      Append("]");
      if (countItems_) Append("}");
      return;
    }
  }
  AppendQuoted(type->Name);
}

std::string JSON::buildJSON(const TypeInfo* type, const void* instance) {
  TJSONBuilder b;
  b.AppendValue(instance, type);
  return b.ToString();
}

// ---------------------------------------------------------------- parser

TJSONParser::TJSONParser(std::string_view text) : text_(text) {}

void TJSONParser::Enter() {
  if (++depth_ > kMaxDepth) {
    depth_ = 0;
    throw EJSONError("JSON nesting too deep");
  }
}

char TJSONParser::NextChar() {
  if (pos_ >= text_.size()) throw EJSONError("End of JSON stream");
  return text_[pos_];
}

char TJSONParser::ReadChar() {
  char c = NextChar();
  ++pos_;
  return c;
}

bool TJSONParser::Skip(char ch) {
  if (pos_ < text_.size() && text_[pos_] == ch) {
    ++pos_;
    return true;
  }
  return false;
}

void TJSONParser::Expected(char ch) {
  size_t end = pos_ < text_.size() ? pos_ + 1 : text_.size();
  throw EJSONError(std::string("Expected char \"") + ch + "\" not found in \"" + std::string(text_.substr(0, end)) + "\"");
}

void TJSONParser::Drop(char ch) {
  if (NextChar() != ch) Expected(ch);
  ++pos_;
}

void TJSONParser::Blanks() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') return;
    ++pos_;
  }
}

bool TJSONParser::SkipStr(std::string_view str) {
  if (text_.substr(pos_, str.size()) == str) {
    pos_ += str.size();
    return true;
  }
  return false;
}

void TJSONParser::DropKey(std::string_view key) {
  std::string k = GetKey();
  if (k != key) throw EJSONError("expected key \"" + std::string(key) + "\" not found");
}

std::string TJSONParser::GetKey() {
  std::string k = GetString();
  Drop(':');
  return k;
}

std::string TJSONParser::GetString() {
  Blanks();
  if (SkipStr("null")) return {};
  Drop('"');
  size_t start = pos_;
  bool escaped = false;
  for (;;) {
    char c = ReadChar();
    if (c == '"') break;
    if (c == '\\') {
      ReadChar();
      escaped = true;
    }
  }
  std::string_view raw = text_.substr(start, pos_ - 1 - start);
  if (!escaped) {
    if (IsValidUtf8(raw)) return std::string(raw);
    return Utf16ToUtf8(Utf8ToUtf16(raw));  // ill-formed bytes become U+FFFD, as on the escaped path
  }
  std::u16string w = Utf8ToUtf16(raw), out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char16_t c = w[i];
    if (c != u'\\' || i + 1 >= w.size()) {
      out += c;
      continue;
    }
    char16_t e = w[++i];
    switch (e) {
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      case u'b': out += u'\b'; break;
      case u'f': out += u'\f'; break;
      case u'u': {
        std::u16string hex = w.substr(i + 1, 4);
        std::string h = Utf16ToUtf8(hex);
        uint32_t v = 0;
        bool ok = h.size() == 4;
        for (char d : h) {
          int x = (d >= '0' && d <= '9') ? d - '0' : (d >= 'a' && d <= 'f') ? d - 'a' + 10 : (d >= 'A' && d <= 'F') ? d - 'A' + 10 : -1;
          if (x < 0) ok = false;
          v = v * 16 + static_cast<uint32_t>(x < 0 ? 0 : x);
        }
        if (!ok) ThrowConvertError("$" + h, "integer value");
        out += static_cast<char16_t>(v);
        i += 4;
        break;
      }
      default: out += e; break;
    }
  }
  return Utf16ToUtf8(out);
}

char16_t TJSONParser::GetChar() {
  std::u16string s = Utf8ToUtf16(GetString());
  return s.empty() ? 0 : s[0];
}

std::string TJSONParser::GetNumber() {
  Blanks();
  if (pos_ < text_.size() && text_[pos_] == '"') {
    std::string s = GetString();
    return s.empty() ? "0" : s;
  }
  size_t start = pos_;
  auto digits = [&] {
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
  };
  auto part = [&] {
    if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
    digits();
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      digits();
    }
  };
  part();
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    part();
  }
  return std::string(text_.substr(start, pos_ - start));
}

int32_t TJSONParser::GetInteger() {
  Blanks();
  if (SkipStr("null")) return 0;
  return StrToInt(GetNumber());
}

int64_t TJSONParser::GetInt64() { return StrToInt64(GetNumber()); }

bool TJSONParser::GetBoolean() {
  Blanks();
  if (SkipStr("true") || SkipStr("\"true\"")) return true;
  if (SkipStr("false") || SkipStr("null") || SkipStr("\"false\"")) return false;
  return GetInteger() != 0;
}

double TJSONParser::GetFloat() { return StrToFloat(GetNumber()); }

void TJSONParser::GetNullBoolean(TNullBoolean& value) {
  Blanks();
  if (SkipStr("null"))
    value.Clear();
  else
    value = TNullBoolean(GetBoolean());
}

double TJSONParser::GetDateTime() {
  Blanks();
  if (SkipStr("null") || SkipStr("\"\"")) return 0;
  if (pos_ < text_.size() && text_[pos_] != '"') return UnixToLocalDateTime(GetInt64());
  std::string s = GetString();
  int64_t unix = 0;
  if (!s.empty() && TryStrToInt64(s, unix) && AllDigits(s[0] == '-' || s[0] == '+' ? s.substr(1) : s))
    return unix > 0 ? UnixToLocalDateTime(unix) : 0;
  return ParseDateText(s);
}

bool TJSONParser::BeginObject() {
  Blanks();
  if (SkipStr("null")) return false;
  if (!Skip('{')) return false;
  Blanks();
  return !Skip('}');
}

bool TJSONParser::EndObject() {
  Blanks();
  if (Skip(',')) return false;
  Drop('}');
  return true;
}

bool TJSONParser::BeginArray() {
  Blanks();
  if (!Skip('[')) return false;
  Blanks();
  return !Skip(']');
}

bool TJSONParser::EndArray() {
  Blanks();
  if (Skip(',')) return false;
  Drop(']');
  return true;
}

bool TJSONParser::OpenArray(int32_t& count) {
  count = -1;
  Blanks();
  if (SkipStr("null") || SkipStr("false")) {
    count = 0;
    return false;
  }
  if (Skip('[')) {
    Blanks();
    return !Skip(']');
  }
  if (SkipStr("{\"count\":")) {
    count = GetInteger();
    if (count < 0) count = 0;
    Drop(',');
    DropKey("items");
    Drop('[');
    Blanks();
    if (Skip(']')) {
      Blanks();
      Drop('}');
      return false;
    }
    return true;
  }
  return false;
}

void TJSONParser::CloseArray(int32_t count) {
  // EndArray has consumed the "]"; the count form closes with "}".
  if (count >= 0) {
    Blanks();
    Drop('}');
  }
}

std::string TJSONParser::GetValue() {
  Blanks();
  if (pos_ >= text_.size()) return GetNumber();
  switch (text_[pos_]) {
    case '"': return GetString();
    case 'n':
      if (SkipStr("null")) return {};
      break;
    case 't':
      if (SkipStr("true")) return "1";
      break;
    case 'f':
      if (SkipStr("false")) return "0";
      break;
    case '[': {
      Enter();
      std::string r;
      if (BeginArray()) {
        r = "[";
        bool first = true;
        do {
          if (!first) r += ",";
          first = false;
          r += GetValue();
        } while (!EndArray());
        r += "]";
      }
      Leave();
      return r;
    }
    case '{': {
      Enter();
      std::string r;
      if (BeginObject()) {
        r = "{";
        bool first = true;
        do {
          if (!first) r += ",";
          first = false;
          std::string k = GetKey();
          r += k + "=" + GetValue();
        } while (!EndObject());
        r += "}";
      }
      Leave();
      return r;
    }
  }
  return GetNumber();
}

void TJSONParser::ParseRecord(void* record, const TypeInfo* type) {
  if (!BeginObject()) return;
  Enter();
  do {
    std::string key = GetKey();
    int i = FindRecordField(type, key);
    if (i >= 0) {
      const FieldInfo& f = type->Fields[i];
      ParseType(static_cast<char*>(record) + f.Offset, f.Type);
    } else {
      GetValue();
    }
  } while (!EndObject());
  Leave();
}

void TJSONParser::ParseDynArray(void* array, const TypeInfo* type) {
  int32_t count;
  if (!OpenArray(count)) {
    if (count < 0) {
      // Not an array at all: nothing is consumed and the next structural check fails.
    }
    type->SetLength(array, 0);
    return;
  }
  Enter();
  size_t n = 0;
  if (count > 0) {
    // A peer's count never sizes memory beyond what the text can hold: each element takes a byte at least.
    size_t cap = text_.size() - pos_;
    type->SetLength(array, std::min<size_t>(static_cast<size_t>(count), cap));
  } else {
    type->SetLength(array, 0);
  }
  do {
    if (n >= type->Length(array)) type->SetLength(array, n + 1);
    ParseType(type->At(array, n), type->Element);
    ++n;
  } while (!EndArray());
  CloseArray(count);
  Leave();
}

void TJSONParser::ParseFixedArray(void* array, const TypeInfo* type) {
  if (!BeginArray()) return;
  Enter();
  size_t n = 0;
  do {
    if (n < type->Count)
      ParseType(static_cast<char*>(array) + n * type->ElementSize, type->Element);
    else
      GetValue();
    ++n;
  } while (!EndArray());
  Leave();
}

void TJSONParser::ParseBytes(std::vector<uint8_t>& bytes) {
  Blanks();
  if (SkipStr("null")) {
    bytes.clear();
    return;
  }
  Drop('"');
  std::string text;
  for (;;) {
    char c = ReadChar();
    if (c == '"') break;
    if (c == '\\') {
      if (ReadChar() != 'n') throw Exception("Unexpected \\ in Base64 string");
      text += "\r\n";
    } else {
      text += c;
    }
  }
  bytes = Base64Decode(text);
}

void TJSONParser::ParseType(void* p, const TypeInfo* type) {
  switch (type->Kind) {
    case TypeKind::Boolean: *static_cast<bool*>(p) = GetBoolean(); return;
    case TypeKind::Enumeration: {
      std::string name = GetString();
      for (size_t i = 0; i < type->EnumNames.size(); ++i)
        if (SameTextAscii(type->EnumNames[i], name)) {
          SetOrdinalValue(type, p, static_cast<int32_t>(i));
          break;
        }
      return;
    }
    case TypeKind::Integer: SetOrdinalValue(type, p, GetInteger()); return;
    case TypeKind::Int64: *static_cast<int64_t*>(p) = GetInt64(); return;
    case TypeKind::UInt64: *static_cast<uint64_t*>(p) = StrToUInt64(GetNumber()); return;
    case TypeKind::Float: {
      double v = GetFloat();
      if (type->Size == 4) *static_cast<float*>(p) = static_cast<float>(v);
      else if (type->Size == 8) *static_cast<double*>(p) = v;
      else *static_cast<long double*>(p) = v;
      return;
    }
    case TypeKind::Date: static_cast<TDate*>(p)->Value = std::trunc(GetDateTime()); return;
    case TypeKind::Time: {
      double v = GetDateTime();
      static_cast<TTime*>(p)->Value = v - std::trunc(v);
      return;
    }
    case TypeKind::DateTime: static_cast<TDateTime*>(p)->Value = GetDateTime(); return;
    case TypeKind::String8: *static_cast<std::string*>(p) = GetValue(); return;
    case TypeKind::String16: *static_cast<std::u16string*>(p) = Utf8ToUtf16(GetValue()); return;
    case TypeKind::Char16: *static_cast<char16_t*>(p) = GetChar(); return;
    case TypeKind::RawValue: {
      size_t start = pos_;
      GetValue();
      static_cast<TJSONRawValue*>(p)->Text = std::string(text_.substr(start, pos_ - start));
      return;
    }
    case TypeKind::NullBoolean: GetNullBoolean(*static_cast<TNullBoolean*>(p)); return;
    case TypeKind::Record: ParseRecord(p, type); return;
    case TypeKind::FixedArray: ParseFixedArray(p, type); return;
    case TypeKind::ByteArray: ParseBytes(*static_cast<std::vector<uint8_t>*>(p)); return;
    case TypeKind::DynArray: ParseDynArray(p, type); return;
  }
  throw Exception("Unsupported type");
}

}  // namespace vr::json
