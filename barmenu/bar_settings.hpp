// The look of a bar menu: side bar (gradient, picture, back picture, rotated caption)
// and separators. Each object is created and owned by its menu and holds values only;
// object-valued properties are never replaced, their setters copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "barmenu/colors.hpp"
#include "barmenu/graphics.hpp"
#include "barmenu/persistent.hpp"

namespace vr {

class TMenu;

enum class TGradientStyle : uint8_t { gsHorizontal, gsVertical, gsDiagonalLeftRight, gsDiagonalRightLeft };
enum class TSide : uint8_t { sLeft, sRight };
enum class TVertAlignment : uint8_t { vaTop, vaBottom, vaMiddle };
enum class THorzAlignment : uint8_t { haLeft, haRight, haCenter };
enum class TDrawStyle : uint8_t { dsNormal, dsTile, dsStretch };
enum class TDirection : uint8_t { dDownToUp, dUpToDown };
enum class TSeparatorStyle : uint8_t { ssNormal, ssShortLine, ssCaption };
enum class TBcMenuStyle : uint8_t { msAuto, msStandard, msWindowsXP };
enum class TBarPart : uint8_t { bpGradient, bpPicture, bpBackPicture, bpCaption };
enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
using TOpacity = uint8_t;

// A set of TBarPart.
class TBarParts {
 public:
  TBarParts() = default;
  TBarParts(std::initializer_list<TBarPart> parts) {
    for (auto p : parts) Include(p);
  }
  bool Contains(TBarPart p) const { return (bits_ & Bit(p)) != 0; }
  void Include(TBarPart p) { bits_ |= Bit(p); }
  void Exclude(TBarPart p) { bits_ &= uint8_t(~Bit(p)); }
  friend bool operator==(const TBarParts&, const TBarParts&) = default;

 private:
  static uint8_t Bit(TBarPart p) { return uint8_t(1u << unsigned(p)); }
  uint8_t bits_ = 0;
};

VR_EXCEPTION_CLASS(EInvalidPropertyIndex, Exception);
VR_EXCEPTION_CLASS(ERequireOwner, Exception);

// Raises ERequireOwner ("Tried to create %s with no owner.") when owner is null.
void RequireOwner(const TMenu* owner, const char* className);

class TBcGradientBar : public TPersistent {
 public:
  explicit TBcGradientBar(TMenu* owner) : TBcGradientBar(owner, "TBcGradientBar") {}
  TMenu* Owner() const { return owner_; }

  TColor Border() const { return border_; }
  void SetBorder(TColor v) { border_ = v; }
  TGradientStyle GradientStyle() const { return gradient_style_; }
  void SetGradientStyle(TGradientStyle v) { gradient_style_ = v; }
  // Index 0: GradientStart, 1: GradientEnd; others raise EInvalidPropertyIndex.
  TColor GetGradientColor(int index) const;
  void SetGradientColor(int index, TColor value);
  TColor GradientStart() const { return GetGradientColor(0); }
  void SetGradientStart(TColor v) { SetGradientColor(0, v); }
  TColor GradientEnd() const { return GetGradientColor(1); }
  void SetGradientEnd(TColor v) { SetGradientColor(1, v); }

  void Assign(const TPersistent& source) override;
  const char* ClassName() const override { return "TBcGradientBar"; }

 protected:
  TBcGradientBar(TMenu* owner, const char* className);

 private:
  TMenu* owner_;
  TColor border_ = clNone;
  TGradientStyle gradient_style_ = TGradientStyle::gsVertical;
  TColor gradient_start_ = 14204335;  // $00D8BDAF
  TColor gradient_end_ = clBlack;
};

class TBcSeparators : public TBcGradientBar {
 public:
  explicit TBcSeparators(TMenu* owner);

