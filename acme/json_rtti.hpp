// Type descriptions for the JSON mapping.
//
// C++ has no reflection, so every type the mapping writes or reads gets a
// description: scalars and the standard containers are described
// automatically; records describe their fields once by member pointer in a
// free function found by argument-dependent lookup:
//
//   struct TPoint { int32_t x = 0; std::string label; };
//   inline void DescribeRecord(vr::json::Fields<TPoint>& f) {
//     f.Name("TPoint").Field("x", &TPoint::x).Field("label", &TPoint::label, "Label");
//   }
//
// and enumerations list their member names by ordinal:
//
//   enum class TColour : uint8_t { red, green };
//   inline std::vector<std::string> EnumNames(TColour*) { return {"red", "green"}; }
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/exceptions.hpp"

namespace vr::json {

VR_EXCEPTION_CLASS(ETypeInfo, Exception);

enum class TypeKind {
  Boolean,      // bool
  Enumeration,  // an enum with EnumNames
  Integer,      // 8, 16 or 32 bits, signed or not
  Int64,
  UInt64,
  Float,        // float, double, long double
  Date,         // TDate
  Time,         // TTime
  DateTime,     // TDateTime
  String8,      // std::string: UTF-8 or 8-bit bytes, unchanged
  String16,     // std::u16string
  Char16,       // char16_t
  RawValue,     // TJSONRawValue
  NullBoolean,  // TNullBoolean
  Record,
  FixedArray,   // std::array<T, N>
  ByteArray,    // std::vector<uint8_t>
  DynArray,     // std::vector<T>
};

// Date-time values: days since 1899-12-30, the fraction is the time of day.
struct TDateTime { double Value = 0; };
struct TDate { double Value = 0; };
struct TTime { double Value = 0; };

// JSON text inserted (written) or taken (read) unchanged.
struct TJSONRawValue { std::string Text; };

// A Boolean that may be unset: 0 unset, 1 false, 2 true.
struct TNullBoolean {
  uint8_t Value = 0;
  TNullBoolean() = default;
  TNullBoolean(bool b) : Value(static_cast<uint8_t>(1 + (b ? 1 : 0))) {}  // NOLINT: implicit, so that a record field takes `= true` like a plain bool
  bool IsSet() const { return Value != 0; }
  void Clear() { Value = 0; }
  explicit operator bool() const { return Value == 2; }
};

struct TypeInfo;

struct FieldInfo {
  std::string Name;   // declared name
  std::string Alias;  // written name when not empty; read under both
  uint32_t Offset = 0;
  const TypeInfo* Type = nullptr;
  const std::string& WrittenName() const { return Alias.empty() ? Name : Alias; }
};

struct TypeInfo {
  TypeKind Kind{};
  std::string Name;
  int Size = 0;          // storage size in bytes (ordinals, floats)
  bool Signed = false;   // integers
  bool DontStore = false;  // the type carries JSONDontStore
  std::vector<std::string> EnumNames;  // enumeration members by ordinal
  const TypeInfo* Element = nullptr;   // arrays
  size_t Count = 0;                    // fixed-size arrays: element count
  size_t ElementSize = 0;              // arrays
  std::vector<FieldInfo> Fields;       // records, in declaration order
  bool (*Stored)(const void* record) = nullptr;  // the record's JSONStored function
  // Dynamic arrays.
  size_t (*Length)(const void* array) = nullptr;
  void (*SetLength)(void* array, size_t n) = nullptr;
  void* (*At)(void* array, size_t i) = nullptr;
};

template <class T> const TypeInfo* TypeOf();

// Finds a record field by declared name or alias, ASCII case ignored; -1 when absent.
int FindRecordField(const TypeInfo* record, std::string_view name);

// An ordinal of 1, 2 or 4 bytes read as a signed 32-bit integer, and stored back.
int32_t GetOrdinalValue(const TypeInfo* type, const void* p);
void SetOrdinalValue(const TypeInfo* type, void* p, int32_t v);

template <class T>
class Fields {
 public:
  explicit Fields(TypeInfo& info) : info_(info) {}
  Fields& Name(const char* name) {
    info_.Name = name;
    return *this;
  }
  template <class M>
  Fields& Field(const char* name, M T::*member, const char* alias = nullptr) {
    const T probe{};
    const auto offset = reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe);
    info_.Fields.push_back(FieldInfo{name, alias ? alias : "", static_cast<uint32_t>(offset), TypeOf<M>()});
    return *this;
  }
  // The type carries JSONDontStore: a record field of this type is never written.
  Fields& DontStore() {
    info_.DontStore = true;
    return *this;
  }
  // The JSONStored function: a record field of this type is written only when it returns true.
  Fields& Stored(bool (*stored)(const T&)) {
    stored_ = stored;
    info_.Stored = [](const void* p) { return stored_(*static_cast<const T*>(p)); };
    return *this;
  }

