/*
 * Checks the writer and the reader of registry export files, alone and against each other. Single
 * value lines are compared with exact text, whole files are written and parsed back, and a fixture
 * exported by the registry editor is read as well. A table of small inputs then fixes how many
 * errors and values the reader reports and on which line. Each input it accepts goes on to a
 * shared helper, which writes it out in two ways and expects the same content back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "acme/base64.hpp"
#include "options/reg_file.hpp"
#include "options/registry_restore.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

namespace {

std::string Line(std::u16string_view name, const RegValueData& v) { return Utf16ToUtf8(FormatRegValueLine(name, v)); }

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps the CR LF pairs and any NUL bytes as they are. A file that cannot be opened
  // gives an empty string.
  std::ifstream in(std::string(VR_FIXTURES) + "/options/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each byte equals its position (modulo 256), so the hex text shows directly where a line was
// broken.
std::vector<uint8_t> Seq(size_t n) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(i));
  return out;
}

}  // namespace

TEST(RegFileWriter, ValueLinesByType) {
  // The quoted form is kept for strings that it can bring back byte for byte; others fall back to
  // hex(1). That separates an empty string, written as "", from a string value with no bytes at
  // all, written as hex(1): with nothing after it. Numbers in hex form are little-endian, so the
  // qword ends in 01. In the multi-string each text has its own two-byte terminator, and two more
  // zero bytes close the list.
  struct Case {
    std::u16string name;
    RegValueData value;
    std::string line;
  } cases[] = {
      {u"SelectLeftPictureBarText", RegStringValue(u"C:\\Pictures\\bar.bmp"),
       R"("SelectLeftPictureBarText"="C:\\Pictures\\bar.bmp")"},
      {u"a\\b", RegStringValue(u"x"), R"("a\\b"="x")"},
      {u"quote\"d", RegStringValue(u"say \"hi\""), R"("quote\"d"="say \"hi\"")"},
      {u"", RegStringValue(u"default"), R"(@="default")"},
      {u"Empty", RegStringValue(u""), R"("Empty"="")"},
      {u"ReadColorStart", RegDwordValue(0x00D7911C), R"("ReadColorStart"=dword:00D7911C)"},
      {u"Minus", RegDwordValue(static_cast<uint32_t>(-1)), R"("Minus"=dword:FFFFFFFF)"},
      {u"LastCheck", RegBinaryValue({0, 0, 0, 0, 0, 0x76, 0xE6, 0x40}), R"("LastCheck"=hex:00,00,00,00,00,76,E6,40)"},
      {u"NoBytes", RegBinaryValue({}), R"("NoBytes"=hex:)"},
      {u"Q", RegQwordValue(0x0102030405060708ull), R"("Q"=hex(b):08,07,06,05,04,03,02,01)"},
      {u"E", RegStringValue(u"%A%", kRegExpandSz), R"("E"=hex(2):25,00,41,00,25,00,00,00)"},
      {u"M", RegMultiStringValue({u"a", u"b"}), R"("M"=hex(7):61,00,00,00,62,00,00,00,00,00)"},
      {u"N", RegValueData{kRegNone, {}}, R"("N"=hex(0):)"},
      // A string with a line break or an odd length keeps its bytes as hex(1).
      {u"Lf", RegStringValue(u"a\nb"), R"("Lf"=hex(1):61,00,0A,00,62,00,00,00)"},
      {u"Odd", RegValueData{kRegSz, {0x41}}, R"("Odd"=hex(1):41)"},
      // Without its terminator a quoted string would come back with one.
      {u"NoEnd", RegValueData{kRegSz, {0x41, 0}}, R"("NoEnd"=hex(1):41,00)"},
      {u"NoBytes", RegValueData{kRegSz, {}}, R"("NoBytes"=hex(1):)"},
      // A line break in a name is written as the reader decodes it, not as a line end.
      {u"Line\r\nbreak\\r", RegStringValue(u"x"), R"("Line\r\nbreak\\r"="x")"},
      // A 3-byte "dword" is not a number.
      {u"D3", RegValueData{kRegDword, {1, 2, 3}}, R"("D3"=hex(4):01,02,03)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(c.name, c.value), c.line) << Utf16ToUtf8(c.name);
}

TEST(RegFileWriter, LongBinaryBreaksAfterByte25ThenEvery25) {
  // The first line holds 26 bytes, positions 0 to 25, and later full lines hold 25. A break is
  // written only if more bytes follow: 26 bytes need none, 27 push 1A to a second line, 51 end
  // exactly with 32 and 52 start a third line with 33.
  EXPECT_EQ(Line(u"B", RegBinaryValue(Seq(26))).find('\\'), std::string::npos);
  std::string l27 = Line(u"B", RegBinaryValue(Seq(27)));
  EXPECT_EQ(l27.substr(l27.size() - 9), ",19,\\\r\n1A");  // byte 26 alone on the next line
  std::string l52 = Line(u"B", RegBinaryValue(Seq(52)));
  EXPECT_NE(l52.find(",32,\\\r\n33"), std::string::npos);  // second line holds bytes 26..50
  EXPECT_EQ(Line(u"B", RegBinaryValue(Seq(51))).find(",32,\\"), std::string::npos);
}

TEST(RegFileWriter, FileHasBomHeaderAndCrLf) {
  RegFileWriter w;
  w.BeginKey(RegRoot::CurrentUser, u"\\Software\\Vantorel64");
  std::string bytes = w.Bytes();
  ASSERT_GE(bytes.size(), 4u);
  // The length 4 is passed because the text contains a NUL, where a plain C string would end. FF
  // FE is the UTF-16 little-endian mark, and W followed by 00 is the first letter.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFEW\0", 4));
  EXPECT_EQ(Utf16ToUtf8(w.Text()),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64]\r\n");
  EXPECT_EQ(ParseRegFileBytes(bytes).keys.size(), 1u);
}

TEST(RegFileWriter, RegEscapeDoublesBackslashesOnly) {
  // The quote stays as it is, unlike in FormatRegValueLine, which puts a backslash before it. The
  // two are not interchangeable.
  EXPECT_EQ(RegEscape(u"C:\\a\"b\\"), u"C:\\\\a\"b\\\\");
  EXPECT_EQ(RootName(RegRoot::Unknown), u"");
  EXPECT_EQ(RootName(RegRoot::DynData), u"HKEY_DYN_DATA");
}

TEST(RegFileReader, RoundTripOfEveryType) {
  // The values are picked to strain the format: a semicolon inside quotes must not start a
  // comment, an empty text in the middle of a multi-string must survive, and an unknown type
  // number must be kept. The 80 bytes spread over four lines, as 26 + 25 + 25 + 4.
  std::vector<std::pair<std::u16string, RegValueData>> values = {
      {u"", RegStringValue(u"def")},
      {u"S\\\"q", RegStringValue(u"C:\\x\\\"y\" ;not a comment")},
      {u"Unicode", RegStringValue(u"\u00e9\u4e2d\U0001F600")},
      {u"D", RegDwordValue(0xFFFFFFFF)},
      {u"Q", RegQwordValue(0xFFFFFFFFFFFFFFFFull)},
      {u"B", RegBinaryValue(Seq(80))},
      {u"E", RegStringValue(u"%PATH%;C:\\", kRegExpandSz)},
      {u"M", RegMultiStringValue({u"one", u"", u"three"})},
      {u"Lines", RegStringValue(u"a\r\nb")},
      {u"Big", RegValueData{0x12345678, {1, 2}}},
      {u"Line\r\nbreaks\rin\na name\\n", RegStringValue(u"v")},
      {u"NoEnd", RegValueData{kRegSz, {0x41, 0}}},
      {u"NoBytes", RegValueData{kRegSz, {}}},
  };
  RegFileWriter w;
  w.BeginKey(RegRoot::CurrentUser, u"\\Software\\T");
  for (const auto& [n, v] : values) w.AddValue(n, v);
  w.BeginKey(RegRoot::LocalMachine, u"\\Software\\T\\Sub key");
  RegFile f = ParseRegFileBytes(w.Bytes());
  ASSERT_TRUE(f.ok()) << (f.errors.empty() ? "" : Utf16ToUtf8(f.errors[0].message));
  ASSERT_EQ(f.keys.size(), 2u);
  EXPECT_EQ(f.keys[0].root, RegRoot::CurrentUser);
  // BeginKey was given a leading backslash; the parsed path comes back without it, since the root
  // is held separately.
  EXPECT_EQ(f.keys[0].path, u"Software\\T");
  EXPECT_EQ(f.keys[1].root, RegRoot::LocalMachine);
  EXPECT_EQ(f.keys[1].path, u"Software\\T\\Sub key");
  ASSERT_EQ(f.keys[0].values.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(f.keys[0].values[i].name, values[i].first) << i;
    EXPECT_EQ(f.keys[0].values[i].value.type, values[i].second.type) << i;
    EXPECT_EQ(f.keys[0].values[i].value.data, values[i].second.data) << i;
  }
}

TEST(RegFileReader, ReadsWhatTheRegistryEditorWrites) {
  // Exported by the registry editor: lower-case hex, two-space indented continuation lines.
  RegFile f = ParseRegFileBytes(ReadFixture("regedit_export.reg"));
  ASSERT_TRUE(f.ok()) << (f.errors.empty() ? "" : Utf16ToUtf8(f.errors[0].message));
  ASSERT_EQ(f.keys.size(), 2u);
  const auto& v = f.keys[0].values;
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0].name, u"Path");
  EXPECT_EQ(v[0].value.data, RegStringValue(u"C:\\Program Files\\Vantorel").data);
  EXPECT_EQ(v[1].value.data, RegDwordValue(0x1c).data);
  EXPECT_EQ(v[2].value.type, kRegBinary);
  EXPECT_EQ(v[2].value.data, Seq(40));
  EXPECT_EQ(v[3].value.type, kRegExpandSz);
  EXPECT_EQ(v[3].value.data, RegStringValue(u"%TEMP%", kRegExpandSz).data);
  EXPECT_EQ(v[4].value.data, RegMultiStringValue({u"a", u"b"}).data);
  EXPECT_EQ(v[5].value.data, RegQwordValue(5).data);
  EXPECT_EQ(v[6].name, u"");
  EXPECT_EQ(f.keys[1].path, u"Software\\VantorelRegTest\\Empty");
}

TEST(RegFileReader, EncodingsAndHeaders) {
  const std::string body = "\r\n[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"\xC3\xA9\"\r\n";
  RegFile utf8 = ParseRegFileBytes("\xEF\xBB\xBFWindows Registry Editor Version 5.00" + body);
  ASSERT_TRUE(utf8.ok());
  EXPECT_EQ(utf8.keys[0].values[0].value.data, RegStringValue(u"\u00e9").data);
  // The older header is accepted along with bare LF line ends, the short root name HKCU and a
  // dword of fewer than eight digits.
  RegFile v4 = ParseRegFileBytes("REGEDIT4\n\n[HKCU\\A]\n\"V\"=dword:1\n");
  ASSERT_TRUE(v4.ok());
  EXPECT_EQ(v4.keys[0].root, RegRoot::CurrentUser);
  EXPECT_EQ(v4.keys[0].values[0].value.data, RegDwordValue(1).data);
  EXPECT_FALSE(ParseRegFileBytes("Windows Registry Editor Version 4.00\r\n").headerOk);
  EXPECT_FALSE(ParseRegFileBytes("").headerOk);
  EXPECT_FALSE(ParseRegFileBytes(std::string("\xFF\xFE", 2)).headerOk);
}

namespace {

// Whatever the reader takes, both writers (the backup's and the restore's copy) write so that
// it reads back the same.
void ExpectWrittenReadsBackTheSame(const RegFile& f) {
  RegFile again = ParseRegFileBytes(RewriteRegFile(f).Bytes());
  ASSERT_TRUE(again.ok()) << Utf16ToUtf8(again.errors.empty() ? u"" : again.errors[0].message);
  ASSERT_EQ(again.keys.size(), f.keys.size());
  RegFileWriter backup;
  for (size_t k = 0; k < f.keys.size(); ++k) {
    const RegFileKey &a = again.keys[k], &b = f.keys[k];
    EXPECT_EQ(a.root, b.root);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.remove, b.remove);
    ASSERT_EQ(a.values.size(), b.values.size());
    // The backup writer gets only what exists: removed keys and values are skipped here, so the
    // comparison further down has to skip them too.
    if (!b.remove) backup.BeginKey(b.root, u"\\" + b.path);
    for (size_t v = 0; v < a.values.size(); ++v) {
      EXPECT_EQ(a.values[v].name, b.values[v].name);
      EXPECT_EQ(a.values[v].remove, b.values[v].remove);
      EXPECT_EQ(a.values[v].value.type, b.values[v].value.type);
      EXPECT_EQ(a.values[v].value.data, b.values[v].value.data);
      if (!b.values[v].remove) backup.AddValue(b.values[v].name, b.values[v].value);
    }
  }
  RegFile fromBackup = ParseRegFileBytes(backup.Bytes());
  ASSERT_TRUE(fromBackup.ok());
  // k runs over all keys read, kb only over those the backup holds, so kb falls behind k by one
  // for each removed key.
  for (size_t k = 0, kb = 0; k < f.keys.size(); ++k) {
    if (f.keys[k].remove) continue;
    ASSERT_LT(kb, fromBackup.keys.size());
    const RegFileKey& a = fromBackup.keys[kb++];
    EXPECT_EQ(a.path, f.keys[k].path);
    size_t kept = 0;
    for (const auto& v : f.keys[k].values) {
      if (v.remove) continue;
      ASSERT_LT(kept, a.values.size());
      EXPECT_EQ(a.values[kept].name, v.name);
      EXPECT_EQ(a.values[kept].value.type, v.value.type);
      EXPECT_EQ(a.values[kept].value.data, v.value.data);
      ++kept;
    }
    // Catches extra values in the backup, which the loop above would not notice.
    EXPECT_EQ(a.values.size(), kept);
  }
}

std::string Header(const std::string& body) { return "Windows Registry Editor Version 5.00\r\n\r\n" + body; }
std::string FromBase64(std::string_view text) {
  auto bytes = vr::json::Base64Decode(text);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(RegFileReader, DeletionsCommentsErrorsAndWhatIsReadWritesBackTheSame) {
  using namespace std::string_literals;
  // A deletion counts as a value, so "V"=- plus "W" makes 2. A value below a key that was refused
  // adds no second error. After a bad value reading goes on: the name with an escaped NUL is
  // reported, yet "c" after it is still stored. The line is 0 where no error is expected.
  struct Case {
    std::string bytes;  // 8-bit text
    size_t errors;
    size_t values;  // in the last key
    size_t line;    // of the first error
  } cases[] = {
      {Header("[-HKEY_CURRENT_USER\\A]\r\n"), 0, 0, 0},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=-\r\n; comment\r\n  \"W\" = dword:0000000a ; c\r\n"), 0, 2, 0},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex:01,02,\\\r\n  03\r\n"), 0, 1, 0},
      {Header("[HKEY_BOGUS\\A]\r\n\"V\"=\"x\"\r\n"), 1, 0, 3},
      {Header("\"V\"=\"x\"\r\n"), 1, 0, 3},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=dword:123456789\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=dword:\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex:0g\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex(:00\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"open\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"x\" trailing\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=str:x\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"\r\n"), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A\r\n"), 1, 0, 3},
      {Header("[HKEY_CURRENT_USER\\A]\r\ngarbage\r\n"), 1, 0, 4},
      {Header("[-HKEY_CURRENT_USER\\A]\r\n\"V\"=\"x\"\r\n"), 1, 0, 4},
      // A continuation at the very end of the file.
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex:01,\\"), 0, 1, 0},
      // Line breaks in a name, decoded; a string without its terminator.
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"LastC\\rt\"=hex:00\r\n\"a\\r\\nb\\n\"=\"x\"\r\n\"S\"=hex(1):41,00\r\n"), 0, 3, 0},
      // A name the registry cannot hold: a NUL inside, escaped or as it stands.
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"a\\0b\"=\"x\"\r\n\"c\"=\"y\"\r\n"), 1, 1, 4},
      {Header("[HKEY_CURRENT_USER\\A]\r\n\"a\0b\"=\"x\"\r\n"s), 1, 0, 4},
      {Header("[HKEY_CURRENT_USER\\A\0B]\r\n\"V\"=\"x\"\r\n"s), 1, 0, 3},
      // Found by fuzzing the round trip: a name with NULs and an escaped CR, type 1 without a
      // terminator.
      {FromBase64("UkVHRURJVDQKCltIS0VZX0NVUlJFTlRfVVNFUlxBXQoiVv////////////8AZQB0AHUAcgBlAEIAYQBccgAARwBvAG4AZQBdACI9"
                  "aGV4KDEpOjQxLDAwLDAwLDAwCg=="),
       1, 0, 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"V\\retureBa\\rGone]\"=hex(1):41,00,00,00\n", 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    RegFile f = ParseRegFileBytes(c.bytes);
    ASSERT_TRUE(f.headerOk);
    EXPECT_EQ(f.errors.size(), c.errors);
    EXPECT_EQ(f.keys.empty() ? 0 : f.keys.back().values.size(), c.values);
    if (!f.errors.empty()) EXPECT_EQ(f.errors[0].line, c.line);
    // Only inputs without errors are written back, as a refused line has nothing to compare.
    if (f.ok()) ExpectWrittenReadsBackTheSame(f);
  }
  // The backslash at the end of the deleted key's path is dropped, leaving A. This call takes
  // UTF-16 text directly, with no byte order mark to detect.
  RegFile del = ParseRegText(u"REGEDIT4\r\n[-HKEY_CURRENT_USER\\A\\]\r\n[HKCU\\B]\r\n\"X\"=-\r\n");
  ASSERT_EQ(del.keys.size(), 2u);
  EXPECT_TRUE(del.keys[0].remove);
  EXPECT_EQ(del.keys[0].path, u"A");
  EXPECT_TRUE(del.keys[1].values[0].remove);
  RegFile bad = ParseRegText(u"REGEDIT4\r\n[HKCU\\A]\r\nnope\r\n");
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_EQ(bad.errors[0].line, 3u);
}
