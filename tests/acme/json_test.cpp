// The JSON mapping: writer and reader tables, errors, and a cross-check of the
// writer's output against a second JSON library.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
// VR_SECOND_JSON is set by the build wherever the second library is part of the
// test (the native tree, where it is required); a missing header is then an error.
#ifdef VR_SECOND_JSON
#include <nlohmann/json.hpp>
#endif

#include "platform/strings.hpp"

#include "acme/json.hpp"
#include "acme/json_test_support.hpp"

using namespace vr::json;
using json_test::ErrorOf;
using json_test::SettingsGuard;

namespace {

// Checks ToJSON and FromJSON on small record types declared here, each described by a
// DescribeRecord overload that ties member names to field pointers. The writer tests compare whole
// texts or search for fragments, while the reader tests start from text and inspect either the
// record or the error string that ErrorOf returns. Null text, empty arrays and the count form are
// process-wide settings, so a test that changes them holds a SettingsGuard, which restores them at
// its end. Where the build supplies a second JSON library, that library must accept the writer's
// text too. Base64 and ACME records loaded from fixtures come last.
enum class TColour : uint8_t { none, red, green };
// The unnamed pointer only selects the overload by type. Names stand in ordinal order, so
// TColour::green, ordinal 2, is written as "green", and a new enumerator needs its name at the
// same position.
std::vector<std::string> EnumNames(TColour*) { return {"none", "red", "green"}; }

struct TInner {
  int32_t a = 0;
  std::string s;
};
void DescribeRecord(Fields<TInner>& f) { f.Name("TInner").Field("a", &TInner::a).Field("s", &TInner::s); }

struct THidden {
  int32_t x = 0;
};
// DontStore acts on the type: the member hidden of TAll is described like the others, yet it is
// absent from the expected text.
void DescribeRecord(Fields<THidden>& f) { f.Name("THidden").Field("x", &THidden::x).DontStore(); }

struct TAll {
  bool b = false;
  TColour colour = TColour::none;
  int8_t i8 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  double d = 0;
  float f = 0;
  TDateTime when;
  TDate day;
  std::string s8;
  std::u16string s16;
  char16_t ch = 0;
  TNullBoolean nb;
  TJSONRawValue raw;
  TInner inner;
  THidden hidden;
  std::array<int32_t, 3> fixed{};
  // Mapped to one Base64 string instead of an array of numbers, which is why the empty vector is
  // written as null while the empty ints gives [].
  std::vector<uint8_t> bytes;
  std::vector<int32_t> ints;
  std::vector<TInner> inners;
};
// The order of the Field calls is the order of members in the written text, so moving one breaks
// the whole-text comparison in EmptyRecordUnderBothNullTexts. s16 has two names: the writer uses
// "Text16", the reader takes that or "text".
void DescribeRecord(Fields<TAll>& f) {
  f.Name("TAll")
      .Field("b", &TAll::b)
      .Field("colour", &TAll::colour)
      .Field("i8", &TAll::i8)
      .Field("u16", &TAll::u16)
      .Field("i32", &TAll::i32)
      .Field("u32", &TAll::u32)
      .Field("i64", &TAll::i64)
      .Field("u64", &TAll::u64)
      .Field("d", &TAll::d)
      .Field("f", &TAll::f)
      .Field("when", &TAll::when)
      .Field("day", &TAll::day)
      .Field("s8", &TAll::s8)
      .Field("text", &TAll::s16, "Text16")
      .Field("ch", &TAll::ch)
      .Field("nb", &TAll::nb)
      .Field("raw", &TAll::raw)
      .Field("inner", &TAll::inner)
      .Field("hidden", &TAll::hidden)
      .Field("fixed", &TAll::fixed)
      .Field("bytes", &TAll::bytes)
      .Field("ints", &TAll::ints)
      .Field("inners", &TAll::inners);
}

struct TIntList {
  std::vector<int32_t> v;
};
void DescribeRecord(Fields<TIntList>& f) { f.Field("v", &TIntList::v); }

struct TDates {
  TDateTime t;
};
void DescribeRecord(Fields<TDates>& f) { f.Field("t", &TDates::t); }

}  // namespace

