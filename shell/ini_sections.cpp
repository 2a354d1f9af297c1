/*
 * Fills in and reads the program's sections of an ini file held in memory; changes are saved
 * through UpdateFile. A configuration load runs ApplyConfigurationLoadWrites, which adds missing
 * defaults, rebuilds the build information and then spaces the headers. The look finders share one
 * path: ReadNumberedSection fetches the entries, SplitFields cuts them up, and the finder matches
 * the first field against a caption and converts the rest. Malformed look entries are reported in
 * a message box with a terminate flag in the result, which the caller has to act on.
 */
#include "shell/ini_sections.hpp"

#include <algorithm>

#include "platform/exceptions.hpp"
#include "platform/number_text.hpp"
#include "platform/strings.hpp"

namespace vr::shell {

namespace {

// Holds views only, so the texts must outlive the table, as string literals do.
struct DefaultEntry {
  std::u16string_view section;
  std::u16string_view key;
  std::u16string_view value;
};

// Seven fields, the exact count ApplyColorSection demands of a separator entry: key text, three
// colours, style, font name and font size.
constexpr std::u16string_view kSeparatorDefault = u"NC,$000ff9f2,$000ff9f2,$000ff9f2,0,Arial,8";

// The order in which a configuration load writes the missing defaults.
constexpr DefaultEntry kDefaults[] = {
    {u"BigMenu", u"BigKey0", u"NC,0,0"},
    {u"TextMenu", u"TextKey0", u"NC,0,8,$000ff9f2,$00D77800,W+0,Flash,NC,NC"},
    {u"TextMenuColor", u"TextKeyColor0", u"NC,$000ff9f2,$000ff9f2,$000ff9f2,0"},
    {u"LeftSeparatorMenuColor", u"LeftSeparatorKeyColor0", kSeparatorDefault},
    {u"RightSeparatorMenuColor", u"RightSeparatorKeyColor0", kSeparatorDefault},
    {u"PromptCustom", u"PromptKey0", u"Default,10,$00FCFDFE,$00000000,$00FCFDFE,$00000000"},
    {u"PromptCustom", u"PromptKey1", u"NC,10,$00F0F0F0,$00000000,$00FCFDFE,$00000000"},
    {kScreenWaitMessage, u"TitleApplication", u"Vantorel"},
    {kScreenWaitMessage, u"ServicesStatus1", u"Start Services"},
    {kScreenWaitMessage, u"ServicesStatus2", u"Services Started"},
    {kScreenWaitMessage, u"WaitMessage1", u"To Be Patient !"},
    {kScreenWaitMessage, u"WaitMessage2", u"Ready !"},
    {kScreenWaitMessage, u"WaitMessage3", u"Warning !"},
    {kScreenWaitMessage, u"WaitMessage4", u"%1 out of %2 services started!"},
    {kScreenWaitMessage, u"WaitRestartReadConfig", u"Update settings !"},
    {kScreenWaitMessage, u"WaitMessageRestartServices", u"Install Services !"},
    {kScreenWaitMessage, u"WaitMessageRestartRefresh", u"Reset Parameters !"},
    {kScreenWaitMessage, u"LongProcessing", u"0"},
};

// Tests whether the key exists, not what it holds, so a value the user has changed is left alone.
// Returns true only when the default was written.
bool WriteIfMissing(MemIniFile& ini, std::u16string_view section, std::u16string_view key,
                    std::u16string_view value, bool save) {
  if (ini.ValueExists(section, key)) return false;
  ini.WriteString(section, key, value);
  if (save) ini.UpdateFile();
  return true;
}

// Whether the key text occurs in s. An empty key occurs nowhere: a stray comma in a
// look section colours nothing.
bool KeyOccursIn(std::u16string_view s, std::u16string_view key) {
  return !key.empty() && s.find(key) != std::u16string_view::npos;
}

std::u16string Crlf() { return u"\r\n"; }

}  // namespace

std::u16string IniFileNameFor(std::u16string_view exePath) {
  // Colon and backslash are searched along with the dot so that a dot in a folder name is not
  // taken for the extension: "C:\app.v2\run" stops at the last backslash and becomes
  // "C:\app.v2\run.ini", while "C:\app\run.exe" loses ".exe" first.
  size_t dot = exePath.find_last_of(u".:\\");
  std::u16string base(exePath);
  if (dot != std::u16string_view::npos && exePath[dot] == u'.') base.resize(dot);
  return base + u".ini";
}

QuietTexts WriteQuietModeTexts(MemIniFile& ini, bool save) {
  WriteIfMissing(ini, kScreenWaitMessage, u"AutoStartQuietMode", u"Quiet Mode", save);
  WriteIfMissing(ini, kScreenWaitMessage, u"QuietModeUpdate", u"Update %1 Available", save);
  // Read back from the file rather than taken from the defaults, so texts already present win.
  return {ini.ReadString(kScreenWaitMessage, u"AutoStartQuietMode", u""),
          ini.ReadString(kScreenWaitMessage, u"QuietModeUpdate", u"")};
}

void WriteIniDefaults(MemIniFile& ini, bool save) {
  for (const auto& d : kDefaults) WriteIfMissing(ini, d.section, d.key, d.value, save);
  std::u16string lp = ini.ReadString(kScreenWaitMessage, u"LongProcessing", u"");
  // all_of holds for an empty range, so an empty value is left as it is; "-1" or "yes" is replaced
  // by 0.
  bool digits = std::all_of(lp.begin(), lp.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  if (!digits) {
    ini.WriteInteger(kScreenWaitMessage, u"LongProcessing", 0);
    if (save) ini.UpdateFile();
  }
}

WaitTexts ReadWaitTexts(const MemIniFile& ini) {
  WaitTexts t;
  t.longProcessingFlag = ini.ReadInteger(kScreenWaitMessage, u"LongProcessing", 0);
  t.waitRestartReadConfig = ini.ReadString(kScreenWaitMessage, u"WaitRestartReadConfig", u"Update Settings !");
  t.waitMessageRestartServices =
      ini.ReadString(kScreenWaitMessage, u"WaitMessageRestartServices", u"Install Services !");
  t.waitMessageRestartRefresh =
      ini.ReadString(kScreenWaitMessage, u"WaitMessageRestartRefresh", u"Reset Parameters !");
  return t;
}

void WriteOptionsSection(MemIniFile& ini, std::u16string_view fileVersion, std::u16string_view windowsVersionText) {
  // Erased first so that no key from an earlier run survives beside the four written below.
  ini.EraseSection(kOptionsSection);
  ini.WriteString(kOptionsSection, u"Vantorel Build", u"Release");
  ini.WriteString(kOptionsSection, u"Vantorel Version", fileVersion);
  ini.WriteString(kOptionsSection, u"Vantorel Mode", u"64 Bits");
  ini.WriteString(kOptionsSection, u"Windows Version", windowsVersionText);
}

void ApplyConfigurationLoadWrites(MemIniFile& ini, std::u16string_view fileVersion,
                                  std::u16string_view windowsVersionText, bool save) {
  WriteQuietModeTexts(ini, save);
  WriteIniDefaults(ini, save);
  ReadWaitTexts(ini);
  if (save) ini.UpdateFile();
  WriteOptionsSection(ini, fileVersion, windowsVersionText);
  if (save) ini.UpdateFile();
  // Comes after the writes above, since those can create sections whose headers need the blank
  // line too.
  ini.InsertBlankLinesBeforeSections();
  if (save) ini.UpdateFile();
}

// Joins the section's lines, strips the "name:" labels from the whole text and splits it again, so
// a line "Name: Spooler" ends up as "Spooler". Blank lines are kept as empty names.
std::vector<std::u16string> ReadServiceNames(const MemIniFile& ini) {
  std::u16string joined;
  auto lines = ini.ReadSectionValues(u"Services");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += u"\r\n";
    joined += lines[i];
  }
  // Remove every "Name:" in any case.
  std::u16string cleaned;
  // A single pass that does not look again at what it has already copied: "naname:me:" loses its
  // inner label and leaves "name:".
  for (size_t i = 0; i < joined.size();) {
    if (i + 5 <= joined.size() && SameTextAscii(std::u16string_view(joined).substr(i, 5), u"name:")) {
      i += 5;
    } else {
      cleaned.push_back(joined[i++]);
    }
  }
  std::vector<std::u16string> names;
  // The loop below adds a name before it tests for the end, so without this check an empty section
  // would yield one empty name.
  if (lines.empty()) return names;
  size_t i = 0;
  while (true) {
    size_t j = cleaned.find_first_of(u"\r\n", i);
    std::u16string line = cleaned.substr(i, j == std::u16string::npos ? std::u16string::npos : j - i);
    // Removes spaces inside the name as well as around it: "Print Spooler" becomes "PrintSpooler".
    line.erase(std::remove(line.begin(), line.end(), u' '), line.end());
    names.push_back(std::move(line));
    if (j == std::u16string::npos) break;
    // CR LF counts as one break, a lone CR or LF as one too; otherwise each joined pair would add
    // an empty name.
    i = (cleaned[j] == u'\r' && j + 1 < cleaned.size() && cleaned[j + 1] == u'\n') ? j + 2 : j + 1;
  }
  return names;
}

// An empty value gives no fields at all, while "a," gives two, "a" and an empty one. Spaces around
// fields are kept.
std::vector<std::u16string> SplitFields(std::u16string_view value) {
  std::vector<std::u16string> out;
  size_t i = 0;
  const size_t n = value.size();
  if (n == 0) return out;
  while (true) {
    std::u16string field;
    // Only a quote at the very start of a field opens quoting. Text after the closing quote is
    // still added up to the comma, so "ab"c,d gives abc and d. A quote that is never closed takes
    // the rest of the value, commas included.
    if (i < n && value[i] == u'"') {
      ++i;
      while (i < n) {
        if (value[i] == u'"') {
          // Two quotes in a row inside a quoted field stand for one quote character.
          if (i + 1 < n && value[i + 1] == u'"') { field.push_back(u'"'); i += 2; continue; }
          ++i;
          break;
        }
        field.push_back(value[i++]);
      }
    }
    while (i < n && value[i] != u',') field.push_back(value[i++]);
    out.push_back(std::move(field));
    if (i >= n) break;
    ++i;  // the comma; one at the very end adds an empty last field
    if (i == n) { out.emplace_back(); break; }
  }
  return out;
}

int32_t FieldToInt(std::u16string_view field) { return StrToInt(Utf16ToUtf8(field)); }

// The count comes from the section's lines, but the values are fetched by built key names. With
// the two keys BigKey0 and BigKey2, the lookups are BigKey0 and BigKey1: the second entry carries
// the key "BigKey2" but has no fields, and the value of BigKey2 is not read. Numbering therefore
// has to run from 0 without gaps.
std::vector<LookEntry> ReadNumberedSection(const MemIniFile& ini, std::u16string_view section,
                                           std::u16string_view prefix) {
  std::vector<LookEntry> out;
  auto entries = ini.ReadSectionValues(section);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::u16string key = std::u16string(prefix) + Utf8ToUtf16(std::to_string(i));
    LookEntry e;
    // Error messages name the i-th entry by its own key.
    auto own = entries[i];
    size_t eq = own.find(u'=');
    e.key = eq == std::u16string::npos ? own : own.substr(0, eq);
    // A missing key reads as empty text and yields no fields, so callers must check the field
    // count before indexing.
    e.fields = SplitFields(ini.ReadString(section, key, u""));
    out.push_back(std::move(e));
  }
  return out;
}

