/*
 * Writes C++ values as JSON text and reads JSON text back into them, driven by TypeInfo tables
 * that give a type's kind, size and field offsets. Writing recurses through AppendValue, which
 * hands records to AppendFields and objects to AppendObject; reading mirrors this with ParseType,
 * ParseRecord and ParseObject. Both directions keep a chain of levels on the stack, one for each
 * record or class whose fields are being handled, from which field hooks get a member's path and
 * the builder detects circular references. A builder copies the JSON globals when it is
 * constructed, so they must be set before that. CompleteClass must have filled a class's field
 * list before its fields are written or read.
 */
#include "acme/json.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/number_text.hpp"
#include "platform/strings.hpp"

namespace vr::json {

// These are defaults, not live settings: a builder takes its own copy of all five at construction,
// and a change afterwards affects later builders. The parser copies the decimal separator alone.
std::string JSONNullText = "null";
bool JSONCountItemsArrays = false;
bool JSONStoreEmptyArrays = true;
char JSONDateTimeSeparator = 'T';
TFormatSettings JSONFormatSettings;

namespace {

// Polymorphic classes by their C++ type, so that an object is written as its own class.
std::mutex gClassesLock;
// The map is a function-local static, so it is constructed on first use, even when a class
// registers itself during static initialization. Callers hold gClassesLock while they use the
// returned reference.
std::unordered_map<std::type_index, const TypeInfo*>& Classes() {
  static std::unordered_map<std::type_index, const TypeInfo*> classes;
  return classes;
}

// Links a level into a chain for as long as its members are written or read.
template <class Level>
struct ChainLink {
  Level*& top;
  Level level;
  // The constructor makes this level the innermost one and the destructor puts the previous one
  // back, also when an exception unwinds. Links must therefore end in reverse order of creation,
  // which scoped locals guarantee.
  ChainLink(Level*& t, Level l) : top(t), level(l) {
    level.Next = top;
    top = &level;
  }
  ~ChainLink() { top = level.Next; }
  // The chain holds the address of the level inside this object, so a copy would leave the chain
  // pointing at the wrong level.
  ChainLink(const ChainLink&) = delete;
  ChainLink& operator=(const ChainLink&) = delete;
};

// A record passes a null sender. Such a level takes no part in the circular reference test and
// adds no type name to ChainPath.
TBuildChain BuildLevel(const TypeInfo* type, const void* self, const void* sender) {
  TBuildChain l;
  l.Build = type->BuildField;
  l.Self = self;
  l.Sender = sender;
  l.SenderClass = type;
  return l;
}

TParseChain ParseLevel(const TypeInfo* type, void* self) {
  TParseChain l;
  l.Parse = type->ParseField;
  l.Self = self;
  return l;
}

bool HasHook(const TBuildChain& l) { return l.Build != nullptr; }
bool HasHook(const TParseChain& l) { return l.Parse != nullptr; }

// Whether any level of a chain has a field hook: when none has, the members of a level
// are not offered to hooks at all.
template <class Level>
bool AnyHook(const Level* l) {
  for (; l; l = l->Next)
    if (HasHook(*l)) return true;
  return false;
}

// Offers the innermost level's member name to the field hooks from the innermost level
// outwards: the innermost sees the name, each enclosing level its own path followed by
// the name. The first hook that returns true ends the walk.
template <class Level, class Call>
bool CallHooks(const Level* top, Call call) {
  // For a member "b" of a record that is itself member "a" of an outer level, the innermost hook
  // is offered "b" and the outer one "a.b". The path grows at levels without a hook too, so outer
  // hooks still see it whole.
  std::u16string path = Utf8ToUtf16(top->Member);
  for (const Level* at = top; at; at = at->Next) {
    if (at != top) path = at->Path() + path;
    if (HasHook(*at) && call(*at, path)) return true;
  }
  return false;
}

// An empty string of any kind is written as the null text.
bool IsEmptyString(const void* p, const TypeInfo* type) {
  // A short string is empty when its leading length byte is 0; a character pointer counts as empty
  // when it is null or points at a terminator.
  switch (type->Kind) {
    case TypeKind::String8: return static_cast<const std::string*>(p)->empty();
    case TypeKind::String16: return static_cast<const std::u16string*>(p)->empty();
    case TypeKind::RawValue: return static_cast<const TJSONRawValue*>(p)->Text.empty();
    case TypeKind::ShortString: return *static_cast<const uint8_t*>(p) == 0;
    case TypeKind::PChar: {
      const void* s = *static_cast<const void* const*>(p);
      if (!s) return true;
      return type->ElementSize == 1 ? *static_cast<const char*>(s) == 0 : *static_cast<const char16_t*>(s) == 0;
    }
    default: return false;
  }
}

// The object's own class, where it is a described subclass of the declared one.
const void* ActualObject(const void* obj, const TypeInfo*& cls) {
  // The class pointer is passed by reference and changes together with the returned address.
  // Callers must use the two as a pair, since field offsets of one class do not fit the address of
  // the other.
  return cls->Actual ? cls->Actual(obj, &cls) : obj;
}

// Four bytes are read whatever the set's type, so a set's storage has to be at least that large.
// The copy avoids any demand on alignment.
uint32_t SetBits(const void* p) {
  uint32_t bits;
  std::memcpy(&bits, p, sizeof bits);
  return bits;
}

int64_t RoundToInt64(double v, const std::string& text) {
  // In the default rounding mode a tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);
  // The condition is negated so that NaN, which fails both comparisons, is rejected as well. The
  // upper bound is exclusive because 2^63 is a double but no longer an int64_t, and converting it
  // would be undefined.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) ThrowConvertError(text, "floating point value");
  return static_cast<int64_t>(r);
}

}  // namespace

namespace detail {

// Registering a type again replaces its earlier entry.
void RegisterClassInfo(const std::type_info& type, const TypeInfo* info) {
  std::lock_guard<std::mutex> lock(gClassesLock);
  Classes()[std::type_index(type)] = info;
}

const TypeInfo* FindClassInfo(const std::type_info& type) {
  std::lock_guard<std::mutex> lock(gClassesLock);
  auto it = Classes().find(std::type_index(type));
  return it == Classes().end() ? nullptr : it->second;
}

// Builds the flat field list used for both writing and reading: the class's own fields first, then
// the parent's. The parent must have been completed already, because its list is copied as it
// stands. Calling this twice for one class would append its fields again.
void CompleteClass(TypeInfo& t) {
  // Each level lists its object references first, then its other fields.
  for (int refs = 1; refs >= 0; --refs)
    for (const FieldInfo& f : t.Fields)
      if ((f.Type && f.Type->Kind == TypeKind::Object) == (refs == 1))
        t.ClassFields.push_back(TClassFieldInfo{Utf8ToUtf16(f.WrittenName()), f.Offset, f.Type});
  if (t.Parent) {
    for (TClassFieldInfo info : t.Parent->ClassFields) {
      // The parent's offsets count from the parent's part of the object. With a parent part at 16,
      // its field at 8 is listed at 24.
      info.Offset += t.ParentOffset;
      t.ClassFields.push_back(std::move(info));
    }
    // A class inherits DontStore: once an ancestor sets it, a descendant cannot clear it.
    t.DontStore = t.DontStore || t.Parent->DontStore;
  }
}

}  // namespace detail

// ---------------------------------------------------------------- ordinals and fields

int32_t GetOrdinalValue(const TypeInfo* type, const void* p) {
  // One- and two-byte values are widened according to the type's signedness; a four-byte value is
  // taken over bit for bit.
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

// Narrow types keep the low bits: 300 stored in one byte becomes 44. Signedness does not matter
// here, because the stored bits are the same.
void SetOrdinalValue(const TypeInfo* type, void* p, int32_t v) {
  switch (type->Size) {
    case 1: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v); return;
    case 2: *static_cast<uint16_t*>(p) = static_cast<uint16_t>(v); return;
    case 4: std::memcpy(p, &v, 4); return;
  }
  throw ETypeInfo("Unknown ordinal type " + type->Name);
}

bool IsAlias(const FieldInfo& field, std::string_view name) {
  // The test for an empty alias keeps an empty name from matching each field that has none.
  return !field.Alias.empty() && SameTextAscii(field.Alias, name);
}

int FindRecordField(const TypeInfo* record, std::string_view name) {
  for (size_t i = 0; i < record->Fields.size(); ++i) {
    const FieldInfo& f = record->Fields[i];
    if (SameTextAscii(f.Name, name) || IsAlias(f, name)) return static_cast<int>(i);
  }
  return -1;
}

const TClassFieldInfos& GetClassFieldInfos(const TypeInfo* cls) { return cls->ClassFields; }

int FindFieldInfo(const TClassFieldInfos& infos, std::u16string_view name) {
  // Runs from the end of the list, where CompleteClass puts inherited fields. If a class and its
  // ancestor have fields with matching names, the ancestor's is the one found.
  for (size_t i = infos.size(); i-- > 0;)
    if (SameTextAscii(infos[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const MethodInfo* FindRecordMethod(const TypeInfo* record, std::string_view name) {
  for (const MethodInfo& m : record->Methods)
    if (SameTextAscii(m.Name, name)) return &m;
  return nullptr;
}

const MethodInfo* FindPublishedMethod(const TypeInfo* cls, std::string_view name) {
  // Starts at the most derived class, so a method there hides one of the same name in an ancestor.
  for (; cls; cls = cls->Parent)
    if (const MethodInfo* m = FindRecordMethod(cls, name)) return m;
  return nullptr;
}

// ---------------------------------------------------------------- chains

std::u16string TBuildChain::Path() const { return Utf8ToUtf16(Member) + u"."; }
std::u16string TParseChain::Path() const { return Utf8ToUtf16(Member) + u"."; }

// Builds the path for error messages by putting each outer level in front of the inner ones. A
// class TA whose member b is a record with a member c gives "TA.b.c.", including the final dot.
std::u16string ChainPath(const TBuildChain* top) {
  std::u16string path;
  for (const TBuildChain* l = top; l; l = l->Next) {
    std::u16string level = l->Member.empty() ? std::u16string() : l->Path();
    if (l->Sender) level = Utf8ToUtf16(l->SenderClass->Name) + u"." + level;
    path = level + path;
  }
  return path;
}

// ---------------------------------------------------------------- builder

TJSONBuilder::TJSONBuilder()
    : nullText_(JSONNullText),
      countItems_(JSONCountItemsArrays),
      storeEmptyArrays_(JSONStoreEmptyArrays),
      dateTimeSeparator_(JSONDateTimeSeparator),
      format_(JSONFormatSettings) {}

void TJSONBuilder::Grow(size_t need) {
  // Growing by half keeps repeated small appends cheap; a single large one gets double what it
  // needs. From 100 bytes, a need of 120 gives 150, and a need of 200 gives 400.
  size_t cap = buffer_.size() * 3 / 2;
  if (cap < need) cap = need * 2;
  buffer_.resize(cap);
}

void TJSONBuilder::Append(int32_t value) { Append(std::to_string(value)); }

void TJSONBuilder::AppendQuoted(std::string_view s) {
  // Reserves for the two quotes and text without escapes, which also makes the direct write of the
  // opening quote below valid.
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
    // Unescaped text is copied in whole runs: for a"b the run a goes out, then the escape, and the
    // run b follows after the loop.
    Append(s.substr(start, i - start));
    Append(esc);
    start = i + 1;
  }
  Append(s.substr(start));
  Append("\"");
}

void TJSONBuilder::AppendString(std::string_view utf8, bool nullable) {
  // The null text is written without quotes, so it reaches the output exactly as configured.
  if (nullable && utf8.empty())
    Append(nullText_);
  else
    AppendQuoted(utf8);
}

void TJSONBuilder::AppendString(std::u16string_view str, bool nullable) { AppendString(Utf16ToUtf8(str), nullable); }

std::string TJSONBuilder::TimeText(double v) const {
  std::string text = FormatTime(v);
  if (format_.TimeSeparator != ':') std::replace(text.begin(), text.end(), ':', format_.TimeSeparator);
  return text;
}

void TJSONBuilder::AppendFloat(double v) {
  std::string text = FormatFloat(v);
  if (format_.DecimalSeparator != '.') std::replace(text.begin(), text.end(), '.', format_.DecimalSeparator);
  Append(text);
}

void TJSONBuilder::AppendStrings(const TStringList* list) {
  if (!list || list->Items.empty()) {
    Append("[]");
    return;
  }
  // The empty list has been dealt with above, so BeginArray returns true here whenever counting is
  // on. The flag then selects the matching end, since the count form needs a closing brace as
  // well.
  const bool counted = countItems_ && BeginArray(static_cast<int32_t>(list->Items.size()));
  if (!counted) Append("[");
  for (size_t i = 0; i < list->Items.size(); ++i) {
    const TStringList::Item& item = list->Items[i];
    if (i) Append(",");
    // A string with an object attached becomes an object with one member, the string as its name:
    // {"text":{...}}. GetStrings accepts this form.
    if (item.Object) {
      Append("{");
      AppendString(item.Text, false);
      Append(":");
      AppendObject(item.Object, item.ObjectClass);
      Append("}");
    } else {
      AppendString(item.Text, false);
    }
  }
  if (counted) EndArray(); else Append("]");
}

void TJSONBuilder::AppendObject(const void* obj, const TypeInfo* cls) {
  if (!obj) {
    Append("null");
    return;
  }
  // Resolved before the kind is tested, so that a subclass is written with its own fields even
  // when the reference is declared as the base class.
  obj = ActualObject(obj, cls);
  if (cls->Kind == TypeKind::StringList)
    AppendStrings(static_cast<const TStringList*>(obj));
  else if (cls->Kind == TypeKind::Class)
    AppendFields(obj, cls);
  else
    AppendValue(obj, cls);
}

bool TJSONBuilder::CallFieldHook(std::string_view name) {
  // CallHooks starts its path from the innermost level's Member, so the name has to be set before
  // the walk.
  build_->Member = name;
  return CallHooks(build_, [this](const TBuildChain& l, const std::u16string& path) { return l.Build(l.Self, path, *this); });
}

bool TJSONBuilder::BeginArray(int32_t count) {
  // Returning false means the array is already complete as "[]" and EndArray must not be called;
  // after true the caller owes that call.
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

// Decides whether a record member is written at all. Reading leaves members that are absent from
// the text untouched, so a record that should come back equal has to start out with its default
// values.
bool TJSONBuilder::IsStored(const void* p, const TypeInfo* type) const {
  if (type->DontStore) return false;
  switch (type->Kind) {
    case TypeKind::String8:
    case TypeKind::String16:
    case TypeKind::ShortString:
    case TypeKind::RawValue:
    // An empty string is left out just when the configured null text is empty too, as there would
    // be nothing to put after the colon.
    case TypeKind::PChar: return !nullText_.empty() || !IsEmptyString(p, type);
    // The first value of an enumeration counts as its default and is left out, as is an empty set.
    case TypeKind::Enumeration: return GetOrdinalValue(type, p) != 0;
    case TypeKind::Set: return SetBits(p) != 0;
    case TypeKind::DateTime: return static_cast<const TDateTime*>(p)->Value >= 1.0;
    case TypeKind::Object: {
      const void* obj = type->Deref(p);
      if (!obj) return false;
      const TypeInfo* cls = type->Target();
      if (cls->DontStore) return false;
      obj = ActualObject(obj, cls);
      // The class may have changed in the line above, so DontStore is asked again, now of the
      // object's own class, unless that class decides by its Stored function.
      return cls->Stored ? cls->Stored(obj) : !cls->DontStore;
    }
    case TypeKind::Record:
    case TypeKind::Class: return type->Stored ? type->Stored(p) : true;
    case TypeKind::ByteArray:
      return storeEmptyArrays_ || !static_cast<const std::vector<uint8_t>*>(p)->empty();
    case TypeKind::DynArray: return storeEmptyArrays_ || type->Length(p) > 0;
    default: return true;
  }
}

void TJSONBuilder::AppendFields(const void* instance, const TypeInfo* type) {
  if (type->Kind == TypeKind::Record) {
    ChainLink<TBuildChain> link(build_, BuildLevel(type, instance, nullptr));
    const bool hooks = AnyHook(build_);
    Append("{");
    bool first = true;
    for (const FieldInfo& f : type->Fields) {
      const void* p = static_cast<const char*>(instance) + f.Offset;
      // A field without a type passes this test because a hook may still supply its value; if none
      // does, the exception below reports it.
      if (f.Type && !IsStored(p, f.Type)) continue;
      if (!first) Append(",");
      first = false;
      Append("\"");
      Append(f.WrittenName());
      Append("\":");
      link.level.Member = f.WrittenName();
      // The name and colon are already in the buffer. A hook that returns true must have appended
      // exactly one value, and one that returns false must have appended nothing.
      if (hooks && CallFieldHook(f.WrittenName())) continue;
      if (!f.Type) throw EJSONError("Unknow type for " + Utf16ToUtf8(ChainPath(build_)));
      AppendValue(p, f.Type);
    }
    Append("}");
    return;
  }
  // A class.
  if (type->Build) {
    // A class with its own Build function writes its entire value. No level is linked for it here.
    type->Build(instance, *this);
    return;
  }
  // An object that is still being written further out would recurse without end, so it is refused.
  // The same object in two sibling members is fine, because the first one's level is unlinked
  // before the second starts. Record levels have a null Sender and cannot match.
  for (const TBuildChain* l = build_; l; l = l->Next)
    if (l->Sender == instance) throw EJSONError("Circular reference in " + Utf16ToUtf8(ChainPath(build_)));
  ChainLink<TBuildChain> link(build_, BuildLevel(type, instance, instance));
  const bool hooks = AnyHook(build_);
  Append("{");
  bool first = true;
  // Unlike a record's members, those of a class are not put to IsStored, so each listed one
  // appears, even when it is null or empty.
  for (const TClassFieldInfo& f : type->ClassFields) {
    if (!first) Append(",");
    first = false;
    const std::string name = Utf16ToUtf8(f.Name);
    Append("\"");
    Append(name);
    Append("\":");
    link.level.Member = name;
    if (hooks && CallFieldHook(name)) continue;
    if (!f.TypeInfo) throw EJSONError("No RTTI informations for " + Utf16ToUtf8(ChainPath(build_)));
    AppendValue(static_cast<const char*>(instance) + f.Offset, f.TypeInfo);
  }
  Append("}");
}

void TJSONBuilder::AppendValue(const void* p, const TypeInfo* type) {
  // p is the address where the value is stored. For object and pointer kinds the reference kept
  // there may still be null, which their own cases handle.
  if (!p) {
    Append("null");
    return;
  }
  switch (type->Kind) {
    case TypeKind::Boolean: Append(*static_cast<const bool*>(p) ? "true" : "false"); return;
    case TypeKind::Enumeration: {
      int32_t ord = GetOrdinalValue(type, p);
      // An ordinal without a name is written as quoted digits: with three names, the value 5 gives
      // "5".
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
      AppendFloat(v);
      return;
    }
    case TypeKind::Comp: AppendFloat(static_cast<double>(static_cast<const TComp*>(p)->Value)); return;
    // The value is held in ten-thousandths: a stored 12500 is written as 1.25.
    case TypeKind::Currency: AppendFloat(static_cast<double>(static_cast<const TCurrency*>(p)->Value) / 10000); return;
    case TypeKind::Char8: {
      // The byte is the code of a Latin-1 character, so that it reads back unchanged.
      const char16_t c = static_cast<unsigned char>(*static_cast<const char*>(p));
      AppendQuoted(Utf16ToUtf8(std::u16string_view(&c, 1)));
      return;
    }
    case TypeKind::ShortString: {
      const uint8_t n = *static_cast<const uint8_t*>(p);
      // The length byte comes first and the characters follow at offset 1, without relying on a
      // terminator. They are in the ANSI code page and need conversion.
      if (n == 0) Append(nullText_); else AppendQuoted(AnsiToUtf8(std::string_view(static_cast<const char*>(p) + 1, n)));
      return;
    }
    case TypeKind::PChar: {
      const void* s = *static_cast<const void* const*>(p);
      if (IsEmptyString(p, type))
        Append(nullText_);
      else if (type->ElementSize == 1)
        AppendQuoted(static_cast<const char*>(s));
      else
        AppendQuoted(Utf16ToUtf8(static_cast<const char16_t*>(s)));
      return;
    }
    case TypeKind::Set: {
      const uint32_t bits = SetBits(p);
      const auto& names = type->Element->EnumNames;
      Append("[");
      bool first = true;
      for (size_t i = 0; i < names.size() && i < 32; ++i) {
        // Bit i stands for the element type's name i, so bits 101 in binary write the names 0 and
        // 2. The limit of 32 matches the single word that SetBits reads.
        if (!(bits >> i & 1)) continue;
        if (!first) Append(",");
        first = false;
        AppendQuoted(names[i]);
      }
      Append("]");
      return;
    }
    case TypeKind::Class: AppendObject(p, type); return;
    case TypeKind::Object: {
      const void* obj = type->Deref(p);
      if (obj) AppendObject(obj, type->Target()); else Append(nullText_);
      return;
    }
    case TypeKind::StringList: AppendStrings(static_cast<const TStringList*>(p)); return;
    case TypeKind::Pointer: {
      const void* target = type->Deref(p);
      if (target) AppendValue(target, type->Target()); else Append("null");
      return;
    }
    case TypeKind::Other: break;
    case TypeKind::Date: {
      double v = static_cast<const TDate*>(p)->Value;
      // A value below 1 has no whole day and stands for "no date".
      if (v < 1) Append("null"); else AppendQuoted(FormatDate(v));
      return;
    }
    case TypeKind::Time: AppendQuoted(TimeText(static_cast<const TTime*>(p)->Value)); return;
    case TypeKind::DateTime: {
      double v = static_cast<const TDateTime*>(p)->Value;
      if (v < 1)
        Append("null");
      else
        AppendQuoted(FormatDate(v) + dateTimeSeparator_ + TimeText(v));
      return;
    }
    case TypeKind::String8: AppendString(*static_cast<const std::string*>(p), true); return;
    case TypeKind::String16: AppendString(std::u16string_view(*static_cast<const std::u16string*>(p)), true); return;
    case TypeKind::Char16: {
      char16_t c = *static_cast<const char16_t*>(p);
      if (c == 0) Append("null"); else AppendQuoted(Utf16ToUtf8(std::u16string_view(&c, 1)));
      return;
    }
    case TypeKind::RawValue: {
      const std::string& text = static_cast<const TJSONRawValue*>(p)->Text;
      // The text goes out without quoting or checking, so whoever fills a raw value must supply
      // valid JSON.
      Append(text.empty() ? std::string_view(nullText_) : std::string_view(text));
      return;
    }
    case TypeKind::NullBoolean: {
      auto v = static_cast<const TNullBoolean*>(p)->Value;
      // The states are 0 for null and 2 for true; what remains is written as false.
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
      // An empty array is written as a plain "[]" even when counting is on; otherwise two elements
      // look like {"count":2,"items":[1,2]}.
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
        // The cast is needed because At takes a mutable pointer; the element is just read here.
        AppendValue(type->At(const_cast<void*>(p), i), type->Element);
      }
      Append("]");
      if (countItems_) Append("}");
      return;
    }
  }
  // Reached by kinds that leave the switch without returning: the type's name stands in for a
  // value that cannot be written, which keeps the text well formed.
  AppendQuoted(type->Name);
}

std::string JSON::buildJSON(const TypeInfo* type, const void* instance) {
  TJSONBuilder b;
  b.AppendValue(instance, type);
  return b.ToString();
}

// ---------------------------------------------------------------- parser

TJSONParser::TJSONParser(std::string_view text) : text_(text), decimalSeparator_(JSONFormatSettings.DecimalSeparator) {}

void TJSONParser::EndOfStream() { throw EJSONError("End of JSON stream"); }

void TJSONParser::TooDeep() {
  // The exception skips the Leave calls of the levels it abandons, so the depth is cleared here.
  depth_ = 0;
  throw EJSONError("JSON nesting too deep");
}

void TJSONParser::Expected(char ch) {
  // The message quotes the text up to and including the character at the current position, or all
  // of it at the end.
  size_t end = pos_ < text_.size() ? pos_ + 1 : text_.size();
  throw EJSONError(std::string("Expected char \"") + ch + "\" not found in \"" + std::string(text_.substr(0, end)) + "\"");
}

// On a mismatch the position does not move, so callers can try several literals one after another.
bool TJSONParser::SkipStr(std::string_view str) {
  if (text_.substr(pos_, str.size()) == str) {
    pos_ += str.size();
    return true;
  }
  return false;
}

void TJSONParser::DropKey(std::string_view key) {
  std::string k = GetKey();
  // This comparison is case-sensitive, unlike the lookup of field names.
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
  const size_t start = pos_;
  bool escaped = false;
  for (;;) {
    if (pos_ >= text_.size()) NextChar();  // End of JSON stream
    const char c = text_[pos_++];
    if (c == '"') break;
    if (c == '\\') {
      // The character after a backslash is consumed here, so an escaped quote does not end the
      // string. Decoding waits until the closing quote has been found.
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
        // A length other than 4 catches both a string that ends too early and non-ASCII
        // characters, which take more than one byte.
        bool ok = h.size() == 4;
        for (char d : h) {
          int x = (d >= '0' && d <= '9') ? d - '0' : (d >= 'a' && d <= 'f') ? d - 'a' + 10 : (d >= 'A' && d <= 'F') ? d - 'A' + 10 : -1;
          if (x < 0) ok = false;
          v = v * 16 + static_cast<uint32_t>(x < 0 ? 0 : x);
        }
        if (!ok) ThrowConvertError("$" + h, "integer value");
        out += static_cast<char16_t>(v);
        // Moves to the last hex digit; the loop's own increment then steps past it.
        i += 4;
        break;
      }
      // The quote, backslash and slash stand for themselves, and so does a character that forms no
      // known escape.
      default: out += e; break;
    }
  }
  return Utf16ToUtf8(out);
}

char16_t TJSONParser::GetChar() {
  std::u16string s = Utf8ToUtf16(GetString());
  // Just the first UTF-16 unit is kept; null and an empty string both give 0.
  return s.empty() ? 0 : s[0];
}

// Collects the characters of a number without judging them; the caller's conversion does that. If
// no number starts here, the result is empty and, apart from blanks, nothing is consumed. A quoted
// number is accepted, and an empty quoted one counts as 0.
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
  // Used for the mantissa and again for the exponent: in -12.5e+3 the first call takes -12.5 and
  // the second +3.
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
  // Other values are read as a number, quoted or not, and anything but 0 is true.
  return GetInteger() != 0;
}

double TJSONParser::ToFloat(const std::string& text) const {
  if (decimalSeparator_ == '.') return StrToFloat(text);
  // With another separator configured, a point is an error. After the replacement below, it could
  // no longer be told apart from the real separator.
  if (text.find('.') != std::string::npos) ThrowConvertError(text, "floating point value");
  std::string t = text;
  std::replace(t.begin(), t.end(), decimalSeparator_, '.');
  try {
    return StrToFloat(t);
  } catch (const EConvertError&) {
    // Raised again with the text as it was read, because the inner exception would show the
    // replaced separator.
    ThrowConvertError(text, "floating point value");
  }
}

double TJSONParser::GetFloat() { return ToFloat(GetNumber()); }

TCurrency TJSONParser::GetCurrency() {
  const std::string text = GetNumber();
  // Scales to ten-thousandths and then rounds: 1.25 becomes 12500.
  return TCurrency{RoundToInt64(ToFloat(text) * 10000, text)};
}

// Adds to the list without clearing it, so strings already there stay in front.
void TJSONParser::GetStrings(TStringList& list) {
  int32_t count;
  if (!OpenArray(count)) return;
  Enter();
  // The reservation is limited by the remaining text: a count of 1000000 with 50 bytes left
  // reserves room for 50 more.
  if (count > 0) list.Items.reserve(list.Items.size() + std::min<size_t>(static_cast<size_t>(count), text_.size() - pos_));
  do {
    Blanks();
    if (Skip('{')) {
      list.Add(GetKey());
      // Just the string is kept; the attached object's value is read to move past it.
      GetValue();
      Blanks();
      Drop('}');
    } else {
      list.Add(GetString());
    }
  } while (!EndArray());
  CloseArray(count);
  Leave();
}

bool TJSONParser::CallFieldHook(std::string_view name) {
  parse_->Member = name;
  return CallHooks(parse_, [this](const TParseChain& l, const std::u16string& path) { return l.Parse(l.Self, path, *this); });
}

void TJSONParser::ParseObject(void* obj, const TypeInfo* cls) {
  if (!obj) {
    // There is no object to fill and none is created, but the value must still be consumed to
    // leave the parser at the next comma or bracket.
    GetValue();
    return;
  }
  obj = const_cast<void*>(ActualObject(obj, cls));
  if (cls->Kind == TypeKind::StringList) {
    GetStrings(*static_cast<TStringList*>(obj));
    return;
  }
  if (cls->Kind != TypeKind::Class) {
    ParseType(obj, cls);
    return;
  }
  // False means null, an empty object, or no object at all; the object then keeps its present
  // values.
  if (!BeginObject()) return;
  Enter();
  ChainLink<TParseChain> link(parse_, ParseLevel(cls, obj));
  const bool hooks = AnyHook(parse_);
  const TClassFieldInfos& infos = GetClassFieldInfos(cls);
  do {
    const std::string key = GetKey();
    link.level.Member = key;
    // In a do-while loop, continue goes on to the EndObject test. A hook that returns true must
    // therefore have consumed the member's value, or that test meets the value instead of a comma
    // or brace.
    if (hooks && CallFieldHook(key)) continue;
    const int i = FindFieldInfo(infos, Utf8ToUtf16(key));
    if (i >= 0 && infos[i].TypeInfo)
      ParseType(static_cast<char*>(obj) + infos[i].Offset, infos[i].TypeInfo);
    else
      GetValue();
  } while (!EndObject());
  Leave();
}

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
  // A value without quotes is taken as a Unix time and converted to local time.
  if (pos_ < text_.size() && text_[pos_] != '"') return UnixToLocalDateTime(GetInt64());
  std::string s = GetString();
  int64_t unix = 0;
  // Quoted digits with an optional sign are a Unix time too, where 0 and negative values mean no
  // date. Other text goes to the date parser.
  if (!s.empty() && TryStrToInt64(s, unix) && AllDigits(s[0] == '-' || s[0] == '+' ? s.substr(1) : s))
    return unix > 0 ? UnixToLocalDateTime(unix) : 0;
  return ParseDateText(s);
}

// Returns true when at least one member follows, which the callers' do-while loops depend on. "{}"
// and null are consumed; other text stays in place.
bool TJSONParser::BeginObject() {
  Blanks();
  if (SkipStr("null")) return false;
  if (!Skip('{')) return false;
  Blanks();
  return !Skip('}');
}

bool TJSONParser::BeginArray() {
  Blanks();
  if (!Skip('[')) return false;
  Blanks();
  return !Skip(']');
}

bool TJSONParser::OpenArray(int32_t& count) {
  // The count doubles as a marker of the form: -1 for a plain array, 0 or more for the count form.
  // CloseArray uses it to decide whether a "}" is still due.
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
    // A negative count would be mistaken for the marker of a plain array, and the closing brace
    // would be left unread.
    if (count < 0) count = 0;
    Drop(',');
    DropKey("items");
    Drop('[');
    Blanks();
    if (Skip(']')) {
      Blanks();
      // Callers return at once on false and do not reach CloseArray, so the brace of an empty
      // count form is consumed here.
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

// Reads any value and returns it as plain text; callers also use it to skip one. Strings are
// decoded, true and false become 1 and 0, and null and empty containers give an empty text.
// Containers are flattened to a form that is not JSON: {"a":[1,2]} gives {a=[1,2]}.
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
  // Also reached by unrecognized text. GetNumber then consumes nothing, and the caller's next
  // check for a comma or bracket raises the error.
  return GetNumber();
}

void TJSONParser::ParseRecord(void* record, const TypeInfo* type) {
  if (!BeginObject()) return;
  Enter();
  ChainLink<TParseChain> link(parse_, ParseLevel(type, record));
  const bool hooks = AnyHook(parse_);
  do {
    const std::string key = GetKey();
    link.level.Member = key;
    if (hooks && CallFieldHook(key)) continue;
    // Unlike a class, a record also accepts a field's alias as the key, and the first match in
    // declaration order wins.
    const int i = FindRecordField(type, key);
    if (i >= 0 && type->Fields[i].Type) {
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
    // null, false and an empty array all clear what the array held before.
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
    // The announced count is no upper limit: {"count":1,"items":[7,8]} starts with length 1 and
    // grows to 2.
    if (n >= type->Length(array)) type->SetLength(array, n + 1);
    // The element's address is asked for anew each time, since a change of length may move the
    // storage.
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
    // Surplus elements are read and dropped, and missing ones leave their slots unchanged. With a
    // Count of 3, a fourth element goes to GetValue.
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
      // The one escape allowed in Base64 text is \n, taken as a line break.
      if (ReadChar() != 'n') throw Exception("Unexpected \\ in Base64 string");
      text += "\r\n";
    } else {
      text += c;
    }
  }
  // Assigned after the whole text has been read and decoded, so a failure leaves the old bytes in
  // place.
  bytes = Base64Decode(text);
}

void TJSONParser::ParseType(void* p, const TypeInfo* type) {
  switch (type->Kind) {
    case TypeKind::Boolean: *static_cast<bool*>(p) = GetBoolean(); return;
    case TypeKind::Enumeration: {
      std::string name = GetString();
      // Names match regardless of ASCII case. An unknown name leaves the field's present value
      // unchanged.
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
    // The whole part of the value is the day and the fraction the time: from 45000.25 a date keeps
    // 45000 and a time 0.25.
    case TypeKind::Date: static_cast<TDate*>(p)->Value = std::trunc(GetDateTime()); return;
    case TypeKind::Time: {
      double v = GetDateTime();
      static_cast<TTime*>(p)->Value = v - std::trunc(v);
      return;
    }
    case TypeKind::DateTime: static_cast<TDateTime*>(p)->Value = GetDateTime(); return;
    // GetValue rather than GetString, so a string field also accepts other values as text: 12
    // gives "12" and true gives "1".
    case TypeKind::String8: *static_cast<std::string*>(p) = GetValue(); return;
    case TypeKind::String16: *static_cast<std::u16string*>(p) = Utf8ToUtf16(GetValue()); return;
    case TypeKind::Char16: *static_cast<char16_t*>(p) = GetChar(); return;
    // The reverse of how the builder writes this kind: the character's code is the byte.
    case TypeKind::Char8: *static_cast<char*>(p) = static_cast<char>(GetChar() & 0xFF); return;
    case TypeKind::ShortString: {
      const std::string ansi = Utf8ToAnsi(GetValue());
      uint8_t* s = static_cast<uint8_t*>(p);
      // Longer text is cut to the declared capacity, so the copy below stays within the Count
      // bytes that follow the length byte.
      s[0] = static_cast<uint8_t>(std::min(ansi.size(), type->Count));
      std::memcpy(s + 1, ansi.data(), s[0]);
      return;
    }
    case TypeKind::Comp: {
      const std::string text = GetNumber();
      static_cast<TComp*>(p)->Value = RoundToInt64(ToFloat(text), text);
      return;
    }
    case TypeKind::Currency: *static_cast<TCurrency*>(p) = GetCurrency(); return;
    case TypeKind::Set: {
      // The bits are collected apart and replace the old set as a whole. Unknown names are
      // ignored, and null or an empty array gives the empty set.
      uint32_t bits = 0;
      if (BeginArray()) {
        const auto& names = type->Element->EnumNames;
        do {
          const std::string name = GetString();
          for (size_t i = 0; i < names.size() && i < 32; ++i)
            if (SameTextAscii(names[i], name)) {
              bits |= uint32_t{1} << i;
              break;
            }
        } while (!EndArray());
      }
      std::memcpy(p, &bits, sizeof bits);
      return;
    }
    case TypeKind::Class: ParseObject(p, type); return;
    // Fills the object the reference already points to; with a null reference, ParseObject skips
    // the value.
    case TypeKind::Object: ParseObject(type->Deref(p), type->Target()); return;
    case TypeKind::StringList: GetStrings(*static_cast<TStringList*>(p)); return;
    case TypeKind::Pointer:
    case TypeKind::PChar:
    case TypeKind::Other: break;
    case TypeKind::RawValue: {
      // The source text is kept, not GetValue's flattened result, so it can be written out again
      // as JSON. Blanks that GetValue skips before the value are included, and null is kept as the
      // text null.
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
  // Pointers, character pointers and other kinds can be written but not read, as the parser has no
  // storage of its own to give them.
  throw Exception("Unsupported type");
}

}  // namespace vr::json
