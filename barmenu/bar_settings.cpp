/*
 * Supplies the constructors, copying and placement logic behind the look of a menu's side bar and
 * separators, plus enum names for output. Values mostly sit in the settings objects until
 * something reads them; hiding the bar is the step that reaches back through the owner to drop
 * cached drawing state. Copying runs from the derived class to the gradient base, and a source of
 * an unsuitable class is rejected before anything changes. Owners are never copied, so each object
 * stays tied to the menu it was built for.
 */
#include "barmenu/bar_settings.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "barmenu/bar_menus.hpp"

namespace vr {

void RequireOwner(const TMenu* owner, const char* className) {
  if (!owner) throw ERequireOwner(FormatPlaceholders("Tried to create %s with no owner.", {className}));
}

// ---------------------------------------------------------------------------------
// TBcGradientBar

TBcGradientBar::TBcGradientBar(TMenu* owner, const char* className) : owner_(owner) {
  // The name is passed down as an argument because a virtual ClassName() call made while the base
  // is being constructed would return the base's name. For TBcBar, this check also runs before its
  // pictures and caption are created.
  RequireOwner(owner, className);
}

TColor TBcGradientBar::GetGradientColor(int index) const {
  switch (index) {
    case 0: return gradient_start_;
    case 1: return gradient_end_;
    default: throw EInvalidPropertyIndex(FormatPlaceholders("Invalid property index %d.", {std::to_string(index)}));
  }
}

// An index other than 0 or 1 throws before either colour is touched.
void TBcGradientBar::SetGradientColor(int index, TColor value) {
  switch (index) {
    case 0: gradient_start_ = value; break;
    case 1: gradient_end_ = value; break;
    default: throw EInvalidPropertyIndex(FormatPlaceholders("Invalid property index %d.", {std::to_string(index)}));
  }
}

void TBcGradientBar::Assign(const TPersistent& source) {
  auto* s = dynamic_cast<const TBcGradientBar*>(&source);
  // The lines below dereference s, so this relies on AssignError not returning.
  if (!s) AssignError(source);
  SetGradientColor(0, s->GetGradientColor(0));
  SetGradientColor(1, s->GetGradientColor(1));
  SetGradientStyle(s->GradientStyle());
  SetBorder(s->Border());
}

// ---------------------------------------------------------------------------------
// TBcSeparators

TBcSeparators::TBcSeparators(TMenu* owner) : TBcGradientBar(owner, "TBcSeparators") {
  SetGradientStart(clGray);
  SetGradientEnd(clSilver);
  SetGradientStyle(TGradientStyle::gsHorizontal);
}

void TBcSeparators::Assign(const TPersistent& source) {
  // An unrelated class must leave everything unchanged: check before copying anything.
  if (!dynamic_cast<const TBcGradientBar*>(&source)) AssignError(source);
  // A source that is only a gradient bar skips this block and supplies just the gradient values
  // and border.
  if (auto* s = dynamic_cast<const TBcSeparators*>(&source)) {
    font_.Assign(s->font_);
    alignment_ = s->alignment_;
    separator_style_ = s->separator_style_;
    use_system_font_ = s->use_system_font_;
  }
  // The qualified name calls the base version directly; an unqualified call would be virtual and
  // recurse into this method.
  TBcGradientBar::Assign(source);
}

// ---------------------------------------------------------------------------------
// TBcBarPicture

TBcBarPicture::TBcBarPicture(TMenu* owner, const char* className) : owner_(owner) { RequireOwner(owner, className); }

TBitmap& TBcBarPicture::Picture() {
  if (!picture_) {
    // The bitmap is made on first request and takes the current transparency, which SetTransparent
    // could only record while there was no bitmap.
    picture_ = std::make_unique<TBitmap>();
    picture_->SetTransparent(transparent_);
    picture_->SetTransparentMode(TTransparentMode::tmAuto);
  }
  return *picture_;
}

void TBcBarPicture::SetPicture(const TBitmap* value) {
  if (!value) {
    // HasPictureObject() is false from here until the next Picture() call, which makes a new empty
    // bitmap.
    picture_.reset();
    return;
  }
  // Passing in the owned bitmap itself is a no-op, so it is never assigned to itself.
  if (value == picture_.get()) return;
  TBitmap& p = Picture();
  p.Assign(*value);
  // The picture's transparency follows this object's setting.
  p.SetTransparent(transparent_);
  p.SetTransparentMode(TTransparentMode::tmAuto);
}

void TBcBarPicture::SetTransparent(bool v) {
  transparent_ = v;
  if (picture_) {
    picture_->SetTransparent(v);
    picture_->SetTransparentMode(TTransparentMode::tmAuto);
  }
}

// Without a menu interface both sizes count as 0. Picture() may create an empty bitmap here, which
// is why the method is not const.
TPoint TBcBarPicture::CalcPicturePosition() {
  IBarMenusIntf* intf = GetMenuIntf(owner_);
  const int64_t popupHeight = intf ? intf->GetBarProtected().PopupHeight() : 0;
  const int64_t barWidth = intf ? intf->GetBar().Width() : 0;
  const TBitmap& p = Picture();
  // In 64 bits: the offsets are taken as given, and one near the ends of int moved by the
  // bar's size does not fit. A place beyond int is given as int's end on its side; the
  // picture lies outside the bar either way.
  int64_t x = 0, y = 0;
  // With a popup height of 200, a picture height of 50 and an offset of 5, top gives 5, bottom
  // gives 200 + 5 - 50 = 155 and middle gives 150 / 2 + 5 = 80. A picture taller than the popup
  // can give a negative y.
  switch (vert_alignment_) {
    case TVertAlignment::vaTop: y = offset_y_; break;
    case TVertAlignment::vaBottom: y = popupHeight + offset_y_ - p.Height(); break;
    case TVertAlignment::vaMiddle: y = (popupHeight - p.Height()) / 2 + offset_y_; break;
  }
  switch (horz_alignment_) {
    case THorzAlignment::haLeft: x = offset_x_; break;
    case THorzAlignment::haRight: x = barWidth + offset_x_ - p.Width(); break;
    case THorzAlignment::haCenter: x = (barWidth - p.Width()) / 2 + offset_x_; break;
  }
  auto toInt = [](int64_t v) {
    // With a 32-bit int, right alignment, bar width 100, picture width 20 and offset 2147483647, x
    // is 2147483727 and is returned as 2147483647.
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  return TPoint{toInt(x), toInt(y)};
}

void TBcBarPicture::Assign(const TPersistent& source) {
  auto* s = dynamic_cast<const TBcBarPicture*>(&source);
  if (!s) AssignError(source);
  if (s == this) return;
  // Reading the source's picture creates it there when it had none.
  SetPicture(&const_cast<TBcBarPicture*>(s)->Picture());
  // SetPicture has just marked the copied bitmap with this object's old setting; going through the
  // setter updates both the field and the bitmap.
  SetTransparent(s->transparent_);
  offset_x_ = s->offset_x_;
  offset_y_ = s->offset_y_;
  vert_alignment_ = s->vert_alignment_;
  horz_alignment_ = s->horz_alignment_;
}

TBcBarBackPicture::TBcBarBackPicture(TMenu* owner) : TBcBarPicture(owner, "TBcBarBackPicture") {
  // Replaces the base defaults of bottom and centre, so a back picture starts at the bar's top
  // left corner.
  SetVertAlignment(TVertAlignment::vaTop);
  SetHorzAlignment(THorzAlignment::haLeft);
}

// ---------------------------------------------------------------------------------
// TBcBarCaption

TBcBarCaption::TBcBarCaption(TMenu* owner) : owner_(owner) {
  font_.SetName(u"Tahoma");
  font_.SetSize(14);
  font_.SetColor(clWhite);
  font_.SetStyle(TFontStyle::fsBold | TFontStyle::fsItalic);
}

void TBcBarCaption::Assign(const TPersistent& source) {
  auto* s = dynamic_cast<const TBcBarCaption*>(&source);
  if (!s) AssignError(source);
  if (s == this) return;
  font_.Assign(s->font_);
  caption_ = s->caption_;
  offset_y_ = s->offset_y_;
  alignment_ = s->alignment_;
  depth_ = s->depth_;
  shadow_color_ = s->shadow_color_;
  highlight_color_ = s->highlight_color_;
  direction_ = s->direction_;
}

// ---------------------------------------------------------------------------------
// TBcBar

TBcBar::TBcBar(TMenu* owner)
    : TBcGradientBar(owner, "TBcBar"),
      back_picture_(std::make_unique<TBcBarBackPicture>(owner)),
      picture_(std::make_unique<TBcBarPicture>(owner)),
      caption_(std::make_unique<TBcBarCaption>(owner)) {}

// The cached state is dropped only when hiding, but a main menu that has a window is refreshed on
// showing too, even if the value has not changed.
void TBcBar::SetVisible(bool v) {
  if (!v) {
    if (IBarMenusIntf* intf = GetMenuIntf(Owner())) {
      TBcBarProtected& bp = intf->GetBarProtected();
      bp.Flush();  // frees the buffer; the height is measured again (and reset to 0)
      bp.SetDrawn(false);
    }
  }
  // Stored before RefreshMenu, so code that reads Visible() during the refresh gets the new value.
  visible_ = v;
  if (auto* main = dynamic_cast<TBcCustomBarMainMenu*>(Owner()))
    if (main->WindowHandle() != 0) main->RefreshMenu(false, true);
}

void TBcBar::Assign(const TPersistent& source) {
  if (!dynamic_cast<const TBcGradientBar*>(&source)) AssignError(source);
  // Assigning a bar to itself skips this block, and the base call below then merely rewrites the
  // same values.
  if (auto* s = dynamic_cast<const TBcBar*>(&source); s && s != this) {
    width_ = s->width_;
    // Uses the setter rather than the field, so copying a hidden bar also flushes this menu's own
    // buffer.
    SetVisible(s->visible_);
    side_ = s->side_;
    space_ = s->space_;
    // The contents are copied into the existing objects, so references obtained earlier from
    // BarPicture() and its siblings stay valid.
    picture_->Assign(*s->picture_);
    back_picture_->Assign(*s->back_picture_);
    caption_->Assign(*s->caption_);
  }
  TBcGradientBar::Assign(source);
}

// ---------------------------------------------------------------------------------

const char* ToString(TGradientStyle v) {
  static const char* n[] = {"gsHorizontal", "gsVertical", "gsDiagonalLeftRight", "gsDiagonalRightLeft"};
  // The names must stay in enumerator order. The mask works because there are exactly four, and it
  // keeps an out-of-range value inside the array: 5 gives index 1.
  return n[unsigned(v) & 3];
}
const char* ToString(TSide v) { return v == TSide::sLeft ? "sLeft" : "sRight"; }
const char* ToString(TVertAlignment v) {
  static const char* n[] = {"vaTop", "vaBottom", "vaMiddle"};
  // Three names need a remainder instead of a mask; a stray value of 4 gives index 1, "vaBottom".
  return n[unsigned(v) % 3];
}
const char* ToString(THorzAlignment v) {
  static const char* n[] = {"haLeft", "haRight", "haCenter"};
  return n[unsigned(v) % 3];
}
const char* ToString(TDrawStyle v) {
  static const char* n[] = {"dsNormal", "dsTile", "dsStretch"};
  return n[unsigned(v) % 3];
}
// Any value other than dDownToUp is reported as "dUpToDown".
const char* ToString(TDirection v) { return v == TDirection::dDownToUp ? "dDownToUp" : "dUpToDown"; }
const char* ToString(TSeparatorStyle v) {
  static const char* n[] = {"ssNormal", "ssShortLine", "ssCaption"};
  return n[unsigned(v) % 3];
}
const char* ToString(TBcMenuStyle v) {
  static const char* n[] = {"msAuto", "msStandard", "msWindowsXP"};
  return n[unsigned(v) % 3];
}
const char* ToString(TAlignment v) {
  static const char* n[] = {"taLeftJustify", "taRightJustify", "taCenter"};
  return n[unsigned(v) % 3];
}

}  // namespace vr
