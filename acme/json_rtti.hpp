// Type descriptions for the JSON mapping.
//
// C++ has no reflection, so every type the mapping writes or reads gets a
// description at compile time: scalars and the standard containers are described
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
//
// How the other kinds of value map onto C++:
// - A class is a type described by DescribeClass(Fields<T>&) in place of
//   DescribeRecord, with its base named by Parent<B>() (single, non-virtual
//   inheritance; like a record it is default-constructible, as its field offsets
//   are taken from a probe object). It is held by reference: a field of type T*,
//   std::unique_ptr<T> or std::shared_ptr<T> is an object reference; reading
//   fills the object referenced and never creates one. A polymorphic object is written and read as
//   its own class when that class has a description (TypeOf<Derived>() registers
//   it; RegisterClass<Derived>() does so ahead of first use).
// - Hooks are member functions found by their name at compile time:
//     void JSONBuild(TJSONBuilder&) const                              (classes)
//     bool JSONBuildField(const std::u16string& path, TJSONBuilder&) const
//     bool JSONParseField(const std::u16string& path, TJSONParser&)
//     bool JSONStored() const
//   FindPublishedMethod and FindRecordMethod find them by name.
// - Alias is the third argument of Field(); JSONDontStore is DontStore() on the
//   type's description (inherited by derived classes).
// - A field declared with Untyped(name, member) has no type description (a handle,
//   a platform structure): only a field hook can write it ("Unknow type for " in a
//   record, "No RTTI informations for " in a class, when none does) or read it.
// - A set is TSet<E> over an enumeration of at most 32 members; a short string
//   TShortString<N>; an 8-bit character is char (its code is a Latin-1
//   character in JSON); currency TCurrency and comp TComp; a typed pointer is T*
//   of any other described type, PChar is const char* (UTF-8) or
//   const char16_t*; the string list is TStringList. Function pointers,
//   std::function and void* are written as their type's name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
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
  Comp,         // TComp
  Currency,     // TCurrency
  Date,         // TDate
  Time,         // TTime
  DateTime,     // TDateTime
  Char8,        // char
  Char16,       // char16_t
  String8,      // std::string: UTF-8 or 8-bit bytes, unchanged
  String16,     // std::u16string
  ShortString,  // TShortString<N>
  RawValue,     // TJSONRawValue
  NullBoolean,  // TNullBoolean
  Set,          // TSet<E>
  Record,
  Class,        // a described class, the object itself
  Object,       // an object reference: T*, std::unique_ptr<T>, std::shared_ptr<T>
  StringList,   // TStringList
  FixedArray,   // std::array<T, N>
  ByteArray,    // std::vector<uint8_t>
  DynArray,     // std::vector<T>
  Pointer,      // a typed pointer to any other described type
  PChar,        // const char* (UTF-8), const char16_t*
  Other,        // written as the type's name, never read
};

// Date-time values: days since 1899-12-30, the fraction is the time of day.
struct TDateTime { double Value = 0; };
struct TDate { double Value = 0; };
struct TTime { double Value = 0; };

// A 64-bit integer of ten-thousandths, written as its decimal value.
struct TCurrency {
  int64_t Value = 0;
  bool operator==(const TCurrency&) const = default;
};
// A 64-bit integer written and read as a floating-point number.
struct TComp {
  int64_t Value = 0;
  bool operator==(const TComp&) const = default;
};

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

// A set over an enumeration of at most 32 members: bit n holds the member of ordinal n.
template <class E>
class TSet {
 public:
  TSet() = default;
  TSet(std::initializer_list<E> members) {
    for (E e : members) Include(e);
  }
  TSet& Include(E e) {
    if (Ordinal(e) < 32) Bits |= uint32_t{1} << Ordinal(e);
    return *this;
  }
  TSet& Exclude(E e) {
    if (Ordinal(e) < 32) Bits &= ~(uint32_t{1} << Ordinal(e));
    return *this;
  }
  bool Contains(E e) const { return Ordinal(e) < 32 && (Bits >> Ordinal(e) & 1) != 0; }
  bool Empty() const { return Bits == 0; }
  bool operator==(const TSet&) const = default;

  uint32_t Bits = 0;

 private:
  static uint32_t Ordinal(E e) { return static_cast<uint32_t>(static_cast<std::underlying_type_t<E>>(e)); }
};

