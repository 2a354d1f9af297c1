// The owner drawing of the two tray menus: the look of both menus held in memory
// (the per-user look variables and the .ini look sections, taken at each configuration
// load and again before a menu opens whenever the registry key or the .ini file changed
// since), and the measure and draw handlers that the menus' draw modules call. Breaking submenus into columns (BigMenu) and turning
// items into text-key message items (TextMenu) happen when an item is drawn
// highlighted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "barmenu/bar_menus.hpp"
#include "barmenu/item_drawing.hpp"
#include "platform/ini.hpp"
#include "shell/ini_sections.hpp"
#include "shell/ports.hpp"
#include "shell/settings_store.hpp"

namespace vr::shell {

// A colour as the registry keeps it ("$00BBGGRR" text), converted once when the look is
// taken. A text that is not a number keeps its conversion error, reported when it is used.
struct LookColor {
  std::u16string text;
  int32_t value = 0;
  std::u16string error;  // empty when the text converted
  bool operator==(const LookColor&) const = default;
};
LookColor ParseLookColor(std::u16string_view text);

// One menu's look values (left menu: the ...Left values; right menu: the plain ones).
struct TrayMenuLookValues {
  int32_t hotKeys = 0;
  LookColor highlightStart, highlightEnd;
  int32_t styleHighlight = 0;
  LookColor fontHighlight;
  LookColor backStart, backEnd;
  int32_t styleBack = 0;
  LookColor fontBack;
  int32_t separatorHeight = 16;
  LookColor separatorStart, separatorEnd, separatorFont;
  std::u16string separatorFontName;
  int32_t separatorFontSize = 8;
  int32_t separatorFontStyle = 0;
  int32_t styleLineSeparator = 0;
  int32_t styleTextSeparator = 0;
  int32_t extraGradient = 0;
  LookColor lineStart, lineEnd;
  bool operator==(const TrayMenuLookValues&) const = default;
};

struct TrayLook {
  std::u16string loadError;  // the registry could not give a value; reported at the next drawing
  int32_t styleMenuItems = 0;
  TrayMenuLookValues left, right;
  MemIniFile sections;  // the .ini file's look sections as they were taken
};

// The look: the drawing's look variables and the separator heights through the store (none: the
// Custom look variables as they are), and a copy of the in-memory .ini file's look sections
// (BigMenu, TextMenu, TextMenuColor and the two separator colour sections). customLoaded:
// LoadCustomSettings has just run (a configuration load): the variables are taken as they are.
TrayLook TakeTrayLook(SettingsStore* store, const MemIniFile& ini, bool customLoaded = false);

// Font style number of the look (0 regular, 1 bold, 2 italic, 3 bold and italic).
TFontStyles LookFontStyles(int32_t style);

// Columns of a submenu: sub-item p (p >= 1) starts a new column when p is a multiple of
// columnLength; columnLength 0 (or below) leaves the submenu as it is. True when any
// Break changed.
bool ApplyColumnBreaks(TMenuItem& parent, int32_t columnLength, bool bar);

// A caption's measured size in the tray menus: lines = "#13" count + 1; the widest piece
// (blanks removed, split at "#") + 60 wide; height * lines - 10 high.
bool MeasureMultiLineCaption(TCanvas& canvas, const std::u16string& caption, int& width, int& height);

// Where the look comes from while the program runs. mark tells cheaply whether the look
// can have changed: it changes whenever the per-user key or the .ini file is written (an
// empty mark: cannot tell, the look is taken again before every popup). take reads the
// look as it now stands.
struct TrayLookSource {
  std::function<std::string()> mark;
  std::function<TrayLook()> take;
};

class TrayMenuDrawing {
 public:
  // boxes shows the look sections' errors and conversion errors; requestTermination is
  // called once when a look section's error ends the program.
  TrayMenuDrawing(IMessageBoxes& boxes, std::function<void()> requestTermination);

