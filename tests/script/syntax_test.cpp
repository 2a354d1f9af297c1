// The script's lexical layer: sections and end tags, parameter lines, directive
// lines, word lists, and the line numbers its errors carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/messages.hpp"
#include "script/syntax.hpp"
#include "script_check.hpp"

using namespace vr;
using namespace vr::script;

namespace {

std::vector<AnsiString> Lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

std::string Msg(const EParseError& e) { return Utf16ToUtf8(e.Message()); }

// Parses one line with a fresh scanner; the pairs, or the error text.
struct ParamResult {
  // The pairs accepted before an error stay here, so they mean something just when error is empty.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string error;
};

// Runs the two steps a parameter line takes: ParseParameters splits the whole line, then
// FindParameter checks the names against the table one by one. A fault in the splitting is
// therefore reported before an unknown name that stands earlier in the line. The line number 7 is
// set by hand to see that the error carries it.
ParamResult Parse(const std::string& line, std::span<const TParamEntry> table = MenuItemParams) {
  TScriptScanner s;
  s.LineNumber = 7;
  ParamResult r;
  try {
    TParamPairs pairs = s.ParseParameters(line);
    // One flag for each table row, kept for the whole line: this is how the second "Caption" in
    // "caption: a; CAPTION: b" is noticed.
    TSeenFlags seen(table.size(), false);
    for (const auto& p : pairs) {
      // The result has a fixed number of places, and the first empty name marks the end of those
      // in use.
      if (p.Name.empty()) break;
      s.FindParameter(p, table, seen);
      r.pairs.emplace_back(p.Name, p.Value);
    }
  } catch (const EParseError& e) {
    EXPECT_EQ(e.LineNumber, 7);
    r.error = Msg(e);
  }
  return r;
}

}  // namespace

