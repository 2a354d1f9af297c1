/*
 * Turns the script's bytes into lines, finds the sections in them and takes single lines apart
 * into words, directives and parameters. WalkScript checks the section structure, Index records
 * its result once, and ScanSection then replays one section's content lines to a handler. The
 * handler can pass a line to ParseParameters and FindParameter, or to SplitDirective and
 * FindDirective. LineNumber is the shared state: the scans move it, and the errors raised here
 * carry its value at that moment.
 */
#include "script/syntax.hpp"

#include <algorithm>
#include <unordered_map>

#include "script/messages.hpp"

namespace vr::script {

namespace {

// An entry's position is the index FindParameter returns, so moving or inserting an entry changes
// what callers receive. The names are matched without regard to ASCII case, and the options are
// checked there too.
constexpr TParamEntry kMenuItemParams[] = {
    {"Type", poNotEmpty}, {"Caption", 0}, {"Glyph", 0}, {"SubMenu", 0}, {"Action", 0},
    {"FileName", poNoQuotes}, {"Parameters", 0}, {"WorkingDir", 0}, {"ShowCmd", 0}, {"Verb", 0},
    {"Actions", 0}, {"Service", 0}, {"ServiceAction", 0}, {"Src", 0}, {"Header", 0},
    {"HtmlWindowFlags", 0}, {"Height", 0}, {"Width", 0}, {"Left", 0}, {"Top", 0}, {"Flags", 0}};
constexpr TParamEntry kActionParams[] = {
    {"Action", 0}, {"FileName", poNoQuotes}, {"Parameters", 0}, {"WorkingDir", 0}, {"ShowCmd", 0},
    {"Verb", 0}, {"Actions", 0}, {"Service", 0}, {"ServiceAction", 0}, {"Flags", 0},
    {"Src", 0}, {"Header", 0}, {"HtmlWindowFlags", 0}, {"Height", 0}, {"Width", 0},
    {"Left", 0}, {"Top", 0}};
constexpr TParamEntry kServiceParams[] = {{"Name", poNotEmpty}};
constexpr TParamEntry kVariableParams[] = {
    {"Name", poNotEmpty}, {"Type", 0}, {"Flags", 0}, {"Value", 0}, {"Root", 0}, {"Key", 0},
    {"ValueName", 0}, {"EnvName", 0}, {"ParamName", 0}, {"DefaultValue", 0}, {"PromptCaption", 0},
    {"PromptText", 0}};
// These checks compare counts only: a missing entry stops the build, two swapped entries do not.
static_assert(std::size(kMenuItemParams) == mip::Count);
static_assert(std::size(kActionParams) == ap::Count);
static_assert(std::size(kServiceParams) == sp::Count);
static_assert(std::size(kVariableParams) == vp::Count);

// As with the parameters, the position of a word is its result, here from NextWordIndex.
constexpr const char* kActionFlagWords[] = {"ignoreerrors", "waituntilterminated", "waituntilidle", "appendsection"};
constexpr const char* kHtmlWindowFlagWords[] = {"maximized",     "noresize", "noscrollbars", "enablecontextmenu",
                                                "noclosebutton", "noheader", "alwaysontop"};
constexpr const char* kVariableFlagWords[] = {"ispath"};
constexpr const char* kFontStyleWords[] = {"bold", "italic", "underline", "strikeout"};

// The names are stored with their prefix because FindDirective puts the table's prefix before the
// script's name: ImageList is looked up as csImageList.
constexpr const char* kConfigDirectives[] = {
    "csImageList",           "csServiceCheckInterval", "csTrayIconAllRunning", "csTrayIconSomeRunning",
    "csTrayIconNoneRunning", "csTrayIcon",             "csServiceGlyphRunning", "csServiceGlyphPaused",
    "csServiceGlyphStopped", "csID",                   "csAboutHeader",         "csAboutVersion",
    "csAboutTextFile",       "csHtmlActions"};
constexpr const char* kMessagesDirectives[] = {"msAllRunningHint", "msSomeRunningHint", "msNoneRunningHint"};
constexpr const char* kMenuDirectives[] = {
    "mnAutoHotkeys", "mnAutoLineReduction", "mnBarBackPictureDrawStyle", "mnBarBackPictureHorzAlignment",
    "mnBarBackPictureOffsetX", "mnBarBackPictureOffsetY", "mnBarBackPicturePicture", "mnBarBackPictureTransparent",
    "mnBarBackPictureVertAlignment", "mnBarCaptionAlignment", "mnBarCaptionCaption", "mnBarCaptionDepth",
    "mnBarCaptionDirection", "mnBarCaptionFont", "mnBarCaptionHighlightColor", "mnBarCaptionOffsetY",
    "mnBarCaptionShadowColor", "mnBarPictureHorzAlignment", "mnBarPictureOffsetX", "mnBarPictureOffsetY",
    "mnBarPicturePicture", "mnBarPictureTransparent", "mnBarPictureVertAlignment", "mnBarBorder",
    "mnBarGradientEnd", "mnBarGradientStart", "mnBarGradientStyle", "mnBarSide", "mnBarSpace", "mnBarVisible",
    "mnBarWidth", "mnMenuFont", "mnSeparatorsAlignment", "mnSeparatorsFade", "mnSeparatorsFadeColor",
    "mnSeparatorsFadeWidth", "mnSeparatorsFlatLines", "mnSeparatorsFont", "mnSeparatorsGradientEnd",
    "mnSeparatorsGradientStart", "mnSeparatorsGradientStyle", "mnSeparatorsSeparatorStyle"};
static_assert(std::size(kConfigDirectives) == csd::Count);
static_assert(std::size(kMessagesDirectives) == msd::Count);
static_assert(std::size(kMenuDirectives) == mnd::Count);

}  // namespace

const std::span<const TParamEntry> MenuItemParams{kMenuItemParams};
const std::span<const TParamEntry> ActionParams{kActionParams};
const std::span<const TParamEntry> ServiceParams{kServiceParams};
const std::span<const TParamEntry> VariableParams{kVariableParams};

const TWordTable ActionFlagWords{kActionFlagWords};
const TWordTable HtmlWindowFlagWords{kHtmlWindowFlagWords};
const TWordTable VariableFlagWords{kVariableFlagWords};
const TWordTable FontStyleWords{kFontStyleWords};

// FindDirective uses the first text to complete the name and the second only to name the section
// in its errors.
const TDirectiveTable ConfigSectionDirectives{"cs", "Config", kConfigDirectives};
const TDirectiveTable MessagesSectionDirectives{"ms", "Messages", kMessagesDirectives};
const TDirectiveTable MenuSectionDirectives{"mn", "Menu.*.Settings", kMenuDirectives};

// ---- Word lists ---------------------------------------------------------------

void SplitFirstWord(std::string_view text, AnsiString& word, AnsiString& rest) {
  // Only a space separates words. A leading space gives an empty first word, which NextWordIndex
  // takes for the end of the list, so the text should arrive trimmed.
  size_t sp = text.find(' ');
  if (sp == std::string_view::npos) {
    word = AnsiString(TrimCtl(text));
    rest.clear();
  } else {
    word = AnsiString(TrimCtl(text.substr(0, sp)));
    rest = AnsiString(TrimCtl(text.substr(sp + 1)));
  }
}

int NextWordIndex(AnsiString& text, TWordTable table, AnsiString* wordOut) {
  // The parts go into locals first because SplitFirstWord reads `text` through a view; writing the
  // rest straight into `text` would change what it is still reading.
  AnsiString word, rest;
  SplitFirstWord(text, word, rest);
  // The word is removed even when it is unknown, so repeated calls always move on. With
  // VariableFlagWords, "IsPath x" gives 0, then WordUnknown, then WordListEnd.
  text = rest;
  if (wordOut) *wordOut = word;
  if (word.empty()) return WordListEnd;
  for (size_t i = 0; i < table.size(); ++i)
    if (SameTextAscii(word, table[i])) return static_cast<int>(i);
  return WordUnknown;
}

// ---- Directive lines --------------------------------------------------------

bool SplitDirective(std::string_view line, AnsiString& name, AnsiString& value) {
  std::string_view s = TrimLeftCtl(line);
  name.clear();
  value.clear();
  if (s.empty()) return false;
  // Only the first equals sign separates, so "a = b=c" gives "a" and "b=c". Without one, the whole
  // line is the name and the value stays empty; a line that starts with it has no name and gives
  // False.
  size_t eq = s.find('=');
  name = AnsiString(TrimRightCtl(s.substr(0, eq)));
  if (name.empty()) return false;
  if (eq != std::string_view::npos) value = AnsiString(TrimCtl(s.substr(eq + 1)));
  return true;
}

int TScriptScanner::FindDirective(std::string_view name, const TDirectiveTable& table, std::span<int> lines) const {
  const AnsiString full = AnsiString(table.Prefix) + AnsiString(name);
  for (size_t i = 0; i < table.Members.size(); ++i) {
    if (!SameTextAscii(full, table.Members[i])) continue;
    // `lines` holds the line on which each directive was first seen, 0 meaning not yet. It must
    // live as long as the section is read for repeats to be noticed; a directive beyond the end of
    // a shorter or empty span is not checked for repeats.
    if (i < lines.size()) {
      if (lines[i] != 0) RaiseParseErrorFmt(msg::DirectiveAlreadySpecified, {table.Label, name});
      lines[i] = LineNumber;
    }
    return static_cast<int>(i);
  }
  RaiseParseErrorFmt(msg::UnrecognizedDirective, {table.Label, name});
}

// ---- Script text -----------------------------------------------------------

std::vector<AnsiString> LoadScriptLines(std::string_view bytes) {
  std::u16string wide;
  bool isWide = false;
  AnsiString converted;
  std::string_view narrow = bytes;  // 8-bit text is split where it stands
  // A byte order mark alone decides the encoding: UTF-8, then UTF-16 in either byte order,
  // otherwise 8-bit text. Marked text is converted to the system code page, so the scanner sees
  // one kind of string.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    wide = Utf8ToUtf16(bytes.substr(3));
    isWide = true;
  } else if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    const bool le = bytes[0] == '\xFF';
    // Two bytes make one unit, and an odd last byte is dropped. After FF FE, the bytes 41 00 give
    // 0x0041; after FE FF the same unit is written 00 41.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      wide.push_back(static_cast<char16_t>(le ? (a | (b << 8)) : ((a << 8) | b)));
    }
    isWide = true;
  }
  if (isWide) {
    converted = Utf16ToAnsi(wide);
    // `narrow` is only a view, so `converted` is declared outside the branches to outlive the
    // splitting below.
    narrow = converted;
  }

  std::vector<AnsiString> lines;
  // The count of line feeds only sizes the reservation; text with lone carriage returns still
  // splits correctly.
  lines.reserve(static_cast<size_t>(std::count(narrow.begin(), narrow.end(), '\n')) + 1);
  size_t start = 0;
  for (size_t i = 0; i < narrow.size(); ++i) {
    if (narrow[i] != '\r' && narrow[i] != '\n') continue;
    lines.emplace_back(narrow.substr(start, i - start));
    // CR, LF and CR LF each end one line; without this skip, CR LF would add an empty line and
    // shift every later line number. Blank lines are kept for the same reason.
    if (narrow[i] == '\r' && i + 1 < narrow.size() && narrow[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a line end still counts, while a final line end adds no empty line: "a",
  // CR LF, "b", LF gives two lines.
  if (start < narrow.size()) lines.emplace_back(narrow.substr(start));
  return lines;
}

// ---- Scanner ---------------------------------------------------------------------

void TScriptScanner::RaiseParseError(std::string_view message) const { throw EParseError(message, LineNumber); }

void TScriptScanner::RaiseParseErrorFmt(std::string_view format, std::initializer_list<std::string_view> args) const {
  throw EParseError::Fmt(format, args, LineNumber);
}

// Reports section starts, section ends and content lines in script order and raises at the first
// structural fault. A new opening tag simply replaces the open section without a close event, and
// a section still open at the end of the script is no fault.
void TScriptScanner::WalkScript(const TScriptWalkEvents& events) {
  LineNumber = 0;
  bool open = false;
  AnsiString openName;
  for (const AnsiString& raw : Script) {
    ++LineNumber;
    std::string_view t = TrimCtl(raw);
    if (t.empty() || t[0] == ';' || t[0] == '!') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      // The second test rejects "[]", so tag[0] below exists. Text after the first closing bracket
      // is ignored.
      if (close == std::string_view::npos || close + 1 < 3) RaiseParseError(msg::InvalidSectionTag);
      std::string_view tag = t.substr(1, close - 1);
      if (tag[0] == '/') {
        std::string_view endName = tag.substr(1);
        // An end tag must name the section that is open, ignoring ASCII case; any other end tag is
        // a fault, even if that section was open earlier.
        if (open && SameTextAscii(openName, endName)) {
          open = false;
          if (events.OnSectionClose) events.OnSectionClose(openName);
        } else {
          RaiseParseErrorFmt(msg::EndTagNotInsideSection, {endName});
        }
      } else {
        open = true;
        openName = AnsiString(tag);
        if (events.OnSectionOpen) events.OnSectionOpen(openName);
      }
      continue;
    }
    if (!open) RaiseParseError(msg::TextNotInsideSection);
    // Content is handed on untrimmed; trimming served only to recognize blank lines, comments and
    // tags.
    if (events.OnContent) events.OnContent(raw);
  }
}

// Content lines by section (lower-case name), in script order, and the first
// structural fault of the script with the line it stands on.
struct TScriptScanner::TSectionIndex {
  std::unordered_map<std::string, std::vector<int>> Lines;  // 0-based line indexes
  bool HasError = false;
  int ErrorLine = 0;  // 1-based
  std::u16string ErrorMessage;
};

// The index is built on first use and describes Script as it was then. A structural fault is
// recorded instead of raised, so that ScanSection can still deliver the lines before it.
const TScriptScanner::TSectionIndex& TScriptScanner::Index() {
  if (FIndex) return *FIndex;
  auto index = std::make_shared<TSectionIndex>();
  std::vector<int>* current = nullptr;
  TScriptWalkEvents ev;
  // Sections of the same name, in any ASCII case, share one list, so their lines are read as one
  // section. The pointer stays valid while further names are added, because an unordered_map does
  // not move its elements when it grows.
  ev.OnSectionOpen = [&](const AnsiString& name) { current = &index->Lines[AsciiLowerCase(name)]; };
  ev.OnSectionClose = [&](const AnsiString&) { current = nullptr; };
  ev.OnContent = [&](const AnsiString&) {
    if (current) current->push_back(LineNumber - 1);
  };
  const int saved = LineNumber;
  try {
    WalkScript(ev);
  } catch (const EParseError& e) {
    index->HasError = true;
    index->ErrorLine = e.LineNumber;
    index->ErrorMessage = e.Message();
  }
  // The walk moves LineNumber, and the index may be built in the middle of other work, so the
  // caller's position is put back.
  LineNumber = saved;
  FIndex = std::move(index);
  return *FIndex;
}

void TScriptScanner::ScanSection(const TSectionHandler& handler, std::string_view sectionName, void* context) {
  // Keep the index alive for this scan even if a handler replaces the script.
  Index();
  const std::shared_ptr<TSectionIndex> index = FIndex;
  static const std::vector<int> kNone;
  // An unknown section is not an error: it has no lines and the handler is not called.
  auto it = index->Lines.find(AsciiLowerCase(sectionName));
  const std::vector<int>& lines = it == index->Lines.end() ? kNone : it->second;
  for (int i : lines) {
    if (index->HasError && i + 1 >= index->ErrorLine) break;
    LineNumber = i + 1;
    // The handler may run a nested scan that moves LineNumber.
    handler(Script[static_cast<size_t>(i)], context);
  }
  if (index->HasError) {
    LineNumber = index->ErrorLine;
    throw EParseError(index->ErrorMessage, index->ErrorLine);
  }
  // After a full scan LineNumber stands on the last line of the script, so an error the caller
  // raises then, such as for something never found, is reported there.
  LineNumber = static_cast<int>(Script.size());
}

void TScriptScanner::NestedScanSection(const TSectionHandler& handler, std::string_view sectionName, void* context) {
  const int saved = LineNumber;
  ScanSection(handler, sectionName, context);
  // Reached only on success. If the inner scan throws, LineNumber stays on the inner line, and an
  // enclosing WrapLine reports that line instead of the outer one.
  LineNumber = saved;
}

// Runs `body` and gives its errors the current script line. `cleanup` may be empty and runs only
// after a vr::Exception or EAbort, not after success or other exception types.
void TScriptScanner::WrapLine(const std::function<void()>& body, const std::function<void()>& cleanup) const {
  try {
    body();
  } catch (const vr::EAbort&) {
    // A cancelled prompt: the read ends quietly, no syntax error.
    if (cleanup) cleanup();
    throw;
  } catch (const vr::Exception& e) {
    if (cleanup) cleanup();
    // An EParseError is a vr::Exception as well, so it also comes through here and is thrown anew
    // with the same message and the scanner's present LineNumber.
    throw EParseError(e.Message(), LineNumber);
  }
}

// ---- Parameter lines -----------------------------------------------------------

TParamPairs TScriptScanner::ParseParameters(std::string_view s) const {
  // Reads "Name: value" pairs separated by semicolons, in the order they stand. Names are not
  // checked here; FindParameter does that against a table.
  TParamPairs pairs;
  int count = 0;
  size_t pos = 0;
  const size_t len = s.size();
  // Reading stops at MaxParameterPairs, which also keeps `count` a valid index for `pairs`.
  while (pos < len && count < MaxParameterPairs) {
    const size_t colon = s.find(':', pos);
    const std::string_view nameView = TrimCtl(s.substr(pos, colon == std::string_view::npos ? len - pos : colon - pos));
    // An empty name ends the list quietly, which is what lets a line finish with a semicolon.
    if (nameView.empty()) break;
    const AnsiString name(nameView);
    if (colon == std::string_view::npos) RaiseParseErrorFmt(msg::ParameterHasNoValue, {name});

    const size_t v = colon + 1;
    const size_t semi = s.find(';', v);
    const size_t quote = s.find('"', v);
    AnsiString value;
    // The value is unquoted if no quote follows or a semicolon comes before it. In Name: a; Type:
    // "b" the quote belongs to the second pair, while in Caption: "a;b" it comes first, so the
    // semicolon is part of the value.
    if (quote == std::string_view::npos || (semi != std::string_view::npos && semi < quote)) {
      const size_t end = semi == std::string_view::npos ? len : semi;
      value = AnsiString(TrimSpaces(s.substr(v, end - v)));
      pos = semi == std::string_view::npos ? len : semi + 1;
    } else {
      size_t i = v;
      while (i < len && s[i] == ' ') ++i;
      // Text before the opening quote is refused, as in Name: ab"c".
      if (i >= len || s[i] != '"') RaiseParseErrorFmt(msg::MismatchedQuotes, {name});
      ++i;
      for (;;) {
        if (i >= len) RaiseParseErrorFmt(msg::MissingClosingQuote, {name});
        if (s[i] == '"') {
          // A doubled quote stands for one and does not end the value: "a""b" gives a"b.
          if (i + 1 < len && s[i + 1] == '"') {
            value.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value.push_back(s[i++]);
      }
      while (i < len && s[i] == ' ') ++i;
      // After the closing quote only blanks may come before the semicolon or the end of the line.
      if (i >= len) {
        pos = len;
      } else if (s[i] == ';') {
        pos = i + 1;
      } else {
        RaiseParseErrorFmt(msg::MismatchedQuotes, {name});
      }
    }
    pairs[count].Name = name;
    pairs[count].Value = std::move(value);
    ++count;
  }
  return pairs;
}

int TScriptScanner::FindParameter(const TParamPair& pair, std::span<const TParamEntry> table, TSeenFlags& seen) const {
  // `seen` grows to the table's size on first use. It should serve one parameter line only: kept
  // for the next line, it would report that line's parameters as repeated.
  if (seen.size() < table.size()) seen.resize(table.size(), false);
  for (size_t i = 0; i < table.size(); ++i) {
    if (!SameTextAscii(pair.Name, table[i].Name)) continue;
    // A repeat is reported before the value is looked at, so a second, empty Name gives
    // MultipleParameters, not ParameterEmpty. Messages use the table's spelling of the name.
    if (seen[i]) RaiseParseErrorFmt(msg::MultipleParameters, {table[i].Name});
    seen[i] = true;
    if ((table[i].Options & poNotEmpty) && pair.Value.empty()) RaiseParseErrorFmt(msg::ParameterEmpty, {table[i].Name});
    if ((table[i].Options & poNoQuotes) && pair.Value.find('"') != AnsiString::npos)
      RaiseParseErrorFmt(msg::ParameterCannotIncludeQuotes, {table[i].Name});
    return static_cast<int>(i);
  }
  // No entry matched, so the message shows the name as the script wrote it.
  RaiseParseErrorFmt(msg::UnrecognizedParameterName, {pair.Name});
}

}  // namespace vr::script