TEST(JsonWrite, EmptyRecordUnderBothNullTexts) {
  SettingsGuard g;
  TAll v;
  // Upper-case NULL marks the places that follow JSONNullText and is replaced before each
  // comparison; lower-case null is fixed. With the null text set to two quotes, s8 is therefore
  // expected as "" while day, ch, nb and bytes stay null.
  const std::string expected =
      R"({"b":false,"i8":0,"u16":0,"i32":0,"u32":0,"i64":0,"u64":0,"d":0,"f":0,"day":null,"s8":NULL,"Text16":NULL,)"
      R"("ch":null,"nb":null,"raw":NULL,"inner":{"a":0,"s":NULL},"fixed":[0,0,0],"bytes":null,"ints":[],"inners":[]})";
  // The enumeration at ordinal 0, the date-time below 1, the DontStore type and (below) nothing else are left out.
  EXPECT_EQ(ToJSON(v), vr::ReplaceAll(expected, "NULL", "null"));
#ifdef VR_SECOND_JSON
  EXPECT_TRUE(nlohmann::json::accept(ToJSON(v))) << ToJSON(v);  // an empty raw value included
#endif
  // The null text goes into the output as JSON source, so an empty string value needs both quote
  // characters in it.
  JSONNullText = "\"\"";
  EXPECT_EQ(ToJSON(v), vr::ReplaceAll(expected, "NULL", "\"\""));
#ifdef VR_SECOND_JSON
  EXPECT_TRUE(nlohmann::json::accept(ToJSON(v))) << ToJSON(v);
#endif
  // The null text is still two quotes here, so TInner keeps its empty string. Only the empty array
  // goes, which leaves TIntList without members and gives {}.
  JSONStoreEmptyArrays = false;
  EXPECT_EQ(ToJSON(TInner{}), R"({"a":0,"s":""})");
  TIntList empty;
  EXPECT_EQ(ToJSON(empty), "{}");
  JSONNullText = "";  // an empty null text leaves empty strings out
  EXPECT_EQ(ToJSON(TInner{}), R"({"a":0})");
}

