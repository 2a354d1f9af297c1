// The JSON mapping's further kinds: 8-bit characters, short strings, currency, comp,
// sets, pointers, string lists, classes held by reference, the field hooks and the
// format settings. One table per kind: written text, text read back, messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "acme/json.hpp"
#include "acme/json_test_support.hpp"

using namespace vr::json;
using json_test::ErrorOf;
using json_test::SettingsGuard;

namespace {

enum class TDay : uint8_t { mon, tue, wed };
// The argument is unnamed: only its type matters, to select this overload for TDay. The names must
// stand in ordinal order, mon = 0 to wed = 2, or sets would be written under the wrong names.
std::vector<std::string> EnumNames(TDay*) { return {"mon", "tue", "wed"}; }

struct TPoint {
  int32_t x = 0;
  std::string s;
};
void DescribeRecord(Fields<TPoint>& f) { f.Name("TPoint").Field("x", &TPoint::x).Field("s", &TPoint::s); }

// Gives the proc field a non-null target; it is never called.
void NoOp() {}

struct TScalars {
  char c = 'a';
  TShortString<5> ss;
  TCurrency money;
  TComp comp;
  TSet<TDay> days;
};
void DescribeRecord(Fields<TScalars>& f) {
  f.Name("TScalars")
      .Field("c", &TScalars::c)
      .Field("ss", &TScalars::ss)
      .Field("money", &TScalars::money)
      .Field("comp", &TScalars::comp)
      .Field("days", &TScalars::days);
}
// Compares all five fields; a field added to TScalars must be added here too, or the round trip
// below would not notice its loss.
bool operator==(const TScalars& a, const TScalars& b) {
  return a.c == b.c && a.ss == b.ss && a.money == b.money && a.comp == b.comp && a.days == b.days;
}

// Every pointer starts null, so a test row sets only the targets it needs. None of them owns what
// it points to.
struct TPointers {
  const char* p8 = nullptr;
  const char16_t* p16 = nullptr;
  int32_t* pint = nullptr;
  TPoint* prec = nullptr;
  void (*proc)() = nullptr;
  void* untyped = nullptr;
};
void DescribeRecord(Fields<TPointers>& f) {
  f.Name("TPointers")
      .Field("p8", &TPointers::p8)
      .Field("p16", &TPointers::p16)
      .Field("pint", &TPointers::pint)
      .Field("prec", &TPointers::prec)
      .Field("proc", &TPointers::proc)
      .Field("untyped", &TPointers::untyped);
}

}  // namespace