// A quoted value may hold semicolons, and a doubled quote stands for one, so four quotes in a row
// are a value of one quote. A plain value ends at the next semicolon and may not contain a quote.
// Whether a value may be empty or include quotes is up to the table: "Caption:" is accepted and
// "Type:" is not, and FileName refuses the doubled quote that Caption takes.
TEST(ScriptParameters, LinesFromTheTable) {
  struct Case {
    const char* line;
    std::vector<std::pair<std::string, std::string>> pairs;
    // An empty text means that no error is expected.
    const char* error;
  } cases[] = {
      {R"(Caption: "Say ""hi""; bye")", {{"Caption", "Say \"hi\"; bye"}}, ""},
      {R"(Caption: ab"c)", {}, R"(Mismatched or misplaced quotes on parameter "Caption")"},
      {R"(Caption: "x" y)", {}, R"(Mismatched or misplaced quotes on parameter "Caption")"},
      {R"(Caption: "x"   ;Action: RUN)", {{"Caption", "x"}, {"Action", "RUN"}}, ""},
      {R"(FileName: "C:\Tools\x.exe")", {{"FileName", "C:\\Tools\\x.exe"}}, ""},
      {R"(FileName: "a""b")", {}, R"(Parameter "FileName" cannot include quotes ("))"},
      {"Caption: x;", {{"Caption", "x"}}, ""},
      {"Caption x", {}, R"(Specified parameter "Caption x" has no value)"},
      {"Type:", {}, R"(Parameter "Type" is empty)"},
      {"caption: a; CAPTION: b", {}, R"(Cannot have multiple "Caption" parameters)"},
      {R"(Caption: "open)", {}, R"(Missing closing quote on parameter "Caption")"},
      {R"(Caption: "a;b)", {}, R"(Missing closing quote on parameter "Caption")"},
      {"Bogus: 1", {}, R"(Unrecognized parameter name "Bogus")"},
      {"  bogus  : 1", {}, R"(Unrecognized parameter name "bogus")"},
      {"Caption: a ; Verb: b ;", {{"Caption", "a"}, {"Verb", "b"}}, ""},
      {";Caption: x", {}, R"(Unrecognized parameter name ";Caption")"},  // the name is all before ":"
      {"Caption: x;  \t ", {{"Caption", "x"}}, ""},                   // an empty name ends the line
      {"   ", {}, ""},
      {"Caption:", {{"Caption", ""}}, ""},
      {"\tCaption\t: a\tb ", {{"Caption", "a\tb"}}, ""},  // tabs around a name trimmed, inside a value kept
      {"Caption:\ta ", {{"Caption", "\ta"}}, ""},         // only spaces trimmed from a plain value
      {R"(Caption: a; Verb: "x;y" ; Src: ""  )", {{"Caption", "a"}, {"Verb", "x;y"}, {"Src", ""}}, ""},
      {R"(Caption: "")", {{"Caption", ""}}, ""},
      {R"(Caption: """")", {{"Caption", "\""}}, ""},
      {"Caption: a:b", {{"Caption", "a:b"}}, ""},
      {R"(Caption:   "x")", {{"Caption", "x"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ParamResult r = Parse(c.line);
    EXPECT_EQ(r.error, c.error);
    // The pairs are compared for good lines alone, as a line that fails in the lookup has already
    // left its earlier pairs in the result.
    if (!*c.error) {
      EXPECT_EQ(r.pairs, c.pairs);
    }
  }
}

// The line has more pairs than there are places. The seventeenth and the broken rest must be
// ignored without an error, though the rest would fail for want of a colon if it were read.
TEST(ScriptParameters, SeventeenPairsKeepTheFirstSixteen) {
  std::string line;
  for (int i = 1; i <= 17; ++i) line += "P" + std::to_string(i) + ": v" + std::to_string(i) + "; ";
  line += "broken without colon";  // after the 16th pair nothing is read
  TScriptScanner s;
  TParamPairs pairs = s.ParseParameters(line);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pairs[i].Name, "P" + std::to_string(i + 1));
    EXPECT_EQ(pairs[i].Value, "v" + std::to_string(i + 1));
  }
}

TEST(ScriptParameters, TableOptionsAndNames) {
  // Name must not be empty in both tables that have it; FileName refuses quotes only
  // in the tables that mark it; the message uses the table's spelling.
  EXPECT_EQ(Parse("name:", VariableParams).error, R"(Parameter "Name" is empty)");
  EXPECT_EQ(Parse("NAME: ", ServiceParams).error, R"(Parameter "Name" is empty)");
  EXPECT_EQ(Parse(R"(filename: "a""b")", ActionParams).error, R"(Parameter "FileName" cannot include quotes ("))");
  EXPECT_EQ(Parse(R"(value: "a""b")", VariableParams).error, "");
  EXPECT_EQ(Parse("Type: x", ActionParams).error, R"(Unrecognized parameter name "Type")");

  TScriptScanner s;
  // The returned index is compared with the enumerator, so the order of the table and of the
  // enumeration have to agree. A row added to one needs its place in the other.
  TSeenFlags seen(ActionParams.size(), false);
  EXPECT_EQ(s.FindParameter({"top", "1"}, ActionParams, seen), ap::Top);
  EXPECT_EQ(s.FindParameter({"ACTION", "run"}, ActionParams, seen), ap::Action);
  // Another table needs its own flags, as the same index means another parameter there.
  TSeenFlags seen2(MenuItemParams.size(), false);
  EXPECT_EQ(s.FindParameter({"flags", ""}, MenuItemParams, seen2), mip::Flags);
}

// The first "=" splits the line, so "TrayIcon=a=b.ico" keeps the second one in the value. Blanks
// and tabs are trimmed around both parts, but quotes are left in place. A line without "=" is a
// name with an empty value. A line without a name gives false, which lets the caller pass over it
// without an error.
TEST(ScriptDirectives, SplitDirective) {
  struct Case {
    const char* line;
    bool used;
    const char* name;
    const char* value;
  } cases[] = {
      {"TrayIcon=a=b.ico", true, "TrayIcon", "a=b.ico"},
      {"TrayIcon", true, "TrayIcon", ""},
      {"  \tID \t=  main \t", true, "ID", "main"},
      {"=value", false, "", ""},
      {"  =value", false, "", ""},
      {"   ", false, "", ""},
      {"Hint=\"quoted\"", true, "Hint", "\"quoted\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    AnsiString n, v;
    EXPECT_EQ(SplitDirective(c.line, n, v), c.used);
    // Name and value are compared just when the line is used, since nothing is expected of them
    // otherwise.
    if (c.used) {
      EXPECT_EQ(n, c.name);
      EXPECT_EQ(v, c.value);
    }
  }
}

// One lookup serves three tables. It returns the index in the table and stores the current line
// number at that index in the array it is given, so the caller has to pass the array that belongs
// to the table.
TEST(ScriptDirectives, LookupIsGenericOverTheThreeEnumerations) {
  TScriptScanner s;
  s.LineNumber = 12;
  EXPECT_EQ(s.FindDirective("trayicon", ConfigSectionDirectives, s.ConfigDirectiveLines), csd::TrayIcon);
  // The stored line is the mark that the directive was given. Zero means not yet, which is why a
  // new read starts by filling the array with zeros.
  EXPECT_EQ(s.ConfigDirectiveLines[csd::TrayIcon], 12);
  EXPECT_EQ(s.FindDirective("HTMLACTIONS", ConfigSectionDirectives, s.ConfigDirectiveLines), csd::HtmlActions);
  EXPECT_EQ(s.FindDirective("NoneRunningHint", MessagesSectionDirectives, s.MessagesDirectiveLines),
            msd::NoneRunningHint);
  EXPECT_EQ(s.FindDirective("SeparatorsSeparatorStyle", MenuSectionDirectives, s.MenuDirectiveLines),
            mnd::SeparatorsSeparatorStyle);
  EXPECT_EQ(s.FindDirective("autohotkeys", MenuSectionDirectives, s.MenuDirectiveLines), mnd::AutoHotkeys);
  // The counts fail when a directive is added or removed, as a reminder to bring the enumeration
  // and the lookups along.
  EXPECT_EQ(MenuSectionDirectives.Members.size(), 42u);
  EXPECT_EQ(ConfigSectionDirectives.Members.size(), 14u);
  EXPECT_EQ(MessagesSectionDirectives.Members.size(), 3u);

  // Gives the error text, or an empty string if the directive is accepted. An accepted name would
  // also be recorded in the lines array.
  auto err = [&](std::string_view name, const TDirectiveTable& t, std::span<int> lines) {
    try {
      s.FindDirective(name, t, lines);
    } catch (const EParseError& e) {
      EXPECT_EQ(e.LineNumber, s.LineNumber);
      return Msg(e);
    }
    return std::string();
  };
  // A line other than 12, so the duplicate's error can be seen to carry the line of the second
  // directive and not of the first. The message repeats the name as the script wrote it,
  // "TRAYICON", not as the table does.
  s.LineNumber = 13;
  EXPECT_EQ(err("TRAYICON", ConfigSectionDirectives, s.ConfigDirectiveLines),
            R"([Config] section directive "TRAYICON" already specified)");
  EXPECT_EQ(err("csID", ConfigSectionDirectives, s.ConfigDirectiveLines),
            R"(Unrecognized [Config] section directive "csID")");
  EXPECT_EQ(err("AllRunning", MessagesSectionDirectives, s.MessagesDirectiveLines),
            R"(Unrecognized [Messages] section directive "AllRunning")");
  EXPECT_EQ(err("Bar Width", MenuSectionDirectives, s.MenuDirectiveLines),
            R"(Unrecognized [Menu.*.Settings] section directive "Bar Width")");
}

TEST(ScriptWordLists, NextWordIndex) {
  // Several blanks between words are allowed; commas are no separators; an empty
  // value sets nothing.
  AnsiString text = "WaitUntilTerminated   IGNOREERRORS appendsection bold,italic\tx";
  // The indices follow the order of the words in the text and not of the table: 1, 0, 3, then one
  // unknown word and the end.
  std::vector<int> got;
  std::vector<AnsiString> words;
  for (;;) {
    AnsiString w;
    // The call takes the word off the front of the text, so the loop moves on by itself. Without
    // that it would find the first word for ever.
    int i = NextWordIndex(text, ActionFlagWords, &w);
    got.push_back(i);
    // The end mark is recorded before the loop is left, so it is part of the expected list, but no
    // word goes with it.
    if (i == WordListEnd) break;
    words.push_back(w);
  }
  EXPECT_EQ(got, (std::vector<int>{1, 0, 3, WordUnknown, WordListEnd}));
  // Neither the comma nor the tab separates words, so this is one word, and it is handed over even
  // though the list does not know it.
  EXPECT_EQ(words.back(), "bold,italic\tx");

  AnsiString empty;
  EXPECT_EQ(NextWordIndex(empty, ActionFlagWords), WordListEnd);
  AnsiString fonts = "strikeout Bold";
  // The same variable is passed twice: the first call removes "strikeout" and gives 3, the second
  // finds "Bold" in spite of its capital and gives 0.
  EXPECT_EQ(NextWordIndex(fonts, FontStyleWords), 3);
  EXPECT_EQ(NextWordIndex(fonts, FontStyleWords), 0);
  AnsiString html = "AlwaysOnTop noheader";
  EXPECT_EQ(NextWordIndex(html, HtmlWindowFlagWords), 6);
  EXPECT_EQ(NextWordIndex(html, HtmlWindowFlagWords), 5);
  AnsiString var = "ispath";
  EXPECT_EQ(NextWordIndex(var, VariableFlagWords), 0);

  AnsiString word, rest;
  // The leading tab and the outer blanks go, and the rest is trimmed too, so it can be split
  // again.
  SplitFirstWord("\tone  two three ", word, rest);
  EXPECT_EQ(word, "one");
  EXPECT_EQ(rest, "two three");
}

// ---- The section scanner ----------------------------------------------------------

namespace {

struct Seen {
  int line;
  std::string text;
};

// Collects the lines a section hands to its callback. The line number is read inside the callback,
// since the scanner changes it as it moves on. The address of ctx shows that the context pointer
// is passed through unchanged; its value is not used.
std::vector<Seen> Scan(const std::vector<AnsiString>& script, const char* section) {
  TScriptScanner s;
  s.SetScript(script);
  std::vector<Seen> seen;
  int ctx = 42;
  s.ScanSection(
      [&](const AnsiString& line, void* c) {
        EXPECT_EQ(c, &ctx);
        seen.push_back({s.LineNumber, line});
      },
      section, &ctx);
  return seen;
}

// The lexical passes of a whole read, without the meaning of the lines: the settings
// sections, the action sections and the menus with the sections their SubMenu and
// Actions values name (a section already being read further up is not entered again).
class TChecker : public TScriptScanner {
 public:
  // The order of the passes decides which error is met first, because the first one ends the read.
  // [Config] also has to come before the last loop, as its HtmlActions directive fills the list of
  // sections that loop reads.
  void Settings() {
    ConfigDirectiveLines.fill(0);
    MessagesDirectiveLines.fill(0);
    ScanSection([this](const AnsiString& l, void*) { ParamLine(l, VariableParams); }, "Variables", nullptr);
    ScanSection([this](const AnsiString& l, void*) { ParamLine(l, ServiceParams); }, "Services", nullptr);
    ScanSection([this](const AnsiString& l, void*) { Directive(l, ConfigSectionDirectives, ConfigDirectiveLines); },
                "Config", nullptr);
    ScanSection(
        [this](const AnsiString& l, void*) { Directive(l, MessagesSectionDirectives, MessagesDirectiveLines); },
        "Messages", nullptr);
    for (const char* s : {"DoubleClickAction", "LeftClickAction", "RightClickAction", "StartupAction"})
      ReadActions(s);
    // Reading actions does not go through Directive, so the list cannot change while this loop
    // walks it.
    for (const AnsiString& s : htmlActions_) ReadActions(s);
  }

  // The lines are cleared for each menu. Otherwise a directive of the left menu would count as
  // already specified when the right menu is read.
  void Menu(const AnsiString& name) {
    MenuDirectiveLines.fill(0);
    ScanSection([this](const AnsiString& l, void*) { Directive(l, MenuSectionDirectives, MenuDirectiveLines); },
                name + ".Settings", nullptr);
    ReadItems(name);
  }

 private:
  // Nested reads follow SubMenu and Actions values; a section that is already
  // being read further up is not entered again.
  bool Enter(const AnsiString& section) {
    // Names are compared without regard to case, as section tags are. If a section names itself,
    // or one that led to it, the result is false, the read is skipped and the recursion ends.
    for (const AnsiString& s : nesting_)
      if (SameTextAscii(s, section)) return false;
    nesting_.push_back(section);
    return true;
  }

  // What Enter puts on the stack is taken off here once the section is read. A parse error passes
  // over that step, so the stack is of use just until the first error, and GrammarPasses makes a
  // checker of its own for each read.
  void ReadActions(const AnsiString& section) {
    if (!Enter(section)) return;
    NestedScanSection([this](const AnsiString& l, void*) { ParamLine(l, ActionParams); }, section, nullptr);
    nesting_.pop_back();
  }

  // Uses the same stack as ReadActions, so a chain that passes through menus and action groups is
  // followed as one.
  void ReadItems(const AnsiString& section) {
    if (!Enter(section)) return;
    NestedScanSection([this](const AnsiString& l, void*) { ParamLine(l, MenuItemParams); }, section, nullptr);
    nesting_.pop_back();
  }

  // The whole line is split before any of its names is looked up, so a nested read does not start
  // from a line that is malformed. After that the parameters go from left to right: with "SubMenu:
  // Tools; Bogus: 1" the section Tools is read first, and a fault in it is reported before the
  // unknown name.
  void ParamLine(const AnsiString& line, std::span<const TParamEntry> table) {
    // WrapLine goes around the nested reads as well, so an error from a deeper section passes
    // through it and has to keep its own line.
    WrapLine([&] {
      TParamPairs pairs = ParseParameters(line);
      TSeenFlags seen(table.size(), false);
      for (const TParamPair& p : pairs) {
        if (p.Name.empty()) break;
        const int index = FindParameter(p, table, seen);
        // The name is taken from the table, so the spelling in the script does not matter for the
        // two tests below.
        const char* name = table[index].Name;
        if (SameTextAscii(name, "SubMenu")) ReadItems(AnsiString(TrimCtl(p.Value)));
        if (SameTextAscii(name, "Actions")) ReadActions(AnsiString(TrimCtl(p.Value)));
      }
    });
  }

  void Directive(const AnsiString& line, const TDirectiveTable& table, std::span<int> lines) {
    AnsiString name, value;
    // A line without a name is passed over and is not an error.
    if (!SplitDirective(line, name, value)) return;
    const int index = FindDirective(name, table, lines);
    // The index alone does not say which directive it is, because the three enumerations each have
    // their own numbering. The address of the table settles that.
    if (&table == &ConfigSectionDirectives && index == csd::HtmlActions) {
      // Cuts the value at single spaces. "one two" gives "one" up to position 3, then "two" from
      // position 4 to the end. Two spaces in a row give an empty piece, which is dropped, and a
      // name that differs just in case from an earlier one is not added, so a group is not read
      // twice from this list.
      htmlActions_.clear();
      size_t start = 0;
      for (;;) {
        size_t sp = value.find(' ', start);
        AnsiString n = value.substr(start, sp == AnsiString::npos ? AnsiString::npos : sp - start);
        if (!n.empty() && std::none_of(htmlActions_.begin(), htmlActions_.end(),
                                       [&](const AnsiString& h) { return SameTextAscii(h, n); }))
          htmlActions_.push_back(n);
        // Tested after the piece was taken, so the last name, which no space follows, is not lost.
        if (sp == AnsiString::npos) break;
        start = sp + 1;
      }
    }
  }

  // The sections being read at the moment, outermost first.
  std::vector<AnsiString> nesting_;
  std::vector<AnsiString> htmlActions_;
};

// Uses a fresh checker, so no directive lines or section names are left from another script. The
// settings come before the menus, and the left menu before the right.
void GrammarPasses(const std::vector<AnsiString>& script) {
  TChecker checker;
  checker.SetScript(script);
  checker.Settings();
  checker.Menu("Menu.Left");
  checker.Menu("Menu.Right");
}

// The error of a whole-script read at the level of the grammar: "line N: message".
std::string ReadError(const std::vector<AnsiString>& script) {
  // A read that ends without an error gives "OK", so good and bad scripts can be compared in the
  // same way.
  try {
    GrammarPasses(script);
  } catch (const EParseError& e) {
    return "line " + std::to_string(e.LineNumber) + ": " + Msg(e);
  }
  return "OK";
}

}  // namespace

TEST(ScriptScanner, SectionsBlocksCommentsAndLineNumbers) {
  auto script = Lines({
      "; comment outside a section",  // 1
      "",                             // 2
      "[Config] ; note",              // 3
      "  ID=a  ",                     // 4
      "! bang comment",               // 5
      "[Other]",                      // 6
      "x=1",                          // 7
      "[config]",                     // 8
      "\tHint=b",                     // 9
      "[/CONFIG]",                    // 10
      "   ; indented comment",        // 11
      "[ Config ]",                   // 12
      "ID=c",                         // 13
  });
  auto seen = Scan(script, "Config");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].line, 4);
  EXPECT_EQ(seen[0].text, "  ID=a  ");  // handed over as read
  EXPECT_EQ(seen[1].line, 9);
  EXPECT_EQ(seen[1].text, "\tHint=b");
  // Blanks inside the brackets belong to the name, so "[ Config ]" is a different section from
  // "[Config]" and is found when asked for with its blanks.
  auto spaced = Scan(script, " Config ");
  ASSERT_EQ(spaced.size(), 1u);
  EXPECT_EQ(spaced[0].line, 13);
}

TEST(ScriptScanner, EveryLexicalMessageWithItsLine) {
  struct Case {
    std::vector<AnsiString> script;
    const char* expected;
  } cases[] = {
      {Lines({"; c", "stray"}), "line 2: Text is not inside a section"},
      {Lines({"[Config]", "ID=a", "[/Config]", "after end tag"}), "line 4: Text is not inside a section"},
      {Lines({"", "[]"}), "line 2: Invalid section tag"},
      {Lines({"[Config", "ID=a"}), "line 1: Invalid section tag"},
      {Lines({"[A]", "[/Config]"}), "line 2: Not inside \"Config\" section, but an end tag for it was encountered"},
      {Lines({"; none open", "[/Config]"}),
       "line 2: Not inside \"Config\" section, but an end tag for it was encountered"},
      {Lines({"[Services]", "", "Name Apache"}), "line 3: Specified parameter \"Name Apache\" has no value"},
      {Lines({"[Services]", "Name: \"a\" b"}), "line 2: Mismatched or misplaced quotes on parameter \"Name\""},
      {Lines({"[Services]", "Name: \"a"}), "line 2: Missing closing quote on parameter \"Name\""},
      {Lines({"[Services]", "Name: a", "Nome: b"}), "line 3: Unrecognized parameter name \"Nome\""},
      {Lines({"[Variables]", "name: a; NAME: b"}), "line 2: Cannot have multiple \"Name\" parameters"},
      {Lines({"[Variables]", "Name: ; Type: static"}), "line 2: Parameter \"Name\" is empty"},
      {Lines({"[StartupAction]", "Action: run; FileName: \"x\"\"y\""}),
       "line 2: Parameter \"FileName\" cannot include quotes (\")"},
      {Lines({"[Config]", "Tray=1"}), "line 2: Unrecognized [Config] section directive \"Tray\""},
      {Lines({"[Messages]", "AllRunningHint=a", "[Config]", "[Messages]", "allrunninghint=b"}),
       "line 5: [Messages] section directive \"allrunninghint\" already specified"},
      {Lines({"[Menu.Right.Settings]", "BarWidth=1", "", "BarWidth=2"}),
       "line 4: [Menu.*.Settings] section directive \"BarWidth\" already specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ReadError(c.script), c.expected);
  }
}

TEST(ScriptScanner, TheFirstPassReportsStructuralFaultsBeforeLaterSections) {
  // The fault in [Services] stands earlier, but the [Variables] pass walks the whole
  // script first and meets the stray text.
  EXPECT_EQ(ReadError(Lines({"[Services]", "Bogus: 1", "[/Services]", "stray"})),
            "line 4: Text is not inside a section");
  // A directive may stand once per menu read: both menus may set it.
  EXPECT_EQ(ReadError(Lines({"[Menu.Left.Settings]", "BarWidth=1", "[Menu.Right.Settings]", "BarWidth=2"})), "OK");
}

TEST(ScriptScanner, NestedReadRestoresTheLineOnlyWhenItReturnsNormally) {
  auto script = Lines({
      "[Outer]",      // 1
      "a",            // 2
      "b",            // 3
      "[Inner]",      // 4
      "i1",           // 5
      "[Outer]",      // 6
      "c",            // 7
  });
  TScriptScanner s;
  s.SetScript(script);
  std::vector<std::string> trace;
  s.ScanSection(
      [&](const AnsiString& line, void*) {
        trace.push_back(line + "@" + std::to_string(s.LineNumber));
        if (line == "b") {
          s.NestedScanSection(
              [&](const AnsiString& l, void*) { trace.push_back(l + "@" + std::to_string(s.LineNumber)); }, "Inner",
              nullptr);
          trace.push_back("back@" + std::to_string(s.LineNumber));
        }
      },
      "Outer", nullptr);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@2", "b@3", "i1@5", "back@3", "c@7"}));

  // An error inside the nested read keeps the nested line, also through the outer
  // handler's wrapping.
  try {
    // Now the nested handler throws. Putting the number back to 3 on the way out would blame the
    // line that named the section, so it stays at 5, and WrapLine must not write the outer line
    // over it.
    s.ScanSection(
        [&](const AnsiString& line, void*) {
          s.WrapLine([&] {
            if (line == "b")
              s.NestedScanSection([&](const AnsiString&, void*) { s.RaiseParseErrorFmt("bad %s", {"inner"}); },
                                  "Inner", nullptr);
          });
        },
        "Outer", nullptr);
    FAIL() << "no error";
  } catch (const EParseError& e) {
    EXPECT_EQ(e.LineNumber, 5);
    EXPECT_EQ(Msg(e), "bad inner");
  }
}

TEST(ScriptScanner, NestedSectionErrorsCarryTheNestedLine) {
  struct Case {
    std::vector<AnsiString> script;
    const char* expected;
  } cases[] = {
      // a submenu read from a menu line
      {Lines({"[Menu.Left]", "Type: submenu; Caption: T; SubMenu: Tools", "Type: item; Caption: x; Action: exit",
              "[Tools]", "Type: item; Caption: ok", "Type: item; Caption: \"bad"}),
       "line 6: Missing closing quote on parameter \"Caption\""},
      // a group read from an action section, two levels deep
      {Lines({"[StartupAction]", "Action: multi; Actions: G1", "[G1]", "Action: multi; Actions: G2", "[G2]",
              "Action: run; Bogus: 1"}),
       "line 6: Unrecognized parameter name \"Bogus\""},
      // an HtmlActions group
      {Lines({"[Config]", "HtmlActions=one two", "[two]", "Action: run", "Action: run; Action: run"}),
       "line 5: Cannot have multiple \"Action\" parameters"},
      // after a nested read that went well, the outer lines carry their own numbers
      {Lines({"[Menu.Left]", "Type: submenu; Caption: T; SubMenu: Tools", "Type: item; Caption x", "[Tools]",
              "Type: item; Caption: ok"}),
       "line 3: Specified parameter \"Caption x\" has no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ReadError(c.script), c.expected);
  }
}

// A line ends at CR LF, at LF alone or at CR alone. An empty line in the middle is kept, but a
// break at the very end does not add one, and an empty file has no lines at all.
TEST(ScriptText, LoadScriptLinesAsTheProgramLoadsAFile) {
  EXPECT_EQ(LoadScriptLines("a\r\nb\nc\rd"), Lines({"a", "b", "c", "d"}));
  EXPECT_EQ(LoadScriptLines("a\r\n\r\nb\r\n"), Lines({"a", "", "b"}));
  EXPECT_EQ(LoadScriptLines(""), Lines({}));
  // UTF-8 with a byte order mark becomes 8-bit text; so does UTF-16.
  EXPECT_EQ(LoadScriptLines("\xEF\xBB\xBF" "caf\xC3\xA9\n"), Lines({"caf\xE9"}));
  // The length is given because the text holds zero bytes, at which a plain literal would end: two
  // bytes of mark and four characters of two bytes make 10.
  EXPECT_EQ(LoadScriptLines(std::string("\xFF\xFEx\0\r\0\n\0\xE9\0", 10)), Lines({"x", "\xE9"}));
  // Without a mark the bytes are 8-bit text already.
  EXPECT_EQ(LoadScriptLines("caf\xE9"), Lines({"caf\xE9"}));
}

// The result is 0 with the configuration in out, or 1 with a single error line. The same string is
// used for both calls, and the exact comparison at the end shows that the second call replaces the
// old content.
TEST(ScriptCheckTool, PrintsTheConfigurationOrTheFirstError) {
  std::string out;
  EXPECT_EQ(check::RunScriptCheck("[Config]\nID=x\nTrayIconAllRunning=0\nTrayIconSomeRunning=1\n"
                                  "TrayIconNoneRunning=2\n[Menu.Right]\nType: item; Caption: Quit; Action: exit\n",
                                  out),
            0);
  // Looks for single entries and not for the whole output, so other parts of the configuration can
  // change without breaking this test.
  EXPECT_NE(out.find("\"ID\": \"x\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"builtIn\": \"biaExit\""), std::string::npos) << out;
  EXPECT_EQ(check::RunScriptCheck("[A]\n[/B]\n", out), 1);
  EXPECT_EQ(out, "line 2: Not inside \"B\" section, but an end tag for it was encountered\n");
}

TEST(ScriptMessages, ParseErrorCarriesLineAndClassName) {
  // The values fill the message in the order given: first the section, then the directive.
  EParseError e = EParseError::Fmt(msg::DirectiveAlreadySpecified, {"Config", "ID"}, 9);
  EXPECT_EQ(e.LineNumber, 9);
  EXPECT_STREQ(e.ClassName(), "EParseError");
  EXPECT_EQ(Msg(e), "[Config] section directive \"ID\" already specified");
  // Through a reference to the base the name must still be that of the derived class, so a handler
  // that catches vr::Exception can tell what it caught.
  const vr::Exception& base = e;  // derives from the program's exception base
  EXPECT_STREQ(base.ClassName(), "EParseError");
  // 8-bit text is stored as UTF-16.
  EXPECT_EQ(EParseError("caf\xE9", 1).Message(), u"caf\u00e9");
}