TEST(JsonWrite, ValuesAndRoundTrip) {
  TAll v;
  v.b = true;
  v.colour = TColour::green;
  v.i8 = -5;
  v.u16 = 65535;
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the negated literal
  // would have a wider type.
  v.i32 = -2147483647 - 1;
  v.u32 = 4000000000u;
  v.i64 = -5000000000LL;
  v.u64 = 18446744073709551615ULL;
  v.d = 1e20;
  v.f = 0.5f;
  v.when.Value = EncodeDateTime(2024, 3, 1, 10, 20, 30);
  v.day.Value = EncodeDateTime(2000, 2, 29, 0, 0, 0);
  v.s8 = "tab\there\nq\"b\\s/\x01 \xc3\xa9";
  v.s16 = u"caf\u00e9 \U0001F600";
  v.ch = u'x';
  v.nb = TNullBoolean(false);
  v.raw.Text = R"({"k":[1,2]})";
  v.inner = {7, "in"};
  v.fixed = {1, 2, 3};
  v.bytes = {1, 2};
  v.ints = {4, 5};
  v.inners = {{1, "x"}, {2, ""}};
  const std::string text = ToJSON(v);
  // Tab, line feed, quote and backslash are escaped, whereas the slash, the byte 0x01 and the
  // UTF-8 bytes of é pass through as they are. The literal is split because a raw string would not
  // interpret \x01.
  EXPECT_NE(text.find(R"("s8":"tab\there\nq\"b\\s/)" "\x01" R"( )" "\xc3\xa9" "\""), std::string::npos) << text;
  EXPECT_NE(text.find(R"("d":1E20,)"), std::string::npos) << text;
  // A uint32_t above 2147483647 is written as the signed number with the same bits: 4000000000 -
  // 4294967296 = -294967296. The reader has to turn it back, which the check of back.u32 covers.
  EXPECT_NE(text.find(R"("u32":-294967296,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("i64":-5000000000,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("when":"2024-03-01T10:20:30")"), std::string::npos) << text;
  // The bytes 01 02 give the six-bit groups 0, 16 and 8, hence A, Q and I, with one = as padding.
  EXPECT_NE(text.find(R"("bytes":"AQI=")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("colour":"green")"), std::string::npos) << text;

  TAll back;
  FromJSON(text, back);
  EXPECT_EQ(back.b, true);
  EXPECT_EQ(back.colour, TColour::green);
  EXPECT_EQ(back.i8, -5);
  EXPECT_EQ(back.u16, 65535);
  EXPECT_EQ(back.i32, v.i32);
  EXPECT_EQ(back.u32, 4000000000u);
  EXPECT_EQ(back.i64, -5000000000LL);
  EXPECT_EQ(back.u64, v.u64);
  EXPECT_EQ(back.d, 1e20);
  EXPECT_EQ(back.f, 0.5f);
  EXPECT_DOUBLE_EQ(back.when.Value, v.when.Value);
  EXPECT_DOUBLE_EQ(back.day.Value, v.day.Value);
  EXPECT_EQ(back.s8, v.s8);
  EXPECT_EQ(back.s16, v.s16);
  EXPECT_EQ(back.ch, u'x');
  // The stored value is 1 for false, and 2 for true as ScalarsAndUnknownMembers shows, so it must
  // not be read as a plain bool.
  EXPECT_EQ(back.nb.Value, 1);
  EXPECT_EQ(back.raw.Text, v.raw.Text);
  EXPECT_EQ(back.inner.a, 7);
  EXPECT_EQ(back.inner.s, "in");
  EXPECT_EQ(back.fixed, v.fixed);
  EXPECT_EQ(back.bytes, v.bytes);
  EXPECT_EQ(back.ints, v.ints);
  // An ASSERT, because the next line indexes the vector and a wrong size has to end the test
  // first.
  ASSERT_EQ(back.inners.size(), 2u);
  EXPECT_EQ(back.inners[0].s, "x");

#ifdef VR_SECOND_JSON
  // A second library reads the writer's text to the same values (raw text aside, control byte aside).
  v.s8 = "tab\there\nq\"b\\s/ \xc3\xa9";
  const auto j = nlohmann::json::parse(ToJSON(v));
  EXPECT_EQ(j["s8"], v.s8);
  // The surrogate pair of U+1F600 in the UTF-16 field must come out as one four-byte UTF-8
  // sequence, not as two separate halves.
  EXPECT_EQ(j["Text16"], "caf\xc3\xa9 \xf0\x9f\x98\x80");
  EXPECT_EQ(j["i64"].get<int64_t>(), -5000000000LL);
  EXPECT_EQ(j["u64"].get<uint64_t>(), v.u64);
  EXPECT_EQ(j["d"].get<double>(), 1e20);
  EXPECT_EQ(j["raw"]["k"][1], 2);
  EXPECT_EQ(j["inners"][1]["a"], 2);
  EXPECT_EQ(j["fixed"][2], 3);
  EXPECT_EQ(j["nb"], false);
#endif
}

TEST(JsonWrite, CountForm) {
  SettingsGuard g;
  JSONCountItemsArrays = true;
  TIntList l{{1, 2}};
  EXPECT_EQ(ToJSON(l), R"({"v":{"count":2,"items":[1,2]}})");
  // BeginArray(0) writes a complete [] and returns false, so no EndArray may follow it.
  // BeginArray(3) returns true and leaves an object and its items array open, and EndArray closes
  // both. The count is the argument, not a tally of items: here it is 3 with none written.
  TJSONBuilder b;
  EXPECT_FALSE(b.BeginArray(0));
  EXPECT_TRUE(b.BeginArray(3));
  b.EndArray();
  EXPECT_EQ(b.ToString(), R"([]{"count":3,"items":[]})");
}

