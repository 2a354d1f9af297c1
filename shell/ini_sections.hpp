// The program's own sections of the .ini file: start-up and wait texts
// (ScreenWaitMessage), build information (Options), the numbered look sections
// of single menu items (BigMenu, TextMenu, TextMenuColor, the separator colour
// sections), the prompt look defaults (PromptCustom), the Services section read
// as plain names, and the blank line put before every section header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.hpp"
#include "shell/ports.hpp"

namespace vr::shell {

inline constexpr std::u16string_view kScreenWaitMessage = u"ScreenWaitMessage";
inline constexpr std::u16string_view kOptionsSection = u"Options";

// The .ini file of an executable: its full path with the extension replaced by ".ini".
std::u16string IniFileNameFor(std::u16string_view exePath);

// Step one of a configuration load: AutoStartQuietMode and QuietModeUpdate, each written and
// saved when missing. Returns the two texts.
struct QuietTexts {
  std::u16string autoStartQuietMode;
  std::u16string quietModeUpdate;
};
QuietTexts WriteQuietModeTexts(MemIniFile& ini, bool save = true);

// Every missing default of the text and look sections, in the program's order, saving after
// each write; then a LongProcessing value that is not made of digits only becomes 0.
void WriteIniDefaults(MemIniFile& ini, bool save = true);

// The wait texts and the long-processing flag as the configuration load reads them.
struct WaitTexts {
  int32_t longProcessingFlag = 0;
  std::u16string waitRestartReadConfig;
  std::u16string waitMessageRestartServices;
  std::u16string waitMessageRestartRefresh;
};
WaitTexts ReadWaitTexts(const MemIniFile& ini);

// Erases the section Options and writes its four keys.
void WriteOptionsSection(MemIniFile& ini, std::u16string_view fileVersion, std::u16string_view windowsVersionText);

// The ini writes of one configuration load in order (quiet texts, defaults, Options, blank
// lines before headers), saving as it goes.
void ApplyConfigurationLoadWrites(MemIniFile& ini, std::u16string_view fileVersion,
                                  std::u16string_view windowsVersionText, bool save = true);

// The Services section as plain service names.
std::vector<std::u16string> ReadServiceNames(const MemIniFile& ini);

// Splits a look entry into its comma-separated fields (quoted fields may hold commas).
std::vector<std::u16string> SplitFields(std::u16string_view value);

// Parses a number field: decimal or "$" hexadecimal, optional sign. Throws EConvertError.
int32_t FieldToInt(std::u16string_view field);

// The entries of a numbered look section by the key counting rule: the number of entries
// decides how many keys (prefix + 0, 1, ...) are read. key is the i-th entry's own key.
struct LookEntry {
  std::u16string key;
  std::vector<std::u16string> fields;
};
std::vector<LookEntry> ReadNumberedSection(const MemIniFile& ini, std::u16string_view section,
                                           std::u16string_view prefix);

// A caption with every "&" removed, as the look sections match it.
std::u16string StripAmpersands(std::u16string_view caption);

// BigMenu: the columns of a submenu. Entries with fewer than three fields or a column length
// below 1 are passed over. Throws EConvertError for a field that is not a number.
struct BigMenuEntry {
  int32_t columnLength = 0;
  bool bar = false;
};
std::optional<BigMenuEntry> FindBigMenu(const MemIniFile& ini, std::u16string_view caption);

// TextMenu: the message item of a caption.
struct TextMenuEntry {
  std::u16string key;
  int32_t picture = 0;
  int32_t fontSize = 0;
  int32_t fontColor = 0;
  int32_t backColor = 0;
  int32_t widthChange = 0;
  std::u16string mode;
  std::u16string header;
  std::u16string content;
};
struct TextMenuResult {
  std::optional<TextMenuEntry> entry;
  bool terminate = false;  // an error box was shown; the program must end
};
TextMenuResult FindTextMenu(const MemIniFile& ini, std::u16string_view caption, IMessageBoxes& boxes);

// TextMenuColor and the separator sections: colours and font of the entries whose key text
// the caption (separator text) contains, applied in key order, the last one winning.
struct ItemColors {
  bool matched = false;
  int32_t gradientStart = 0;
  int32_t gradientEnd = 0;
  int32_t fontColor = 0;
  int32_t fontStyle = 0;
  std::u16string fontName;  // separators only
  int32_t fontSize = 0;     // separators only
  bool terminate = false;   // an error box was shown; the program must end
};
// start holds the values in effect before the section is applied (kept by a style above 3).
ItemColors FindTextMenuColor(const MemIniFile& ini, std::u16string_view caption, IMessageBoxes& boxes,
                             ItemColors start = {});
ItemColors FindSeparatorColor(const MemIniFile& ini, bool left, std::u16string_view separatorText,
                              IMessageBoxes& boxes, ItemColors start = {});

}  // namespace vr::shell
