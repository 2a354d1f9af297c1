/*
 * Checks the logic behind an options window without opening one. The plain tests call free
 * functions and feed them literals, lambdas or in-memory files. The fixture tests go through a
 * settings store on an in-memory registry, built anew for each test, so nothing written there
 * reaches the next one. Variables such as shell::CustomHotKeysLeft belong to a namespace instead
 * and keep their values between tests run in one process.
 */
#include <gtest/gtest.h>

#include <set>

#include "barmenu/pixels.hpp"
#include "fakes/barmenu_fakes.hpp"
#include "fakes/memory_file_port.hpp"
#include "fakes/memory_registry.hpp"
#include "fakes/recording_message_boxes.hpp"
#include "options/options_form.hpp"
#include "platform/strings.hpp"
#include "shell/ini_sections.hpp"
#include "shell/tray_drawing.hpp"

using namespace vr;
using namespace vr::options;

namespace {

// C++ initialises members in the order they are declared, so registry and protection must stay
// above store, which is built from them.
struct Store : ::testing::Test {
  fakes::MemoryRegistry registry;
  fakes::FakeProtection protection;
  shell::SettingsStore store{registry, protection, u"Vantorel"};
};

}  // namespace

TEST(OptionsTabs, TwelveTabsInOrderWithTheirColours) {
  const auto& tabs = OptionsTabs();
  ASSERT_EQ(tabs.size(), 12u);
  const char* captions[] = {"Vantorel",     "What's New",       "License",    "Update",    "Apps",        "Options",
                            "Custom Items", "Custom Separator", "Custom Bar", "Scheduler", "Self Signed", "Let's Encrypt"};
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(Utf16ToUtf8(tabs[i].caption), captions[i]);
    EXPECT_EQ(tabs[i].icon, static_cast<int>(i));
  }
  EXPECT_EQ(*tabs[1].colour, 5487609u);
  EXPECT_EQ(*tabs[5].colour, 4961480u);
  EXPECT_EQ(*tabs[8].colour, 5281440u);
  EXPECT_EQ(*tabs[0].colour, 0x00C0DCC0u);  // clMoneyGreen
  EXPECT_FALSE(tabs[10].colour.has_value());
  EXPECT_FALSE(tabs[11].colour.has_value());
}

TEST(OptionsProverbs, TwentySevenDistinctAndEveryOneReachable) {
  const auto& p = Proverbs();
  ASSERT_EQ(p.size(), 27u);
  EXPECT_EQ(std::set<std::u16string>(p.begin(), p.end()).size(), 27u);
  EXPECT_EQ(p.front(), u"A friend is not so soon gotten as lost.");
  EXPECT_EQ(p.back(), u"Never praise a ford, till you get over.");
  // The fixed seed repeats the same engine output in each run. Spread evenly, 2000 draws give each
  // of the 27 indexes about 74 hits, so a missing one is not bad luck.
  std::mt19937 rng(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int k = ChooseProverbIndex(rng);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 27);
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 27u);
}

TEST(OptionsChangeLog, MissingFileIsCreatedExistingOneKept) {
  fakes::MemoryFilePort files;
  const std::u16string folder = u"C:\\V\\";
  // Loading has a side effect here: it creates the file, whose line ends in CR LF while the
  // returned text does not.
  EXPECT_EQ(LoadChangeLog(files, folder), kChangeLogMissingLine);
  ASSERT_EQ(files.files.count(u"C:\\V\\changelog.txt"), 1u);
  EXPECT_EQ(files.files[u"C:\\V\\changelog.txt"], Utf16ToUtf8(kChangeLogMissingLine) + "\r\n");

  // Byte E9 must come back as U+00E9. Standing alone before a CR it is not valid UTF-8, so
  // decoding the file strictly as UTF-8 would lose the letter.
  files.files[u"C:\\V\\changelog.txt"] = "3.2 caf\xE9\r\n- fixed\r\n";  // 8-bit text
  EXPECT_EQ(LoadChangeLog(files, folder), u"3.2 caf\u00E9\r\n- fixed\r\n");
  // A folder that cannot be written still shows the text.
  fakes::MemoryFilePort readOnly;
  readOnly.failWrites = true;
  EXPECT_EQ(LoadChangeLog(readOnly, folder), kChangeLogMissingLine);
}

TEST(OptionsApps, SwitchAboutBoxFillsFromTheSectionAndAddsThePlaceholder) {
  // An entry yields the part before its equals sign, and a line without one is taken whole. The
  // placeholder is added when the section is missing, or when custom is set even though entries
  // exist. The field written tells whether the file must change too.
  struct Case {
    const char* ini;
    bool custom;
    std::vector<std::u16string> lines;
    bool written;
  } cases[] = {
      {"[AboutText]\r\nWeb server=Apache\r\nJust a line\r\n", false, {u"Web server", u"Just a line"}, false},
      {"[Other]\r\nA=1\r\n", false, {u"Enter your application information in the AboutText section."}, true},
      {"[AboutText]\r\nWeb=1\r\n", true, {u"Web", u"Enter your application information in the AboutText section."}, true},
  };
  for (const auto& c : cases) {
    fakes::MemoryFilePort files;
    files.files[u"C:\\V\\Vantorel.ini"] = c.ini;
    MemIniFile ini(u"C:\\V\\Vantorel.ini", files);
    EXPECT_EQ(SwitchAboutBox(ini, c.custom), c.lines) << c.ini;
    bool changed = files.files[u"C:\\V\\Vantorel.ini"] != c.ini;
    EXPECT_EQ(changed, c.written) << c.ini;
  }
}