TEST(JsonRead, ArraysInBothFormsAndEmpty) {
  const struct {
    const char* text;
    std::vector<int32_t> expected;
  } cases[] = {
      {R"({"v":[1,2]})", {1, 2}},
      {R"({"v":{"count":2,"items":[1,2]}})", {1, 2}},
      {R"({"v":{"count":4,"items":[1,2]}})", {1, 2, 9, 0}},  // the length is set; elements not in the text stay
      {R"({"v":{"count":0,"items":[]}})", {}},
      {R"({"v":null})", {}},
      {R"({"v":false})", {}},
      {R"({"v":[]})", {}},
      {R"( { "v" : [ 1 , 2 ] } )", {}},  // blank before a colon: refused below
  };
  for (const auto& c : cases) {
    // Three nines make leftovers visible. A count of 4 resizes the vector to {9,9,9,0}, then the
    // two items overwrite the front and give {1,2,9,0}; the plain form [1,2] ends with just two
    // elements.
    TIntList l{{9, 9, 9}};
    if (std::string(c.text).find("\" :") != std::string::npos) {
      // The message quotes the text read so far, including the character found in place of the
      // colon, here the blank.
      EXPECT_EQ(ErrorOf([&] { FromJSON(c.text, l); }), R"(EJSONError: Expected char ":" not found in " { "v" ")");
      continue;
    }
    FromJSON(c.text, l);
    EXPECT_EQ(l.v, c.expected) << c.text;
  }
  TIntList l;
  FromJSON("{ \"v\": [ 1 , 2 ] }", l);
  EXPECT_EQ(l.v, (std::vector<int32_t>{1, 2}));
}

TEST(JsonRead, PeerCountNeverSizesBeyondTheText) {
  TIntList l;
  FromJSON(R"({"v":{"count":2000000000,"items":[1]}})", l);
  // The text is 38 characters long, so 40 bounds a size derived from its length, while the claimed
  // two billion elements of four bytes would need 8 GB.
  EXPECT_LE(l.v.size(), 40u);
  EXPECT_EQ(l.v[0], 1);
}

TEST(JsonRead, ScalarsAndUnknownMembers) {
  TAll v;
  // An unknown member is skipped with everything nested in it, and names match without regard to
  // case, so "I32" sets i32. Both "TEXT16" and "text" reach s16, and the later one wins. Quoted
  // numbers and booleans are converted, and the escaped line feed inside the Base64 text is
  // ignored.
  FromJSON(R"({"unknown":[{"a":[1,{"b":null}]},"x"],"B":"true","I32":"12","i8":null,"TEXT16":"a\u00e9\/\b",)"
           R"("text":"declared","d":-1.5e-3,"colour":"RED","ch":"","nb":true,"bytes":"AQ\nI=","u64":"7"})",
           v);
  EXPECT_TRUE(v.b);
  EXPECT_EQ(v.i32, 12);
  EXPECT_EQ(v.i8, 0);
  EXPECT_EQ(v.s16, u"declared");
  EXPECT_DOUBLE_EQ(v.d, -1.5e-3);
  EXPECT_EQ(v.colour, TColour::red);
  EXPECT_EQ(v.ch, 0);
  EXPECT_EQ(v.nb.Value, 2);
  EXPECT_EQ(v.bytes, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(v.u64, 7u);
  TAll w;
  // An escape that JSON does not define yields the character itself, so \q becomes q.
  FromJSON(R"({"Text16":"a\u00e9\/\b\q"})", w);
  EXPECT_EQ(w.s16, u"a\u00e9/\bq");
  TJSONParser p("true");
  EXPECT_TRUE(p.GetBoolean());
  TJSONParser q(R"(["a",{"k":1},[],null,true])");
  // GetValue flattens a nested value to plain text: strings lose their quotes, the object turns
  // into {k=1}, the empty array and null become empty items, and true becomes 1.
  EXPECT_EQ(q.GetValue(), "[a,{k=1},,,1]");
}

TEST(JsonRead, Dates) {
  TDates d;
  // TZ has not been set at this point, so the expected time holds in any zone only if the trailing
  // Z causes no shift. The fraction does not show in the formatted time.
  FromJSON(R"({"t":"2024-03-01T10:20:30.123Z"})", d);
  EXPECT_EQ(FormatDate(d.t.Value) + " " + FormatTime(d.t.Value), "2024-03-01 10:20:30");
  FromJSON(R"({"t":"2024-03-01 10:20:30"})", d);
  EXPECT_EQ(FormatTime(d.t.Value), "10:20:30");
  // A bare number counts as Unix seconds and is converted to local time. The first check therefore
  // goes through UnixToLocalDateTime; once TZ is UTC, a literal can be expected, and 86400 seconds
  // is exactly one day after 1970-01-01.
  FromJSON(R"({"t":86400})", d);
  EXPECT_DOUBLE_EQ(d.t.Value, UnixToLocalDateTime(86400));
#ifdef _WIN32
  _putenv_s("TZ", "UTC0");
  _tzset();
#else
  setenv("TZ", "UTC", 1);
  tzset();
#endif
  FromJSON(R"({"t":86400})", d);
  EXPECT_EQ(FormatDate(d.t.Value) + " " + FormatTime(d.t.Value), "1970-01-02 00:00:00");
  FromJSON(R"({"t":"0000-00-00"})", d);
  EXPECT_EQ(d.t.Value, 0);
  // The error class depends on the stage that fails: malformed text raises EJSONError, while
  // 2024-02-30 is well formed and fails only when the date is encoded, with EConvertError.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {R"({"t":"2024/03/01"})", "EJSONError: Invalid date 2024/03/01"},
      {R"({"t":"2024-03-01X10"})", "EJSONError: Invalid date/time 2024-03-01X10"},
      {R"({"t":"2024-0a-01"})", "EJSONError: Invalid date 2024-0a-01"},
      {R"({"t":"2024-02-30"})", "EConvertError: Invalid argument to date encode"},
  };
  for (const auto& c : bad) EXPECT_EQ(ErrorOf([&] { FromJSON(c.text, d); }), c.error) << c.text;
}

// Date texts read and written back unchanged, before 1899-12-30 too, and a time just short of
// midnight written as the last second of its own day.
TEST(JsonRead, DateTextsRoundTrip) {
  for (const char* text : {"2024-02-29T10:20:30", "1970-01-01T00:00:00", "1899-12-30T06:00:00", "1899-12-29T12:00:00",
                           "0001-01-01T00:00:01", "9999-12-31T23:59:59"}) {
    const double v = ParseDateText(text);
    EXPECT_EQ(FormatDate(v) + "T" + FormatTime(v), text);
  }
  // Day 0 is 1899-12-30, and below it the fraction still counts forward from the start of the day:
  // -1.5 is day -1 plus half a day. Plain addition would give -0.5 instead.
  EXPECT_DOUBLE_EQ(ParseDateText("1899-12-29T12:00:00"), -1.5);
  EXPECT_EQ(FormatTime(ParseDateText("10:20:30")), "10:20:30");
  // 1e-10 of a day is about 9 microseconds, so rounding to the nearest second would carry into
  // March; the expected text requires the second to be cut off.
  const double justBeforeMidnight = EncodeDateTime(2024, 3, 1, 0, 0, 0) - 1e-10;
  EXPECT_EQ(FormatDate(justBeforeMidnight) + "T" + FormatTime(justBeforeMidnight), "2024-02-29T23:59:59");
}

TEST(JsonRead, ErrorTexts) {
  // The same stray x fails differently by field type. The integer field collects no characters and
  // fails to convert the empty text, while the string field takes nothing and the error arises
  // where the closing brace is due.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"a":1)", "EJSONError: End of JSON stream"},
      {R"({"a":"x)", "EJSONError: End of JSON stream"},
      {R"({"a":1;)", R"(EJSONError: Expected char "}" not found in "{"a":1;")"},
      {R"({"a":1.5})", "EConvertError: '1.5' is not a valid integer value"},
      {R"({"s":"\u12G4"})", "EConvertError: '$12G4' is not a valid integer value"},
      {R"({"a":x})", "EConvertError: '' is not a valid integer value"},
      {R"({"s":x})", R"(EJSONError: Expected char "}" not found in "{"s":x")"},
  };
  for (const auto& c : cases) {
    TInner r;
    EXPECT_EQ(ErrorOf([&] { FromJSON(c.text, r); }), c.error) << c.text;
  }
  TAll v;
  // The escape \n is accepted inside Base64 text but \t is not, and the class is plain Exception,
  // not EJSONError.
  EXPECT_EQ(ErrorOf([&] { FromJSON(R"({"bytes":"AQ\tI="})", v); }), "Exception: Unexpected \\ in Base64 string");
  TJSONParser p(R"("other":1)");
  EXPECT_EQ(ErrorOf([&] { p.DropKey("items"); }), R"(EJSONError: expected key "items" not found)");
  // Hostile nesting is refused, not recursed into without end.
  std::string deep = "{\"x\":" + std::string(100000, '[');
  // TAll has no member x, so the limit must hold while an unknown value is skipped. The brackets
  // are never closed, yet the depth error has to come before the end of the stream is reached.
  EXPECT_EQ(ErrorOf([&] { FromJSON(deep, v); }), "EJSONError: JSON nesting too deep");
}