  // Takes the look again (after LoadCustomSettings, at every configuration load and when the
  // options window saved the look). Errors already shown may be shown again afterwards.
  void Refresh(SettingsStore* store, const MemIniFile& ini, bool customLoaded = false);
  void Refresh(TrayLook look);
  const TrayLook& Look() const { return look_; }
  // The source of the look edits made while the program runs (by hand in the .ini file or
  // the registry, or by the options window).
  void SetLookSource(TrayLookSource source) { source_ = std::move(source); }
  // Before a menu opens: takes the look again when its source changed since the look was
  // last taken, or else the look variables when they no longer hold what was taken (a colour
  // picked in the options window), and has both menus built again (their items measured
  // anew). True when the look was taken again.
  bool TakeLookIfChanged();
  // How many times the look was taken.
  int Generation() const { return generation_; }

  // Binds the draw modules of the two menus to the handlers (the menus keep the modules).
  void Install(TBcBarPopupMenu& left, TBcBarPopupMenu& right);
  // The separator look of a menu as the configuration load left it (modes 0 and 1 restore it).
  void SaveSeparatorLook(bool left, const TBcSeparators& separators);

  void MeasureItem(bool left, TMenuItem& item, TCanvas& canvas, int& width, int& height, bool& defaultMeasure);
  void DrawItem(bool left, IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect,
                TOwnerDrawState state, bool& defaultDraw);
  // Fills r with a gradient through a temporary bitmap.
  void DrawGradient(TCanvas& canvas, const TRect& r, TColor start, TColor end, TGradientStyle style);

  // The message-item handler put on the items a TextMenu entry matches.
  std::function<void(TMenuItem&)> MessageItem;
  // The last TextMenu entry matched by a highlighted item.
  std::optional<TextMenuEntry> CurrentMessageItem;
  // Told after the columns of a submenu changed, so that a menu on screen follows.
  std::function<void(TMenuItem& parent)> OnColumnsChanged;

  // Values the options window reads: each menu's separator look as the look of mode 2 last
  // drew it.
  struct SeparatorValues {
    TColor start = 0, end = 0, fontColor = 0;
    TFontStyles fontStyles = 0;
  };
  SeparatorValues LeftSeparator, RightSeparator;
  int HeightCenter = 0;

 private:
  // Shows each distinct text once until the next Refresh.
  class OnceBoxes : public IMessageBoxes {
   public:
    explicit OnceBoxes(IMessageBoxes& inner) : inner_(inner) {}
    void ShowErrorBox(const std::u16string& text) override;
    void ShowWarningBox(const std::u16string& text) override;
    void Reset() { shown_.clear(); }

   private:
    IMessageBoxes& inner_;
    std::set<std::u16string> shown_;
  };
  struct SavedSeparators {
    bool saved = false;
    TFont font;
    TColor start = 0, end = 0;
  };
  struct MenuState {
    TBcCustomDrawModule module;
    TBcBarPopupMenu* menu = nullptr;
    SavedSeparators saved;
    TColor extraStart = 0, extraEnd = 0;
    TFontStyles separatorStyles = 0;
  };

  TColor Use(const LookColor& c);  // the value, or the conversion error (shown once) raised
  void Terminate();
  void DrawSeparatorItem(bool left, IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, TRect r,
                         TOwnerDrawState state);
  void DrawTextAndImage(const TrayMenuLookValues& look, IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas,
                        const TRect& itemRect, TRect r);
  static void FrameChecked(TCanvas& canvas, TRect r, TOwnerDrawState state, bool inset);

  OnceBoxes boxes_;
  std::function<void()> terminate_;
  bool terminated_ = false;
  std::string CurrentMark() const;
  void Adopt(TrayLook look, std::string mark);

  TrayLook look_;
  int generation_ = 0;
  TrayLookSource source_;
  std::string mark_;  // the source's mark when the look was taken; empty: unknown
  MenuState left_, right_;
  int32_t textColorStyle_ = 0;
};

}  // namespace vr::shell