std::u16string StripAmpersands(std::u16string_view caption) {
  std::u16string s(caption);
  s.erase(std::remove(s.begin(), s.end(), u'&'), s.end());
  return s;
}

// The first field must equal the caption exactly, case included. Only the caption loses its "&"
// characters, so an entry written with "&" does not match.
std::optional<BigMenuEntry> FindBigMenu(const MemIniFile& ini, std::u16string_view caption) {
  std::u16string c = StripAmpersands(caption);
  std::optional<BigMenuEntry> found;
  for (const auto& e : ReadNumberedSection(ini, u"BigMenu", u"BigKey")) {
    if (e.fields.size() < 3 || e.fields[0] != c) continue;
    BigMenuEntry b;
    b.columnLength = FieldToInt(e.fields[1]);
    // Only the number 1 turns the bar on; other numbers mean off.
    b.bar = FieldToInt(e.fields[2]) == 1;
    if (b.columnLength < 1) continue;
    // The search goes on after a match, so the last valid entry for a caption wins.
    found = b;
  }
  return found;
}

// Checks the entries in order, including those of other captions, so one malformed entry ends the
// search whatever caption was asked for.
TextMenuResult FindTextMenu(const MemIniFile& ini, std::u16string_view caption, IMessageBoxes& boxes) {
  TextMenuResult r;
  std::u16string c = StripAmpersands(caption);
  for (const auto& e : ReadNumberedSection(ini, u"TextMenu", u"TextKey")) {
    // Exactly nine fields are needed, as in the default
    // "NC,0,8,$000ff9f2,$00D77800,W+0,Flash,NC,NC". A gap in the key numbers gives zero fields and
    // ends up here too.
    if (e.fields.size() != 9) {
      boxes.ShowErrorBox(u"Syntax Error:\rVerify Index: " + e.key +
                         u"\rNumber of incorrect items.\rClick Ok to close the application and fix the error.");
      // Drops a match found earlier, so a result with terminate set carries no entry.
      r.entry.reset();
      r.terminate = true;
      return r;
    }
    if (e.fields[0] != c) continue;
    TextMenuEntry t;
    t.key = e.key;
    // A field that is not a number throws from here on; this method does not catch it, unlike
    // ApplyColorSection.
    t.picture = FieldToInt(e.fields[1]);
    t.fontSize = FieldToInt(e.fields[2]);
    t.fontColor = FieldToInt(e.fields[3]);
    t.backColor = FieldToInt(e.fields[4]);
    std::u16string w = e.fields[5];
    // The width field carries a letter before its signed number: "W+20" becomes "+20" and is
    // stored as 20, "W-20" as -20.
    w.erase(std::remove_if(w.begin(), w.end(), [](char16_t ch) { return ch == u'W' || ch == u'w'; }), w.end());
    t.widthChange = FieldToInt(w);
    t.mode = e.fields[6];
    t.header = e.fields[7];
    t.content = e.fields[8];
    r.entry = std::move(t);
  }
  return r;
}