TEST(Base64, EncodeDecode) {
  // Lengths 1, 2 and 3 cover two, one and no padding characters. The first three bytes of the last
  // case split into the groups 62, 63, 63, 62, which pins the standard characters + and / as
  // opposed to the URL alphabet.
  const struct {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {{{}, ""}, {{1}, "AQ=="}, {{1, 2}, "AQI="}, {{1, 2, 3}, "AQID"}, {{0xfb, 0xff, 0xfe, 0x00}, "+//+AA=="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
  EXPECT_EQ(Base64Decode("AQ\r\nI ="), (std::vector<uint8_t>{1, 2}));
  // Characters outside the alphabet count as zero bits, so four of them give three zero bytes,
  // whereas the line break and blank above are skipped.
  EXPECT_EQ(Base64Decode("!!!!"), (std::vector<uint8_t>{0, 0, 0}));
  // Padding longer than what it pads decodes to nothing.
  for (const char* text : {"=", "==", "\t=\n", "A=", "A==", "AB=="})
    EXPECT_EQ(Base64Decode(text).size(), std::string_view(text) == "AB==" ? 1u : 0u) << text;
}

#include "acme/acme_messages.hpp"

TEST(JsonAcmeRecords, ProblemDocumentAndMemberCase) {
  vr::acme::TACMEOrderInfo order;
  // The empty u"" turns the whole concatenated literal, the macro's path included, into UTF-16.
  // The order's status is text, unlike the numeric error.status of a challenge below.
  FromJSON(vr::json::JSON::LoadFromFile(u"" VR_FIXTURES "/acme/problem.json"), order);
  EXPECT_EQ(order.status, "400");
  EXPECT_EQ(order.detail, "JWS has an invalid anti-replay nonce: \"x\xc3\xa9\"");
  vr::acme::TACMEAuthorization a;
  FromJSON(vr::json::JSON::LoadFromFile(u"" VR_FIXTURES "/acme/authorization_invalid.json"), a);
  ASSERT_EQ(a.challenges.size(), 1u);
  ASSERT_EQ(a.challenges[0].ValidationRecord.size(), 1u);
  EXPECT_EQ(a.challenges[0].ValidationRecord[0].hostname, u"wrong.vantorel.test");
  EXPECT_EQ(a.challenges[0].error.status, 403);
  vr::acme::TACMEOrderInfo counted;
  FromJSON(vr::json::JSON::LoadFromFile(u"" VR_FIXTURES "/acme/order_count_form.json"), counted);
  EXPECT_EQ(counted.authorizations, (std::vector<std::string>{"https://a/1", "https://a/2"}));
  // A file that cannot be found gives empty text instead of an exception.
  EXPECT_EQ(vr::json::JSON::LoadFromFile(u"/nonexistent/file.json"), "");
  // Ill-formed UTF-8 in a string becomes U+FFFD; well-formed text passes unchanged.
  TInner r;
  FromJSON("{\"s\":\"a\xff\"}", r);
  EXPECT_EQ(r.s, "a\xef\xbf\xbd");
}
