// Variables and the expansion of variable names between percent signs.
#include <gtest/gtest.h>

#include "fakes/fake_prompt_dialog.hpp"
#include "fakes/fake_system_info.hpp"
#include "platform/exceptions.hpp"
#include "script/messages.hpp"
#include "script/system_info.hpp"
#include "script/variables.hpp"

using namespace vr;
using namespace vr::script;

namespace {

// Names and values are 8-bit text here; MakeList converts them. The default for isPath lets a case
// that doesn't test the path rule give only a name and a value.
struct Var {
  const char* name;
  const char* value;
  bool isPath = false;
};

// Keeps the order of the arguments, which matters because expansion goes through the list in
// order.
TVariableList MakeList(std::initializer_list<Var> vars) {
  TVariableList list;
  for (const Var& v : vars) {
    auto var = std::make_unique<TVariable>();
    var->Name = AnsiToUtf16(v.name);
    var->SetValue(AnsiToUtf16(v.value));
    // Marks the value as a folder, which lets expansion fold the value's trailing backslash with
    // the one that follows the name in the text.
    if (v.isPath) var->Flags |= vfIsPath;
    list.push_back(std::move(var));
  }
  return list;
}

}  // namespace

// The cases fix two ways of matching. Normally the exact-case %Name% must occur somewhere in the
// text; once it does, spellings in other cases are replaced too, so "%windows%" alone stays but is
// replaced beside "%Windows%". A path variable whose value ends in a backslash also matches
// "%name%\" in any case, and the two backslashes become one: "%TEMP%\log.txt" with "C:\Temp\"
// gives "C:\Temp\log.txt".
TEST(ExpandVariables, Table) {
  struct Case {
    // Listed in the order of expansion. With A = "%B%x" before B = "y", "%A%" becomes "%B%x" and
    // then "yx"; with B first, its turn has passed and "%B%x" remains.
    std::vector<Var> vars;
    const char* text;
    const char* expected;
  } cases[] = {
      // built-in style names, exact case
      {{{"Windows", "C:\\WINDOWS"}}, "%Windows%\\notepad.exe", "C:\\WINDOWS\\notepad.exe"},
      {{{"Windows", "C:\\WINDOWS"}}, "%windows%\\notepad.exe", "%windows%\\notepad.exe"},
      {{{"Windows", "C:\\WINDOWS"}}, "%windows% %Windows% %WINDOWS%", "C:\\WINDOWS C:\\WINDOWS C:\\WINDOWS"},
      // %% becomes %, after the variables
      {{}, "100%%", "100%"},
      {{{"A", "x"}}, "%%A%%", "%x%"},
      {{}, "", ""},
      {{}, "no names here", "no names here"},
      // the path rule
      {{{"Temp", "C:\\Temp\\", true}}, "%Temp%\\log.txt", "C:\\Temp\\log.txt"},
      {{{"Temp", "C:\\Temp\\", true}}, "%TEMP%\\log.txt", "C:\\Temp\\log.txt"},
      {{{"Temp", "C:\\Temp\\", true}}, "%TEMP%\\a;%temp%\\b", "C:\\Temp\\a;C:\\Temp\\b"},
      {{{"Dir", "C:\\D", true}}, "%Dir%\\x", "C:\\D\\x"},
      {{{"Temp", "C:\\Temp\\", false}}, "%Temp%\\log.txt", "C:\\Temp\\\\log.txt"},  // no path flag: no rule
      {{{"Dir", "C:\\D\\", true}}, "%dir%x", "%dir%x"},  // no exact-case name, no backslash to fold
      // names written with their percent signs
      {{{"%Tool%", "t.exe"}}, "run %Tool%", "run t.exe"},
      {{{"%Tool", "t.exe"}}, "run %Tool%", "run t.exe"},
      {{{"", "never"}}, "%% x", "% x"},
      // a value is seen by the variables after it, not by those before
      {{{"A", "%B%x"}, {"B", "y"}}, "%A%", "yx"},
      {{{"B", "y"}, {"A", "%B%x"}}, "%A%", "%B%x"},
      // 8-bit text passes unchanged
      {{{"Name", "caf\xE9"}}, "%Name% \xE0", "caf\xE9 \xE0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TVariableList list;
    for (const Var& v : c.vars) {
      // An initializer_list can't be made from a vector of run-time length, so each variable gets
      // a list of one, and its owning pointer is moved out into the full list.
      TVariableList one = MakeList({v});
      list.push_back(std::move(one[0]));
    }
    EXPECT_EQ(ExpandVariables(c.text, list), c.expected);
  }
}

// Feeds the results of the system sources into expansion, to show that their backslash conventions
// fit together: the temp folder comes back with a trailing backslash, the Windows folder and the
// drive without one.
TEST(ExpandVariables, BuiltInSourcesAsVariables) {
  fakes::FakeSystemInfo sys;
  sys.Env["TMP"] = "C:\\Users\\me\\Temp";
  // The temp lookup accepts a folder only if it exists, so TMP alone would not be enough; without
  // this entry the result would be the Windows folder.
  sys.Dirs.insert("C:\\Users\\me\\Temp");
  TVariableList list;
  auto add = [&](const char* name, AnsiString value, bool path) {
    auto v = std::make_unique<TVariable>();
    v->Name = AnsiToUtf16(name);
    v->SetValue(AnsiToUtf16(value));
    if (path) v->Flags = vfIsPath;
    list.push_back(std::move(v));
  };
  add("Windows", GetWindowsDir(sys), true);
  // The value is "C:\Users\me\Temp\", so the path flag is what keeps "%Temp%\x.log" from getting a
  // double backslash.
  add("Temp", GetTempDir(sys), true);
  // "C:" has no trailing backslash to fold, so the one after "%SystemDrive%" in the text simply
  // stays and gives "C:\".
  add("SystemDrive", GetSystemDrive(sys), false);
  EXPECT_EQ(ExpandVariables("%Windows%\\notepad.exe %Temp%\\x.log %SystemDrive%\\", list),
            "C:\\WINDOWS\\notepad.exe C:\\Users\\me\\Temp\\x.log C:\\");
}

// A prompt variable keeps no answer: every read of Value() opens the dialog again.
TEST(PromptVariable, AsksEachTimeFromTheDefaultAndRefusesToBeSet) {
  fakes::FakePromptDialog dialog;
  TPromptVariable v(&dialog);
  v.Name = u"Port";
  v.DefaultValue = u"8080";
  dialog.Answer = u"81";
  EXPECT_EQ(v.Value(), u"81");
  // The second read must start from "8080" again, not from the "81" just answered; the StartValues
  // check below proves it.
  EXPECT_EQ(v.Value(), u"81");
  EXPECT_EQ(dialog.Shown, 2);
  EXPECT_EQ(dialog.StartValues, (std::vector<std::u16string>{u"8080", u"8080"}));
  EXPECT_EQ(dialog.ShownNames[0], u"Port");

  // A try block instead of EXPECT_THROW, because the message is compared as well. FAIL() is
  // reached only if SetValue returns normally.
  try {
    v.SetValue(u"x");
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), "Cannot set the value of a \"Prompt\" variable");
  }
  // Cancelling is reported by an exception, so it can't be confused with an empty answer.
  dialog.Cancel = true;
  EXPECT_THROW(v.Value(), EAbort);
}

