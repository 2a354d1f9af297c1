#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <stdexcept>

#include "fakes/memory_registry.hpp"
#include "options/look_editors.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;
using namespace vr::shell;

namespace {

struct Look : ::testing::Test {
  fakes::MemoryRegistry registry;
  fakes::FakeProtection protection;
  SettingsStore store{registry, protection, u"Vantorel"};
  LookEditors editors{registry, store};
  LookControls controls;
  void SetUp() override { store.WriteCustomDefaults(); }
  int32_t Int(std::u16string_view n) { return store.ReadInteger(u"Custom", n); }
  std::u16string Text(std::u16string_view n) { return store.ReadString(u"Custom", n); }
};

}  // namespace

TEST(LookTables, EveryPanelAndControlHasItsOwnStoredValue) {
  std::set<std::u16string> names;
  for (const auto& p : ColourPanels()) {
    EXPECT_TRUE(names.insert(p.textName).second) << Utf16ToUtf8(p.textName);
    EXPECT_TRUE(names.insert(p.intName).second) << Utf16ToUtf8(p.intName);
    EXPECT_EQ(std::u16string(p.intName).substr(0, 4), u"Read");
  }
  EXPECT_EQ(ColourPanels().size(), 26u);
  for (const auto& g : LookRadioGroups()) EXPECT_TRUE(names.insert(g.valueName).second);
  for (const auto& s : LookSpinEdits()) EXPECT_TRUE(names.insert(s.valueName).second);
  EXPECT_EQ(LookRadioGroups().size(), 18u);  // and three more on the Options tab
  ASSERT_NE(FindColourPanel(u"Panel111"), nullptr);
  EXPECT_EQ(FindColourPanel(u"Panel111")->intVar, &CustomReadGradientLineSeparatorEndLeft);
  EXPECT_EQ(FindColourPanel(u"Panel12"), nullptr);
}

TEST_F(Look, LoadFillsTheLookVariablesAndTheControls) {
  store.WriteInteger(u"Custom", u"ReadColorStart", 0x123456);
  store.WriteString(u"Custom", u"HColorStart", u"$00123456");
  store.WriteInteger(u"Custom", u"StyleBckgLeft", 3);
  store.WriteInteger(u"Custom", u"ReadSpinEditLeftBarPictureOffsetY", -4);
  store.WriteString(u"Custom", u"RightCaptionBarText", u"Stack");
  store.WriteInteger(u"Custom", u"RightSeparatorFontSize", 11);
  CustomReadColorStart = 0;
  ASSERT_TRUE(editors.Load(controls));
  EXPECT_EQ(CustomReadColorStart, 0x123456);
  EXPECT_EQ(CustomHColorStart, u"$00123456");
  EXPECT_EQ(controls.radios[u"StyleBckgLeft"], 3);
  EXPECT_EQ(controls.radios[u"StyleLineSeparator"], 2);
  EXPECT_EQ(controls.spins[u"ReadSpinEditLeftBarPictureOffsetY"], -4);
  EXPECT_EQ(controls.spins[u"ReadSpinEditSeparatorHeight"], 16);
  EXPECT_EQ(controls.edits[u"RightCaptionBarText"], u"Stack");
  EXPECT_TRUE(controls.checks[u"RightBarVisible"]);
  EXPECT_FALSE(controls.checks[u"LeftBarVisible"]);
  EXPECT_EQ(controls.fonts[FontSlot::RightSeparator].size, 11);
  EXPECT_EQ(controls.fonts[FontSlot::LeftBar], (PendingFont{u"Tahoma", 14127388, 0, 20}));
}