namespace {

// Shared by the menu and separator finders. cur comes in with the values in effect and is
// overwritten by each matching entry, so with no match it goes back as it came. prefix builds the
// key names; styleName appears only in the error text.
ItemColors ApplyColorSection(const MemIniFile& ini, std::u16string_view section, std::u16string_view prefix,
                             std::u16string_view text, bool separator, std::u16string_view styleName,
                             IMessageBoxes& boxes, ItemColors cur) {
  const std::u16string head = u"The \"" + std::u16string(section) + u"\" section contains a syntax error:" + Crlf();
  // A separator entry must have exactly seven fields; a menu entry needs at least five, and
  // further ones are ignored.
  const size_t want = separator ? 7 : 5;
  try {
    for (const auto& e : ReadNumberedSection(ini, section, prefix)) {
      if (separator && e.fields.size() != want) {
        boxes.ShowErrorBox(head + u"Number of incorrect variables." + Crlf() + u"Terminate the application.");
        cur.terminate = true;
        return cur;
      }
      if (!separator && e.fields.size() < want)
        throw EConvertError("The entry " + Utf16ToUtf8(e.key) + " has fewer than 5 fields");
      // The entry's text is looked for inside the caption, case included, so "Stop" also applies
      // to "Stop all". FindTextMenu, in contrast, compares whole captions.
      if (!KeyOccursIn(text, e.fields[0])) continue;
      cur.matched = true;
      cur.gradientStart = FieldToInt(e.fields[1]);
      cur.gradientEnd = FieldToInt(e.fields[2]);
      cur.fontColor = FieldToInt(e.fields[3]);
      int32_t style = FieldToInt(e.fields[4]);
      // A style above 3 is reported but does not end the program: the style in effect stays, while
      // the colours of the same entry have already been taken over.
      if (style > 3) boxes.ShowErrorBox(head + std::u16string(styleName) + u" > 3");
      else cur.fontStyle = style;
      if (separator) {
        cur.fontName = e.fields[5];
        cur.fontSize = FieldToInt(e.fields[6]);
      }
    }
  } catch (const Exception& ex) {
    // Values converted before the failure remain in cur: a bad second colour leaves the new
    // gradientStart beside the old gradientEnd. Check terminate before using the result.
    boxes.ShowErrorBox(head + ex.Message() + Crlf() + u"Terminate Application");
    cur.terminate = true;
  }
  return cur;
}

}  // namespace

// The caption is stripped of "&" before matching, because a menu's shortcut mark could otherwise
// split the text an entry looks for.
ItemColors FindTextMenuColor(const MemIniFile& ini, std::u16string_view caption, IMessageBoxes& boxes,
                             ItemColors start) {
  return ApplyColorSection(ini, u"TextMenuColor", u"TextKeyColor", StripAmpersands(caption), false,
                           u"BoldNameMenuColor", boxes, std::move(start));
}

// The separator text is matched as given, with its "&" characters in place.
ItemColors FindSeparatorColor(const MemIniFile& ini, bool left, std::u16string_view separatorText,
                              IMessageBoxes& boxes, ItemColors start) {
  return ApplyColorSection(ini, left ? u"LeftSeparatorMenuColor" : u"RightSeparatorMenuColor",
                           left ? u"LeftSeparatorKeyColor" : u"RightSeparatorKeyColor", separatorText, true,
                           left ? u"LeftSeparatorBoldNameMenuColor" : u"RightSeparatorBoldNameMenuColor", boxes,
                           std::move(start));
}

}  // namespace vr::shell