// A string of at most N bytes in the system code page, held in place.
template <size_t N>
struct TShortString {
  static_assert(N >= 1 && N <= 255, "short string length");
  uint8_t Length = 0;
  std::array<char, N> Data{};
  TShortString() = default;
  explicit TShortString(std::string_view ansi) { Assign(ansi); }
  TShortString& operator=(std::string_view ansi) {
    Assign(ansi);
    return *this;
  }
  void Assign(std::string_view ansi) {
    Length = static_cast<uint8_t>(ansi.size() < N ? ansi.size() : N);
    for (size_t i = 0; i < Length; ++i) Data[i] = ansi[i];
  }
  std::string_view View() const { return std::string_view(Data.data(), Length); }
  bool operator==(const TShortString& o) const { return View() == o.View(); }
};

struct TypeInfo;
class TJSONBuilder;
class TJSONParser;

// The string list: lines of UTF-8 text, each with an optional associated object
// that the list does not own (written with its line, never read back).
class TStringList {
 public:
  struct Item {
    std::string Text;
    const void* Object = nullptr;
    const TypeInfo* ObjectClass = nullptr;
  };
  void Add(std::string text) { Items.push_back(Item{std::move(text)}); }
  template <class T>
  void AddObject(std::string text, const T* object);
  size_t Count() const { return Items.size(); }
  const std::string& operator[](size_t i) const { return Items[i].Text; }

  std::vector<Item> Items;
};

// The hooks, called with the object's or record's address.
using TBuildMethod = void (*)(const void* self, TJSONBuilder& builder);
using TBuildFieldMethod = bool (*)(const void* self, const std::u16string& path, TJSONBuilder& builder);
using TParseFieldMethod = bool (*)(void* self, const std::u16string& path, TJSONParser& parser);
using TStoredMethod = bool (*)(const void* self);
struct MethodInfo {
  std::string Name;
  std::variant<TBuildMethod, TBuildFieldMethod, TParseFieldMethod, TStoredMethod> Code;
};

struct FieldInfo {
  std::string Name;   // declared name
  std::string Alias;  // written name when not empty; read under both
  uint32_t Offset = 0;
  const TypeInfo* Type = nullptr;  // none: Untyped
  const std::string& WrittenName() const { return Alias.empty() ? Name : Alias; }
};

// A field of a class as the class writer and reader see it: offsets from the start of
// the object, the class's own fields first, then each ancestor's.
struct TClassFieldInfo {
  std::u16string Name;  // the Alias where there is one, else the declared name
  uint32_t Offset = 0;
  const ::vr::json::TypeInfo* TypeInfo = nullptr;  // none: Untyped
};
using TClassFieldInfos = std::vector<TClassFieldInfo>;

struct TypeInfo {
  TypeKind Kind{};
  std::string Name;
  int Size = 0;          // storage size in bytes (ordinals, floats, sets)
  bool Signed = false;   // integers
  bool DontStore = false;  // the type carries JSONDontStore
  std::vector<std::string> EnumNames;  // enumeration members by ordinal
  const TypeInfo* Element = nullptr;   // arrays; a set's enumeration
  size_t Count = 0;                    // fixed-size arrays: element count; short strings: the most bytes
  size_t ElementSize = 0;              // arrays
  std::vector<FieldInfo> Fields;       // records and classes, in declaration order
  // Dynamic arrays.
  size_t (*Length)(const void* array) = nullptr;
  void (*SetLength)(void* array, size_t n) = nullptr;
  void* (*At)(void* array, size_t i) = nullptr;
  // Object references and typed pointers: the address referred to (or none) and the
  // type there, looked up on use so that a class may refer to itself.
  void* (*Deref)(const void* ref) = nullptr;
  const TypeInfo* (*Target)() = nullptr;
  // Classes.
  const TypeInfo* Parent = nullptr;
  uint32_t ParentOffset = 0;     // of the parent's part within the object
  TClassFieldInfos ClassFields;  // GetClassFieldInfos
  // A polymorphic class: the object's own class where it has a description, and the
  // object's address as that class.
  const void* (*Actual)(const void* object, const TypeInfo** cls) = nullptr;
  // Hooks (records and classes).
  std::vector<MethodInfo> Methods;
  TBuildMethod Build = nullptr;
  TBuildFieldMethod BuildField = nullptr;
  TParseFieldMethod ParseField = nullptr;
  TStoredMethod Stored = nullptr;
};

template <class T> const TypeInfo* TypeOf();