TEST(OptionsExternalIp, OfflineByTheProbeNeverAsksTheNetwork) {
  // With both probe numbers 0 the text is fixed and neither callback runs, although connected is
  // true in that row. If either is 1 the refresh runs once, and the address is asked for only when
  // it returns true; otherwise there is no text.
  struct Case {
    int v4, v6;
    bool connected;
    std::optional<std::u16string> text;
    int refreshes, asks;
  } cases[] = {
      {0, 0, true, std::u16string(u"Service Network Not Available"), 0, 0},
      {1, 0, true, std::u16string(u"203.0.113.9"), 1, 1},
      {0, 1, true, std::u16string(u"203.0.113.9"), 1, 1},
      {1, 1, false, std::nullopt, 1, 0},
  };
  for (const auto& c : cases) {
    int refreshes = 0, asks = 0;
    auto text = DecideExternalIpText(
        {c.v4, c.v6},
        [&] {
          ++refreshes;
          return c.connected;
        },
        [&] {
          ++asks;
          return std::u16string(u"203.0.113.9");
        });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(refreshes, c.refreshes);
    EXPECT_EQ(asks, c.asks);
  }
}

using OptionsTabStore = Store;

TEST_F(OptionsTabStore, SaveOptionsWritesTheFourValuesAndReadsThreeBack) {
  store.WriteCustomDefaults();
  GeneralOptions g;
  g.nbDays = 12;
  g.styleMenuItems = 1;
  g.hotKeysLeft = 2;
  g.hotKeysRight = 1;
  // None of the saved values is -1, so the checks below prove that this save set the variables and
  // not an earlier test.
  shell::CustomStyleMenuItems = shell::CustomHotKeysLeft = shell::CustomHotKeysRight = -1;
  ASSERT_TRUE(SaveGeneralOptions(registry, store, g));
  EXPECT_EQ(store.ReadInteger(u"Custom", u"ReadSpinEditNbDays"), 12);
  EXPECT_EQ(store.ReadInteger(u"Custom", u"StyleMenuItems"), 1);
  EXPECT_EQ(store.ReadInteger(u"Custom", u"HotKeysLeft"), 2);
  EXPECT_EQ(store.ReadInteger(u"Custom", u"HotKeysRight"), 1);
  EXPECT_EQ(shell::CustomStyleMenuItems, 1);
  EXPECT_EQ(shell::CustomHotKeysLeft, 2);
  EXPECT_EQ(shell::CustomHotKeysRight, 1);

  // Read back as the window's creation reads them.
  store.SetQuietMode(true);
  store.WriteString(u"Custom", u"SchedulerStartOnOff", u"True");
  GeneralOptions r = ReadGeneralOptions(registry, store, GeneralOptions{});
  EXPECT_EQ(r.nbDays, 12);
  EXPECT_EQ(r.styleMenuItems, 1);
  EXPECT_EQ(r.hotKeysLeft, 2);
  EXPECT_EQ(r.hotKeysRight, 1);
  EXPECT_TRUE(r.quietMode);
  EXPECT_TRUE(r.startOnOff);
}

// What the "Check for updates every" field shows is what Save Options takes, or refuses.
TEST(OptionsNbDays, AWholeNumberFromZeroTo365OrNothing) {
  // Spaces around the number are dropped but not allowed inside it, and 007 counts as 7. Signs are
  // refused, even in +5, as are digits too many for an int. Zero is valid, so an empty field needs
  // its own result.
  const struct {
    std::u16string_view text;
    std::optional<int> value;
  } cases[] = {
      {u"0", 0},       {u"365", 365},      {u" 42 ", 42}, {u"007", 7},   {u"366", std::nullopt},
      {u"-1", std::nullopt}, {u"", std::nullopt}, {u"  ", std::nullopt}, {u"1x", std::nullopt},
      {u"1 2", std::nullopt}, {u"+5", std::nullopt}, {u"99999999999999999999", std::nullopt},
      {u"1,5", std::nullopt}, {u"\uFF15", std::nullopt},  // a full-width digit
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNbDays(c.text), c.value) << Utf16ToUtf8(c.text);
}

TEST_F(OptionsTabStore, AKeyThatCannotBeOpenedIsAFailureAndChangesNothing) {
  registry.failOpen = true;
  GeneralOptions current;
  current.nbDays = 5;
  EXPECT_FALSE(SaveGeneralOptions(registry, store, current));
  EXPECT_EQ(ReadGeneralOptions(registry, store, current).nbDays, 5);
  registry.failOpen = false;
  // No defaults were written in this test, so a count of 0 shows that the failed save left nothing
  // behind.
  EXPECT_EQ(registry.Count(store.KeyPath(u"Custom")), 0u);
}

