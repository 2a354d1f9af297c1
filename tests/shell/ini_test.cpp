#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "fakes/memory_file_port.hpp"
#include "platform/ini.hpp"
#include "shell/ini_sections.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

const std::filesystem::path kIniDir = std::filesystem::path(VR_FIXTURES) / "shell" / "ini";
constexpr char16_t kVersion[] = u"3.2.8.0";
constexpr char16_t kWindows[] = u"Windows 10 [Version: 22H2] [Build: 19045.3803] 64 Bits Edition";

MemIniFile FromText(std::string_view text) {
  MemIniFile ini;
  ini.LoadFromBytes(text);
  return ini;
}

}  // namespace

// A user's .ini loaded, given its defaults and written back equals the golden file byte for
// byte; a second load changes nothing more.
class IniGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(IniGolden, ConfigurationLoadKeepsTheUsersLinesAndMatchesGolden) {
  const std::string name = GetParam();
  fakes::MemoryFilePort port;
  const std::u16string path = u"C:\\Harbex\\Vantorel.ini";
  port.files[path] = ReadFile(kIniDir / (name + ".ini"));
  {
    MemIniFile ini(path, port);
    ApplyConfigurationLoadWrites(ini, kVersion, kWindows);
  }
  const std::string first = port.files[path];
  const auto golden = kIniDir / (name + ".golden");
  if (std::getenv("VR_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << first;
  EXPECT_EQ(first, ReadFile(golden));
  {
    MemIniFile ini(path, port);
    ApplyConfigurationLoadWrites(ini, kVersion, kWindows);
  }
  EXPECT_EQ(port.files[path], first);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IniGolden, ::testing::Values("utf8bom", "ansi", "fresh"));

TEST(MemIni, ReadsByTheIniRules) {
  auto ini = FromText(
      "before=ignored\r\n[ S ]\r\n; k=comment\r\n  Key  =  value with = sign  \r\nbare line\r\nkey=dup\r\n"
      "[s]\r\nKey=second block\r\nOther=x\r\n");
  EXPECT_EQ(ini.ReadString(u"s", u"KEY", u"d"), u"value with = sign");
  EXPECT_FALSE(ini.ValueExists(u"s", u"Other"));  // second block of the same name is not read
  EXPECT_FALSE(ini.ValueExists(u"s", u"; k"));
  EXPECT_FALSE(ini.SectionExists(u"before"));
  EXPECT_EQ(ini.ReadSectionValues(u"S"),
            (std::vector<std::u16string>{u"Key=value with = sign", u"bare line", u"key=dup"}));
  EXPECT_EQ(ini.ReadSections(), std::vector<std::u16string>{u"S"});
  EXPECT_EQ(ini.ReadInteger(u"S", u"missing", 7), 7);
}

TEST(MemIni, WritesChangeOnlyTheirOwnLine) {
  auto ini = FromText("[A]\nx = 1\n;c\n\n[B]\ny=2");
  ini.WriteString(u"A", u"x", u"1");  // same value: the line keeps its blanks
  EXPECT_EQ(ini.ToBytes(), "[A]\nx = 1\n;c\n\n[B]\ny=2");
  ini.WriteString(u"a", u"X", u"3");
  ini.WriteString(u"A", u"z", u"4");  // after the last entry, before the comment
  ini.WriteString(u"B", u"w", u"5");  // the last line gains its line break
  ini.WriteString(u"C", u"v", u"6");
  EXPECT_EQ(ini.ToBytes(), "[A]\nx=3\nz=4\n;c\n\n[B]\ny=2\nw=5\n\n[C]\nv=6\n");
}

TEST(MemIni, EraseSectionRemovesEveryBlockButKeepsComments) {
  auto ini = FromText("[Options]\r\na=1\r\n;note\r\n[X]\r\nk=v\r\n[options]\r\nb=2\r\n");
  ini.EraseSection(u"Options");
  EXPECT_EQ(ini.ToBytes(), ";note\r\n[X]\r\nk=v\r\n");
}

TEST(MemIni, BlankLineBeforeEveryHeaderButTheFirst) {
  auto ini = FromText("; c\n[A]\n[B]\n  \n[C]\n\n[/C]\n[D]");
  ini.InsertBlankLinesBeforeSections();
  EXPECT_EQ(ini.ToBytes(), "; c\n[A]\n\n[B]\n  \n[C]\n\n[/C]\n\n[D]");
}

TEST(MemIni, KeepsUtf16Encoding) {
  std::string bytes("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE9\0", 18);
  auto ini = FromText(bytes);
  EXPECT_EQ(ini.Encoding(), TextEncoding::Utf16LE);
  EXPECT_EQ(ini.ReadString(u"A", u"k", u""), u"\u00e9");
  EXPECT_EQ(ini.ToBytes(), bytes);
  ini.WriteString(u"A", u"n", u"\u20ac");
  EXPECT_EQ(ini.ToBytes(), bytes + std::string("\r\0\n\0n\0=\0\xAC\x20\r\0\n\0", 14));
}

TEST(MemIni, FailedSaveLeavesTheFileAsItWas) {
  fakes::MemoryFilePort port;
  port.files[u"f.ini"] = "[A]\r\nk=1\r\n";
  MemIniFile ini(u"f.ini", port);
  ini.WriteString(u"A", u"k", u"2");
  port.failWrites = true;
  EXPECT_THROW(ini.UpdateFile(), EFCreateError);
  EXPECT_EQ(port.files[u"f.ini"], "[A]\r\nk=1\r\n");
}

TEST(MemIni, DefaultFilePortReplacesThroughATemporaryFile) {
  auto dir = std::filesystem::temp_directory_path() / ("vr_ini_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "Vantorel.ini";
  std::ofstream(file, std::ios::binary) << "[A]\nk=1\n";
  MemIniFile ini(file.u16string());
  ini.WriteString(u"A", u"k", u"2");
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(file), "[A]\nk=2\n");
  size_t count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) { (void)e; ++count; }
  EXPECT_EQ(count, 1u);  // no temporary file left behind
  MemIniFile missing((dir / "none.ini").u16string());
  EXPECT_EQ(missing.LineCount(), 0u);
  MemIniFile nowhere((dir / "no-such-folder" / "x.ini").u16string());
  nowhere.WriteString(u"A", u"k", u"v");
  EXPECT_THROW(nowhere.UpdateFile(), EFCreateError);
  std::filesystem::remove_all(dir);
}

// After any series of writes the model answers as the saved bytes read afresh would: the
// section and key indexes follow every insert, erase and rewritten line.
namespace {

struct IniView {
  std::vector<std::u16string> sections;
  std::vector<std::vector<std::u16string>> values;
  bool operator==(const IniView&) const = default;
};

IniView ViewOf(const MemIniFile& ini) {
  IniView v;
  v.sections = ini.ReadSections();
  for (const auto& s : v.sections) v.values.push_back(ini.ReadSectionValues(s));
  return v;
}

struct WriteCase {
  const char* name;
  const char* text;
  std::function<void(MemIniFile&)> writes;
  const char* expected;  // the saved bytes
};

}  // namespace

TEST(MemIni, IndexesFollowTheWrites) {
  const WriteCase cases[] = {
      {"new keys go after the last entry, before trailing comments, one after another",
       "[A]\nx=1\n; c\n[B]\ny=2\n",
       [](MemIniFile& i) {
         i.WriteString(u"A", u"n1", u"a");
         i.WriteString(u"a", u"N2", u"b");
         i.WriteString(u"A", u"n1", u"c");
       },
       "[A]\nx=1\nn1=c\nN2=b\n; c\n[B]\ny=2\n"},
      {"the first block of a repeated section takes the writes",
       "[A]\nx=1\n[B]\n[a]\nx=2\n",
       [](MemIniFile& i) {
         i.WriteString(u"A", u"x", u"3");
         i.WriteString(u"A", u"z", u"4");
       },
       "[A]\nx=3\nz=4\n[B]\n[a]\nx=2\n"},
      {"an erased section's comments join the block before; written again it comes last and is read",
       "[Options]\na=1\n; keep\n[X]\nk=v\n[OPTIONS]\n\nb=2\n",
       [](MemIniFile& i) {
         i.EraseSection(u"options");
         i.WriteString(u"Options", u"c", u"3");
         i.WriteString(u"X", u"k2", u"w");
       },
       "; keep\n[X]\nk=v\nk2=w\n\n[Options]\nc=3\n"},
      {"a deleted key uncovers its duplicate further down",
       "[A]\nk=1\nother\nK=2\n",
       [](MemIniFile& i) {
         i.DeleteKey(u"A", u"k");
         i.WriteString(u"A", u"k", u"3");
       },
       "[A]\nother\nK=3\n"},
      {"blank lines before headers, then a write to a section in the middle",
       "[A]\nx=1\n[B]\ny=2\n[C]\n",
       [](MemIniFile& i) {
         i.InsertBlankLinesBeforeSections();
         i.WriteString(u"B", u"z", u"3");
         i.WriteString(u"D", u"w", u"4");
       },
       "[A]\nx=1\n\n[B]\ny=2\nz=3\n\n[C]\n\n[D]\nw=4\n"},
      {"a written line that reads as a header starts a section, as it will when read again",
       "[A]\n[x=1\n",
       [](MemIniFile& i) {
         i.WriteString(u"A", u"[x", u"2]");
         i.WriteString(u"A", u"[k", u"v]");
         i.WriteString(u"x=2", u"n", u"5");
       },
       "[A]\n[k=v]\n[x=2]\nn=5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ini = FromText(c.text);
    c.writes(ini);
    EXPECT_EQ(ini.ToBytes(), c.expected);
    EXPECT_EQ(ViewOf(ini), ViewOf(FromText(ini.ToBytes())));
    auto again = FromText(ini.ToBytes());
    for (const auto& s : again.ReadSections())
      for (const auto& k : again.ReadSection(s))
        EXPECT_EQ(ini.ReadString(s, k, u"<none>"), again.ReadString(s, k, u"<none>")) << Utf16ToUtf8(s + u"/" + k);
  }
}

// Raw line access walks the lines before the first header and every block in file order.
TEST(MemIni, LinesInFileOrder) {
  auto ini = FromText("; top\n[A]\nx=1\n[B]\n");
  ini.WriteString(u"A", u"y", u"2");
  ASSERT_EQ(ini.LineCount(), 5u);
  const std::u16string expected[] = {u"; top", u"[A]", u"x=1", u"y=2", u"[B]"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ini.LineText(i), expected[i]);
}

// A load saves after each of its steps; saves that would write the bytes just written are
// left out, but every load writes the file at least once.
TEST(MemIni, LoadWritesOnceWhenNothingChanges) {
  fakes::MemoryFilePort port;
  const std::u16string path = u"C:\\Harbex\\Vantorel.ini";
  port.files[path] = ReadFile(kIniDir / "ansi.ini");
  {
    MemIniFile ini(path, port);
    ApplyConfigurationLoadWrites(ini, kVersion, kWindows);
  }
  const std::string first = port.files[path];
  const int writesOfFirstLoad = port.writes;
  EXPECT_GT(writesOfFirstLoad, 1);  // defaults written one by one
  {
    MemIniFile ini(path, port);
    ApplyConfigurationLoadWrites(ini, kVersion, kWindows);
  }
  EXPECT_EQ(port.writes - writesOfFirstLoad, 1);
  EXPECT_EQ(port.files[path], first);
}

// A large section is looked up through its key index: writes, a deleted key's duplicate and
// a section that grows past the size of a small one answer as the saved bytes read afresh.
TEST(MemIni, LargeSectionsAnswerLikeSmallOnes) {
  std::string text = "[Big]\n";
  for (int i = 0; i < 40; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "K5=dup\n; end\n[Small]\na=1\n";
  auto ini = FromText(text);
  EXPECT_EQ(ini.ReadString(u"big", u"K39", u""), u"39");
  ini.DeleteKey(u"Big", u"k5");
  EXPECT_EQ(ini.ReadString(u"Big", u"k5", u""), u"dup");
  ini.WriteString(u"Big", u"new", u"x");
  ini.WriteString(u"Big", u"k0", u"zero");
  for (int i = 0; i < 30; ++i) ini.WriteString(u"Small", u"s" + Utf8ToUtf16(std::to_string(i)), u"v");
  ini.WriteString(u"Small", u"s3", u"changed");
  ini.WriteString(u"Small", u"a", u"2");
  const std::string bytes = ini.ToBytes();
  EXPECT_NE(bytes.find("K5=dup\nnew=x\n; end\n"), std::string::npos);
  EXPECT_NE(bytes.find("k0=zero\n"), std::string::npos);
  EXPECT_NE(bytes.find("[Small]\na=2\ns0=v\n"), std::string::npos);
  EXPECT_NE(bytes.find("s3=changed\ns4=v\n"), std::string::npos);
  EXPECT_EQ(ViewOf(ini), ViewOf(FromText(bytes)));
}

// The first load of a file that holds only the user's script saves after each default it
// writes, in order, and every save keeps the user's lines byte for byte (8-bit text, mixed
// line breaks, blanks) ahead of what the load appended.
TEST(MemIni, FirstLoadSavesAfterEachDefaultKeepingTheUsersBytes) {
  struct RecordingPort : fakes::MemoryFilePort {
    std::vector<std::string> saves;
    void WriteAtomic(const std::u16string& path, std::string_view bytes) override {
      MemoryFilePort::WriteAtomic(path, bytes);
      saves.emplace_back(bytes);
    }
  };
  const std::string user = "; caf\xE9\r\n[Config]\r\nID = main  \n[Menu.Left]\rType: item; Caption: \xE0 la\r\n  \r\nlast";
  RecordingPort port;
  const std::u16string path = u"C:\\Harbex\\Vantorel.ini";
  port.files[path] = user;
  {
    MemIniFile ini(path, port);
    ApplyConfigurationLoadWrites(ini, kVersion, kWindows);
  }
  const char* const written[] = {"AutoStartQuietMode=", "QuietModeUpdate=", "BigKey0=", "TextKey0=",
                                 "TextKeyColor0=", "LeftSeparatorKeyColor0=", "RightSeparatorKeyColor0=",
                                 "PromptKey0=", "PromptKey1=", "TitleApplication=", "ServicesStatus1=",
                                 "ServicesStatus2=", "WaitMessage1=", "WaitMessage2=", "WaitMessage3=",
                                 "WaitMessage4=", "WaitRestartReadConfig=", "WaitMessageRestartServices=",
                                 "WaitMessageRestartRefresh=", "LongProcessing=", "[Options]"};
  const size_t n = std::size(written);
  ASSERT_EQ(port.saves.size(), n + 1);  // and the blank lines before the headers
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(written[i]);
    EXPECT_NE(port.saves[i].find(written[i]), std::string::npos);
    if (i > 0) EXPECT_EQ(port.saves[i - 1].find(written[i]), std::string::npos);
    EXPECT_EQ(port.saves[i].substr(0, user.size() + 2), user + "\r\n");
  }
  const std::string blankBefore = "; caf\xE9\r\n[Config]\r\nID = main  \n\r\n[Menu.Left]\r";
  EXPECT_EQ(port.saves.back().substr(0, blankBefore.size()), blankBefore);
}

// The look's copy of a few sections answers as the model did when it was taken, whatever
// the model is written afterwards, and holds no other section.
TEST(MemIni, CopyOfSectionsStaysAsTaken) {
  auto ini = FromText("[TextMenu]\r\nTextKey0=a\r\n[Other]\r\nk=v\r\n[BigMenu]\r\nBigKey0=b\r\n[textmenu]\r\nTextKey1=c\r\n");
  ini.WriteString(u"BigMenu", u"BigKey1", u"d");
  const MemIniFile copy = ini.CopyOfSections({u"bigmenu", u"TextMenu", u"Missing"});
  ini.WriteString(u"TextMenu", u"TextKey0", u"changed");
  ini.WriteString(u"BigMenu", u"BigKey1", u"changed too");
  ini.EraseSection(u"BigMenu");
  EXPECT_EQ(copy.ReadSections(), (std::vector<std::u16string>{u"TextMenu", u"BigMenu"}));
  EXPECT_EQ(copy.ReadSectionValues(u"TextMenu"), std::vector<std::u16string>{u"TextKey0=a"});
  EXPECT_EQ(copy.ReadSectionValues(u"BigMenu"), (std::vector<std::u16string>{u"BigKey0=b", u"BigKey1=d"}));
  EXPECT_FALSE(copy.SectionExists(u"Other"));
  EXPECT_EQ(ini.ReadString(u"TextMenu", u"TextKey0", u""), u"changed");
}