  const TFont& Font() const { return font_; }
  TFont& Font() { return font_; }
  void SetFont(const TFont& v) { font_.Assign(v); }
  bool UseSystemFont() const { return use_system_font_; }
  void SetUseSystemFont(bool v) { use_system_font_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; }
  TSeparatorStyle SeparatorStyle() const { return separator_style_; }
  void SetSeparatorStyle(TSeparatorStyle v) { separator_style_ = v; }
  bool Fade() const { return fade_; }
  void SetFade(bool v) { fade_ = v; }
  int FadeWidth() const { return fade_width_; }
  void SetFadeWidth(int v) { fade_width_ = v; }
  TColor FadeColor() const { return fade_color_; }
  void SetFadeColor(TColor v) { fade_color_ = v; }
  bool FlatLines() const { return flat_lines_; }
  void SetFlatLines(bool v) { flat_lines_ = v; }

  // From another TBcSeparators: Font, Alignment, SeparatorStyle, UseSystemFont (the fade
  // and flat-line settings stay); then the gradient colours, style and border.
  void Assign(const TPersistent& source) override;
  const char* ClassName() const override { return "TBcSeparators"; }

 private:
  TFont font_;
  bool use_system_font_ = true;
  TAlignment alignment_ = TAlignment::taCenter;
  TSeparatorStyle separator_style_ = TSeparatorStyle::ssNormal;
  bool fade_ = false;
  int fade_width_ = 32;
  TColor fade_color_ = clBtnShadow;
  bool flat_lines_ = false;
};

class TBcBarPicture : public TPersistent {
 public:
  explicit TBcBarPicture(TMenu* owner) : TBcBarPicture(owner, "TBcBarPicture") {}
  TMenu* Owner() const { return owner_; }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  // Never null when read: created empty on first use, transparent as Transparent says,
  // transparent colour taken from the bitmap itself.
  TBitmap& Picture();
  bool HasPictureObject() const { return picture_ != nullptr; }
  // Null frees the bitmap; otherwise its pixels are copied into the owned bitmap.
  void SetPicture(const TBitmap* value);
  int OffsetX() const { return offset_x_; }
  void SetOffsetX(int v) { offset_x_ = v; }
  int OffsetY() const { return offset_y_; }
  void SetOffsetY(int v) { offset_y_ = v; }
  TVertAlignment VertAlignment() const { return vert_alignment_; }
  void SetVertAlignment(TVertAlignment v) { vert_alignment_ = v; }
  THorzAlignment HorzAlignment() const { return horz_alignment_; }
  void SetHorzAlignment(THorzAlignment v) { horz_alignment_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }

  // The picture's top-left in the side bar, from the owner's popup height and bar width.
  TPoint CalcPicturePosition();

  // Picture, Transparent, offsets and alignments (not Visible, not DrawStyle).
  void Assign(const TPersistent& source) override;
  const char* ClassName() const override { return "TBcBarPicture"; }

 protected:
  TBcBarPicture(TMenu* owner, const char* className);

 private:
  TMenu* owner_;
  bool transparent_ = true;
  std::unique_ptr<TBitmap> picture_;
  int offset_x_ = 0;
  int offset_y_ = 0;
  TVertAlignment vert_alignment_ = TVertAlignment::vaBottom;
  THorzAlignment horz_alignment_ = THorzAlignment::haCenter;
  bool visible_ = true;
};

class TBcBarBackPicture : public TBcBarPicture {
 public:
  explicit TBcBarBackPicture(TMenu* owner);
  TDrawStyle DrawStyle() const { return draw_style_; }
  void SetDrawStyle(TDrawStyle v) { draw_style_ = v; }
  const char* ClassName() const override { return "TBcBarBackPicture"; }

