/*
 * Paints and measures the items of the two tray menus from a snapshot of the look, so a repaint
 * reads neither the registry nor the .ini file. Refresh, or TakeLookIfChanged before a menu opens,
 * replaces the snapshot; Install binds the handlers that the menus then call for measuring and
 * drawing. Colour texts are converted when the snapshot is taken, but a bad one raises its error
 * when a drawing step needs it, and DrawItem catches that and reports it once. Drawing also
 * changes state: it can break submenus into columns, replace click handlers, set the menu's
 * separator object and request the program's end.
 */
#include "shell/tray_drawing.hpp"

#include <algorithm>

#include "barmenu/pixels.hpp"
#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

namespace vr::shell {

namespace {

constexpr TColor kGrey = 8421504;
constexpr TColor kFixedHighlight = 14120960;  // $00D77800
constexpr int kTextIndent = 38;                 // caption and image column of modes 1 and 2

// The mark is the three literal characters "#13" as written in the .ini file, not a carriage
// return.
bool ContainsMark(std::u16string_view s) { return s.find(u"#13") != std::u16string_view::npos; }

// Keeps the low byte of the stored number, so 257 gives the same style as 1.
TGradientStyle GradientStyleOf(int32_t v) { return TGradientStyle(uint8_t(v)); }

// Where one menu's look values live: the left menu's "...Left" variables, the right menu's
// plain ones.
struct LookSources {
  // The members are references, so a LookSources built once still reads the present values of the
  // variables. SourcesOf fills them by position: a new member must be put at the same place in
  // both of its lists.
  const int32_t& hotKeys;
  const std::u16string &highlightStart, &highlightEnd;
  const int32_t& styleHighlight;
  const std::u16string &fontHighlight, &backStart, &backEnd;
  const int32_t& styleBack;
  const std::u16string &fontBack, &separatorStart, &separatorEnd, &separatorFont, &separatorFontName;
  const int32_t &separatorFontSize, &separatorFontStyle, &styleLineSeparator, &styleTextSeparator, &extraGradient;
  const std::u16string &lineStart, &lineEnd;
};

const LookSources& SourcesOf(bool left) {
  static const LookSources kLeft{CustomHotKeysLeft, CustomHColorStartLeft, CustomHColorEndLeft,
                                 CustomStyleHighLightLeft, CustomFontColorHighlightLeft, CustomColorBckgStartLeft,
                                 CustomColorBckgEndLeft, CustomStyleBckgLeft, CustomFontColorBckgLeft,
                                 CustomGradientSeparatorStartLeft, CustomGradientSeparatorEndLeft,
                                 CustomFontColorSeparatorLeft, CustomLeftSeparatorFontName,
                                 CustomLeftSeparatorFontSize, CustomLeftSeparatorFontStyle,
                                 CustomStyleLineSeparatorLeft, CustomStyleTextSeparatorLeft,
                                 CustomStyleLineLeftColorSeparator, CustomGradientLineSeparatorStartLeft,
                                 CustomGradientLineSeparatorEndLeft};
  static const LookSources kRight{CustomHotKeysRight, CustomHColorStart, CustomHColorEnd, CustomStyleHighLight,
                                  CustomFontColorHighlight, CustomColorBckgStart, CustomColorBckgEnd, CustomStyleBckg,
                                  CustomFontColorBckg, CustomGradientSeparatorStart, CustomGradientSeparatorEnd,
                                  CustomFontColorSeparator, CustomRightSeparatorFontName,
                                  CustomRightSeparatorFontSize, CustomRightSeparatorFontStyle,
                                  CustomStyleLineSeparator, CustomStyleTextSeparator,
                                  CustomStyleLineRightColorSeparator, CustomGradientLineSeparatorStart,
                                  CustomGradientLineSeparatorEnd};
  return left ? kLeft : kRight;
}

// Leaves separatorHeight at its default of 16, because the height comes from the store and not
// from a look variable. Callers must fill it in before they compare or draw.
TrayMenuLookValues TakeMenuValues(bool left) {
  const LookSources& s = SourcesOf(left);
  TrayMenuLookValues v;
  v.hotKeys = s.hotKeys;
  v.highlightStart = ParseLookColor(s.highlightStart);
  v.highlightEnd = ParseLookColor(s.highlightEnd);
  v.styleHighlight = s.styleHighlight;
  v.fontHighlight = ParseLookColor(s.fontHighlight);
  v.backStart = ParseLookColor(s.backStart);
  v.backEnd = ParseLookColor(s.backEnd);
  v.styleBack = s.styleBack;
  v.fontBack = ParseLookColor(s.fontBack);
  v.separatorStart = ParseLookColor(s.separatorStart);
  v.separatorEnd = ParseLookColor(s.separatorEnd);
  v.separatorFont = ParseLookColor(s.separatorFont);
  v.separatorFontName = s.separatorFontName;
  v.separatorFontSize = s.separatorFontSize;
  v.separatorFontStyle = s.separatorFontStyle;
  v.styleLineSeparator = s.styleLineSeparator;
  v.styleTextSeparator = s.styleTextSeparator;
  v.extraGradient = s.extraGradient;
  v.lineStart = ParseLookColor(s.lineStart);
  v.lineEnd = ParseLookColor(s.lineEnd);
  return v;
}

}  // namespace

// Does not throw for a malformed text: the error travels with the value until Use raises it. One
// bad colour therefore does not stop the rest of the look from being taken.
LookColor ParseLookColor(std::u16string_view text) {
  LookColor c;
  c.text = std::u16string(text);
  try {
    c.value = FieldToInt(text);
  } catch (const Exception& e) {
    c.error = e.Message();
  }
  return c;
}

TrayLook TakeTrayLook(SettingsStore* store, const MemIniFile& ini, bool customLoaded) {
  TrayLook look;
  // These heights stand when there is no store or a read fails. The right one is read first, so a
  // failure on the left one still keeps the right value.
  int32_t heightLeft = 16, heightRight = 16;
  if (store) {
    try {
      if (!customLoaded) store->LoadTrayMenuLook();
      heightRight = store->ReadInteger(u"Custom", u"ReadSpinEditSeparatorHeight");
      heightLeft = store->ReadInteger(u"Custom", u"ReadSpinEditSeparatorHeightLeft");
    } catch (const Exception& e) {
      look.loadError = e.Message();
    }
  }
  // Read after LoadTrayMenuLook, which has to run first for the variables to hold the stored look.
  // After a failed load they are taken as they stand and loadError keeps the message for DrawItem.
  look.styleMenuItems = CustomStyleMenuItems;
  look.left = TakeMenuValues(true);
  look.right = TakeMenuValues(false);
  look.left.separatorHeight = heightLeft;
  look.right.separatorHeight = heightRight;
  look.sections = ini.CopyOfSections({u"BigMenu", u"TextMenu", u"TextMenuColor", u"LeftSeparatorMenuColor",
                                       u"RightSeparatorMenuColor"});
  return look;
}

// Any other number gives the regular style.
TFontStyles LookFontStyles(int32_t style) {
  switch (style) {
    case 1: return TFontStyles(TFontStyle::fsBold);
    case 2: return TFontStyles(TFontStyle::fsItalic);
    case 3: return TFontStyle::fsBold | TFontStyle::fsItalic;
    default: return 0;
  }
}

// With n = 3 and seven sub-items, items 3 and 6 start new columns; item 0 is not touched. Breaks
// are written only where they differ, so drawing the same highlighted item again returns false and
// causes no further column update.
bool ApplyColumnBreaks(TMenuItem& parent, int32_t n, bool bar) {
  if (n <= 0) return false;  // an open column: nothing to break
  bool changed = false;
  for (int p = 1; p < parent.Count(); ++p) {
    TMenuBreak b = (p % n != 0) ? TMenuBreak::mbNone : bar ? TMenuBreak::mbBarBreak : TMenuBreak::mbBreak;
    TMenuItem& it = parent.Items(p);
    if (it.Break() != b) {
      it.SetBreak(b);
      changed = true;
    }
  }
  return changed;
}

// On entry height must hold the height of one line. "One#13Two" with height 20 gives 2 lines and
// 20 * 2 - 10 = 30. Without a mark it returns false and leaves both sizes alone.
bool MeasureMultiLineCaption(TCanvas& canvas, const std::u16string& caption, int& width, int& height) {
  if (!ContainsMark(caption)) return false;
  int lines = 1;
  for (size_t pos = caption.find(u"#13"); pos != std::u16string::npos; pos = caption.find(u"#13", pos + 3)) ++lines;
  std::u16string s;
  for (char16_t ch : caption)
    if (ch != u' ') s += ch;
  int widest = 0;
  size_t start = 0;
  while (true) {
    size_t hash = s.find(u'#', start);
    // Splitting at "#" leaves the digits at the start of the later pieces: "One#13Two" is measured
    // as "One" and "13Two".
    std::u16string piece = s.substr(start, hash == std::u16string::npos ? std::u16string::npos : hash - start);
    widest = std::max(widest, canvas.TextExtent(piece).cx);
    if (hash == std::u16string::npos) break;
    start = hash + 1;
  }
  width = widest + 60;
  // In 64 bits: a tall item times many lines passes int; such an item is int's end high.
  height = ClampToInt(int64_t(height) * lines - 10);
  return true;
}

// ---------------------------------------------------------------------------------

void TrayMenuDrawing::OnceBoxes::ShowErrorBox(const std::u16string& text) {
  // The prefix keeps errors and warnings apart, so the same text can appear once as each.
  if (shown_.insert(u"E" + text).second) inner_.ShowErrorBox(text);
}
void TrayMenuDrawing::OnceBoxes::ShowWarningBox(const std::u16string& text) {
  if (shown_.insert(u"W" + text).second) inner_.ShowWarningBox(text);
}

// The given boxes are wrapped by reference and must outlive this object.
TrayMenuDrawing::TrayMenuDrawing(IMessageBoxes& boxes, std::function<void()> requestTermination)
    : boxes_(boxes), terminate_(std::move(requestTermination)) {}

void TrayMenuDrawing::Refresh(SettingsStore* store, const MemIniFile& ini, bool customLoaded) {
  Refresh(TakeTrayLook(store, ini, customLoaded));
}

// Stores the source's present mark with the look, so that TakeLookIfChanged does not take it again
// while the mark stays the same.
void TrayMenuDrawing::Refresh(TrayLook look) { Adopt(std::move(look), CurrentMark()); }

std::string TrayMenuDrawing::CurrentMark() const { return source_.mark ? source_.mark() : std::string(); }

// A new look starts with a clean slate: errors may be shown again and a termination may be
// requested again, since the settings behind them can have changed.
void TrayMenuDrawing::Adopt(TrayLook look, std::string mark) {
  look_ = std::move(look);
  mark_ = std::move(mark);
  boxes_.Reset();
  terminated_ = false;
  ++generation_;
}

bool TrayMenuDrawing::TakeLookIfChanged() {
  // Without a take function even changed look variables go unnoticed here; Refresh is then the way
  // to renew the look.
  if (!source_.take) return false;
  // The mark is read before the look: an edit in between is taken again next time.
  std::string mark = CurrentMark();
  // An empty mark says nothing about changes, so it leads to a full take even when the stored mark
  // is empty too.
  if (mark.empty() || mark != mark_) {
    Adopt(source_.take(), std::move(mark));
  } else {
    // Nothing stored changed; a pick changes the look variables alone.
    TrayMenuLookValues left = TakeMenuValues(true), right = TakeMenuValues(false);
    // TakeMenuValues returned the default height of 16. Without copying the known heights, a menu
    // with height 20 would look changed at every popup.
    left.separatorHeight = look_.left.separatorHeight;
    right.separatorHeight = look_.right.separatorHeight;
    if (left == look_.left && right == look_.right && CustomStyleMenuItems == look_.styleMenuItems) return false;
    look_.left = std::move(left);
    look_.right = std::move(right);
    look_.styleMenuItems = CustomStyleMenuItems;
    // Adopt is not used for this lighter update, so messages already shown stay suppressed and the
    // mark and sections are kept.
    ++generation_;
  }
  // The window system keeps the items' measures with the menu it was given.
  for (MenuState* st : {&left_, &right_})
    if (st->menu) st->menu->MenuChanged(nullptr, nullptr, true);
  return true;
}

// The handlers capture this object and the draw handler also its menu by reference, and the menus
// get pointers to modules stored in here. This object must therefore stay at its address while the
// menus can call it.
void TrayMenuDrawing::Install(TBcBarPopupMenu& left, TBcBarPopupMenu& right) {
  for (bool isLeft : {true, false}) {
    MenuState& st = isLeft ? left_ : right_;
    TBcBarPopupMenu& menu = isLeft ? left : right;
    st.module.OnMeasureMenuItem = [this, isLeft](TBcBarMenusDrawModule&, TMenuItem& item, TCanvas& canvas, int& w,
                                                 int& h, bool, bool& defaultMeasure) {
      MeasureItem(isLeft, item, canvas, w, h, defaultMeasure);
    };
    st.module.OnDrawMenuItem = [this, isLeft, &menu](TBcBarMenusDrawModule&, TMenuItem& item, TCanvas& canvas,
                                                     const TRect& r, TOwnerDrawState state, bool, bool& defaultDraw) {
      DrawItem(isLeft, menu, item, canvas, r, state, defaultDraw);
    };
    menu.SetDrawModule(&st.module);
    st.menu = &menu;
    // Saved once: a second Install must not overwrite the configured look with separators that
    // drawing has since changed.
    if (!st.saved.saved) SaveSeparatorLook(isLeft, menu.Separators());
  }
}

void TrayMenuDrawing::SaveSeparatorLook(bool left, const TBcSeparators& s) {
  SavedSeparators& sv = (left ? left_ : right_).saved;
  sv.saved = true;
  sv.font = s.Font();
  sv.start = s.GradientStart();
  sv.end = s.GradientEnd();
}

// Throws for a text that did not convert. Calls must stay inside DrawItem's try block, which
// DrawSeparatorItem relies on as well.
TColor TrayMenuDrawing::Use(const LookColor& c) {
  if (!c.error.empty()) throw EConvertError(c.error);
  return c.value;
}

void TrayMenuDrawing::Terminate() {
  if (terminated_) return;
  // Set before the call, so that a nested drawing during the request does not ask a second time.
  terminated_ = true;
  if (terminate_) terminate_();
}

// Width and height arrive with the component's own measures and are changed in place. A line gets
// just a new height, and a caption with marks takes its size from MeasureMultiLineCaption, which
// already adds 60 pixels for the image column.
void TrayMenuDrawing::MeasureItem(bool left, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                                  bool& defaultMeasure) {
  const TrayMenuLookValues& look = left ? look_.left : look_.right;
  defaultMeasure = false;
  if (item.IsLine()) {
    height = look.separatorHeight;
    // Both menus write this one value, so it belongs to the separator measured last; height 17
    // gives 8.
    HeightCenter = height / 2;
    return;
  }
  if (MeasureMultiLineCaption(canvas, item.Caption(), width, height)) return;
  // In modes other than 0 this drawing puts the caption itself 38 pixels into the item
  // (and 2 more inside the highlight frame of mode 2, which also keeps 2 pixels free at
  // the right), further in than the component's measuring leaves room for. The item is
  // widened to the caption's width in the canvas font the drawing uses, plus that room.
  const int32_t mode = look_.styleMenuItems;
  if (mode == 0 || IsMenuBarItem(item)) return;
  const int frame = mode == 2 ? 2 : 0;
  // With hotKeys 0 the ampersands are removed before measuring, as the drawing removes them too;
  // otherwise the width would not match the painted text.
  const std::u16string caption = look.hotKeys == 0 ? StripAmpersands(item.Caption()) : item.Caption();
  TRect r{0, 0, 0, 0};
  canvas.DrawText(caption.empty() ? u" " : caption, r, kTfCalcRect | kTfSingleLine | kTfExpandTabs);
  // A caption 100 pixels wide needs 38 + 100 = 138 in mode 1 and 2 + 38 + 100 + 2 = 142 in mode 2.
  // A wider measure from the component is kept.
  width = std::max(width, frame + kTextIndent + RectWidth(r) + frame);
}

void TrayMenuDrawing::DrawGradient(TCanvas& canvas, const TRect& r, TColor start, TColor end, TGradientStyle style) {
  // Drawn through a bitmap of the rectangle's size that holds no memory afterwards.
  TBitmap buffer(std::max(RectWidth(r), 0), std::max(RectHeight(r), 0));
  FillGradient(buffer, BitmapRect(&buffer), start, end, style, canvas.SystemColors);
  canvas.CopyRect(r, buffer, BitmapRect(&buffer));
}

// Draws a black frame around a checked item, 2 pixels further in when inset is set, and puts the
// brush colour back for the steps that follow.
void TrayMenuDrawing::FrameChecked(TCanvas& canvas, TRect r, TOwnerDrawState state, bool inset) {
  if (!(state & odChecked)) return;
  if (inset) r = TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
  TColor keep = canvas.BrushColor;
  canvas.BrushColor = clBlack;
  canvas.FrameRect(r);
  canvas.BrushColor = keep;
}

// Mostly prepares the menu's separator object rather than painting: DrawItem leaves defaultDraw
// true for lines, so the component draws with the values set here. The object is shared by all
// separators of the menu, so one item's colours remain until another item sets them.
void TrayMenuDrawing::DrawSeparatorItem(bool left, IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, TRect r,
                                        TOwnerDrawState state) {
  const TrayMenuLookValues& look = left ? look_.left : look_.right;
  MenuState& st = left ? left_ : right_;
  const int32_t mode = look_.styleMenuItems;
  if (mode >= 4) return;
  if (state & odSelected) canvas.BrushColor = kGrey;
  TBcSeparators& sep = menu.GetSeparators();
  if (mode == 0 || mode == 1) {
    // Undoes what a matched separator or an earlier mode 2 left in the shared object.
    if (st.saved.saved) {
      TFont f = sep.Font();
      f.SetName(st.saved.font.Name());
      f.SetSize(st.saved.font.Size());
      f.SetStyle(st.saved.font.Style());
      f.SetColor(st.saved.font.Color());
      sep.SetFont(f);
      sep.SetGradientStart(st.saved.start);
      sep.SetGradientEnd(st.saved.end);
    }
  } else if (mode == 2) {
    // A style outside 0 to 3 keeps the styles last used for this menu.
    if (look.separatorFontStyle >= 0 && look.separatorFontStyle <= 3)
      st.separatorStyles = LookFontStyles(look.separatorFontStyle);
    SeparatorValues& shown = left ? LeftSeparator : RightSeparator;
    shown.fontStyles = st.separatorStyles;
    // All colours are converted before the separator object is touched, so a malformed one cannot
    // leave it half changed.
    TColor s = Use(look.separatorStart), e = Use(look.separatorEnd), fc = Use(look.separatorFont);
    st.extraStart = Use(look.lineStart);
    st.extraEnd = Use(look.lineEnd);
    shown.start = s;
    shown.end = e;
    shown.fontColor = fc;
    sep.SetUseSystemFont(false);
    TFont f = sep.Font();
    f.SetName(look.separatorFontName);
    f.SetStyle(st.separatorStyles);
    f.SetSize(look.separatorFontSize);
    f.SetColor(fc);
    sep.SetFont(f);
    sep.SetGradientStart(s);
    sep.SetGradientEnd(e);
    // Limited to 0 to 2 before the cast: 5 becomes 2 and -1 becomes 0.
    sep.SetSeparatorStyle(TSeparatorStyle(uint8_t(std::clamp(look.styleLineSeparator, 0, 2))));
    sep.SetGradientStyle(GradientStyleOf(look.styleTextSeparator));
  }
  ItemColors start;
  start.fontStyle = look.separatorFontStyle;
  ItemColors c = FindSeparatorColor(look_.sections, left, SeparatorText(item), boxes_, start);
  if (c.terminate) {
    Terminate();
    return;
  }
  // Applied after the mode's own values, so an .ini entry for this separator wins over the general
  // look.
  if (c.matched) {
    TFont f = sep.Font();
    f.SetName(c.fontName);
    f.SetSize(c.fontSize);
    f.SetColor(c.fontColor);
    f.SetStyle(LookFontStyles(c.fontStyle));
    sep.SetFont(f);
    sep.SetGradientStart(c.gradientStart);
    sep.SetGradientEnd(c.gradientEnd);
  }
  if (look.extraGradient == 1) {
    canvas.BrushColor = kGrey;
    // Mode 2 alone sets these two colours; in the other modes the ones from its last drawing are
    // used, or 0 if there was none.
    DrawGradient(canvas, r, st.extraStart, st.extraEnd, GradientStyleOf(look.styleTextSeparator));
    FrameChecked(canvas, r, state, true);
  }
}

void TrayMenuDrawing::DrawTextAndImage(const TrayMenuLookValues& look, IBarMenusIntf& menu, TMenuItem& item,
                                       TCanvas& canvas, const TRect& itemRect, TRect r) {
  std::u16string caption = look.hotKeys == 0 ? StripAmpersands(item.Caption()) : item.Caption();
  const int lineHeight = canvas.TextExtent(caption.empty() ? u" " : caption).cy;
  r.Top += (RectHeight(r) - lineHeight) / 2;
  r.Bottom = r.Top + lineHeight;
  canvas.BrushClear = true;
  TImageList* images = menu.GetMenu().Images();
  const bool image = images && item.ImageIndex() != -1 && item.ImageIndex() >= 0 && item.ImageIndex() < images->Count();
  if (ContainsMark(caption)) {
    // Here r is one text line high, so a line of 14 pixels gives a box of 186 around the same
    // middle, which leaves room for lines above and below.
    const int mid = (r.Top + r.Bottom) / 2, h = 200 - RectHeight(r);
    r.Top = mid - h / 2;
    r.Bottom = r.Top + h;
    DrawAlignedText(canvas, ReplaceLineBreakMarks(caption), r, 0, 1, 0, true);
    if (image) {
      const TBitmap& img = images->Image(item.ImageIndex());
      // Dividing by 6 instead of 2 sets the image near the top of a tall item: with 60 pixels and
      // an image of 16 it starts at 7, not 22.
      canvas.Draw(itemRect.Left + 11, itemRect.Top + (RectHeight(itemRect) - img.Height()) / 6, img);
    }
  } else {
    canvas.DrawText(caption, r, kTfSingleLine | kTfExpandTabs);
    if (image) {
      const TBitmap& img = images->Image(item.ImageIndex());
      canvas.Draw(itemRect.Left + 11, itemRect.Top + (RectHeight(itemRect) - img.Height()) / 2, img);
    }
  }
}

// Draws one item and tells the component through defaultDraw whether to draw it as well.
// Separators and menu bar items are left to it, mode 0 takes over just for items matched by
// TextMenuColor, and the other modes paint background, caption and image here.
void TrayMenuDrawing::DrawItem(bool left, IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect,
                               TOwnerDrawState state, bool& defaultDraw) {
  const TrayMenuLookValues& look = left ? look_.left : look_.right;
  const int32_t mode = look_.styleMenuItems;
  defaultDraw = mode == 0;
  TRect r = rect;
  try {
    // Thrown into this function's own catch, so a failed load takes the same path as a bad colour:
    // no item is drawn and the message appears once.
    if (!look_.loadError.empty()) throw ERegistryException(look_.loadError);
    if (item.IsLine()) {
      defaultDraw = true;
      DrawSeparatorItem(left, menu, item, canvas, r, state);
      return;
    }
    if (IsMenuBarItem(item)) {
      defaultDraw = true;
      return;
    }
    if (state & odSelected) {
      // This runs at each highlighted drawing; OnColumnsChanged is called only when a break really
      // changed, which keeps the menu on screen from being updated again and again.
      if (auto big = FindBigMenu(look_.sections, item.Caption()))
        if (ApplyColumnBreaks(item, big->columnLength, big->bar) && OnColumnsChanged) OnColumnsChanged(item);
      TextMenuResult t = FindTextMenu(look_.sections, item.Caption(), boxes_);
      if (t.terminate) {
        Terminate();
        return;
      }
      if (t.entry) {
        // The item must be highlighted before it can be clicked with the mouse, so the handler is
        // in place by then. An item without an entry leaves the previous one here.
        CurrentMessageItem = t.entry;
        if (MessageItem) item.OnClick = MessageItem;
      }
      if (mode == 1) {
        canvas.BrushColor = kGrey;
        // Start and end are the same colour, so this is a plain fill.
        DrawGradient(canvas, r, kFixedHighlight, kFixedHighlight, TGradientStyle::gsHorizontal);
        FrameChecked(canvas, r, state, false);
        r.Left += kTextIndent;
      } else if (mode == 2) {
        // Converted before the first stroke, so a bad highlight colour leaves no half-painted
        // frame.
        TColor hs = Use(look.highlightStart), he = Use(look.highlightEnd), fc = Use(look.fontHighlight);
        canvas.BrushColor = kGrey;
        canvas.FrameRect(r);
        // Shrinking by 2 keeps the grey frame visible around the gradient. The caption then starts
        // at 2 + 38 = 40, which MeasureItem has allowed for.
        r = TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
        DrawGradient(canvas, r, hs, he, GradientStyleOf(look.styleHighlight));
        FrameChecked(canvas, r, state, false);
        canvas.Font.SetColor(fc);
        r.Left += kTextIndent;
      }
    } else {
      // The background values are converted in every mode, so a malformed one is reported
      // whichever mode is on; only mode 2 paints with them.
      const TColor backStart = Use(look.backStart), backEnd = Use(look.backEnd), fontBack = Use(look.fontBack);
      // The system colours serve mode 1 when no entry matches; mode 2 replaces them with the
      // look's own values.
      TColor gs = clMenu, ge = clBtnFace, fc = canvas.Font.Color();
      if (mode == 2) {
        gs = backStart;
        ge = backEnd;
        fc = fontBack;
      }
      ItemColors start;
      // The style of the last matched item, from either menu, is handed in as the starting style
      // for this search.
      start.fontStyle = textColorStyle_;
      ItemColors c = FindTextMenuColor(look_.sections, item.Caption(), boxes_, start);
      if (c.terminate) {
        Terminate();
        return;
      }
      if (c.matched) {
        textColorStyle_ = c.fontStyle;
        canvas.BrushClear = true;
        canvas.Font.SetStyle(LookFontStyles(c.fontStyle));
        if (mode == 1 || mode == 2) {
          // An entry's colours replace the mode's, and the gradient is painted further down with
          // them.
          gs = c.gradientStart;
          ge = c.gradientEnd;
          fc = c.fontColor;
        } else if (mode == 0) {
          DrawGradient(canvas, r, c.gradientStart, c.gradientEnd, TGradientStyle::gsHorizontal);
          canvas.Font.SetColor(c.fontColor);
          FrameChecked(canvas, r, state, false);
          std::u16string caption = look.hotKeys == 0 ? StripAmpersands(item.Caption()) : item.Caption();
          // The rectangle is moved 21 pixels right and 2 down, not narrowed, which leaves the left
          // part free for the image.
          TRect tr{r.Left + 21, r.Top + 2, r.Right + 21, r.Bottom + 2};
          if (ContainsMark(caption)) canvas.DrawText(ReplaceLineBreakMarks(caption), tr, kTfNoPrefix);
          else canvas.DrawText(caption, tr, kTfSingleLine);
          TImageList* images = menu.GetMenu().Images();
          if (images && item.ImageIndex() >= 0 && item.ImageIndex() < images->Count()) {
            const TBitmap& img = images->Image(item.ImageIndex());
            canvas.Draw(rect.Left + 1, rect.Top + (RectHeight(rect) - img.Height()) / 2, img);
          }
          // The item is complete at this point; drawing by the component would paint over the
          // entry's colours. Unmatched items in mode 0 keep defaultDraw true.
          defaultDraw = false;
        }
      }
      if (mode == 2) {
        canvas.Font.SetColor(fc);
        DrawGradient(canvas, r, gs, ge, GradientStyleOf(look.styleBack));
      } else if (mode == 1) {
        // An unmatched item keeps the font colour the canvas came with.
        if (c.matched) canvas.Font.SetColor(fc);
        DrawGradient(canvas, r, gs, ge, TGradientStyle::gsHorizontal);
      }
      FrameChecked(canvas, r, state, true);
      // Moves the text past the image column; the image itself is placed from the untouched rect.
      r.Left += kTextIndent;
    }
    if (mode != 0) DrawTextAndImage(look, menu, item, canvas, rect, r);
  } catch (const Exception& e) {
    // A bad look value: the item stays as far as it was drawn (the menu does not draw it
    // either); the message is shown once.
    defaultDraw = false;
    // Goes through the once-only boxes because a menu redraws its items often, and each redraw
    // would otherwise open the same message again.
    boxes_.ShowErrorBox(e.Message());
  }
}

}  // namespace vr::shell