// Reading a prompt's value has a visible side effect, so expansion must first find out whether the
// text needs the value, and then read it once however many times the name occurs.
TEST(PromptVariable, ExpansionAsksOnlyForTextsThatNameIt) {
  struct Case {
    const char* text;
    // Decides whether a name in another case counts: "%dir%\x" asks when the flag is set, while
    // "%dir%" without it neither asks nor changes.
    bool isPath;
    int shown;
    const char* expected;
  } cases[] = {
      {"", true, 0, ""},                               // an empty text reads nothing
      {"notepad.exe", true, 0, "notepad.exe"},         // a path prompt not named: no dialog
      {"notepad.exe", false, 0, "notepad.exe"},
      {"%Dir%\\x", true, 1, "D:\\x"},                  // named: asked once, not twice
      {"%DIR%\\x %Dir%", true, 1, "D:\\x D:\\"},
      {"%dir%\\x", true, 1, "D:\\x"},                  // named in another case: the path rule needs it
      {"%Dir% %Dir%", false, 1, "D:\\ D:\\"},
      {"%dir%", false, 0, "%dir%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new dialog for each case, so that Shown counts from zero. It is declared before the list
    // because the variable holds a pointer to it and is destroyed first.
    fakes::FakePromptDialog dialog;
    // The trailing backslash makes folding visible: "%Dir%\x" must give "D:\x", not "D:\\x".
    dialog.Answer = u"D:\\";
    TVariableList list;
    auto v = std::make_unique<TPromptVariable>(&dialog);
    v->Name = u"Dir";
    if (c.isPath) v->Flags = vfIsPath;
    list.push_back(std::move(v));
    EXPECT_EQ(ExpandVariables(c.text, list), c.expected);
    EXPECT_EQ(dialog.Shown, c.shown);
  }
}

TEST(PromptVariable, CancelEndsTheExpansionSilently) {
  fakes::FakePromptDialog dialog;
  dialog.Cancel = true;
  TVariableList list;
  auto v = std::make_unique<TPromptVariable>(&dialog);
  v->Name = u"Who";
  list.push_back(std::move(v));
  // The exception from the dialog passes through ExpandVariables, so the caller gets no
  // half-expanded text.
  EXPECT_THROW(ExpandVariables("hello %Who%", list), EAbort);
}

// The prefix is matched at the start of an argument without regard to case, and everything after
// it is the value, further equals signs included. As the prefix contains the "=", neither "-idx=1"
// nor a bare "-port" matches.
TEST(CommandLineValue, Table) {
  struct Case {
    std::vector<AnsiString> args;
    const char* prefix;
    // Returned only when no argument has the prefix; "-id=" does match and yields an empty value.
    const char* def;
    const char* expected;
  } cases[] = {
      {{"-ID=main"}, "-id=", "", "main"},
      {{"-id="}, "-id=", "dflt", ""},  // present but empty: not the default
      {{}, "-id=", "dflt", "dflt"},
      {{"-idx=1", "-id=2", "-id=3"}, "-id=", "", "2"},  // the first match
      {{"ModeQuiet", "-scriptfile=C:\\a b.ini"}, "-scriptfile=", "", "C:\\a b.ini"},
      {{"-Port=8080"}, "-port=", "80", "8080"},
      {{"-port"}, "-port=", "80", "80"},
      {{"/id=x"}, "-id=", "none", "none"},
      {{"-id=a=b"}, "-id=", "", "a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(GetCommandLineValue(c.prefix, c.def, c.args), c.expected);
  }
}

TEST(IsDigitsTest, Table) {
  // Empty text passes because it holds no character that isn't a digit. A caller that needs a
  // number must test for empty text itself.
  EXPECT_TRUE(IsDigits(u""));
  EXPECT_TRUE(IsDigits(u"0123456789"));
  EXPECT_FALSE(IsDigits(u"12a"));
  EXPECT_FALSE(IsDigits(u" 1"));
  EXPECT_FALSE(IsDigits(u"-1"));
  EXPECT_FALSE(IsDigits(u"\uFF11"));  // a full-width digit is no digit here
}

// The order of fallbacks is the main point. The temp folder is TMP, then TEMP, then the Windows
// folder, each of the first two only if it exists. The system drive on NT is the environment
// variable, then the drive of the Windows folder, then "C:"; elsewhere the environment variable is
// ignored.
TEST(BuiltInSources, FromTheSystemPort) {
  struct Case {
    const char* what;
    // Changes only what the case is about; everything else keeps the fake's defaults, such as
    // "C:\WINDOWS" for the Windows folder.
    std::function<void(fakes::FakeSystemInfo&)> setup;
    // One signature for all sources; the two build-mode functions take no system port, so lambdas
    // that ignore the argument wrap them.
    std::function<AnsiString(ISystemInfo&)> source;
    const char* expected;
  } cases[] = {
      {"temp from TMP", [](auto& s) { s.Env["TMP"] = "C:\\T"; s.Dirs.insert("C:\\T"); }, GetTempDir, "C:\\T\\"},
      {"TMP missing folder, TEMP",
       [](auto& s) { s.Env["TMP"] = "C:\\gone"; s.Env["TEMP"] = "D:\\tmp\\"; s.Dirs.insert("D:\\tmp\\"); },
       GetTempDir, "D:\\tmp\\"},
      {"neither: Windows folder", [](auto& s) { s.Env["TMP"] = "C:\\gone"; }, GetTempDir, "C:\\WINDOWS\\"},
      {"relative TEMP made full", [](auto& s) { s.Env["TEMP"] = "rel"; s.Dirs.insert("rel"); }, GetTempDir,
       "C:\\work\\rel\\"},
      {"drive", [](auto&) {}, GetCurrentDrive, "C:"},
      {"network drive", [](auto& s) { s.CurrentDir = "\\\\server\\share\\dir"; }, GetCurrentDrive,
       "\\\\server\\share"},
      {"program files", [](auto& s) { s.CurrentVersion["ProgramFilesDir"] = "C:\\Program Files"; },
       GetProgramFilesDir, "C:\\Program Files"},
      {"program files unreadable", [](auto&) {}, GetProgramFilesDir, ""},
      {"common files", [](auto& s) { s.CurrentVersion["CommonFilesDir"] = "C:\\CF"; }, GetCommonFilesDir, "C:\\CF"},
      {"version", [](auto& s) { s.Version = "3.2.8.0"; }, GetExeFileVersion, "3.2.8.0"},
      {"cmd", [](auto&) {}, GetCommandInterpreter, "C:\\WINDOWS\\system32\\cmd.exe"},
      {"command.com", [](auto& s) { s.NT = false; }, GetCommandInterpreter, "C:\\WINDOWS\\COMMAND.COM"},
      {"system drive", [](auto& s) { s.Env["SystemDrive"] = "E:"; }, GetSystemDrive, "E:"},
      {"system drive from Windows folder", [](auto& s) { s.WindowsDir = "F:\\WIN"; }, GetSystemDrive, "F:"},
      {"system drive not on NT", [](auto& s) { s.NT = false; s.Env["SystemDrive"] = "E:"; }, GetSystemDrive, "C:"},
      {"system drive fallback", [](auto& s) { s.WindowsDir = ""; }, GetSystemDrive, "C:"},
      {"windows", [](auto&) {}, GetWindowsDir, "C:\\WINDOWS"},
      {"system", [](auto&) {}, GetSystemDir, "C:\\WINDOWS\\system32"},
      {"type mode", [](auto&) {}, [](ISystemInfo&) { return GetTypeModeBuild(); }, "Release"},
      {"mode", [](auto&) {}, [](ISystemInfo&) { return GetModeBuild(); }, "64 Bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeSystemInfo sys;
    c.setup(sys);
    EXPECT_EQ(c.source(sys), c.expected);
  }
  // Empty stays empty: adding a backslash would turn "no folder" into the root of the current
  // drive.
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("C:"), "C:\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\"), "C:\\");
  EXPECT_EQ(ExtractFileDrive("rel\\x"), "");
  // A server name without a share is not a complete network root, so there is no drive part to
  // return.
  EXPECT_EQ(ExtractFileDrive("\\\\server"), "");
}
