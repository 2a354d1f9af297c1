/*
 * Carries the menu look between the Custom key, the shared look variables and the values of the
 * options window's controls. Static tables give each control its value name, and the load, save
 * and reset loops walk those tables. Colours are saved from the look variables, the other controls
 * from the maps in LookControls, where an absent entry means that nothing is written. Loading,
 * saving and resetting first open the key and stop with false when that fails. A reset writes
 * defaults through the store and then reads back the values it rewrote, so other edits stay.
 */
#include "options/look_editors.hpp"

#include <climits>
#include <utility>

#include "platform/strings.hpp"

namespace vr::options {

using namespace vr::shell;

namespace {

constexpr std::u16string_view kCustom = u"Custom";
constexpr const char16_t* kRightItems = u"Gradient Right Menu Items";
constexpr const char16_t* kLeftItems = u"Gradient Left Menu Items";
constexpr const char16_t* kRightSep = u"Gradient Right Menu Separator";
constexpr const char16_t* kLeftSep = u"Gradient Left Menu Separator";
constexpr const char16_t* kLeftBar = u"Left Bar";
constexpr const char16_t* kRightBar = u"Right Bar";

// One row of the colour table. The arguments t and i serve twice, as the value names and, with
// Custom in front, as the variables: HColorStart gives the name "HColorStart" and the address of
// CustomHColorStart. A name and its variable therefore cannot drift apart.
#define VR_PANEL(p, cap, tab, grp, t, i) \
  ColourPanel { u"" #p, cap, LookTab::tab, grp, u"" #t, u"" #i, &Custom##t, &Custom##i }

// Gives nullopt when the store throws on the read. The callers then keep what the control or
// variable held, so one unreadable number does not end the whole load.
std::optional<int32_t> TryInt(SettingsStore& s, std::u16string_view name) {
  try {
    return s.ReadInteger(kCustom, name);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

std::optional<bool> TryBool(SettingsStore& s, std::u16string_view name) {
  try {
    return s.ReadBool(kCustom, name);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Built on the first call and never changed, so pointers to its rows stay valid while the program
// runs. Captions repeat between the left and right groups; the panel name and the value names tell
// the rows apart. The tab decides which of the two saves writes a colour.
const std::vector<ColourPanel>& ColourPanels() {
  static const std::vector<ColourPanel> panels = {
      VR_PANEL(Panel1, u"Gradient HighLight Start", CustomItems, kRightItems, HColorStart, ReadColorStart),
      VR_PANEL(Panel2, u"Gradient HighLight End", CustomItems, kRightItems, HColorEnd, ReadColorEnd),
      VR_PANEL(Panel5, u"HighLight Font Color", CustomItems, kRightItems, FontColorHighlight, ReadFontColorHighlight),
      VR_PANEL(Panel3, u"Gradient BackGround Start", CustomItems, kRightItems, ColorBckgStart, ReadColorBckgStart),
      VR_PANEL(Panel4, u"Gradient BackGround End", CustomItems, kRightItems, ColorBckgEnd, ReadColorBckgEnd),
      VR_PANEL(Panel8, u"BackGround Font Color", CustomItems, kRightItems, FontColorBckg, ReadFontColorBckg),
      VR_PANEL(Panel100, u"Gradient Highlight Start", CustomItems, kLeftItems, HColorStartLeft, ReadColorStartLeft),
      VR_PANEL(Panel102, u"Gradient HighLight End", CustomItems, kLeftItems, HColorEndLeft, ReadColorEndLeft),
      VR_PANEL(Panel105, u"HighLight Font Color", CustomItems, kLeftItems, FontColorHighlightLeft,
               ReadFontColorHighlightLeft),
      VR_PANEL(Panel103, u"Gradient Background Start", CustomItems, kLeftItems, ColorBckgStartLeft,
               ReadColorBckgStartLeft),
      VR_PANEL(Panel104, u"Gradient BackGround End", CustomItems, kLeftItems, ColorBckgEndLeft, ReadColorBckgEndLeft),
      VR_PANEL(Panel108, u"BackGround Font Color", CustomItems, kLeftItems, FontColorBckgLeft, ReadFontColorBckgLeft),
      VR_PANEL(Panel6, u"Gradient Text Separator Start", CustomSeparator, kRightSep, GradientSeparatorStart,
               ReadGradientSeparatorStart),
      VR_PANEL(Panel7, u"Gradient Text Separator End", CustomSeparator, kRightSep, GradientSeparatorEnd,
               ReadGradientSeparatorEnd),
      VR_PANEL(Panel9, u"Font Color Text Separator", CustomSeparator, kRightSep, FontColorSeparator,
               ReadFontColorSeparator),
      VR_PANEL(Panel10, u"Gradient Line Separator Start", CustomSeparator, kRightSep, GradientLineSeparatorStart,
               ReadGradientLineSeparatorStart),
      VR_PANEL(Panel11, u"Gradient Line Separator End", CustomSeparator, kRightSep, GradientLineSeparatorEnd,
               ReadGradientLineSeparatorEnd),
      VR_PANEL(Panel106, u"Gradient Text Separator Star", CustomSeparator, kLeftSep, GradientSeparatorStartLeft,
               ReadGradientSeparatorStartLeft),
      VR_PANEL(Panel107, u"Gradient Text Separator End", CustomSeparator, kLeftSep, GradientSeparatorEndLeft,
               ReadGradientSeparatorEndLeft),
      VR_PANEL(Panel109, u"Font Color Text Separator", CustomSeparator, kLeftSep, FontColorSeparatorLeft,
               ReadFontColorSeparatorLeft),
      VR_PANEL(Panel110, u"Gradient Line Start", CustomSeparator, kLeftSep, GradientLineSeparatorStartLeft,
               ReadGradientLineSeparatorStartLeft),
      VR_PANEL(Panel111, u"Gradient Line End", CustomSeparator, kLeftSep, GradientLineSeparatorEndLeft,
               ReadGradientLineSeparatorEndLeft),
      VR_PANEL(Panel13, u"Left Bar Color Start", CustomBar, kLeftBar, LeftColorBarStart, ReadLeftColorBarStart),
      VR_PANEL(Panel14, u"Left Bar Color End", CustomBar, kLeftBar, LeftColorBarEnd, ReadLeftColorBarEnd),
      VR_PANEL(Panel15, u"Right Bar Color Start", CustomBar, kRightBar, RightColorBarStart, ReadRightColorBarStart),
      VR_PANEL(Panel16, u"Right Bar Color End", CustomBar, kRightBar, RightColorBarEnd, ReadRightColorBarEnd),
  };
  return panels;
}

// The name must match exactly. The result points into the static table, so the caller does not own
// it, and it is nullptr for an unknown name.
const ColourPanel* FindColourPanel(std::u16string_view panel) {
  for (const auto& p : ColourPanels())
    if (panel == p.panel) return &p;
  return nullptr;
}

// A row's tab decides who saves it: CustomBar rows belong to SaveCustomBar, all others to
// SaveCustom. The value name is both the name in the registry and the key in LookControls::radios.
const std::vector<RadioGroupDef>& LookRadioGroups() {
  static const std::vector<const char16_t*> four = {u"Horizontal", u"Vertical", u"Diagonal L R", u"Diagonal R L"};
  static const std::vector<RadioGroupDef> groups = {
      {u"StyleHighLight", u"Gradient Style HighLight", LookTab::CustomItems, four},
      {u"StyleHighLightLeft", u"Gradient Style HighLight", LookTab::CustomItems, four},
      {u"StyleBckg", u"Gradient Style BackGround", LookTab::CustomItems, four},
      {u"StyleBckgLeft", u"Gradient Style BackGround", LookTab::CustomItems, four},
      {u"StyleTextSeparator", u"Style Text Separator", LookTab::CustomSeparator, four},
      {u"StyleTextSeparatorLeft", u"Style Text Separator", LookTab::CustomSeparator, four},
      {u"StyleLineSeparator", u"Style Line Separator", LookTab::CustomSeparator, {u"Short Line", u"Normal", u"Caption"}},
      {u"StyleLineSeparatorLeft", u"Style Line Separator", LookTab::CustomSeparator,
       {u"Short Line", u"Normal", u"Caption"}},
      {u"StyleLineRightColorSeparator", u"Style Line Separator Color", LookTab::CustomSeparator, {u"Normal", u"Color"}},
      {u"StyleLineLeftColorSeparator", u"Style Line Separator Color", LookTab::CustomSeparator, {u"Normal", u"Color"}},
      {u"LeftStyleBar", u"Left Style Bar", LookTab::CustomBar, {u"H", u"V", u"L R", u"R L"}},
      {u"RightStyleBar", u"Right Style Bar", LookTab::CustomBar, {u"H", u"V", u"L R", u"R L"}},
      {u"LeftBarDirection", u"Left Direction", LookTab::CustomBar, {u"Up", u"Dn"}},
      {u"RightBarDirection", u"Right Direction", LookTab::CustomBar, {u"Up", u"Dn"}},
      {u"LeftBarSide", u"Left Bar Side", LookTab::CustomBar, {u"L", u"R"}},
      {u"RightBarSide", u"Right Bar Side", LookTab::CustomBar, {u"L", u"R"}},
      {u"LeftBarAlignCaption", u"Left Bar Caption Alignment", LookTab::CustomBar, {u"Top", u"Bottom", u"Middle"}},
      {u"RightBarAlignCaption", u"Right Bar Caption Alignment", LookTab::CustomBar, {u"Top", u"Bottom", u"Middle"}},
  };
  return groups;
}

// The numbers are minimum, maximum and step. A minimum above the maximum, as in 1, 0, marks a spin
// edit without limits, for which ParseSpinEdit takes any 32-bit number, negative ones included.
// ParseSeparatorHeight has 8, 60 and 2 written into its own test, so a change to the first two
// rows has to be made there as well.
const std::vector<SpinEditDef>& LookSpinEdits() {
  static const std::vector<SpinEditDef> spins = {
      {u"ReadSpinEditSeparatorHeight", LookTab::CustomSeparator, 8, 60, 2},
      {u"ReadSpinEditSeparatorHeightLeft", LookTab::CustomSeparator, 8, 60, 2},
      {u"ReadSpinEditLeftBarWidth", LookTab::CustomBar, 10, 90, 1},
      {u"ReadSpinEditRightBarWidth", LookTab::CustomBar, 10, 90, 1},
      {u"ReadSpinEditLeftBarPictureOffsetX", LookTab::CustomBar, 1, 0, 1},
      {u"ReadSpinEditLeftBarPictureOffsetY", LookTab::CustomBar, 1, 0, 1},
      {u"ReadSpinEditRightBarPictureOffsetX", LookTab::CustomBar, 1, 0, 1},
      {u"ReadSpinEditRightBarPictureOffsetY", LookTab::CustomBar, 1, 0, 1},
  };
  return spins;
}

// These names and the check box names below carry no tab: ReadBarTexts passes CustomBar for them,
// and SaveCustomBar is the save that writes them.
const std::vector<const char16_t*>& LookEditNames() {
  static const std::vector<const char16_t*> names = {u"LeftCaptionBarText", u"RightCaptionBarText",
                                                     u"SelectLeftPictureBarText", u"SelectRightPictureBarText"};
  return names;
}

const std::vector<const char16_t*>& LookCheckNames() {
  static const std::vector<const char16_t*> names = {u"LeftBarVisible",           u"RightBarVisible",
                                                     u"LeftBarPictureVisible",    u"RightBarPictureVisible",
                                                     u"LeftBarPictureTransparent", u"RightBarPictureTransparent"};
  return names;
}

// The common start of a font's four value names: LeftBar gives LeftFont, hence LeftFontName,
// LeftFontColor, LeftFontStyle and LeftFontSize.
std::u16string FontPrefix(FontSlot slot) {
  switch (slot) {
    case FontSlot::LeftBar: return u"LeftFont";
    case FontSlot::RightBar: return u"RightFont";
    case FontSlot::LeftSeparator: return u"LeftSeparatorFont";
    case FontSlot::RightSeparator: return u"RightSeparatorFont";
  }
  return u"";
}

namespace {

// The look variables of a font slot.
struct FontVars {
  std::u16string* name;
  int32_t *colour, *style, *size;
};
// The pointers lead to the shared variables themselves, so a write through them changes the look
// for every reader. A new FontSlot needs a case here and in FontPrefix, because the fallback holds
// null pointers and the callers dereference without a test.
FontVars VarsOf(FontSlot slot) {
  switch (slot) {
    case FontSlot::LeftBar: return {&CustomLeftFontName, &CustomLeftFontColor, &CustomLeftFontStyle, &CustomLeftFontSize};
    case FontSlot::RightBar:
      return {&CustomRightFontName, &CustomRightFontColor, &CustomRightFontStyle, &CustomRightFontSize};
    case FontSlot::LeftSeparator:
      return {&CustomLeftSeparatorFontName, &CustomLeftSeparatorFontColor, &CustomLeftSeparatorFontStyle,
              &CustomLeftSeparatorFontSize};
    case FontSlot::RightSeparator:
      return {&CustomRightSeparatorFontName, &CustomRightSeparatorFontColor, &CustomRightSeparatorFontStyle,
              &CustomRightSeparatorFontSize};
  }
  return {};
}

// Load and ReadBack walk this list; a slot left out of it would be neither loaded nor refreshed
// after a reset.
constexpr FontSlot kAllFonts[] = {FontSlot::LeftBar, FontSlot::RightBar, FontSlot::LeftSeparator,
                                  FontSlot::RightSeparator};

}  // namespace

bool LookEditors::Open() { return registry_.OpenKey(store_.KeyPath(kCustom)); }

// The wanted test gets a tab and a value name and picks what is read: Load accepts everything,
// ReadBack what a reset rewrote. The text name decides for the pair, so a colour's text and number
// are loaded together.
void LookEditors::ReadColours(const Wanted& wanted) {
  for (const auto& p : ColourPanels())
    if (wanted(p.tab, p.textName)) store_.LoadLookColour(p.textName, p.intName);
}

// A failed read leaves the map as it was. A group that has no entry is skipped by the saves, so a
// value that never loaded is not overwritten.
void LookEditors::ReadRadios(LookControls& c, const Wanted& wanted) {
  for (const auto& g : LookRadioGroups()) {
    if (!wanted(g.tab, g.valueName)) continue;
    if (auto v = TryInt(store_, g.valueName)) c.radios[g.valueName] = *v;
  }
}

// Numbers are taken as stored, without the limits and steps that ParseSpinEdit applies to typed
// text.
void LookEditors::ReadSpins(LookControls& c, const Wanted& wanted) {
  for (const auto& s : LookSpinEdits()) {
    if (!wanted(s.tab, s.valueName)) continue;
    if (auto v = TryInt(store_, s.valueName)) c.spins[s.valueName] = *v;
  }
}

void LookEditors::ReadBarTexts(LookControls& c, const Wanted& wanted) {
  for (const char16_t* n : LookEditNames())
    if (wanted(LookTab::CustomBar, n)) c.edits[n] = store_.ReadString(kCustom, n);
  for (const char16_t* n : LookCheckNames())
    if (wanted(LookTab::CustomBar, n))
      if (auto v = TryBool(store_, n)) c.checks[n] = *v;
}

// Reads into the look variables first and then copies them into the pending font. A number that
// cannot be read therefore comes from the variable: if the Size read fails while the variable
// holds 9, the pending font gets 9.
void LookEditors::ReadFont(LookControls& c, FontSlot slot) {
  FontVars v = VarsOf(slot);
  const std::u16string p = FontPrefix(slot);
  *v.name = store_.ReadString(kCustom, p + u"Name");
  if (auto x = TryInt(store_, p + u"Color")) *v.colour = *x;
  if (auto x = TryInt(store_, p + u"Style")) *v.style = *x;
  if (auto x = TryInt(store_, p + u"Size")) *v.size = *x;
  c.fonts[slot] = PendingFont{*v.name, *v.colour, *v.style, *v.size};
}

// True means that the key could be opened, not that each value was readable.
bool LookEditors::Load(LookControls& c) {
  if (!Open()) return false;
  const Wanted all = [](LookTab, std::u16string_view) { return true; };
  ReadColours(all);
  ReadRadios(c, all);
  ReadSpins(c, all);
  ReadBarTexts(c, all);
  for (FontSlot f : kAllFonts) ReadFont(c, f);
  return true;
}

// A picked colour gets no entry in LookControls; the saves write whatever the panel's two
// variables hold by then.
void LookEditors::PickColour(const ColourPanel& panel, int32_t chosen) {
  store_.PickLookColour(panel.textName, panel.intName, chosen);
}

// Gives the font dialog its starting values. The separator fonts are loaded again from the store
// before the variables are read; the bar fonts are taken from the variables as they stand.
PendingFont LookEditors::FontDialogStart(FontSlot slot, FontStyleVariables& styles) {
  if (slot == FontSlot::LeftSeparator) store_.LoadLeftSeparatorFont();
  if (slot == FontSlot::RightSeparator) store_.LoadRightSeparatorFont();
  FontVars v = VarsOf(slot);
  // A style outside 0 to 3 is not taken over: with 7 in the variable, the dialog starts with the
  // style already kept for this slot.
  if (*v.style >= 0 && *v.style <= 3) styles.styles[slot] = *v.style;
  return PendingFont{*v.name, *v.colour, styles.styles[slot], *v.size};
}

namespace {

// Writes the text and the number together, so that the two stored forms of a colour stay in step.
// The source is the look variables, so a panel is saved even when nobody touched it.
void WriteColour(SettingsStore& s, const ColourPanel& p) {
  s.WriteString(kCustom, p.textName, *p.textVar);
  s.WriteInteger(kCustom, p.intName, *p.intVar);
}

void WriteFont(SettingsStore& s, FontSlot slot, const LookControls& c) {
  auto it = c.fonts.find(slot);
  // Without a pending font all four stored values stay as they are.
  if (it == c.fonts.end()) return;
  const std::u16string p = FontPrefix(slot);
  s.WriteString(kCustom, p + u"Name", it->second.name);
  s.WriteInteger(kCustom, p + u"Color", it->second.colour);
  s.WriteInteger(kCustom, p + u"Style", it->second.style);
  s.WriteInteger(kCustom, p + u"Size", it->second.size);
}

}  // namespace

// Saves what is not on the bar tab, plus the two separator fonts. Its tab tests are the exact
// opposite of those in SaveCustomBar, so each colour, radio group and spin edit is written by one
// of the two saves and never by both.
bool LookEditors::SaveCustom(const LookControls& c) {
  if (!Open()) return false;
  for (const auto& p : ColourPanels())
    if (p.tab != LookTab::CustomBar) WriteColour(store_, p);
  for (const auto& g : LookRadioGroups()) {
    if (g.tab == LookTab::CustomBar) continue;
    // Looked up with find, so that a missing entry is skipped; it must not end up in the registry
    // as a zero.
    auto it = c.radios.find(g.valueName);
    if (it != c.radios.end()) store_.WriteInteger(kCustom, g.valueName, it->second);
  }
  for (const auto& s : LookSpinEdits()) {
    if (s.tab == LookTab::CustomBar) continue;
    auto it = c.spins.find(s.valueName);
    if (it != c.spins.end()) store_.WriteInteger(kCustom, s.valueName, it->second);
  }
  WriteFont(store_, FontSlot::LeftSeparator, c);
  WriteFont(store_, FontSlot::RightSeparator, c);
  return true;
}

// The counterpart of SaveCustom for the bar tab: its colours, radio groups and spin edits, the two
// bar fonts, and all the texts and check boxes.
bool LookEditors::SaveCustomBar(const LookControls& c) {
  if (!Open()) return false;
  for (const char16_t* n : LookEditNames()) {
    auto it = c.edits.find(n);
    if (it != c.edits.end()) store_.WriteString(kCustom, n, it->second);
  }
  for (const auto& p : ColourPanels())
    if (p.tab == LookTab::CustomBar) WriteColour(store_, p);
  for (const auto& g : LookRadioGroups()) {
    if (g.tab != LookTab::CustomBar) continue;
    auto it = c.radios.find(g.valueName);
    if (it != c.radios.end()) store_.WriteInteger(kCustom, g.valueName, it->second);
  }
  // The two transparency boxes are stored as well: a box that is shown should keep its state.
  for (const char16_t* n : LookCheckNames()) {
    auto it = c.checks.find(n);
    if (it != c.checks.end()) store_.WriteBool(kCustom, n, it->second);
  }
  WriteFont(store_, FontSlot::LeftBar, c);
  WriteFont(store_, FontSlot::RightBar, c);
  for (const auto& s : LookSpinEdits()) {
    if (s.tab != LookTab::CustomBar) continue;
    auto it = c.spins.find(s.valueName);
    if (it != c.spins.end()) store_.WriteInteger(kCustom, s.valueName, it->second);
  }
  return true;
}

// Tells whether a reset writes the named value. The macro turns each row of VR_CUSTOM_VALUES into
// a comparison that returns the row's flag for the chosen reset. A name without a row gives false,
// so ReadBack leaves it alone.
bool LookEditors::ResetRewrites(bool barReset, std::u16string_view valueName) {
// The empty u"" literal in front makes the stringized name UTF-16, as the comparison with the view
// needs.
#define VR_REWRITTEN(n, kind, text, number, load, colourReset, barResetWrites) \
  if (valueName == u"" #n) return barReset ? (barResetWrites) != 0 : (colourReset) != 0;
  VR_CUSTOM_VALUES(VR_REWRITTEN)
#undef VR_REWRITTEN
  return false;
}

// Refreshes the controls from the defaults just written. Values outside the reset keep their
// entries, so unsaved edits on the other tabs are not lost.
void LookEditors::ReadBack(LookControls& c, bool barReset) {
  const Wanted rewritten = [barReset](LookTab, std::u16string_view name) { return ResetRewrites(barReset, name); };
  ReadColours(rewritten);
  ReadRadios(c, rewritten);
  ReadSpins(c, rewritten);
  ReadBarTexts(c, rewritten);
  // A font is read back as a whole: the flag of its Name value decides for colour, style and size
  // too.
  for (FontSlot f : kAllFonts)
    if (ResetRewrites(barReset, FontPrefix(f) + u"Name")) ReadFont(c, f);
  // The Options tab's three radio groups keep their values in the look variables.
  const std::pair<const char16_t*, int32_t*> options[] = {{u"StyleMenuItems", &CustomStyleMenuItems},
                                                          {u"HotKeysLeft", &CustomHotKeysLeft},
                                                          {u"HotKeysRight", &CustomHotKeysRight}};
  for (const auto& [name, var] : options)
    if (ResetRewrites(barReset, name))
      if (auto v = TryInt(store_, name)) *var = *v;
}

// The defaults have to be written before ReadBack runs, or the controls would get the old values
// again. The false picks the colour reset's flags in ResetRewrites.
bool LookEditors::ResetCustom(LookControls& c) {
  if (!Open()) return false;
  store_.WriteDefaultCustomColors();
  ReadBack(c, false);
  // This value is in none of the tables above, so the loops in ReadBack pass it by and it is read
  // on its own.
  if (auto v = TryInt(store_, u"ReadSpinEditNbDays")) CustomReadSpinEditNbDays = *v;
  return true;
}

// Same order as ResetCustom, with the bar's defaults and, through the true, the bar reset's flags.
bool LookEditors::ResetCustomBar(LookControls& c) {
  if (!Open()) return false;
  store_.WriteDefaultBarSettings();
  ReadBack(c, true);
  return true;
}

// Answers from the look variables without reading the registry; a font still pending in
// LookControls is not considered.
PendingFont LookEditors::StoredFont(FontSlot slot) {
  FontVars v = VarsOf(slot);
  return PendingFont{*v.name, *v.colour, *v.style, *v.size};
}

// Accepts an even number from 8 to 60 with spaces around it: " 24 " gives 2, then 2 * 10 + 4 = 24.
// Both 25, which is odd, and 62, which is too large, give nullopt.
std::optional<int32_t> ParseSeparatorHeight(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  // Two characters are enough for 60 and keep the sum at 99 or less. A leading zero counts as
  // well, so "024" is refused.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int32_t v = 0;
  for (char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
    v = v * 10 + (ch - u'0');
  }
  if (v < 8 || v > 60 || v % 2 != 0) return std::nullopt;
  return v;
}

// Turns typed text into a value the spin edit may hold, or nullopt when it is no whole number, out
// of range or off the step.
std::optional<int32_t> ParseSpinEdit(const SpinEditDef& spin, std::u16string_view text) {
  // Separator heights leave here, so the limits in their table rows are not consulted below.
  if (IsSeparatorHeight(spin.valueName)) return ParseSeparatorHeight(text);
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == u'-';
  if (negative) text.remove_prefix(1);
  // The minus sign is already gone, so ten digits leave room for 2147483647, and the largest sum,
  // 9999999999, still fits int64_t. A lone minus is empty by now and is refused.
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t v = 0;
  for (char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
    v = v * 10 + (ch - u'0');
  }
  if (negative) v = -v;
  const bool limited = spin.minimum <= spin.maximum;
  // A spin edit without limits gets the full int32_t range, so the cast at the end cannot lose
  // anything.
  const int64_t lo = limited ? spin.minimum : INT32_MIN, hi = limited ? spin.maximum : INT32_MAX;
  // Steps are counted from the lower limit: a bar width of "45" passes with (45 - 10) % 1 = 0,
  // while 91 is above 90 and fails. The difference can reach 4294967295 for an unlimited spin
  // edit, which is why it is computed in 64 bits.
  if (v < lo || v > hi || (v - lo) % spin.step != 0) return std::nullopt;
  return static_cast<int32_t>(v);
}

// Asks the same questions in the same order as ParseSpinEdit, so the message fits the rule that
// refused the text.
std::u16string SpinEditRefused(const SpinEditDef& spin) {
  if (IsSeparatorHeight(spin.valueName)) return std::u16string(kSeparatorHeightRefused);
  if (spin.minimum <= spin.maximum) return std::u16string(kBarWidthRefused);
  return std::u16string(kPictureOffsetRefused);
}

// Decides for both ParseSpinEdit and SpinEditRefused; a further separator height has to be named
// here to get the same rule and message.
bool IsSeparatorHeight(std::u16string_view valueName) {
  return valueName == u"ReadSpinEditSeparatorHeight" || valueName == u"ReadSpinEditSeparatorHeightLeft";
}

// Judges by the last four characters alone and does not open the file.
bool IsBitmapFileName(std::u16string_view path) {
  // Must come first: for a shorter path size() - 4 would wrap to a huge position and substr would
  // throw.
  if (path.size() < 4) return false;
  return SameTextAscii(path.substr(path.size() - 4), u".bmp");
}

}  // namespace vr::options
