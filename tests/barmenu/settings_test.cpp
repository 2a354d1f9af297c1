/*
 * Pins down the settings of a bar menu: default values, ownership, copying rules, the cached bar
 * image, picture placement and the font for rotated text. The settings objects hang below a
 * TBcBarPopupMenu and are reached through its getters, so a test starts from a fresh menu. Setters
 * and Assign copy values into objects the menu already owns; several tests therefore change the
 * source afterwards or compare addresses. What Assign leaves out is checked as closely as what it
 * copies.
 */
#include <gtest/gtest.h>

#include <climits>

#include "barmenu/bar_menus.hpp"
#include "barmenu/bar_settings.hpp"

namespace vr {
namespace {

// The expected values are written out as literals, so a changed default fails here even where the
// other tests set their own values.
TEST(BarSettings, NewMenuCarriesTheDefaultLook) {
  TBcBarPopupMenu m;
  const TBcBar& b = m.Bar();
  EXPECT_EQ(b.Width(), 32);
  EXPECT_EQ(b.Space(), 1);
  EXPECT_TRUE(b.Visible());
  EXPECT_EQ(b.Side(), TSide::sLeft);
  EXPECT_EQ(b.GradientStart(), 14204335);
  EXPECT_EQ(b.GradientEnd(), 0);
  EXPECT_EQ(b.GradientStyle(), TGradientStyle::gsVertical);
  EXPECT_EQ(b.Border(), clNone);

  const TBcSeparators& s = m.Separators();
  EXPECT_EQ(s.GradientStart(), 8421504);
  EXPECT_EQ(s.GradientEnd(), 12632256);
  EXPECT_EQ(s.GradientStyle(), TGradientStyle::gsHorizontal);
  EXPECT_EQ(s.Alignment(), TAlignment::taCenter);
  EXPECT_EQ(s.SeparatorStyle(), TSeparatorStyle::ssNormal);
  EXPECT_TRUE(s.UseSystemFont());
  EXPECT_FALSE(s.Fade());
  EXPECT_EQ(s.FadeWidth(), 32);
  EXPECT_EQ(s.FadeColor(), clBtnShadow);
  EXPECT_FALSE(s.FlatLines());
  EXPECT_EQ(s.Font().Name(), u"Tahoma");
  EXPECT_EQ(s.Font().Size(), 8);

  const TBcBarPicture& p = b.BarPicture();
  EXPECT_TRUE(p.Transparent());
  EXPECT_EQ(p.OffsetX(), 0);
  EXPECT_EQ(p.OffsetY(), 0);
  EXPECT_EQ(p.VertAlignment(), TVertAlignment::vaBottom);
  EXPECT_EQ(p.HorzAlignment(), THorzAlignment::haCenter);
  EXPECT_TRUE(p.Visible());

  const TBcBarBackPicture& bp = b.BarBackPicture();
  EXPECT_EQ(bp.DrawStyle(), TDrawStyle::dsNormal);
  EXPECT_EQ(bp.VertAlignment(), TVertAlignment::vaTop);
  EXPECT_EQ(bp.HorzAlignment(), THorzAlignment::haLeft);
  EXPECT_TRUE(bp.Transparent());
  EXPECT_TRUE(bp.Visible());

  const TBcBarCaption& c = b.BarCaption();
  EXPECT_EQ(c.Font().Name(), u"Tahoma");
  EXPECT_EQ(c.Font().Size(), 14);
  EXPECT_EQ(c.Font().Color(), clWhite);
  EXPECT_EQ(c.Font().Style(), TFontStyle::fsBold | TFontStyle::fsItalic);
  EXPECT_EQ(c.ShadowColor(), clNone);
  EXPECT_EQ(c.HighlightColor(), clNone);
  EXPECT_EQ(c.Depth(), 1);
  EXPECT_EQ(c.Caption(), u"");
  EXPECT_EQ(c.OffsetY(), 6);
  EXPECT_EQ(c.Alignment(), TVertAlignment::vaBottom);
  EXPECT_EQ(c.Direction(), TDirection::dDownToUp);
  EXPECT_TRUE(c.Visible());

  EXPECT_EQ(m.MenuStyle(), TBcMenuStyle::msAuto);
  EXPECT_TRUE(m.UseSystemFont());
  EXPECT_TRUE(m.OwnerDraw());
  EXPECT_EQ(m.GetOpacity(), 255);
  EXPECT_FALSE(m.GetFlat());
  EXPECT_EQ(m.DrawModule(), nullptr);
  EXPECT_FALSE(m.MenuUpdating());
  EXPECT_EQ(m.MenuWindowHandle(), 0u);
  // No height is known before the first popup: zero together with the update flag is the same
  // state that hiding the bar restores.
  EXPECT_EQ(m.GetBarProtected().PopupHeight(), 0);
  EXPECT_TRUE(m.GetBarProtected().UpdatePopupHeight());
  EXPECT_FALSE(m.GetBarProtected().Drawn());
}

// Index 1 is the end colour, and numbers outside the valid pair must throw in the setter and the
// getter alike. The colours are read again after the loop to show that a refused call stored
// nothing.
TEST(BarSettings, IndexedColourAccessorsRefuseOtherIndexes) {
  TBcBarPopupMenu m;
  for (int index : {2, -1, 7}) {
    try {
      m.Bar().SetGradientColor(index, clRed);
      // FAIL records the failure and returns from the test; it throws nothing, so the handler
      // below cannot swallow it.
      FAIL() << "no exception for " << index;
    } catch (const EInvalidPropertyIndex& e) {
      EXPECT_EQ(e.Message(), u"Invalid property index " + U16(std::to_string(index)) + u".");
      EXPECT_STREQ(e.ClassName(), "EInvalidPropertyIndex");
    }
    EXPECT_THROW(m.Separators().GetGradientColor(index), EInvalidPropertyIndex);
  }
  EXPECT_EQ(m.Bar().GradientStart(), 14204335);
  EXPECT_EQ(m.Bar().GradientEnd(), 0);
  m.Bar().SetGradientColor(1, clRed);
  EXPECT_EQ(m.Bar().GradientEnd(), clRed);
}

// Each constructor throws when given a null owner, and the message names the class being created.
// TBcGradientBar is listed along with TBcBar and TBcSeparators because a derived class must report
// its own name and not that of its base.
TEST(BarSettings, SettingsObjectsNeedAnOwner) {
  struct Case {
    std::function<void()> create;
    const char* message;
  } cases[] = {
      {[] { TBcGradientBar g(nullptr); }, "Tried to create TBcGradientBar with no owner."},
      {[] { TBcBar b(nullptr); }, "Tried to create TBcBar with no owner."},
      {[] { TBcSeparators s(nullptr); }, "Tried to create TBcSeparators with no owner."},
      {[] { TBcBarPicture p(nullptr); }, "Tried to create TBcBarPicture with no owner."},
      {[] { TBcBarBackPicture p(nullptr); }, "Tried to create TBcBarBackPicture with no owner."},
      {[] { TBcBarProtected p(nullptr); }, "Tried to create TBcBarProtected with no owner."},
  };
  for (const auto& c : cases) {
    try {
      c.create();
      // Unlike FAIL this does not return, so the remaining classes are still tried after one of
      // them accepts null.
      ADD_FAILURE() << c.message;
    } catch (const ERequireOwner& e) {
      EXPECT_EQ(e.Message(), U16(c.message));
    }
  }
  TBcBarCaption caption(nullptr);  // the caption accepts none
  EXPECT_EQ(caption.Owner(), nullptr);
}

// The bitmap is created on the first call of Picture, which is why HasPictureObject has to be
// asked before it. A bitmap made this way starts empty and takes over the Transparent setting of
// the picture object.
TEST(BarSettings, PictureIsNeverNullAndFollowsTransparent) {
  TBcBarPopupMenu m;
  TBcBarPicture& p = m.Bar().BarPicture();
  EXPECT_FALSE(p.HasPictureObject());
  TBitmap& first = p.Picture();
  EXPECT_TRUE(first.Empty());
  EXPECT_TRUE(first.Transparent());
  EXPECT_EQ(first.TransparentMode(), TTransparentMode::tmAuto);

  p.SetTransparent(false);
  EXPECT_FALSE(p.Picture().Transparent());
  // Null drops the bitmap instead of emptying it. The next Picture call makes a new one, which
  // again follows the setting, now false.
  p.SetPicture(nullptr);
  EXPECT_FALSE(p.HasPictureObject());
  EXPECT_TRUE(p.Picture().Empty());
  EXPECT_FALSE(p.Picture().Transparent());

  // Setting copies: the owned bitmap stays the same object, later changes of the source do not show.
  TBitmap src(3, 2, 0x00FF0000);
  src.SetTransparent(true);
  // Taken before the setter so that the address can show the bitmap was filled in place and not
  // replaced.
  TBitmap* owned = &p.Picture();
  p.SetPicture(&src);
  EXPECT_EQ(&p.Picture(), owned);
  // The source changes after the copy, so pixel (0, 0) of the owned bitmap must still have the old
  // value.
  src.SetPixel(0, 0, 0);
  EXPECT_EQ(p.Picture().Width(), 3);
  EXPECT_EQ(p.Picture().Pixel(0, 0), 0x00FF0000u);
  EXPECT_FALSE(p.Picture().Transparent());  // the object's setting, not the source bitmap's
  // Automatic transparent colour: the bottom-left pixel.
  p.SetTransparent(true);
  // In the 3 by 2 bitmap that pixel is (0, 1). Pixels hold red in the high byte and TColor holds
  // it in the low one, so 0x00FF0000 reads as clRed.
  EXPECT_EQ(p.Picture().TransparentColor(), clRed);
}

TEST(BarSettings, ObjectSettersCopyIntoTheOwnedObjects) {
  TBcBarPopupMenu a, b;
  b.Bar().BarCaption().SetCaption(u"Harbex");
  b.Bar().BarCaption().SetDepth(3);
  b.Bar().BarCaption().SetVisible(false);
  // References handed out earlier must stay valid, so the setter has to fill this object and not
  // put another in its place.
  TBcBarCaption* owned = &a.Bar().BarCaption();
  a.Bar().SetBarCaption(b.Bar().BarCaption());
  EXPECT_EQ(&a.Bar().BarCaption(), owned);
  EXPECT_EQ(owned->Caption(), u"Harbex");
  EXPECT_EQ(owned->Depth(), 3);
  EXPECT_TRUE(owned->Visible());  // Visible is not copied

  TFont f;
  f.SetName(u"Courier New");
  f.SetSize(10);
  TFont* ownedFont = &a.MenuFont();
  a.SetMenuFont(f);
  EXPECT_EQ(&a.MenuFont(), ownedFont);
  EXPECT_EQ(a.MenuFont().Name(), u"Courier New");
  // A change to the source font must not reach the menu, which holds its own copy.
  f.SetName(u"Arial");
  EXPECT_EQ(a.MenuFont().Name(), u"Courier New");

  a.Separators().SetFont(f);
  EXPECT_EQ(a.Separators().Font().Name(), u"Arial");
}

// Nearly every source value differs from its default, so a field that Assign skips shows up as a
// default in the target. The parts keep their own Visible, while the bar's own Visible is copied,
// as the last lines check.
TEST(BarSettings, AssigningABarCopiesPlacementButNotVisibilityOfParts) {
  TBcBarPopupMenu src, dst;
  TBcBar& s = src.Bar();
  s.SetWidth(40);
  s.SetSpace(3);
  s.SetSide(TSide::sRight);
  s.SetBorder(clRed);
  s.SetGradientStart(clYellow);
  s.SetGradientEnd(clGreen);
  s.SetGradientStyle(TGradientStyle::gsDiagonalLeftRight);
  s.BarPicture().SetOffsetX(5);
  s.BarPicture().SetVertAlignment(TVertAlignment::vaMiddle);
  s.BarPicture().SetVisible(false);
  // The temporary bitmap lives only until the end of this statement, so the test relies on
  // SetPicture copying the pixels before it returns.
  s.BarPicture().SetPicture(&*std::make_unique<TBitmap>(4, 4, 0x00112233));
  s.BarBackPicture().SetDrawStyle(TDrawStyle::dsTile);
  s.BarBackPicture().SetHorzAlignment(THorzAlignment::haRight);
  s.BarBackPicture().SetTransparent(false);
  s.BarCaption().SetCaption(u"Stack");
  s.BarCaption().SetVisible(false);

  dst.Bar().Assign(s);
  const TBcBar& d = dst.Bar();
  EXPECT_EQ(d.Width(), 40);
  EXPECT_EQ(d.Space(), 3);
  EXPECT_EQ(d.Side(), TSide::sRight);
  EXPECT_EQ(d.Border(), clRed);
  EXPECT_EQ(d.GradientStart(), clYellow);
  EXPECT_EQ(d.GradientEnd(), clGreen);
  EXPECT_EQ(d.GradientStyle(), TGradientStyle::gsDiagonalLeftRight);
  EXPECT_EQ(d.BarPicture().OffsetX(), 5);
  EXPECT_EQ(d.BarPicture().VertAlignment(), TVertAlignment::vaMiddle);
  // The source picture is hidden, yet the target keeps its default of true.
  EXPECT_TRUE(d.BarPicture().Visible());
  // Picture may have to create the bitmap, so it cannot be called through the const reference.
  EXPECT_EQ(const_cast<TBcBar&>(d).BarPicture().Picture().Width(), 4);
  EXPECT_EQ(d.BarBackPicture().HorzAlignment(), THorzAlignment::haRight);
  EXPECT_FALSE(d.BarBackPicture().Transparent());
  // The source was set to dsTile; the draw style is not among the copied values, though the
  // alignment and transparency of the same object are.
  EXPECT_EQ(d.BarBackPicture().DrawStyle(), TDrawStyle::dsNormal);
  EXPECT_EQ(d.BarCaption().Caption(), u"Stack");
  EXPECT_TRUE(d.BarCaption().Visible());
  // Reading the source back picture's bitmap created it there.
  EXPECT_TRUE(s.BarBackPicture().HasPictureObject());

  s.SetVisible(false);
  dst.Bar().Assign(s);
  EXPECT_FALSE(dst.Bar().Visible());
}

// The fade values and FlatLines are set to something other than their defaults in the source, and
// the target must still show the defaults. Font, alignment, style, system font flag and gradient
// do come across.
TEST(BarSettings, AssigningSeparatorsLeavesFadeAndFlatLines) {
  TBcBarPopupMenu src, dst;
  TBcSeparators& s = src.Separators();
  s.Font().SetName(u"Verdana");
  s.SetAlignment(TAlignment::taRightJustify);
  s.SetSeparatorStyle(TSeparatorStyle::ssCaption);
  s.SetUseSystemFont(false);
  s.SetFade(true);
  s.SetFadeWidth(10);
  s.SetFadeColor(clRed);
  s.SetFlatLines(true);
  s.SetGradientStart(clBlue);
  dst.Separators().Assign(s);
  const TBcSeparators& d = dst.Separators();
  EXPECT_EQ(d.Font().Name(), u"Verdana");
  EXPECT_EQ(d.Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(d.SeparatorStyle(), TSeparatorStyle::ssCaption);
  EXPECT_FALSE(d.UseSystemFont());
  EXPECT_EQ(d.GradientStart(), clBlue);
  EXPECT_FALSE(d.Fade());
  EXPECT_EQ(d.FadeWidth(), 32);
  EXPECT_EQ(d.FadeColor(), clBtnShadow);
  EXPECT_FALSE(d.FlatLines());

  // A bar is a gradient bar: only the gradient rule applies.
  TBcBarPopupMenu other;
  other.Bar().SetGradientStart(clLime);
  // The two classes share only the gradient part, so the start colour arrives and the font stays
  // as the previous Assign left it.
  dst.Separators().Assign(other.Bar());
  EXPECT_EQ(dst.Separators().GradientStart(), clLime);
  EXPECT_EQ(dst.Separators().Font().Name(), u"Verdana");
}

// Assign has to reject an unsuitable source before it writes anything, so the width of 50 and the
// caption "x" survive. The message names the source class first and the target second.
TEST(BarSettings, UnrelatedClassesCannotBeAssignedAndChangeNothing) {
  TBcBarPopupMenu m;
  m.Bar().SetWidth(50);
  TBcBarCaption caption(&m);
  caption.SetCaption(u"x");
  try {
    m.Bar().Assign(caption);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TBcBarCaption to a TBcBar.");
  }
  EXPECT_EQ(m.Bar().Width(), 50);
  EXPECT_THROW(m.Separators().Assign(caption), EConvertError);
  EXPECT_THROW(m.Bar().BarPicture().Assign(m.Bar()), EConvertError);
  EXPECT_THROW(caption.Assign(m.Bar().BarPicture()), EConvertError);
  EXPECT_EQ(caption.Caption(), u"x");
  // A back picture takes a plain picture and the other way round.
  m.Bar().BarPicture().SetOffsetY(9);
  m.Bar().BarBackPicture().Assign(m.Bar().BarPicture());
  EXPECT_EQ(m.Bar().BarBackPicture().OffsetY(), 9);
}

// The first lines put the cache into a filled state, with a 32 by 300 image, a known height and
// the drawn mark set. Hiding the bar must undo all of it, so that a later popup measures and draws
// afresh.
TEST(BarSettings, HidingTheBarDropsTheCachedImage) {
  TBcBarPopupMenu m;
  TBcBarProtected& bp = m.GetBarProtected();
  bp.GetBarDoubleBuffer().SetSize(32, 300);
  bp.SetUpdatePopupHeight(false);
  bp.SetPopupHeight(300);
  bp.SetDrawn(true);
  m.Bar().SetVisible(false);
  EXPECT_FALSE(m.Bar().Visible());
  EXPECT_FALSE(bp.HasBarDoubleBuffer());
  EXPECT_EQ(bp.PopupHeight(), 0);
  EXPECT_TRUE(bp.UpdatePopupHeight());
  EXPECT_FALSE(bp.Drawn());
  // Showing it keeps the state as it is.
  bp.SetDrawn(true);
  m.Bar().SetVisible(true);
  EXPECT_TRUE(bp.Drawn());
}

TEST(BarSettings, PicturePositionInTheBar) {
  TBcBarPopupMenu m;
  // No menu window is opened here, so the height is set by hand; vertical alignment is worked out
  // from it.
  m.GetBarProtected().SetPopupHeight(300);
  m.Bar().SetWidth(32);
  TBcBarPicture& p = m.Bar().BarPicture();
  TBitmap pic(10, 40);
  p.SetPicture(&pic);
  // The bar is 32 by 300 and the picture 10 by 40, so right is 32 - 10 = 22, bottom is 300 - 40 =
  // 260, and the centre is 11 and 130. Offsets are added to that: bottom centre with 1 and -5
  // gives 12 and 255.
  struct Case {
    TVertAlignment v;
    THorzAlignment h;
    int ox, oy;
    TPoint expect;
  } cases[] = {
      {TVertAlignment::vaTop, THorzAlignment::haLeft, 2, 3, {2, 3}},
      {TVertAlignment::vaBottom, THorzAlignment::haRight, 0, 0, {22, 260}},
      {TVertAlignment::vaBottom, THorzAlignment::haCenter, 1, -5, {12, 255}},
      {TVertAlignment::vaMiddle, THorzAlignment::haCenter, 0, 0, {11, 130}},
      {TVertAlignment::vaMiddle, THorzAlignment::haRight, -2, 4, {20, 134}},
      // Offsets are taken as given; a place beyond int is int's end on that side.
      {TVertAlignment::vaBottom, THorzAlignment::haRight, INT_MAX, INT_MAX, {INT_MAX, INT_MAX}},
      {TVertAlignment::vaMiddle, THorzAlignment::haCenter, INT_MAX, INT_MIN, {INT_MAX, INT_MIN + 130}},
      {TVertAlignment::vaTop, THorzAlignment::haLeft, INT_MIN, INT_MAX, {INT_MIN, INT_MAX}},
      {TVertAlignment::vaBottom, THorzAlignment::haRight, INT_MIN, INT_MIN, {INT_MIN + 22, INT_MIN + 260}},
  };
  for (const auto& c : cases) {
    p.SetVertAlignment(c.v);
    p.SetHorzAlignment(c.h);
    p.SetOffsetX(c.ox);
    p.SetOffsetY(c.oy);
    EXPECT_EQ(p.CalcPicturePosition(), c.expect) << int(c.v) << "," << int(c.h) << " " << c.ox << "," << c.oy;
  }
  // A picture larger than the bar, far to the left and top: below int, int's start.
  TBitmap large(50, 400);
  p.SetPicture(&large);
  p.SetOffsetX(INT_MIN);
  p.SetOffsetY(INT_MIN);
  p.SetHorzAlignment(THorzAlignment::haCenter);
  p.SetVertAlignment(TVertAlignment::vaBottom);
  EXPECT_EQ(p.CalcPicturePosition(), (TPoint{INT_MIN, INT_MIN}));
  // The other two alignments also start below zero, at -18 and -50, and must end at the same
  // limit.
  p.SetHorzAlignment(THorzAlignment::haRight);
  p.SetVertAlignment(TVertAlignment::vaMiddle);
  EXPECT_EQ(p.CalcPicturePosition(), (TPoint{INT_MIN, INT_MIN}));
}

TEST(BarSettings, RotatedCaptionFontDescription) {
  TBcBarPopupMenu m;
  const TFont& f = m.Bar().BarCaption().Font();
  // The angle is in tenths of a degree, so 900 is a quarter turn. Weight 700 and the italic flag
  // come from the caption's default bold italic font, and the height is passed on unchanged.
  TLogFontDesc up = RotatedFontDesc(f, 900);
  EXPECT_EQ(up.Height, f.Height());
  EXPECT_EQ(up.Escapement, 900);
  EXPECT_EQ(up.Weight, 700);
  EXPECT_TRUE(up.Italic);
  EXPECT_FALSE(up.Underline);
  EXPECT_EQ(up.FaceName, u"Tahoma");
  TFont plain;
  // A font without bold gives the normal weight of 400, and a negative angle is accepted for text
  // running the other way.
  EXPECT_EQ(RotatedFontDesc(plain, -900).Weight, 400);
}

}  // namespace
}  // namespace vr