TEST_F(Look, ColourPickThenSaveWritesBothForms) {
  ASSERT_TRUE(editors.Load(controls));
  editors.PickColour(*FindColourPanel(u"Panel6"), 0x00332211);
  // The look variables change at once, before any save.
  EXPECT_EQ(CustomReadGradientSeparatorStart, 0x00332211);
  EXPECT_EQ(CustomGradientSeparatorStart, u"$00332211");
  EXPECT_EQ(Int(u"ReadGradientSeparatorStart"), 15902246);
  controls.radios[u"StyleTextSeparatorLeft"] = 1;
  controls.spins[u"ReadSpinEditSeparatorHeightLeft"] = 24;
  controls.fonts[FontSlot::LeftSeparator] = {u"Arial", 255, 1, 9};
  ASSERT_TRUE(editors.SaveCustom(controls));
  EXPECT_EQ(Int(u"ReadGradientSeparatorStart"), 0x00332211);
  EXPECT_EQ(Text(u"GradientSeparatorStart"), u"$00332211");
  EXPECT_EQ(Int(u"StyleTextSeparatorLeft"), 1);
  EXPECT_EQ(Int(u"ReadSpinEditSeparatorHeightLeft"), 24);
  EXPECT_EQ(Text(u"LeftSeparatorFontName"), u"Arial");
  EXPECT_EQ(Int(u"LeftSeparatorFontColor"), 255);
  // Save Custom leaves the bar alone.
  controls.edits[u"LeftCaptionBarText"] = u"changed";
  ASSERT_TRUE(editors.SaveCustom(controls));
  EXPECT_EQ(Text(u"LeftCaptionBarText"), u"Vantorel Left Bar");
}