 private:
  TDrawStyle draw_style_ = TDrawStyle::dsNormal;
};

class TBcBarCaption : public TPersistent {
 public:
  // A null owner is accepted.
  explicit TBcBarCaption(TMenu* owner);
  TMenu* Owner() const { return owner_; }

  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string v) { caption_ = std::move(v); }
  const TFont& Font() const { return font_; }
  TFont& Font() { return font_; }
  void SetFont(const TFont& v) { font_.Assign(v); }
  int OffsetY() const { return offset_y_; }
  void SetOffsetY(int v) { offset_y_ = v; }
  TVertAlignment Alignment() const { return alignment_; }
  void SetAlignment(TVertAlignment v) { alignment_ = v; }
  TDirection Direction() const { return direction_; }
  void SetDirection(TDirection v) { direction_ = v; }
  TColor ShadowColor() const { return shadow_color_; }
  void SetShadowColor(TColor v) { shadow_color_ = v; }
  TColor HighlightColor() const { return highlight_color_; }
  void SetHighlightColor(TColor v) { highlight_color_ = v; }
  int Depth() const { return depth_; }
  void SetDepth(int v) { depth_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }

  // Everything but Visible.
  void Assign(const TPersistent& source) override;
  const char* ClassName() const override { return "TBcBarCaption"; }

 private:
  TMenu* owner_;
  std::u16string caption_;
  TFont font_;
  int offset_y_ = 6;
  TVertAlignment alignment_ = TVertAlignment::vaBottom;
  TDirection direction_ = TDirection::dDownToUp;
  TColor shadow_color_ = clNone;
  TColor highlight_color_ = clNone;
  int depth_ = 1;
  bool visible_ = true;
};

class TBcBar : public TBcGradientBar {
 public:
  // The widest side bar the menus can draw and the widest space beside it, in pixels (the
  // bar is painted into a bitmap as wide as the bar and as high as the popup). The readers
  // of the look (script directives, registry) refuse values outside 0 to these.
  static constexpr int kMaxWidth = 2000;
  static constexpr int kMaxSpace = 2000;

  explicit TBcBar(TMenu* owner);

  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  int Space() const { return space_; }
  void SetSpace(int v) { space_ = v; }
  TSide Side() const { return side_; }
  void SetSide(TSide v) { side_ = v; }
  bool Visible() const { return visible_; }
  // Hiding drops the owner's cached bar image and popup height; a main menu with a
  // window then refreshes its items.
  void SetVisible(bool v);

  TBcBarPicture& BarPicture() { return *picture_; }
  const TBcBarPicture& BarPicture() const { return *picture_; }
  void SetBarPicture(const TBcBarPicture& v) { picture_->Assign(v); }
  TBcBarBackPicture& BarBackPicture() { return *back_picture_; }
  const TBcBarBackPicture& BarBackPicture() const { return *back_picture_; }
  void SetBarBackPicture(const TBcBarBackPicture& v) { back_picture_->Assign(v); }
  TBcBarCaption& BarCaption() { return *caption_; }
  const TBcBarCaption& BarCaption() const { return *caption_; }
  void SetBarCaption(const TBcBarCaption& v) { caption_->Assign(v); }

  // From another TBcBar: Width, Visible, Side, Space, the two pictures and the caption;
  // then the gradient colours, style and border.
  void Assign(const TPersistent& source) override;
  const char* ClassName() const override { return "TBcBar"; }

 private:
  int width_ = 32;
  bool visible_ = true;
  std::unique_ptr<TBcBarBackPicture> back_picture_;
  std::unique_ptr<TBcBarPicture> picture_;
  std::unique_ptr<TBcBarCaption> caption_;
  int space_ = 1;
  TSide side_ = TSide::sLeft;
};

// Names of the enumeration members, as the program writes them in its dumps.
const char* ToString(TGradientStyle v);
const char* ToString(TSide v);
const char* ToString(TVertAlignment v);
const char* ToString(THorzAlignment v);
const char* ToString(TDrawStyle v);
const char* ToString(TDirection v);
const char* ToString(TSeparatorStyle v);
const char* ToString(TBcMenuStyle v);
const char* ToString(TAlignment v);

}  // namespace vr