// Finds a record field by declared name or alias, ASCII case ignored; -1 when absent.
int FindRecordField(const TypeInfo* record, std::string_view name);
// Whether a field carries an Alias of that name, ASCII case ignored.
bool IsAlias(const FieldInfo& field, std::string_view name);
// A class's fields, its own first, then each ancestor's in turn.
const TClassFieldInfos& GetClassFieldInfos(const TypeInfo* cls);
// The index of a name in a class's fields, case ignored, searched from the last; -1 when absent.
int FindFieldInfo(const TClassFieldInfos& infos, std::u16string_view name);
// A hook by name: of the record type itself; of the class, then of its ancestors. None when absent.
const MethodInfo* FindRecordMethod(const TypeInfo* record, std::string_view name);
const MethodInfo* FindPublishedMethod(const TypeInfo* cls, std::string_view name);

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
    info_.Fields.push_back(FieldInfo{name, alias ? alias : "", OffsetOf(member), TypeOf<M>()});
    return *this;
  }
  // A field without a type description: only a field hook writes or reads it.
  template <class M>
  Fields& Untyped(const char* name, M T::*member) {
    info_.Fields.push_back(FieldInfo{name, "", OffsetOf(member), nullptr});
    return *this;
  }
  // The type carries JSONDontStore: a record field of this type is never written.
  Fields& DontStore() {
    info_.DontStore = true;
    return *this;
  }
  // A class's base class, itself described as a class.
  template <class B>
  Fields& Parent() {
    static_assert(std::is_base_of_v<B, T>, "the parent is a base class");
    const T probe{};
    info_.Parent = TypeOf<B>();
    info_.ParentOffset = static_cast<uint32_t>(reinterpret_cast<const char*>(static_cast<const B*>(&probe)) -
                                               reinterpret_cast<const char*>(&probe));
    return *this;
  }

 private:
  template <class M>
  static uint32_t OffsetOf(M T::*member) {
    const T probe{};
    return static_cast<uint32_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                 reinterpret_cast<const char*>(&probe));
  }
  TypeInfo& info_;
};

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Elem = T; };
template <class T> struct IsArray : std::false_type {};
template <class T, size_t N> struct IsArray<std::array<T, N>> : std::true_type {
  using Elem = T;
  static constexpr size_t Count = N;
};
template <class T> struct IsSet : std::false_type {};
template <class E> struct IsSet<TSet<E>> : std::true_type { using Elem = E; };
template <class T> struct IsShortString : std::false_type {};
template <size_t N> struct IsShortString<TShortString<N>> : std::true_type { static constexpr size_t Count = N; };
template <class T> struct IsSmartPointer : std::false_type {};
template <class T, class D> struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type { using Target = T; };
template <class T> struct IsSmartPointer<std::shared_ptr<T>> : std::true_type { using Target = T; };
template <class T> struct IsFunction : std::false_type {};
template <class S> struct IsFunction<std::function<S>> : std::true_type {};

template <class T>
concept DescribedClass = std::is_class_v<T> && requires(Fields<T>& f) { DescribeClass(f); };
template <class T>
concept ObjectType = DescribedClass<T> || std::is_same_v<T, TStringList>;

void RegisterClassInfo(const std::type_info& type, const TypeInfo* info);
const TypeInfo* FindClassInfo(const std::type_info& type);
// Lists a class's fields for GetClassFieldInfos once its description is complete.
void CompleteClass(TypeInfo& t);

template <class T>
void AddHooks(TypeInfo& t) {
  if constexpr (requires(const T& s, TJSONBuilder& b) { s.JSONBuild(b); }) {
    t.Build = [](const void* s, TJSONBuilder& b) { static_cast<const T*>(s)->JSONBuild(b); };
    t.Methods.push_back({"JSONBuild", t.Build});
  }
  if constexpr (requires(const T& s, const std::u16string& p, TJSONBuilder& b) {
                  { s.JSONBuildField(p, b) } -> std::convertible_to<bool>;
                }) {
    t.BuildField = [](const void* s, const std::u16string& p, TJSONBuilder& b) -> bool {
      return static_cast<const T*>(s)->JSONBuildField(p, b);
    };
    t.Methods.push_back({"JSONBuildField", t.BuildField});
  }
  if constexpr (requires(T& s, const std::u16string& p, TJSONParser& r) {
                  { s.JSONParseField(p, r) } -> std::convertible_to<bool>;
                }) {
    t.ParseField = [](void* s, const std::u16string& p, TJSONParser& r) -> bool {
      return static_cast<T*>(s)->JSONParseField(p, r);
    };
    t.Methods.push_back({"JSONParseField", t.ParseField});
  }
  if constexpr (requires(const T& s) { { s.JSONStored() } -> std::convertible_to<bool>; }) {
    t.Stored = [](const void* s) -> bool { return static_cast<const T*>(s)->JSONStored(); };
    t.Methods.push_back({"JSONStored", t.Stored});
  }
}