// Currency is held as an integer count of ten-thousandths: -123456 is written as -12.3456. In the
// other direction 1.23456 would be 12345.6 units and is rounded to 12346.
TEST(JsonKinds, ScalarsWriteReadAndRoundTrip) {
  const struct {
    const char* what;
    std::function<void(TScalars&)> set;
    const char* written;
  } writes[] = {
      {"defaults: the empty set is left out, the empty short string is the null text", [](TScalars&) {},
       R"({"c":"a","ss":null,"money":0,"comp":0})"},
      {"an 8-bit character is its Latin-1 character", [](TScalars& v) { v.c = '\xe9'; },
       "{\"c\":\"\xc3\xa9\",\"ss\":null,\"money\":0,\"comp\":0}"},
      {"a byte of 80 to 9F hexadecimal too, so that it reads back unchanged", [](TScalars& v) { v.c = '\x80'; },
       "{\"c\":\"\xc2\x80\",\"ss\":null,\"money\":0,\"comp\":0}"},
      {"a short string is converted from the system code page", [](TScalars& v) { v.ss = "caf\xe9"; },
       "{\"c\":\"a\",\"ss\":\"caf\xc3\xa9\",\"money\":0,\"comp\":0}"},
      {"currency is its decimal value", [](TScalars& v) { v.money.Value = -123456; },
       R"({"c":"a","ss":null,"money":-12.3456,"comp":0})"},
      {"comp is a float", [](TScalars& v) { v.comp.Value = 100000000000000000; },
       R"({"c":"a","ss":null,"money":0,"comp":1E17})"},
      {"a set lists its members by ordinal", [](TScalars& v) { v.days = {TDay::wed, TDay::mon}; },
       R"({"c":"a","ss":null,"money":0,"comp":0,"days":["mon","wed"]})"},
  };
  for (const auto& w : writes) {
    TScalars v;
    w.set(v);
    EXPECT_EQ(ToJSON(v), w.written) << w.what;
    TScalars back;
    // Starting values that differ from the ones written show that the reader replaces them: the
    // row with mon and wed must end without tue.
    back.c = 'z';
    back.days = {TDay::tue};
    FromJSON(ToJSON(v), back);
    if (v.days.Empty()) back.days = {};  // an empty set is not written, so the reader keeps its own
    EXPECT_TRUE(back == v) << w.what;
  }

  // Limits the reader applies silently: only the first character of a text goes into c, an empty
  // text gives character 0, and "abcdefgh" is cut to the five characters ss can hold. Set names
  // match without regard to case, so "WED" counts, and unknown names such as "nope" are passed
  // over.
  const struct {
    const char* text;
    std::function<bool(const TScalars&)> check;
  } reads[] = {
      {"{\"c\":\"\xc3\xbfz\"}", [](const TScalars& v) { return v.c == '\xff'; }},
      {"{\"c\":\"\xe2\x82\xac\"}", [](const TScalars& v) { return v.c == '\xac'; }},  // U+20AC: its low 8 bits
      {R"({"c":""})", [](const TScalars& v) { return v.c == 0; }},
      {R"({"ss":"abcdefgh"})", [](const TScalars& v) { return v.ss.View() == "abcde"; }},
      {"{\"ss\":\"\xc3\xa9t\xc3\xa9\"}", [](const TScalars& v) { return v.ss.View() == "\xe9t\xe9"; }},
      {R"({"ss":null})", [](const TScalars& v) { return v.ss.Length == 0; }},
      {R"({"money":"1.23456"})", [](const TScalars& v) { return v.money.Value == 12346; }},
      {R"({"money":-0.5})", [](const TScalars& v) { return v.money.Value == -5000; }},
      {R"({"comp":1.5e3})", [](const TScalars& v) { return v.comp.Value == 1500; }},
      {R"({"comp":-5000000000})", [](const TScalars& v) { return v.comp.Value == -5000000000; }},
      {R"({"days":["WED","nope","mon"]})", [](const TScalars& v) { return v.days == TSet<TDay>{TDay::mon, TDay::wed}; }},
      {R"({"days":[]})", [](const TScalars& v) { return v.days.Empty(); }},
  };
  for (const auto& r : reads) {
    TScalars v;
    // With tue already in the set, the "[]" row shows that an empty array clears it, and the row
    // before shows that a list replaces the old members and does not add to them.
    v.days = {TDay::tue};
    FromJSON(r.text, v);
    EXPECT_TRUE(r.check(v)) << r.text;
  }

  // 1e30 and 1e300 are well-formed numbers but too large for comp and currency; they get the same
  // conversion message as the text "x".
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      // A set takes no "null": it is left unread and the object's end is missing.
      {R"({"days":null})", R"(EJSONError: Expected char "}" not found in "{"days":n")"},
      {R"({"comp":1e30})", "EConvertError: '1e30' is not a valid floating point value"},
      {R"({"money":1e300})", "EConvertError: '1e300' is not a valid floating point value"},
      {R"({"money":"x"})", "EConvertError: 'x' is not a valid floating point value"},
  };
  for (const auto& b : bad) {
    TScalars v;
    // ErrorOf returns the exception's class name and message as one text, so a changed exception
    // class fails here as well as a changed message.
    EXPECT_EQ(ErrorOf([&] { FromJSON(b.text, v); }), b.error) << b.text;
  }
}

