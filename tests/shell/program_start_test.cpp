/*
 * Runs the free functions that turn command-line arguments, a registry text and the executable's
 * path into start-up decisions and derived names. Each test is a table of inputs and expected
 * results, and no fakes are needed because the functions get all their input as arguments.
 */
#include <gtest/gtest.h>

#include "shell/program_start.hpp"

using namespace vr;

TEST(ProgramStart, QuitSwitchNeedsADashAndIgnoresCase) {
  struct Case { std::vector<AnsiString> args; bool quit; };
  const Case cases[] = {
      {{"-quit"}, true},
      {{"-QUIT", "-id=a"}, true},
      {{"-id=a", "-QuIt"}, true},
      {{"/quit", "-id=a"}, false},
      {{"quit"}, false},
      {{"-quitnow"}, false},
      {{"--quit"}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasQuitSwitch(c.args), c.quit) << ::testing::PrintToString(c.args);
}

// The result is 0 only when both conditions hold. The position of the switch and a repeat of it
// make no difference, as the third row shows.
TEST(ProgramStart, QuietStartNeedsExactSwitchAndExactRegistryText) {
  struct Case { std::vector<std::u16string> args; std::u16string quietMode; int showSplash; };
  const Case cases[] = {
      {{}, u"True", 1},                           // no arguments: always the splash
      {{u"ModeQuiet"}, u"True", 0},
      {{u"-id=x", u"ModeQuiet", u"ModeQuiet"}, u"True", 0},
      {{u"modequiet"}, u"True", 1},               // the switch is case-sensitive
      {{u"ModeQuiet"}, u"true", 1},               // and so is the registry text
      {{u"ModeQuiet"}, u"", 1},                   // value missing
      {{u"-ModeQuiet"}, u"True", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(DecideShowSplash(c.args, c.quietMode), c.showSplash);
}

// Only the last extension goes, so v.1.exe gives v.1, and a drive colon ends the folder part as a
// backslash does.
TEST(ProgramStart, NamesDerivedFromTheExecutablePath) {
  struct Case { std::u16string exe, ini, base; };
  const Case cases[] = {
      {u"C:\\Harbex\\Vantorel.exe", u"C:\\Harbex\\Vantorel.ini", u"Vantorel"},
      {u"C:\\my.app\\Vantorel", u"C:\\my.app\\Vantorel.ini", u"Vantorel"},  // dot in a folder is no extension
      {u"C:\\a\\v.1.exe", u"C:\\a\\v.1.ini", u"v.1"},
      {u"D:Tray.exe", u"D:Tray.ini", u"Tray"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IniFileNameForExe(c.exe), c.ini);
    EXPECT_EQ(ExeBaseNameOf(c.exe), c.base);
  }
  // This key begins with a backslash, while the paths built by SettingsStore::KeyPath do not.
  EXPECT_EQ(CustomSettingsKey(u"Vantorel"), u"\\Software\\Vantorel64\\Custom");
  EXPECT_EQ(MainWindowCaption("main"), "Vantorel[main]");
}
