// The menu look editors: the tabs "Custom Items", "Custom Separator" and "Custom Bar". Colour
// panels change the program-wide look variables at once; radio groups, spin edits, edits,
// check boxes and four pending fonts are the controls' state; Save and Reset write the Custom
// key and the window then reloads the configuration.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ports.hpp"
#include "shell/settings_store.hpp"

namespace vr::options {

enum class LookTab { CustomItems, CustomSeparator, CustomBar };

// One colour panel: its name and caption, its tab and group, and its two look variables.
struct ColourPanel {
  const char16_t* panel;
  const char16_t* caption;
  LookTab tab;
  const char16_t* group;
  const char16_t* textName;  // the value holding "$00BBGGRR"
  const char16_t* intName;   // its integer twin
  std::u16string* textVar;
  int32_t* intVar;
};
const std::vector<ColourPanel>& ColourPanels();
const ColourPanel* FindColourPanel(std::u16string_view panel);

// A radio group: the value it shows and its items.
struct RadioGroupDef {
  const char16_t* valueName;
  const char16_t* caption;
  LookTab tab;  // the Options tab's three groups are not listed here
  std::vector<const char16_t*> items;
};
const std::vector<RadioGroupDef>& LookRadioGroups();

struct SpinEditDef {
  const char16_t* valueName;
  LookTab tab;
  int minimum, maximum, step;  // minimum > maximum: no limits
};
const std::vector<SpinEditDef>& LookSpinEdits();

// The four edits and the six bar check boxes of Custom Bar, by value name.
const std::vector<const char16_t*>& LookEditNames();
const std::vector<const char16_t*>& LookCheckNames();

// A pending font: name, colour, style number (bold 1, italic 2, underline 4, strike-out 8)
// and size in points.
struct PendingFont {
  std::u16string name;
  int32_t colour = 0;
  int32_t style = 0;
  int32_t size = 8;
  bool operator==(const PendingFont&) const = default;
};
enum class FontSlot { LeftBar, RightBar, LeftSeparator, RightSeparator };
// The value name prefix of a slot ("LeftFont", "RightFont", "LeftSeparatorFont", ...).
std::u16string FontPrefix(FontSlot slot);

// The state of the three tabs' controls (and the Options tab's spin edit of update days).
struct LookControls {
  std::map<std::u16string, int32_t> radios;  // value name -> item index
  std::map<std::u16string, int32_t> spins;   // value name -> value
  std::map<std::u16string, std::u16string> edits;
  std::map<std::u16string, bool> checks;
  std::map<FontSlot, PendingFont> fonts;
};

// The style variables that the font dialog starts from (bold 1, italic 2; 0..3 only).
struct FontStyleVariables {
  std::map<FontSlot, int32_t> styles;
};

// What the Save and Reset buttons say.
struct LookAction {
  std::u16string_view progress;  // the wait window's text when the reload shows one
  std::u16string_view done;      // the information message after the reload
};
inline constexpr LookAction kSaveCustom{u"Save Custom in Progress !", u"Custom Successfully Saved."};
inline constexpr LookAction kSaveCustomBar{u"Save Custom Bar in Progress !", u"Save Custom Bar Successfully."};
inline constexpr LookAction kResetCustom{u"Reset Custom in Progress !",
                                         u"Reset Custom Successfully Saved.\r\n\r\nUpdated Display Panel."};
inline constexpr LookAction kResetCustomBar{u"Reset Custom Bar in Progress !", u"Reset Custom Bar Successfully."};
inline constexpr std::u16string_view kLookKeyFailed =
    u"The menu look could not be saved: the settings key Custom cannot be opened.";

class LookEditors {
 public:
  LookEditors(shell::IRegistry& registry, shell::SettingsStore& store) : registry_(registry), store_(store) {}

  // At window creation: the Custom values into the look variables and the controls. A value
  // that is missing leaves its variable and control as they were. False when Custom cannot be
  // opened (then nothing changes).
  bool Load(LookControls& controls);

  // The colour pick: the chosen colour into the panel's two look variables, from which the tray
  // menus draw at their next popup. Not stored: it lasts until a save stores it or the next
  // configuration load reads the store again.
  void PickColour(const ColourPanel& panel, int32_t chosen);

  // The font pick: the dialog starts from the stored font (separator fonts are first re-read
  // from the store); the style variable takes the stored style only when it is 0..3.
  PendingFont FontDialogStart(FontSlot slot, FontStyleVariables& styles);

  // Save and Reset. False when Custom cannot be opened: nothing is written and the window
  // reports the failure instead of reloading.
  bool SaveCustom(const LookControls& controls);
  bool SaveCustomBar(const LookControls& controls);
  // Writes the default colours, then reads back every value it rewrote into its look variable
  // and its control: the colours, the item, separator and bar style radio groups, the separator
  // heights and the menu style and hot keys of the Options tab (their look variables; the
  // window shows them there). Controls of values it did not write keep what they hold, an
  // unsaved edit included.
  bool ResetCustom(LookControls& controls);
  // Writes the default bar settings and reads back what it rewrote the same way: the Custom Bar
  // values, the two pending bar fonts and the two pending separator fonts.
  bool ResetCustomBar(LookControls& controls);
  // True when the reset (barReset: Reset Custom Bar) writes the value of that name; a control
  // showing such a value is shown again after the reset.
  static bool ResetRewrites(bool barReset, std::u16string_view valueName);
  // The tabs whose values a save writes (Save Custom Bar: the bar tab; Save Custom: the two
  // others): typed spin edit values there are checked before anything is written.
  static bool SaveWrites(bool barSave, LookTab tab) { return barSave == (tab == LookTab::CustomBar); }

  // The font as the look variables keep it (what its font panel shows).
  static PendingFont StoredFont(FontSlot slot);

 private:
  // Which values a read takes, by tab and value name.
  using Wanted = std::function<bool(LookTab, std::u16string_view)>;
  bool Open();
  void ReadRadios(LookControls& c, const Wanted& wanted);
  void ReadSpins(LookControls& c, const Wanted& wanted);
  void ReadColours(const Wanted& wanted);
  void ReadBarTexts(LookControls& c, const Wanted& wanted);
  void ReadFont(LookControls& c, FontSlot slot);
  // After a reset: the values it rewrote into their look variables and controls.
  void ReadBack(LookControls& c, bool barReset);

  shell::IRegistry& registry_;
  shell::SettingsStore& store_;
};

// The separator heights take an even number from 8 to 60; a typed text that is not one is
// refused (nullopt) and the save does not run.
std::optional<int32_t> ParseSeparatorHeight(std::u16string_view text);
bool IsSeparatorHeight(std::u16string_view valueName);
inline constexpr std::u16string_view kSeparatorHeightRefused =
    u"The separator height must be an even number from 8 to 60.";

// A typed spin edit text: the value it stands for, or nullopt when the spin edit does not take
// it (not a whole number, outside its limits or off its step); then the save does not run.
std::optional<int32_t> ParseSpinEdit(const SpinEditDef& spin, std::u16string_view text);
// Why a typed text is refused, for the message shown with the focus on the field.
std::u16string SpinEditRefused(const SpinEditDef& spin);
inline constexpr std::u16string_view kBarWidthRefused = u"The bar width must be a whole number from 10 to 90.";
inline constexpr std::u16string_view kPictureOffsetRefused =
    u"The picture offset must be a whole number (a minus sign before it for a shift to the left or up).";

// The picture pick accepts only a bitmap: ".bmp", case ignored.
bool IsBitmapFileName(std::u16string_view path);

}  // namespace vr::options