// A reference to an object or a value: T* or a smart pointer to T.
template <class T, class Target>
void MakeReference(TypeInfo& t) {
  t.Deref = [](const void* ref) -> void* {
    const T& r = *static_cast<const T*>(ref);
    if constexpr (std::is_pointer_v<T>)
      return const_cast<void*>(static_cast<const void*>(r));
    else
      return const_cast<void*>(static_cast<const void*>(r.get()));
  };
  t.Target = &TypeOf<Target>;
  if constexpr (ObjectType<Target>) {
    t.Kind = TypeKind::Object, t.Name = "TObject";
  } else {
    t.Kind = TypeKind::Pointer, t.Name = "Pointer";
  }
  t.Size = sizeof(T);
}

template <class T>
TypeInfo Make() {
  TypeInfo t;
  if constexpr (std::is_same_v<T, bool>) {
    t.Kind = TypeKind::Boolean, t.Name = "Boolean", t.Size = 1;
  } else if constexpr (std::is_same_v<T, char>) {
    t.Kind = TypeKind::Char8, t.Name = "AnsiChar", t.Size = 1;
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
  } else if constexpr (std::is_same_v<T, TComp>) {
    t.Kind = TypeKind::Comp, t.Name = "Comp", t.Size = 8;
  } else if constexpr (std::is_same_v<T, TCurrency>) {
    t.Kind = TypeKind::Currency, t.Name = "Currency", t.Size = 8;
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "enumeration size");
    t.Kind = TypeKind::Enumeration, t.Size = sizeof(T);
    t.EnumNames = EnumNames(static_cast<T*>(nullptr));
    t.Name = "Enumeration";
  } else if constexpr (IsSet<T>::value) {
    t.Kind = TypeKind::Set, t.Name = "Set", t.Size = sizeof(uint32_t), t.Element = TypeOf<typename IsSet<T>::Elem>();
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
  } else if constexpr (IsShortString<T>::value) {
    t.Kind = TypeKind::ShortString, t.Name = "ShortString", t.Count = IsShortString<T>::Count, t.Size = sizeof(T);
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
  } else if constexpr (std::is_same_v<T, TStringList>) {
    t.Kind = TypeKind::StringList, t.Name = "TStringList";
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
                       std::is_same_v<T, const char16_t*> || std::is_same_v<T, char16_t*>) {
    t.Kind = TypeKind::PChar, t.Name = sizeof(*T{}) == 1 ? "PAnsiChar" : "PWideChar", t.Size = sizeof(T);
    t.ElementSize = sizeof(*T{});
  } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    t.Kind = TypeKind::Other, t.Name = "procedure";
  } else if constexpr (IsFunction<T>::value) {
    t.Kind = TypeKind::Other, t.Name = "procedure";
  } else if constexpr (std::is_pointer_v<T> && std::is_void_v<std::remove_cv_t<std::remove_pointer_t<T>>>) {
    t.Kind = TypeKind::Other, t.Name = "Pointer";
  } else if constexpr (std::is_pointer_v<T>) {
    MakeReference<T, std::remove_cv_t<std::remove_pointer_t<T>>>(t);
  } else if constexpr (IsSmartPointer<T>::value) {
    MakeReference<T, std::remove_cv_t<typename IsSmartPointer<T>::Target>>(t);
  } else if constexpr (DescribedClass<T>) {
    t.Kind = TypeKind::Class, t.Size = sizeof(T);
    Fields<T> f(t);
    DescribeClass(f);
    if (t.Name.empty()) t.Name = "TObject";
    AddHooks<T>(t);
    if constexpr (std::is_polymorphic_v<T>) {
      t.Actual = [](const void* p, const TypeInfo** cls) -> const void* {
        const T* obj = static_cast<const T*>(p);
        if (typeid(*obj) == typeid(T)) return p;
        const TypeInfo* actual = FindClassInfo(typeid(*obj));
        if (!actual) return p;
        *cls = actual;
        return dynamic_cast<const void*>(obj);
      };
    }
    CompleteClass(t);
  } else {
    static_assert(std::is_class_v<T>, "no JSON description for this type");
    t.Kind = TypeKind::Record;
    Fields<T> f(t);
    DescribeRecord(f);
    if (t.Name.empty()) t.Name = "record";
    AddHooks<T>(t);
  }
  return t;
}
}  // namespace detail

template <class T>
const TypeInfo* TypeOf() {
  static const TypeInfo info = detail::Make<T>();
  if constexpr (detail::DescribedClass<T> && std::is_polymorphic_v<T>) {
    static const bool registered = (detail::RegisterClassInfo(typeid(T), &info), true);
    (void)registered;
  }
  return &info;
}

// Makes a derived class known, so that an object of it held through a base reference
// is written and read as itself before its own description is first used.
template <class T>
void RegisterClass() {
  (void)TypeOf<T>();
}

template <class T>
void TStringList::AddObject(std::string text, const T* object) {
  Items.push_back(Item{std::move(text), object, TypeOf<T>()});
}

}  // namespace vr::json