// Save Options gives the tray menus' separators, in style 2, the colours their drawing converted
// from the stored colour texts, which are what the menus show; the texts' integer twins may
// differ (the default end colour text is $00C57F0B, its twin 16711680). Style 1 has fixed
// colours, the others none.
TEST_F(Store, SaveOptionsGivesTheSeparatorsTheColoursTheirDrawingConverted) {
  store.WriteCustomDefaults();
  store.WriteInteger(u"Custom", u"StyleMenuItems", 2);
  // Only the left start and the font colour are set here; the right start and both end colours
  // expected below come from the defaults.
  store.WriteString(u"Custom", u"GradientSeparatorStartLeft", u"$00030201");
  store.WriteString(u"Custom", u"FontColorSeparator", u"$00ABCDEF");
  fakes::RecordingMessageBoxes boxes;
  shell::TrayMenuDrawing drawing{boxes, [] {}};
  TBcBarPopupMenu left, right;
  drawing.Install(left, right);
  MemIniFile ini;
  shell::WriteIniDefaults(ini, false);
  drawing.Refresh(&store, ini);
  TBitmap screen{160, 20, 0};
  BitmapCanvas canvas{screen};
  fakes::FakeSystemColors sys;
  canvas.SystemColors = &sys;
  // Both sides have to be drawn before the colours are asked for, because drawing is what converts
  // them. The caption "-" marks a separator.
  for (bool isLeft : {true, false}) {
    TBcBarPopupMenu& menu = isLeft ? left : right;
    bool defaultDraw = false;
    drawing.DrawItem(isLeft, menu, menu.Items().Add(u"-"), canvas, TRect{0, 0, 150, 16}, 0, defaultDraw);
  }
  ASSERT_NE(shell::CustomReadGradientSeparatorEnd, 0x00C57F0B);  // the twin differs from the text

  auto s2 = SaveOptionsSeparatorColours(2, drawing);
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->leftStart, 0x00030201);
  EXPECT_EQ(s2->leftEnd, 0x00C57F0B);
  EXPECT_EQ(s2->rightStart, 0x00F2A626);
  EXPECT_EQ(s2->rightEnd, 0x00C57F0B);
  EXPECT_EQ(s2->fontColour, 0x00ABCDEF);
  auto s1 = SaveOptionsSeparatorColours(1, drawing);
  ASSERT_TRUE(s1);
  EXPECT_EQ(s1->leftStart, 8421504);
  EXPECT_EQ(s1->leftEnd, 12632256);
  EXPECT_EQ(s1->rightStart, 5570560);
  EXPECT_EQ(s1->rightEnd, 16755285);
  EXPECT_EQ(s1->fontColour, 0x00FFFFFF);
  for (int style : {0, 3, 4}) EXPECT_FALSE(SaveOptionsSeparatorColours(style, drawing)) << style;
}

using OptionsPlacement = Store;

TEST_F(OptionsPlacement, StoredSizeIsUsedPositionNever) {
  EXPECT_FALSE(ReadSelfCertWindowSize(registry, store));
  WriteSelfCertWindowBounds(registry, store, {5, 7, 900, 500});
  EXPECT_EQ(store.ReadInteger(u"SelfCert", u"Left"), 5);
  EXPECT_EQ(store.ReadInteger(u"SelfCert", u"Top"), 7);
  auto size = ReadSelfCertWindowSize(registry, store);
  ASSERT_TRUE(size);
  // Left is (1001 - 900) / 2 = 50.5, cut to 50, and top is (700 - 500) / 2 = 100. The stored 5 and
  // 7 play no part.
  WindowBounds b = CentredBounds(*size, 1001, 700);
  EXPECT_EQ(b.width, 900);
  EXPECT_EQ(b.height, 500);
  EXPECT_EQ(b.left, 50);
  EXPECT_EQ(b.top, 100);
  // Only a width: nothing of it is used.
  registry.Delete(store.KeyPath(u"SelfCert"), u"Height");
  EXPECT_FALSE(ReadSelfCertWindowSize(registry, store));
}

TEST(OptionsCertSanGrid, OnlyEntriesLongerThanTwoAreStoredAndQuoted) {
  // Length counts after trimming: " ab " has four characters but is dropped, while abc with three
  // stays. An entry with a space and a comma is put in quotes, and a quote inside an entry is
  // doubled.
  EXPECT_EQ(CertSanGridText({u"ab", u" ab ", u"abc", u"", u"a b,c", u"x\"y", u"www.example.org"}),
            u"abc,\"a b,c\",\"x\"\"y\",www.example.org");
  EXPECT_EQ(CertSanGridEntryCount(u""), 0);
  // The comma inside the quoted entry does not split it; counting bare commas would give 5.
  EXPECT_EQ(CertSanGridEntryCount(u"abc,\"a b,c\",\"x\"\"y\",www.example.org"), 4);
}

TEST(OptionsVersion, InternalVersionText) {
  EXPECT_EQ(MakeInternalVersionText(u"3.2.8.0"), u"Release Version 3.2.8.0 64 Bits");
}