// The kinds of pointer are written through to their targets, or as a fixed word for proc and
// untyped, but reading into any of them is refused.
TEST(JsonKinds, PointersAreWrittenNotRead) {
  int32_t seven = 7;
  TPoint point{1, "z"};
  const struct {
    const char* what;
    std::function<void(TPointers&)> set;
    const char* written;
  } writes[] = {
      {"no targets", [](TPointers&) {},
       R"({"p8":null,"p16":null,"pint":null,"prec":null,"proc":"procedure","untyped":"Pointer"})"},
      {"targets",
       [&](TPointers& v) {
         // The quote inside the text checks that a plain character pointer gets the same escaping
         // as a string.
         v.p8 = "x\"y";
         v.p16 = u"\u00e9";
         v.pint = &seven;
         v.prec = &point;
         // A set procedure gives the same "procedure" as a null one, so the written text does not
         // tell them apart.
         v.proc = &NoOp;
       },
       "{\"p8\":\"x\\\"y\",\"p16\":\"\xc3\xa9\",\"pint\":7,\"prec\":{\"x\":1,\"s\":\"z\"},\"proc\":\"procedure\","
       "\"untyped\":\"Pointer\"}"},
      {"empty texts are the null text", [](TPointers& v) { v.p8 = "", v.p16 = u""; },
       R"({"p8":null,"p16":null,"pint":null,"prec":null,"proc":"procedure","untyped":"Pointer"})"},
  };
  for (const auto& w : writes) {
    TPointers v;
    w.set(v);
    EXPECT_EQ(ToJSON(v), w.written) << w.what;
  }
  // Each text names a single field, so each pointer kind must raise the error by itself. Even
  // {"untyped":"Pointer"}, the very text the writer gives, is not accepted back.
  for (const char* text : {R"({"p8":"x"})", R"({"p16":"x"})", R"({"pint":1})", R"({"prec":{}})", R"({"proc":"x"})",
                           R"({"untyped":"Pointer"})"}) {
    TPointers v;
    EXPECT_EQ(ErrorOf([&] { FromJSON(text, v); }), "Exception: Unsupported type") << text;
  }
}

// ---------------------------------------------------------------- string lists

namespace {

// The list is created with the holder because the reader fills existing objects only; with a null
// pointer the "list" value would have nowhere to go.
struct TListHolder {
  std::unique_ptr<TStringList> list = std::make_unique<TStringList>();
};
void DescribeClass(Fields<TListHolder>& f) { f.Name("TListHolder").Field("list", &TListHolder::list); }

}  // namespace

