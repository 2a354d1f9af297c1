// The lexical layer of the configuration script, shared by every reading pass:
// the line model, sections and end tags, the section scanner with nested reads,
// parameter lines, directive lines and word lists.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.hpp"
#include "script/parse_error.hpp"

namespace vr::script {

using vr::AnsiString;

// ---- Parameter lines -------------------------------------------------------

constexpr int MaxParameterPairs = 16;

struct TParamPair {
  AnsiString Name;   // empty after the last pair found
  AnsiString Value;
};
using TParamPairs = std::array<TParamPair, MaxParameterPairs>;

enum TParamOption : unsigned { poNone = 0, poNotEmpty = 1, poNoQuotes = 2 };

struct TParamEntry {
  const char* Name;
  unsigned Options;
};

// The four parameter tables; table order is the lookup order and the index the
// handlers switch on.
namespace mip {  // MenuItemParams
enum : int { Type, Caption, Glyph, SubMenu, Action, FileName, Parameters, WorkingDir, ShowCmd, Verb, Actions,
             Service, ServiceAction, Src, Header, HtmlWindowFlags, Height, Width, Left, Top, Flags, Count };
}
namespace ap {  // ActionParams
enum : int { Action, FileName, Parameters, WorkingDir, ShowCmd, Verb, Actions, Service, ServiceAction, Flags, Src,
             Header, HtmlWindowFlags, Height, Width, Left, Top, Count };
}
namespace sp {  // ServiceParams
enum : int { Name, Count };
}
namespace vp {  // VariableParams
enum : int { Name, Type, Flags, Value, Root, Key, ValueName, EnvName, ParamName, DefaultValue, PromptCaption,
             PromptText, Count };
}

extern const std::span<const TParamEntry> MenuItemParams;
extern const std::span<const TParamEntry> ActionParams;
extern const std::span<const TParamEntry> ServiceParams;
extern const std::span<const TParamEntry> VariableParams;

// One seen flag per entry of the table in use; cleared at the start of each line.
using TSeenFlags = std::vector<bool>;

// ---- Word lists -------------------------------------------------------------

using TWordTable = std::span<const char* const>;
extern const TWordTable ActionFlagWords;      // ignoreerrors waituntilterminated waituntilidle appendsection
extern const TWordTable HtmlWindowFlagWords;  // maximized ... alwaysontop
extern const TWordTable VariableFlagWords;    // ispath
extern const TWordTable FontStyleWords;       // bold italic underline strikeout

constexpr int WordUnknown = -1;
constexpr int WordListEnd = -2;

// Takes the first word off `text` (up to the first space); both parts trimmed of
// codes 0..32. Without a space the whole text is the word and the rest is empty.
void SplitFirstWord(std::string_view text, AnsiString& word, AnsiString& rest);
// Takes the next word off `text` and gives its index in `table` (ASCII
// case-insensitive), WordUnknown for a word not in it, WordListEnd when no word is left.
// `word` receives the word taken.
int NextWordIndex(AnsiString& text, TWordTable table, AnsiString* word = nullptr);

// ---- Directive lines --------------------------------------------------------

// A section's directive enumeration: its member names carry the section's prefix.
struct TDirectiveTable {
  const char* Prefix;  // "cs", "ms", "mn"
  const char* Label;   // "Config", "Messages", "Menu.*.Settings"
  std::span<const char* const> Members;
};

namespace csd {  // TConfigSectionDirective
enum : int { ImageList, ServiceCheckInterval, TrayIconAllRunning, TrayIconSomeRunning, TrayIconNoneRunning,
             TrayIcon, ServiceGlyphRunning, ServiceGlyphPaused, ServiceGlyphStopped, ID, AboutHeader,
             AboutVersion, AboutTextFile, HtmlActions, Count };
}
namespace msd {  // TMessagesSectionDirective
enum : int { AllRunningHint, SomeRunningHint, NoneRunningHint, Count };
}
namespace mnd {  // TMenuSectionDirective
enum : int { AutoHotkeys, AutoLineReduction, BarBackPictureDrawStyle, BarBackPictureHorzAlignment,
             BarBackPictureOffsetX, BarBackPictureOffsetY, BarBackPicturePicture, BarBackPictureTransparent,
             BarBackPictureVertAlignment, BarCaptionAlignment, BarCaptionCaption, BarCaptionDepth,
             BarCaptionDirection, BarCaptionFont, BarCaptionHighlightColor, BarCaptionOffsetY,
             BarCaptionShadowColor, BarPictureHorzAlignment, BarPictureOffsetX, BarPictureOffsetY,
             BarPicturePicture, BarPictureTransparent, BarPictureVertAlignment, BarBorder, BarGradientEnd,
             BarGradientStart, BarGradientStyle, BarSide, BarSpace, BarVisible, BarWidth, MenuFont,
             SeparatorsAlignment, SeparatorsFade, SeparatorsFadeColor, SeparatorsFadeWidth, SeparatorsFlatLines,
             SeparatorsFont, SeparatorsGradientEnd, SeparatorsGradientStart, SeparatorsGradientStyle,
             SeparatorsSeparatorStyle, Count };
}

extern const TDirectiveTable ConfigSectionDirectives;
extern const TDirectiveTable MessagesSectionDirectives;
extern const TDirectiveTable MenuSectionDirectives;

// Name and value of a directive line. False for a line to ignore (blank, or no name).
bool SplitDirective(std::string_view line, AnsiString& name, AnsiString& value);

// ---- Script text -------------------------------------------------------------

// The script's lines as the program loads a text file: a UTF-8 or UTF-16 byte order
// mark selects that encoding, otherwise the bytes are 8-bit text; lines end at CR LF,
// LF or CR. Every line comes back as 8-bit text in the system code page.
std::vector<AnsiString> LoadScriptLines(std::string_view fileBytes);

// ---- The scanner ----------------------------------------------------------------

// The section handler: a content line of the wanted section (as read, not trimmed)
// and the context given to ScanSection, passed through unchanged.
using TSectionHandler = std::function<void(const AnsiString& line, void* context)>;

// Events of a whole-script walk (used by ScanSection and by tools that list blocks).
struct TScriptWalkEvents {
  std::function<void(const AnsiString& name)> OnSectionOpen;   // a section tag (not an end tag)
  std::function<void(const AnsiString& name)> OnSectionClose;  // an end tag that closed the open section
  std::function<void(const AnsiString& line)> OnContent;       // a content line inside a section
};

class TScriptScanner {
 public:
  TScriptScanner() = default;
  virtual ~TScriptScanner() = default;