 private:
  TypeInfo& info_;
  static inline bool (*stored_)(const T&) = nullptr;
};

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Elem = T; };
template <class T> struct IsArray : std::false_type {};
template <class T, size_t N> struct IsArray<std::array<T, N>> : std::true_type {
  using Elem = T;
  static constexpr size_t Count = N;
};

template <class T>
TypeInfo Make() {
  TypeInfo t;
  if constexpr (std::is_same_v<T, bool>) {
    t.Kind = TypeKind::Boolean, t.Name = "Boolean", t.Size = 1;
  } else if constexpr (std::is_same_v<T, char16_t>) {
    t.Kind = TypeKind::Char16, t.Name = "WideChar", t.Size = 2;
  } else if constexpr (std::is_same_v<T, int64_t>) {
    t.Kind = TypeKind::Int64, t.Name = "Int64", t.Size = 8, t.Signed = true;
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    t.Kind = TypeKind::UInt64, t.Name = "UInt64", t.Size = 8;
  } else if constexpr (std::is_integral_v<T>) {
    static_assert(sizeof(T) <= 4, "integer width");
    t.Kind = TypeKind::Integer, t.Name = "Integer", t.Size = sizeof(T), t.Signed = std::is_signed_v<T>;
  } else if constexpr (std::is_floating_point_v<T>) {
    t.Kind = TypeKind::Float, t.Name = "Double", t.Size = sizeof(T);
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "enumeration size");
    t.Kind = TypeKind::Enumeration, t.Size = sizeof(T);
    t.EnumNames = EnumNames(static_cast<T*>(nullptr));
    t.Name = "Enumeration";
  } else if constexpr (std::is_same_v<T, TDateTime>) {
    t.Kind = TypeKind::DateTime, t.Name = "TDateTime", t.Size = 8;
  } else if constexpr (std::is_same_v<T, TDate>) {
    t.Kind = TypeKind::Date, t.Name = "TDate", t.Size = 8;
  } else if constexpr (std::is_same_v<T, TTime>) {
    t.Kind = TypeKind::Time, t.Name = "TTime", t.Size = 8;
  } else if constexpr (std::is_same_v<T, std::string>) {
    t.Kind = TypeKind::String8, t.Name = "UTF8String";
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    t.Kind = TypeKind::String16, t.Name = "string";
  } else if constexpr (std::is_same_v<T, TJSONRawValue>) {
    t.Kind = TypeKind::RawValue, t.Name = "TJSONRawValue";
  } else if constexpr (std::is_same_v<T, TNullBoolean>) {
    t.Kind = TypeKind::NullBoolean, t.Name = "TNullBoolean", t.Size = 1;
  } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
    t.Kind = TypeKind::ByteArray, t.Name = "TBytes", t.ElementSize = 1;
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Elem;
    t.Kind = TypeKind::DynArray, t.Name = "array", t.Element = TypeOf<E>(), t.ElementSize = sizeof(E);
    t.Length = [](const void* a) { return static_cast<const T*>(a)->size(); };
    t.SetLength = [](void* a, size_t n) { static_cast<T*>(a)->resize(n); };
    t.At = [](void* a, size_t i) -> void* { return &(*static_cast<T*>(a))[i]; };
  } else if constexpr (IsArray<T>::value) {
    using E = typename IsArray<T>::Elem;
    t.Kind = TypeKind::FixedArray, t.Name = "array", t.Element = TypeOf<E>(), t.ElementSize = sizeof(E);
    t.Count = IsArray<T>::Count, t.Size = sizeof(T);
  } else {
    static_assert(std::is_class_v<T>, "no JSON description for this type");
    t.Kind = TypeKind::Record;
    Fields<T> f(t);
    DescribeRecord(f);
    if (t.Name.empty()) t.Name = "record";
  }
  return t;
}
}  // namespace detail

template <class T>
const TypeInfo* TypeOf() {
  static const TypeInfo info = detail::Make<T>();
  return &info;
}

}  // namespace vr::json