TEST(JsonKinds, StringLists) {
  SettingsGuard g;
  TPoint point{4, "p"};
  // The count form changes lists that have items only: an empty list is "[]" under both settings.
  // An item with an object is written as a one-key object, its text being the key.
  const struct {
    std::vector<const char*> items;
    bool withObject;
    bool countForm;
    const char* written;
  } writes[] = {
      {{}, false, false, "[]"},
      {{}, false, true, "[]"},
      {{"a", "b\"c", ""}, false, false, R"(["a","b\"c",""])"},
      {{"a", "b"}, false, true, R"({"count":2,"items":["a","b"]})"},
      {{"a"}, true, false, R"(["a",{"k":{"x":4,"s":"p"}}])"},
  };
  for (const auto& w : writes) {
    // The switch is a global, so each row sets it anew and does not inherit the value of the row
    // before.
    JSONCountItemsArrays = w.countForm;
    TStringList list;
    for (const char* s : w.items) list.Add(s);
    // The list keeps a pointer to point, which is declared before the loop and so outlives every
    // list made in it.
    if (w.withObject) list.AddObject("k", &point);
    TJSONBuilder b;
    b.AppendStrings(&list);
    EXPECT_EQ(b.ToString(), w.written);
    // The same list held by an object.
    TListHolder h;
    *h.list = list;
    // The expected text is reused inside {"list":...}: a list held as a field must look exactly
    // like one written directly.
    EXPECT_EQ(ToJSON(h), std::string(R"({"list":)") + w.written + "}");
  }
  JSONCountItemsArrays = false;
  TJSONBuilder none;
  // A null list is written as an empty array, unlike a null class object, which gives "null".
  none.AppendStrings(nullptr);
  EXPECT_EQ(none.ToString(), "[]");

  // For an item that is an object only the key becomes a text, here "k", and its value is skipped.
  // A count of 2000000000 with one item present yields just that item.
  const struct {
    const char* text;
    std::vector<std::string> expected;  // after "old", which the reader keeps
  } reads[] = {
      {R"(["a","b"])", {"old", "a", "b"}},
      {R"({"count":2,"items":["a",{"k":{"x":[1]}}]})", {"old", "a", "k"}},
      {R"({"count":2000000000,"items":["a"]})", {"old", "a"}},
      {R"( [ "a" , { "k" : 1 } ] )", {}},  // a blank before a key's colon is refused
      {"null", {"old"}},
      {"[]", {"old"}},
  };
  for (const auto& r : reads) {
    TStringList list;
    list.Add("old");
    TJSONParser p(r.text);
    // An empty expectation marks the row that must fail; it cannot mean an empty result, since
    // every successful read still holds "old".
    if (r.expected.empty()) {
      // The message quotes the text up to the point of failure, which is why it ends at the blank
      // after "k".
      EXPECT_EQ(ErrorOf([&] { p.GetStrings(list); }), R"(EJSONError: Expected char ":" not found in " [ "a" , { "k" ")");
      continue;
    }
    p.GetStrings(list);
    std::vector<std::string> got;
    for (const auto& item : list.Items) got.push_back(item.Text);
    EXPECT_EQ(got, r.expected) << r.text;
  }
  TListHolder h;
  FromJSON(R"({"list":["x","y"]})", h);
  ASSERT_EQ(h.list->Count(), 2u);
  EXPECT_EQ((*h.list)[1], "y");
  // ParseObject on a string list takes a bare array and adds to what is there: the two items read
  // above become three.
  TJSONParser p(R"(["x"])");
  p.ParseObject(h.list.get());
  EXPECT_EQ(h.list->Count(), 3u);
}

// ---------------------------------------------------------------- classes

namespace {

// The virtual destructor lets a TSquare be deleted through a TShape pointer. next owns its object
// while owner does not, so owner can point back at a parent, or at the object itself, without a
// double deletion.
class TShape {
 public:
  virtual ~TShape() = default;
  std::string name;
  int32_t sides = 0;
  std::unique_ptr<TShape> next;
  TShape* owner = nullptr;
};
// The order of the fields is relied on: the field list test takes Fields[3] to be owner. The third
// argument is an alias, which replaces the member name in the JSON text.
void DescribeClass(Fields<TShape>& f) {
  f.Name("TShape")
      .Field("name", &TShape::name)
      .Field("sides", &TShape::sides)
      .Field("next", &TShape::next)
      .Field("owner", &TShape::owner, "Owner");
}

class TSquare : public TShape {
 public:
  double side = 0;
  // Null until a test creates it; the reader does not make a list for "Labels".
  std::shared_ptr<TStringList> tags;
};
void DescribeClass(Fields<TSquare>& f) {
  f.Name("TSquare").Parent<TShape>().Field("side", &TSquare::side).Field("tags", &TSquare::tags, "Labels");
}

struct TTwoRefs {
  TShape* first = nullptr;
  std::unique_ptr<TShape> second;
};
void DescribeRecord(Fields<TTwoRefs>& f) { f.Field("first", &TTwoRefs::first).Field("second", &TTwoRefs::second); }

class THiddenBase {
 public:
  int32_t x = 0;
};
// DontStore applies to the whole class, not to x, and THiddenDerived takes it over by naming
// THiddenBase as its parent.
void DescribeClass(Fields<THiddenBase>& f) { f.Name("THiddenBase").Field("x", &THiddenBase::x).DontStore(); }
class THiddenDerived : public THiddenBase {};
void DescribeClass(Fields<THiddenDerived>& f) { f.Name("THiddenDerived").Parent<THiddenBase>(); }

class TMaybe {
 public:
  bool keep = false;
  // Found by its name and not listed in DescribeClass. Returning false keeps the object out of a
  // record that refers to it.
  bool JSONStored() const { return keep; }
};
void DescribeClass(Fields<TMaybe>& f) { f.Name("TMaybe").Field("keep", &TMaybe::keep); }

struct TMaybeRecord {
  int32_t keep = 0;
  bool JSONStored() const { return keep != 0; }
};
void DescribeRecord(Fields<TMaybeRecord>& f) { f.Field("keep", &TMaybeRecord::keep); }

// Each member is left out for a different reason by default: a null pointer, a class marked
// DontStore, and JSONStored answering false for a class and for a record.
struct TStoredRefs {
  TShape* none = nullptr;
  std::unique_ptr<THiddenDerived> hidden = std::make_unique<THiddenDerived>();
  std::unique_ptr<TMaybe> maybe = std::make_unique<TMaybe>();
  TMaybeRecord maybeRecord;
};
void DescribeRecord(Fields<TStoredRefs>& f) {
  f.Field("none", &TStoredRefs::none)
      .Field("hidden", &TStoredRefs::hidden)
      .Field("maybe", &TStoredRefs::maybe)
      .Field("maybeRecord", &TStoredRefs::maybeRecord);
}

// Has no describing function, so fields of this type can only be declared with Untyped.
struct THandle {
  int32_t raw = 0;
};

class TWithHandle {
 public:
  int32_t id = 1;
  THandle handle;
  bool hook = false;
  // Returning false hands the field back to the writer, which then fails because handle has no
  // type description; the hook flag lets one test see both outcomes.
  bool JSONBuildField(const std::u16string& path, TJSONBuilder& b) const {
    if (!hook || path != u"handle") return false;
    b.Append(handle.raw);
    return true;
  }
};
void DescribeClass(Fields<TWithHandle>& f) {
  f.Name("TWithHandle").Field("id", &TWithHandle::id).Untyped("handle", &TWithHandle::handle);
}

struct TRecordHandle {
  THandle h;
};
void DescribeRecord(Fields<TRecordHandle>& f) { f.Untyped("h", &TRecordHandle::h); }
// The extra level makes the error path two parts long, "in.h", which shows that the names of
// enclosing records are included.
struct TOuterRecord {
  TRecordHandle in;
};
void DescribeRecord(Fields<TOuterRecord>& f) { f.Field("in", &TOuterRecord::in); }

}  // namespace

TEST(JsonClasses, FieldListsAliasesAndMethods) {
  const TClassFieldInfos& infos = GetClassFieldInfos(TypeOf<TSquare>());
  // Each level's object references first, then its other fields; the class's own level first.
  std::vector<std::u16string> names;
  for (const auto& i : infos) names.push_back(i.Name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Labels", u"side", u"next", u"Owner", u"name", u"sides"}));
  TSquare sq;
  // Measures the offset in a real TSquare, so inherited members such as name are also checked
  // relative to the derived object.
  auto offset = [&](const void* member) {
    return static_cast<uint32_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(&sq));
  };
  // FindFieldInfo ignores case: "NAME" finds name and "labels" finds Labels.
  EXPECT_EQ(infos[FindFieldInfo(infos, u"NAME")].Offset, offset(&sq.name));
  EXPECT_EQ(infos[FindFieldInfo(infos, u"labels")].Offset, offset(&sq.tags));
  EXPECT_EQ(infos[FindFieldInfo(infos, u"owner")].TypeInfo->Kind, TypeKind::Object);
  EXPECT_EQ(FindFieldInfo(infos, u"tags"), -1);  // a class field is known by its alias only

  // Fields keeps the order of the describing function, with owner at index 3; the sorting that
  // puts references first applies to the list from GetClassFieldInfos.
  const FieldInfo& owner = TypeOf<TShape>()->Fields[3];
  // An alias matches without regard to case but only as a whole, so "owners" fails. A field
  // described without an alias matches nothing, not even its own name.
  EXPECT_TRUE(IsAlias(owner, "owner"));
  EXPECT_FALSE(IsAlias(owner, "owners"));
  EXPECT_FALSE(IsAlias(TypeOf<TShape>()->Fields[0], "name"));

  // Method names are found without regard to case too, and a method the class does not have gives
  // null, not an error.
  const struct {
    const TypeInfo* type;
    const char* name;
    bool found;
  } methods[] = {
      {TypeOf<TMaybe>(), "jsonstored", true},    {TypeOf<TMaybe>(), "JSONBuild", false},
      {TypeOf<TWithHandle>(), "JSONBuildField", true}, {TypeOf<TWithHandle>(), "JSONParseField", false},
      {TypeOf<TShape>(), "JSONBuild", false},
  };
  for (const auto& m : methods) EXPECT_EQ(FindPublishedMethod(m.type, m.name) != nullptr, m.found) << m.name;
  EXPECT_NE(FindRecordMethod(TypeOf<TMaybeRecord>(), "JSONStored"), nullptr);
  EXPECT_EQ(FindRecordMethod(TypeOf<TMaybeRecord>(), "JSONParseField"), nullptr);
}

TEST(JsonClasses, WriteReadAndMessages) {
  // Registered first, because below a TSquare is reached only through TShape pointers and its own
  // fields, side and Labels, must still be written and read.
  RegisterClass<TSquare>();
  auto square = [] {
    auto s = std::make_unique<TSquare>();
    s->name = "sq", s->sides = 4, s->side = 2;
    // The list has to be created here, since tags starts null and is not filled in by the reader.
    s->tags = std::make_shared<TStringList>();
    s->tags->Add("a");
    return s;
  };
  // The last column holds either the JSON text or the expected error. In the error paths each step
  // is a class name and a field: TShape.next leads to the square, TSquare.Owner back to the start.
  const struct {
    const char* what;
    std::function<void(TShape&)> set;
    const char* written;
  } writes[] = {
      {"no references", [](TShape& a) { a.name = "tri", a.sides = 3; },
       R"({"next":null,"Owner":null,"name":"tri","sides":3})"},
      {"a subclass held by a base reference is written as itself", [&](TShape& a) { a.next = square(); },
       R"({"next":{"Labels":["a"],"side":2,"next":null,"Owner":null,"name":"sq","sides":4},"Owner":null,"name":null,"sides":0})"},
      {"itself", [](TShape& a) { a.owner = &a; }, "EJSONError: Circular reference in TShape.Owner."},
      {"itself through another",
       [&](TShape& a) {
         // The circle closes over two objects, a to its square and back, so comparing a reference
         // with its direct holder alone would not find it.
         a.next = square();
         a.next->owner = &a;
       },
       "EJSONError: Circular reference in TShape.next.TSquare.Owner."},
  };
  for (const auto& w : writes) {
    TShape a;
    w.set(a);
    const std::string text = ErrorOf([&] { (void)ToJSON(a); });
    // ErrorOf discards the text, so a row that raised nothing is written a second time to get it.
    EXPECT_EQ(text == "no error" ? ToJSON(a) : text, w.written) << w.what;
  }

  // The same object twice side by side is no circle.
  TShape shared;
  shared.name = "s";
  TTwoRefs two;
  two.first = &shared;
  // The null second is left out because TTwoRefs is a record, while the null next and Owner inside
  // the class are written as null.
  EXPECT_EQ(ToJSON(two), R"({"first":{"next":null,"Owner":null,"name":"s","sides":0}})");

  // Reading fills the objects referenced and creates none.
  TShape other;
  TSquare sq;
  // Gives "Owner" an object to fill. next and tags stay null, so the values for "next" and
  // "Labels" are dropped without an error; "tags" is dropped because the field is known as Labels.
  sq.owner = &other;
  FromJSON(R"({"name":"n","Labels":["l"],"side":2.5,"tags":["x"],"next":{"name":"inner"},"Owner":{"name":"o"}})", sq);
  EXPECT_EQ(sq.name, "n");
  EXPECT_EQ(sq.side, 2.5);
  EXPECT_EQ(sq.tags, nullptr);
  EXPECT_EQ(sq.next, nullptr);
  EXPECT_EQ(other.name, "o");
  two.second = square();
  FromJSON(R"({"second":{"side":3,"Labels":["b"]}})", two);
  auto* back = static_cast<TSquare*>(two.second.get());
  EXPECT_EQ(back->side, 3);
  // The list already held "a" from square(), and reading adds "b" to it.
  EXPECT_EQ(back->tags->Count(), 2u);

  // Round trip of a chain of objects.
  TShape a;
  a.name = "a";
  a.next = square();
  TShape b;
  // The square and its list must exist before reading, or everything under "next" would be dropped
  // and the two texts would differ.
  b.next = std::make_unique<TSquare>();
  static_cast<TSquare*>(b.next.get())->tags = std::make_shared<TStringList>();
  FromJSON(ToJSON(a), b);
  EXPECT_EQ(ToJSON(b), ToJSON(a));

  // Hostile nesting into an object that refers to itself is refused.
  TShape self;
  // Gives the reader an object to enter at every level, so that the depth grows with the text.
  self.owner = &self;
  std::string deep;
  // The levels are never closed. The nesting error must come first, not one about the end of the
  // text.
  for (int i = 0; i < 2000; ++i) deep += R"({"Owner":)";
  EXPECT_EQ(ErrorOf([&] { FromJSON(deep, self); }), "EJSONError: JSON nesting too deep");

  // Fields without a type description: only a hook writes them; the reader drops them.
  TWithHandle h;
  h.handle.raw = 9;
  EXPECT_EQ(ErrorOf([&] { (void)ToJSON(h); }), "EJSONError: No RTTI informations for TWithHandle.handle.");
  h.hook = true;
  EXPECT_EQ(ToJSON(h), R"({"id":1,"handle":9})");
  // The hook serves writing only, so the 5 is dropped: id changes to 2 and raw keeps its 9.
  FromJSON(R"({"handle":5,"id":2})", h);
  EXPECT_EQ(h.id, 2);
  EXPECT_EQ(h.handle.raw, 9);
  TOuterRecord r;
  EXPECT_EQ(ErrorOf([&] { (void)ToJSON(r); }), "EJSONError: Unknow type for in.h.");
  // Has no expectation of its own: an exception here would fail the test, so the line shows that
  // reading skips the field that writing refuses.
  FromJSON(R"({"in":{"h":1}})", r);

  TJSONBuilder none;
  none.AppendObject(static_cast<const TShape*>(nullptr));
  EXPECT_EQ(none.ToString(), "null");
  // Even without a target the object's text is consumed to its closing brace, so the parser stands
  // at the bracket and the caller can go on.
  TJSONParser dropped(R"({"name":"x"}])");
  dropped.ParseObject(static_cast<TShape*>(nullptr));
  EXPECT_EQ(dropped.NextChar(), ']');
}

// These rules decide whether a record writes a member at all; a member left out leaves no key and
// no null behind. In the second row hidden and none are still absent.
TEST(JsonClasses, StoredRules) {
  const struct {
    const char* what;
    std::function<void(TStoredRefs&)> set;
    const char* written;
  } cases[] = {
      {"no object, a class carrying DontStore through its parent, JSONStored false", [](TStoredRefs&) {}, "{}"},
      {"JSONStored true", [](TStoredRefs& r) { r.maybe->keep = true, r.maybeRecord.keep = 1; },
       R"({"maybe":{"keep":true},"maybeRecord":{"keep":1}})"},
  };
  for (const auto& c : cases) {
    TStoredRefs r;
    c.set(r);
    EXPECT_EQ(ToJSON(r), c.written) << c.what;
  }
  // Inside a class every field is written.
  THiddenDerived d;
  // Here the object is the one being written and not a member of a record, so DontStore does not
  // suppress it, and the inherited x appears.
  EXPECT_EQ(ToJSON(d), R"({"x":0})");
}

// ---------------------------------------------------------------- hooks

namespace {

// Log of hook calls, kept outside the objects because the build hooks are const. It has to be
// cleared before each run that is checked.
std::vector<std::u16string> gPaths;

struct TLeaf {
  int32_t a = 1;
  int32_t b = 2;
  bool JSONBuildField(const std::u16string& path, TJSONBuilder& out) const {
    gPaths.push_back(u"leaf " + path);
    if (path != u"b") return false;
    // Append puts the text in as it stands, so the quotes are part of the argument; AppendString
    // in TTrunk adds them itself.
    out.Append("\"B\"");
    return true;
  }
  bool JSONParseField(const std::u16string& path, TJSONParser& in) {
    gPaths.push_back(u"leaf " + path);
    if (path != u"b") return false;
    // The added 100, like the 200 in TTrunk, makes it visible that the hook stored the value and
    // not the ordinary reader: 6 becomes 106.
    b = 100 + in.GetInteger();
    return true;
  }
};
void DescribeRecord(Fields<TLeaf>& f) { f.Field("a", &TLeaf::a).Field("b", &TLeaf::b); }

struct TTrunk {
  TLeaf leaf;
  int32_t c = 3;
  bool JSONBuildField(const std::u16string& path, TJSONBuilder& out) const {
    gPaths.push_back(u"trunk " + path);
    // A field of an inner record reaches this level with the record's name in front, "leaf.a", and
    // only after the inner hook has returned false.
    if (path != u"leaf.a") return false;
    out.AppendString(std::string_view("A"), false);
    return true;
  }
  bool JSONParseField(const std::u16string& path, TJSONParser& in) {
    gPaths.push_back(u"trunk " + path);
    if (path != u"leaf.a") return false;
    leaf.a = 200 + in.GetInteger();
    return true;
  }
};
void DescribeRecord(Fields<TTrunk>& f) { f.Field("leaf", &TTrunk::leaf).Field("c", &TTrunk::c); }

class TCustom {
 public:
  int32_t x = 1;
  // Replaces the whole object when writing, so x does not appear. Reading is not affected and
  // still goes by the described fields.
  void JSONBuild(TJSONBuilder& b) const { b.Append("\"custom\""); }
};
void DescribeClass(Fields<TCustom>& f) { f.Name("TCustom").Field("x", &TCustom::x); }

class TTree {
 public:
  TTrunk trunk;
  std::unique_ptr<TCustom> custom = std::make_unique<TCustom>();
  // Logs each path offered and claims none, so the log shows exactly what reaches the object
  // level.
  bool JSONParseField(const std::u16string& path, TJSONParser&) {
    gPaths.push_back(u"tree " + path);
    return false;
  }
};
void DescribeClass(Fields<TTree>& f) { f.Name("TTree").Field("trunk", &TTree::trunk).Field("custom", &TTree::custom); }

}  // namespace

// For "a" the leaf declines, then the trunk is asked for "leaf.a" and claims it. For "b" the leaf
// claims at once, so "trunk leaf.b" is absent. When reading, the unknown "x" is offered to both
// levels before it is dropped.
TEST(JsonHooks, PathsFromTheInnermostLevelOutwards) {
  const struct {
    bool write;
    const char* text;
    std::vector<std::u16string> paths;
  } cases[] = {
      {true, R"({"leaf":{"a":"A","b":"B"},"c":3})",
       {u"trunk leaf", u"leaf a", u"trunk leaf.a", u"leaf b", u"trunk c"}},
      {false, R"({"leaf":{"a":5,"b":6,"x":0},"c":7})",
       {u"trunk leaf", u"leaf a", u"trunk leaf.a", u"leaf b", u"leaf x", u"trunk leaf.x", u"trunk c"}},
  };
  for (const auto& c : cases) {
    gPaths.clear();
    TTrunk t;
    if (c.write) {
      EXPECT_EQ(ToJSON(t), c.text);
    } else {
      FromJSON(c.text, t);
      EXPECT_EQ(t.leaf.a, 205);
      EXPECT_EQ(t.leaf.b, 106);
      EXPECT_EQ(t.c, 7);
    }
    EXPECT_EQ(gPaths, c.paths) << c.text;
  }
  // An object level sees the paths of the records inside it; JSONBuild writes a whole object.
  gPaths.clear();
  TTree tree;
  // custom comes before trunk although it is declared after it: in a class the object references
  // are written first.
  EXPECT_EQ(ToJSON(tree), R"({"custom":"custom","trunk":{"leaf":{"a":"A","b":"B"},"c":3}})");
  gPaths.clear();
  FromJSON(R"({"trunk":{"leaf":{"a":1}},"custom":{"x":4}})", tree);
  // The log follows the order of the text. "tree trunk.leaf.a" is missing because the trunk
  // claimed that field, while TCustom has no hook, so "custom.x" goes straight to the tree and is
  // then read normally.
  EXPECT_EQ(gPaths, (std::vector<std::u16string>{u"tree trunk", u"trunk leaf", u"tree trunk.leaf", u"leaf a",
                                                  u"trunk leaf.a", u"tree custom", u"tree custom.x"}));
  EXPECT_EQ(tree.trunk.leaf.a, 201);
  EXPECT_EQ(tree.custom->x, 4);
}

TEST(JsonSettings, FormatSettings) {
  SettingsGuard g;
  TScalars v;
  v.money.Value = -123456;
  // The separator applies to writing and reading alike: the comma appears in the output, "1,5" is
  // read as 15000 units, and 1.5 with a point is refused.
  JSONFormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(ToJSON(v), R"({"c":"a","ss":null,"money":-12,3456,"comp":0})");
  FromJSON(R"({"money":"1,5"})", v);
  EXPECT_EQ(v.money.Value, 15000);
  EXPECT_EQ(ErrorOf([&] { FromJSON(R"({"money":1.5})", v); }), "EConvertError: '1.5' is not a valid floating point value");
  // Back to the defaults first, so the next check differs in the time separator alone.
  JSONFormatSettings = TFormatSettings{};
  JSONFormatSettings.TimeSeparator = '.';
  // A time is a fraction of a day: 0.5 is noon and 1/86400 adds one second, which gives 12:00:01.
  TTime t{0.5 + 1.0 / 86400};
  EXPECT_EQ(ToJSON(t), R"("12.00.01")");
  JSONFormatSettings = TFormatSettings{};
  EXPECT_EQ(ToJSON(t), R"("12:00:01")");
}