  // Script: copies the given lines (already 8-bit).
  void SetScript(std::vector<AnsiString> lines) {
    Script = std::move(lines);
    FIndex.reset();
  }
  const std::vector<AnsiString>& GetScript() const { return Script; }

  // Walks the whole script once; calls `handler` for every content line in a block
  // of the section `sectionName` (ASCII case-insensitive). Raises EParseError for
  // structural faults anywhere in the script. The walk is made once per script: later
  // scans visit only the lines of the wanted section, with the same line numbers and
  // the same structural error at the same point of the walk.
  void ScanSection(const TSectionHandler& handler, std::string_view sectionName, void* context);

  // A read started from inside a handler of a running scan: LineNumber is saved and
  // put back when the nested scan returns normally; when an error leaves it,
  // LineNumber stays on the line where the error arose.
  void NestedScanSection(const TSectionHandler& handler, std::string_view sectionName, void* context);

  // The walk behind ScanSection.
  void WalkScript(const TScriptWalkEvents& events);

  // Parameter lines
  TParamPairs ParseParameters(std::string_view line) const;
  int FindParameter(const TParamPair& pair, std::span<const TParamEntry> table, TSeenFlags& seen) const;

  // Directive lines: finds the directive named `name` in `table` and records the
  // current line in its slot of `lines`; gives the member index.
  int FindDirective(std::string_view name, const TDirectiveTable& table, std::span<int> lines) const;

  [[noreturn]] void RaiseParseError(std::string_view message) const;
  [[noreturn]] void RaiseParseErrorFmt(std::string_view format, std::initializer_list<std::string_view> args) const;

  // Runs `body` for one line of a handler; every vr::Exception leaving it is raised
  // again as EParseError with its message and the current LineNumber (after `cleanup`
  // has run). Other exceptions pass unchanged.
  void WrapLine(const std::function<void()>& body, const std::function<void()>& cleanup = {}) const;

  int LineNumber = 0;
  std::array<int, csd::Count> ConfigDirectiveLines{};
  std::array<int, msd::Count> MessagesDirectiveLines{};
  std::array<int, mnd::Count> MenuDirectiveLines{};

 protected:
  std::vector<AnsiString> Script;

 private:
  struct TSectionIndex;
  const TSectionIndex& Index();
  std::shared_ptr<TSectionIndex> FIndex;
};

}  // namespace vr::script