// A colour picked and not saved stays in the look variables, text and integer alike, until the
// next configuration load or an edit of that colour in the store; the program's own writes to
// the key and edits of other values leave it. Save Custom then stores one colour in both forms.
TEST_F(Look, APickLastsUntilTheNextLoadAndIsSavedWithBothFormsAgreeing) {
  constexpr int32_t kPick = 0x00332211, kStored = 14127388, kHand = 0x00445566;  // stored: "$00D7911C"
  struct Case {
    const char* what;
    std::function<void()> between;  // after the pick, before Save Custom
    int32_t saved;
  };
  const Case cases[] = {
      {"nothing", [] {}, kPick},
      {"the program's own writes to the key, the tray look taken again",
       [&] {
         store.SetQuietMode(true);
         store.WriteString(u"Custom", u"SchedulerStartOnOff", u"False");
         store.LoadTrayMenuLook();
       },
       kPick},
      {"another colour edited by hand, the tray look taken again",
       [&] {
         store.WriteString(u"Custom", u"ColorBckgStart", u"$00000001");
         store.LoadTrayMenuLook();
       },
       kPick},
      {"the picked colour edited by hand, the tray look taken again",
       [&] {
         store.WriteString(u"Custom", u"HColorStart", u"$00445566");
         store.WriteInteger(u"Custom", u"ReadColorStart", kHand);
         store.LoadTrayMenuLook();
       },
       kHand},
      {"a configuration load", [&] { store.LoadCustomSettings(); }, kStored},
      {"the one-pass configuration load", [&] { store.WriteDefaultsAndLoadLook(); }, kStored},
      {"a new window's load", [&] { ASSERT_TRUE(editors.Load(controls)); }, kStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registry.keys.clear();
    store.WriteCustomDefaults();
    store.LoadCustomSettings();
    ASSERT_TRUE(editors.Load(controls));
    editors.PickColour(*FindColourPanel(u"Panel1"), kPick);
    EXPECT_EQ(CustomHColorStart, u"$00332211");
    EXPECT_EQ(CustomReadColorStart, kPick);
    c.between();
    EXPECT_EQ(CustomHColorStart, ColorToHexText(c.saved));
    EXPECT_EQ(CustomReadColorStart, c.saved);
    ASSERT_TRUE(editors.SaveCustom(controls));
    EXPECT_EQ(Text(u"HColorStart"), ColorToHexText(c.saved));
    EXPECT_EQ(Int(u"ReadColorStart"), c.saved);
  }
  store.LoadCustomSettings();  // no pick is left for the next test
}

TEST_F(Look, ResetCustomThenSaveWritesTheDefaultsBack) {
  store.WriteInteger(u"Custom", u"StyleHighLight", 3);
  store.WriteInteger(u"Custom", u"ReadColorEnd", 1);
  ASSERT_TRUE(editors.Load(controls));
  ASSERT_TRUE(editors.ResetCustom(controls));
  EXPECT_EQ(controls.radios[u"StyleHighLight"], 0);
  EXPECT_EQ(CustomReadColorEnd, 14968347);
  ASSERT_TRUE(editors.SaveCustom(controls));
  EXPECT_EQ(Int(u"StyleHighLight"), 0);
  EXPECT_EQ(Int(u"ReadColorEnd"), 14968347);
}

TEST_F(Look, ResetCustomBarRefreshesTheBarControlsSoALaterSaveKeepsTheDefaults) {
  store.WriteString(u"Custom", u"LeftCaptionBarText", u"Mine");
  store.WriteInteger(u"Custom", u"ReadSpinEditRightBarWidth", 77);
  store.WriteInteger(u"Custom", u"LeftFontSize", 31);
  store.WriteInteger(u"Custom", u"RightStyleBar", 0);
  store.WriteInteger(u"Custom", u"StyleBckg", 3);  // not a bar value
  ASSERT_TRUE(editors.Load(controls));
  ASSERT_TRUE(editors.ResetCustomBar(controls));
  EXPECT_EQ(controls.edits[u"LeftCaptionBarText"], u"Vantorel Left Bar");
  EXPECT_EQ(controls.spins[u"ReadSpinEditRightBarWidth"], 32);
  EXPECT_EQ(controls.fonts[FontSlot::LeftBar].size, 20);
  EXPECT_EQ(controls.radios[u"RightStyleBar"], 2);
  EXPECT_EQ(controls.radios[u"StyleBckg"], 3);
  ASSERT_TRUE(editors.SaveCustomBar(controls));
  EXPECT_EQ(Text(u"LeftCaptionBarText"), u"Vantorel Left Bar");
  EXPECT_EQ(Int(u"ReadSpinEditRightBarWidth"), 32);
  EXPECT_EQ(Int(u"LeftFontSize"), 20);
  EXPECT_EQ(Int(u"RightStyleBar"), 2);
  EXPECT_EQ(Int(u"StyleBckg"), 3);
}

// A reset refreshes the controls of its own tabs only: what the user changed on another look
// tab and has not saved stays as it is, and a later save of that tab writes it.
TEST_F(Look, AResetLeavesTheOtherTabsUnsavedControlsAlone) {
  ASSERT_TRUE(editors.Load(controls));
  controls.radios[u"LeftBarDirection"] = 1;
  controls.spins[u"ReadSpinEditLeftBarWidth"] = 70;
  controls.edits[u"LeftCaptionBarText"] = u"Typed";
  controls.checks[u"LeftBarVisible"] = false;
  controls.radios[u"StyleHighLight"] = 3;
  ASSERT_TRUE(editors.ResetCustom(controls));
  EXPECT_EQ(controls.radios[u"StyleHighLight"], 0);  // its own tab: the default again
  EXPECT_EQ(controls.radios[u"LeftBarDirection"], 1);
  EXPECT_EQ(controls.spins[u"ReadSpinEditLeftBarWidth"], 70);
  EXPECT_EQ(controls.edits[u"LeftCaptionBarText"], u"Typed");
  EXPECT_FALSE(controls.checks[u"LeftBarVisible"]);
  ASSERT_TRUE(editors.SaveCustomBar(controls));
  EXPECT_EQ(Int(u"LeftBarDirection"), 1);
  EXPECT_EQ(Text(u"LeftCaptionBarText"), u"Typed");

  controls.spins[u"ReadSpinEditSeparatorHeight"] = 30;
  controls.radios[u"StyleBckgLeft"] = 2;
  ASSERT_TRUE(editors.ResetCustomBar(controls));
  EXPECT_EQ(controls.edits[u"LeftCaptionBarText"], u"Vantorel Left Bar");
  EXPECT_EQ(controls.spins[u"ReadSpinEditSeparatorHeight"], 30);
  EXPECT_EQ(controls.radios[u"StyleBckgLeft"], 2);

  for (LookTab tab : {LookTab::CustomItems, LookTab::CustomSeparator, LookTab::CustomBar}) {
    EXPECT_EQ(LookEditors::SaveWrites(true, tab), tab == LookTab::CustomBar);
    EXPECT_EQ(LookEditors::SaveWrites(false, tab), tab != LookTab::CustomBar);
  }
}

// After a reset every control whose stored value it rewrote shows the new value, whichever tab
// it is on, so that a later Save of that tab keeps the reset; the controls of values it did
// not write keep their unsaved edits.
TEST_F(Look, AResetShowsEveryValueItRewroteAndASaveAfterItKeepsTheDefaults) {
  struct Stored {
    const char16_t* name;
    int32_t before, after;  // stored before the reset; what the control and the save then hold
  };
  // Reset Custom: its own tabs, the two bar styles of Custom Bar and the Options tab's groups.
  const Stored custom[] = {{u"StyleHighLight", 3, 0},   {u"StyleLineSeparatorLeft", 0, 2},
                           {u"LeftStyleBar", 0, 2},     {u"RightStyleBar", 3, 2},
                           {u"StyleMenuItems", 1, 2},   {u"HotKeysLeft", 2, 0},
                           {u"HotKeysRight", 1, 0},     {u"ReadSpinEditSeparatorHeight", 30, 16}};
  for (const auto& v : custom) store.WriteInteger(u"Custom", v.name, v.before);
  ASSERT_TRUE(editors.Load(controls));
  controls.radios[u"LeftBarDirection"] = 1;  // unsaved edits of values the reset does not write
  controls.spins[u"ReadSpinEditLeftBarWidth"] = 70;
  ASSERT_TRUE(editors.ResetCustom(controls));
  for (const auto& v : custom) EXPECT_TRUE(LookEditors::ResetRewrites(false, v.name)) << Utf16ToUtf8(v.name);
  // The look pages' controls (the Options tab's three are shown from the look variables).
  for (const auto& v : custom) {
    auto r = controls.radios.find(v.name);
    auto sp = controls.spins.find(v.name);
    if (r != controls.radios.end()) {
      EXPECT_EQ(r->second, v.after) << Utf16ToUtf8(v.name);
    }
    if (sp != controls.spins.end()) {
      EXPECT_EQ(sp->second, v.after) << Utf16ToUtf8(v.name);
    }
  }
  EXPECT_EQ(CustomStyleMenuItems, 2);
  EXPECT_EQ(CustomHotKeysLeft, 0);
  EXPECT_EQ(CustomHotKeysRight, 0);
  EXPECT_EQ(controls.radios[u"LeftBarDirection"], 1);
  EXPECT_EQ(controls.spins[u"ReadSpinEditLeftBarWidth"], 70);
  ASSERT_TRUE(editors.SaveCustomBar(controls));
  ASSERT_TRUE(editors.SaveCustom(controls));
  for (const auto& v : custom) EXPECT_EQ(Int(v.name), v.after) << Utf16ToUtf8(v.name);
  EXPECT_EQ(Int(u"LeftBarDirection"), 1);
  EXPECT_EQ(Int(u"ReadSpinEditLeftBarWidth"), 70);

  // Reset Custom Bar writes the separator fonts too: the pending ones follow, and Save Custom
  // keeps the defaults; a separator height typed meanwhile stays.
  store.WriteString(u"Custom", u"LeftSeparatorFontName", u"Courier New");
  store.WriteInteger(u"Custom", u"RightSeparatorFontSize", 14);
  ASSERT_TRUE(editors.Load(controls));
  controls.spins[u"ReadSpinEditSeparatorHeight"] = 40;
  ASSERT_TRUE(editors.ResetCustomBar(controls));
  EXPECT_TRUE(LookEditors::ResetRewrites(true, u"LeftSeparatorFontName"));
  EXPECT_FALSE(LookEditors::ResetRewrites(true, u"ReadSpinEditSeparatorHeight"));
  EXPECT_EQ(controls.fonts[FontSlot::LeftSeparator], (PendingFont{u"Tahoma", 14127388, 0, 8}));
  EXPECT_EQ(controls.fonts[FontSlot::RightSeparator], (PendingFont{u"Tahoma", 14127388, 0, 8}));
  EXPECT_EQ(LookEditors::StoredFont(FontSlot::LeftSeparator).name, u"Tahoma");
  ASSERT_TRUE(editors.SaveCustom(controls));
  EXPECT_EQ(Text(u"LeftSeparatorFontName"), u"Tahoma");
  EXPECT_EQ(Int(u"RightSeparatorFontSize"), 8);
  EXPECT_EQ(Int(u"ReadSpinEditSeparatorHeight"), 40);
}

// What the spin edits take when typed: the separator heights even 8..60, the bar widths 10..90,
// the picture offsets any whole number; anything else is refused with the field's message.
TEST(LookSpinEditTyped, EachSpinEditTakesItsRangeAndRefusesTheRest) {
  auto spin = [](std::u16string_view name) -> const SpinEditDef& {
    for (const auto& s : LookSpinEdits())
      if (name == s.valueName) return s;
    throw std::runtime_error("no such spin edit");
  };
  const struct {
    const char16_t* spin;
    const char16_t* typed;
    std::optional<int32_t> taken;
  } cases[] = {
      {u"ReadSpinEditSeparatorHeight", u"24", 24},       {u"ReadSpinEditSeparatorHeightLeft", u"25", std::nullopt},
      {u"ReadSpinEditLeftBarWidth", u"10", 10},          {u"ReadSpinEditLeftBarWidth", u"90", 90},
      {u"ReadSpinEditRightBarWidth", u" 33 ", 33},       {u"ReadSpinEditRightBarWidth", u"9", std::nullopt},
      {u"ReadSpinEditLeftBarWidth", u"91", std::nullopt}, {u"ReadSpinEditLeftBarWidth", u"-20", std::nullopt},
      {u"ReadSpinEditLeftBarWidth", u"", std::nullopt},   {u"ReadSpinEditLeftBarWidth", u"3O", std::nullopt},
      {u"ReadSpinEditLeftBarPictureOffsetX", u"-4", -4}, {u"ReadSpinEditRightBarPictureOffsetY", u"250000", 250000},
      {u"ReadSpinEditLeftBarPictureOffsetY", u"0", 0},   {u"ReadSpinEditRightBarPictureOffsetX", u"-", std::nullopt},
      {u"ReadSpinEditLeftBarPictureOffsetX", u"1.5", std::nullopt},
      {u"ReadSpinEditLeftBarPictureOffsetX", u"2147483648", std::nullopt},
      {u"ReadSpinEditLeftBarPictureOffsetX", u"-2147483648", INT32_MIN},
      {u"ReadSpinEditRightBarPictureOffsetY", u"99999999999", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseSpinEdit(spin(c.spin), c.typed), c.taken) << Utf16ToUtf8(c.spin) << " " << Utf16ToUtf8(c.typed);
  EXPECT_EQ(SpinEditRefused(spin(u"ReadSpinEditSeparatorHeight")), kSeparatorHeightRefused);
  EXPECT_EQ(SpinEditRefused(spin(u"ReadSpinEditRightBarWidth")), kBarWidthRefused);
  EXPECT_EQ(SpinEditRefused(spin(u"ReadSpinEditLeftBarPictureOffsetY")), kPictureOffsetRefused);
}

TEST(LookSeparatorHeight, EvenValuesFrom8To60AreTakenAnythingElseRefused) {
  const struct {
    const char16_t* typed;
    std::optional<int32_t> taken;
  } cases[] = {
      {u"8", 8},     {u"60", 60},   {u" 16 ", 16}, {u"6", std::nullopt},  {u"62", std::nullopt},
      {u"9", std::nullopt},  {u"59", std::nullopt}, {u"", std::nullopt},  {u"-8", std::nullopt},
      {u"1e1", std::nullopt}, {u"016", std::nullopt}, {u"100", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSeparatorHeight(c.typed), c.taken) << Utf16ToUtf8(c.typed);
  EXPECT_TRUE(IsSeparatorHeight(u"ReadSpinEditSeparatorHeightLeft"));
  EXPECT_FALSE(IsSeparatorHeight(u"ReadSpinEditLeftBarWidth"));
}

TEST_F(Look, FontPanelsShowTheStoredFontNotAnUnsavedPick) {
  store.WriteString(u"Custom", u"LeftFontName", u"Courier New");
  store.WriteInteger(u"Custom", u"LeftFontColor", 0x0000FF);
  ASSERT_TRUE(editors.Load(controls));
  controls.fonts[FontSlot::LeftBar] = PendingFont{u"Arial", 0x00FF00, 1, 12};  // picked, not saved
  const PendingFont shown = LookEditors::StoredFont(FontSlot::LeftBar);
  EXPECT_EQ(shown.name, u"Courier New");
  EXPECT_EQ(shown.colour, 0x0000FF);
}

TEST_F(Look, EveryButtonReportsAKeyThatCannotBeOpened) {
  ASSERT_TRUE(editors.Load(controls));
  controls.radios[u"StyleHighLight"] = 2;
  registry.failOpen = true;
  EXPECT_FALSE(editors.Load(controls));
  EXPECT_FALSE(editors.SaveCustom(controls));
  EXPECT_FALSE(editors.SaveCustomBar(controls));
  EXPECT_FALSE(editors.ResetCustom(controls));
  EXPECT_FALSE(editors.ResetCustomBar(controls));
  registry.failOpen = false;
  EXPECT_EQ(Int(u"StyleHighLight"), 0);
  EXPECT_EQ(controls.radios[u"StyleHighLight"], 2);
}

TEST_F(Look, FontDialogStartsFromTheStoredFontAndMapsOnlyStylesUpToThree) {
  ASSERT_TRUE(editors.Load(controls));
  FontStyleVariables styles;
  store.WriteInteger(u"Custom", u"RightSeparatorFontStyle", 3);
  store.WriteString(u"Custom", u"RightSeparatorFontName", u"Verdana");
  // Separator fonts are re-read from the store first.
  PendingFont f = editors.FontDialogStart(FontSlot::RightSeparator, styles);
  EXPECT_EQ(f.name, u"Verdana");
  EXPECT_EQ(f.style, 3);
  // Underline (4) is not mapped: the style variable keeps what it held.
  store.WriteInteger(u"Custom", u"RightSeparatorFontStyle", 5);
  f = editors.FontDialogStart(FontSlot::RightSeparator, styles);
  EXPECT_EQ(f.style, 3);
  // A pick that was not saved does not change where the next dialog starts.
  controls.fonts[FontSlot::LeftBar] = {u"Courier", 1, 2, 40};
  f = editors.FontDialogStart(FontSlot::LeftBar, styles);
  EXPECT_EQ(f.name, u"Tahoma");
  EXPECT_EQ(f.size, 20);
}

TEST(LookPicture, OnlyBitmapsEndThePictureDialog) {
  EXPECT_TRUE(IsBitmapFileName(u"C:\\p\\bar.bmp"));
  EXPECT_TRUE(IsBitmapFileName(u"BAR.BMP"));
  EXPECT_FALSE(IsBitmapFileName(u"picture.png"));
  EXPECT_FALSE(IsBitmapFileName(u"bmp"));
  EXPECT_FALSE(IsBitmapFileName(u"x.bmp.png"));
}
