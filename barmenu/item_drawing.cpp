/*
 * Measures and paints owner-drawn menu items, separators and the side bar beside them.
 * DrawBarMenuItem takes the item's rectangle from PlanItemDraw, passes it through DrawItemContent
 * to DrawSeparator or ItemPainter, then adds the bar. The canvas font and brush are shared state:
 * DrawItemContent sets their colours for an item and the later steps rely on them. The bar is
 * painted whole into a buffer reached through the menu, and while that is marked as drawn, items
 * copy only their own strip of it.
 */
#include "barmenu/item_drawing.hpp"

#include <algorithm>
#include <cstdint>

namespace vr {

std::u16string SeparatorText(const TMenuItem& item) { return item.Enabled() ? item.Hint() : std::u16string(); }

std::u16string ShortCutTextEx(TShortCut sc) {
  // ShortCutToText already puts "Win+" in front for bit $200.
  return ShortCutToText(sc);
}

// Replaces " #13 " with a line break, spaces included: "a #13 b" becomes "a", CR LF, "b". A "#13"
// without both spaces stays as it is. Near the end substr returns fewer characters, which cannot
// match.
std::u16string ReplaceLineBreakMarks(std::u16string_view text) {
  std::u16string out;
  const std::u16string_view mark = u" #13 ";
  size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, mark.size()) == mark) {
      out += u"\r\n";
      i += mark.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

namespace {

bool HasLineBreakMark(std::u16string_view s) { return s.find(u"#13") != std::u16string_view::npos; }

TRect Offset(TRect r, int dx, int dy) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

}  // namespace

// Leaves the canvas with this font and no style; DrawAlignedText relies on that to draw in the
// font it measured. The colour is untouched. A maxWidth of 0 turns wrapping off.
TSize TextExtentOf(TCanvas& canvas, std::u16string_view text, int maxWidth) {
  canvas.Font.SetName(u"Segoe UI");
  canvas.Font.SetSize(9);
  canvas.Font.SetStyle(0);
  TRect r{0, 0, maxWidth, 0};
  uint32_t flags = kTfCalcRect | kTfExpandTabs | (maxWidth != 0 ? kTfWordBreak : 0);
  canvas.DrawText(text, r, flags);
  return TSize{RectWidth(r), RectHeight(r)};
}

// For horz and vert, 0 is the left or top, 1 the centre and other values the far side; textAlign
// places the lines inside the resulting box. A 40 pixel text centred in 0..100 gets 30..70.
// Returns the box, cut to rect.
TRect DrawAlignedText(TCanvas& canvas, std::u16string_view text, const TRect& rect, int horz, int vert, int textAlign,
                      bool wordWrap) {
  TSize sz = TextExtentOf(canvas, text, 0);
  // Too wide: the width is fixed to the rectangle and the text measured again, because wrapping
  // makes it taller.
  if (wordWrap && sz.cx > RectWidth(rect)) {
    sz.cx = RectWidth(rect);
    sz.cy = TextExtentOf(canvas, text, sz.cx).cy;
  }
  TRect box;
  box.Left = horz == 0 ? rect.Left : horz == 1 ? rect.Left + (RectWidth(rect) - sz.cx) / 2 : rect.Right - sz.cx;
  box.Top = vert == 0 ? rect.Top : vert == 1 ? rect.Top + (RectHeight(rect) - sz.cy) / 2 : rect.Bottom - sz.cy;
  box.Right = box.Left + sz.cx;
  box.Bottom = box.Top + sz.cy;
  box.Left = std::max(box.Left, rect.Left);
  box.Top = std::max(box.Top, rect.Top);
  box.Right = std::min(box.Right, rect.Right);
  box.Bottom = std::min(box.Bottom, rect.Bottom);
  uint32_t align = textAlign == 1 ? kTfCenter : textAlign == 2 ? kTfRight : kTfLeft;
  TRect draw = box;
  canvas.DrawText(text, draw, align | kTfExpandTabs | kTfWordBreak);
  return box;
}

// ---------------------------------------------------------------------------------
// Measuring

void MeasureBarMenuItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                        bool barVisible) {
  // width and height arrive with values: with the system font this code only adds to them, and for
  // a separator it leaves width alone.
  const bool top = IsMenuBarItem(item);
  const bool xp = menu.GetActualMenuStyle() == TBcMenuStyle::msWindowsXP;
  if (item.IsLine()) {
    height = SeparatorItemHeight(!SeparatorText(item).empty(), xp);
  } else {
    if (!menu.GetUseSystemFont()) {
      canvas.Font = menu.GetMenuFont();
      std::u16string text = item.DisplayCaption();
      if (item.ShortCut() != 0) text += ShortCutTextEx(item.ShortCut());
      TRect r{0, 0, 0, 0};
      int th = canvas.DrawText(text, r, kTfCalcRect | kTfSingleLine);
      // Text 13 pixels high gives 19, and a tiny font still gets 16. Outside the menu bar, the XP
      // look then rounds 19 up to 20.
      height = std::max(th + 6, 16);
      width = RectWidth(r);
    }
    if (!top) {
      if (!menu.GetUseSystemFont()) width += 18;
      if (item.ShortCut() & scWin) width += canvas.TextExtent(u"Win+").cx;
      if (!menu.GetMenu().Images() && !item.HasBitmap()) width += 23;
      if (xp) {
        if (height % 2 != 0) ++height;
        width += 2;
      }
    }
  }
  MeasureItemHooks(menu, item, canvas, width, height, barVisible);
}

// ---------------------------------------------------------------------------------
// Drawing

namespace {

struct ItemPainter {
  IBarMenusIntf& menu;
  TMenuItem& item;
  TCanvas& canvas;
  TOwnerDrawState state;
  bool top;
  bool xp;

  void DrawItemText(std::u16string text, TRect& r, bool selected, uint32_t flags) {
    if (menu.GetMenu().RightToLeft()) flags |= kTfRight | kTfRtlReading;
    // An empty caption or a lone prefix mark would measure as nothing, so a space is added to give
    // r a line's height.
    if ((flags & kTfCalcRect) && (text.empty() || text == u"&")) text += u" ";
    canvas.BrushClear = true;
    if (item.Default()) canvas.Font.SetStyle(canvas.Font.Style() | TFontStyle::fsBold);
    const bool lines = HasLineBreakMark(text);
    auto draw = [&](TRect& rr) {
      if (lines) {
        DrawAlignedText(canvas, ReplaceLineBreakMarks(text), rr, 0, 1, 0, true);
      } else {
        canvas.DrawText(text, rr, flags);
      }
    };
    if (!item.Enabled()) {
      // Disabled text looks engraved: a light copy one pixel right and down goes first, and the
      // dark text is drawn over it. Selected items and measuring passes skip the copy.
      if (!selected && !(flags & kTfCalcRect)) {
        TRect shifted = Offset(r, 1, 1);
        canvas.Font.SetColor(clBtnHighlight);
        draw(shifted);
      }
      // Compared as resolved RGB, because the two constants differ even when the scheme gives both
      // one colour. Shadow text would then vanish on the highlight, so the light colour is used.
      bool same = canvas.RGBOf(clHighlight) == canvas.RGBOf(clBtnShadow);
      canvas.Font.SetColor(selected && same ? clBtnHighlight : clBtnShadow);
    }
    draw(r);
  }

  void DrawCheckGlyph(const TRect& g) {
    const bool radio = item.RadioItem();
    TBitmap bmp = radio ? RadioItemBitmap() : canvas.CheckMarkBitmap();
    TColor keep = canvas.Font.Color();
    canvas.Font.SetColor(clBtnText);
    int x = (g.Left + g.Right - bmp.Width()) / 2;
    int y = (g.Top + g.Bottom - bmp.Height()) / 2;
    if (!radio && xp) x += 1;
    if (!xp) {
      x += 1;
      y += 1;
    }
    canvas.Draw(x, y, bmp);
    canvas.Font.SetColor(keep);
  }

  // Paints the glyph column, the selection, the menu bar effects, the caption and the shortcut, in
  // that order. r shrinks from the left as parts are placed and ends as the caption's area; g is
  // the glyph box, and its right edge decides where the caption starts.
  void Body(TRect r) {
    const bool selected = (state & odSelected) != 0;
    const bool hot = (state & odHotLight) != 0;
    const bool checked = item.Checked();
    const auto& os = BarMenusOs();
    TImageList* il = menu.GetMenu().Images();
    if (!selected) canvas.FillRect(r);
    TRect g{r.Left + 1, r.Top + 1, r.Left + 1, r.Top + 1};
    const int idx = item.ImageIndex();
    // A checked item without its own bitmap counts as having an image even when its index is out
    // of range; the check mark then goes into the image's box.
    const bool drawImage = il && ((idx >= 0 && idx < il->Count()) || (checked && !item.HasBitmap()));
    const bool glyph = drawImage || item.HasBitmap();
    if (!glyph) {
      // Without a glyph the box still reserves a column: the image size with an image list, 8
      // pixels without one, and no width on the menu bar.
      if (!il || top) {
        g.Left += 1;
        g.Right = g.Left;
        g.Bottom = g.Top;
        if (!top) {
          g.Right += 8;
          g.Bottom = r.Bottom - 2 - (xp ? 0 : 1);
        }
      } else {
        g.Right = g.Left + il->Width();
        g.Bottom = g.Top + il->Height();
      }
    } else {
      int gw = drawImage ? il->Width() : 16, gh = drawImage ? il->Height() : 16;
      g.Right = g.Left + gw;
      g.Bottom = g.Top + gh;
      // Centres vertically, less the pixel g already starts below r: height 20 and a 16 pixel
      // glyph give 2 - 1 = 1, leaving 2 pixels above and below.
      int dy = (RectHeight(r) - gh) / 2 - 1;
      g = Offset(g, 0, dy);
      if (xp) {
        TRect s = r;
        s.Right = g.Right + 5;
        if (checked) {
          TColor keep = canvas.BrushColor;
          canvas.BrushColor = clHighlight;
          if (selected) canvas.FillRect(s);
          g = Offset(g, 1, 0);
          if (selected) {
            canvas.BrushColor = clMenu;
            canvas.FillRect(g);
          } else {
            canvas.FrameRect(TRect{g.Left - 1, g.Top - 1, g.Right + 1, g.Bottom + 1});
          }
          canvas.BrushColor = keep;
        } else {
          canvas.FillRect(s);
          g = Offset(g, 1, 0);
        }
      } else if (checked) {
        // The box grows right and down for the fill, then its left and top move in, so a checked
        // glyph sits a pixel lower and further right. A box at 1..17 is filled as 1..18 and the
        // glyph goes to 2..18.
        g.Right += 1;
        g.Bottom += 1;
        TColor keep = canvas.BrushColor;
        if (selected) {
          canvas.BrushColor = clBtnFace;
          canvas.FillRect(g);
        } else {
          TColor a = canvas.RGBOf(clBtnFace), b = canvas.RGBOf(clBtnHighlight);
          for (int y = g.Top; y < g.Bottom; ++y)
            for (int x = g.Left; x < g.Right; ++x) canvas.SetPixel(x, y, ((x + y) & 1) ? b : a);
        }
        canvas.BrushColor = keep;
        g.Left += 1;
        g.Top += 1;
      }
      if (drawImage) {
        if (idx < 0 || idx >= il->Count()) {
          DrawCheckGlyph(g);
        } else {
          // A copy, because greying writes into the pixels and the list's image must stay
          // unchanged.
          TBitmap img = il->Image(idx);
          if (!item.Enabled()) {
            // Greyed: every shown pixel in the shadow colour.
            TColor sh = canvas.RGBOf(clBtnShadow);
            for (int y = 0; y < img.Height(); ++y)
              for (int x = 0; x < img.Width(); ++x)
                if (img.PixelShows(x, y)) img.SetPixelColor(x, y, sh), img.SetHasAlpha(false);
          }
          canvas.Draw(g.Left, g.Top, img);
        }
      } else {
        const TBitmap& bmp = item.Bitmap();
        if (bmp.Width() < RectWidth(g) || bmp.Height() < RectHeight(g)) {
          canvas.Draw(g.Left + (RectWidth(g) - bmp.Width()) / 2 + 1, g.Top + (RectHeight(g) - bmp.Height()) / 2 + 1,
                      bmp);
        } else {
          canvas.StretchDraw(g, bmp);
        }
      }
      if (checked) {
        g.Right -= 1;
        g.Bottom -= 1;
      }
    }
    g.Left -= 1;
    g.Top -= 1;
    g.Right += 2;
    g.Bottom += 2;
    if (!xp && glyph && (checked || selected))
      canvas.DrawEdge(g, checked ? kBdrSunkenOuter : kBdrRaisedInner, kBfRect);
    if (selected) {
      if (xp) {
        TRect s = r;
        if (glyph) {
          r.Left = g.Right + 1;
          s.Left = g.Right - 1;
        }
        canvas.BrushColor = clHighlight;
        canvas.FillRect(s);
      } else {
        if (glyph) r.Left = g.Right + 1;
        // Menu bar items keep the current brush here on these systems, because their selection
        // shows as a sunken edge below.
        if (!(os.IsWin98Plus && top)) canvas.BrushColor = clHighlight;
        canvas.FillRect(r);
      }
    }
    // Reached only without an image list, since with one a checked item already has a glyph. It
    // must follow the selection fill, which would cover it.
    if (!glyph && !top && checked) DrawCheckGlyph(g);
    if (top) {
      if (xp) {
        if (selected || hot) canvas.BrushColor = clHighlight;
        canvas.FillRect(r);
      } else if (os.IsWin98Plus) {
        if (selected) canvas.DrawEdge(r, kBdrSunkenOuter, kBfRect);
        else if (hot) canvas.DrawEdge(r, kBdrRaisedInner, kBfRect);
        // Unselected items sit one pixel higher, so selecting one makes it appear to sink.
        if (!selected) r = Offset(r, 0, -1);
      }
    }
    if (!selected || !glyph) r.Left = g.Right + 1;
    r.Left += (!top && xp) ? 4 : 2;
    r.Right -= 1;
    TPopupAlignment al = TPopupAlignment::paLeft;
    if (auto* pm = dynamic_cast<TPopupMenu*>(&menu.GetMenu())) al = pm->Alignment();
    uint32_t flags = (al == TPopupAlignment::paRight ? kTfRight : al == TPopupAlignment::paCenter ? kTfCenter : kTfLeft) |
                     kTfExpandTabs | kTfSingleLine;
    if (os.IsWin2K && (state & odNoAccel)) flags |= kTfHidePrefix;
    // Keeps the full caption area, because the measuring pass can overwrite r; centring and the
    // shortcut's right edge need it.
    const TRect s = r;
    if (state & odDefault) canvas.Font.SetStyle(canvas.Font.Style() | TFontStyle::fsBold);
    const std::u16string caption = item.DisplayCaption();
    DrawItemText(caption, r, selected, flags | kTfCalcRect | kTfNoClip);
    r = Offset(r, 0, (RectHeight(s) - RectHeight(r)) / 2);
    if (top) {
      if (xp) {
        if ((selected || hot) && !(state & odInactive)) canvas.Font.SetColor(clHighlightText);
        r.Top -= 1;
      } else if (os.IsWin98Plus && selected) {
        r = Offset(r, 1, 0);
      }
    }
    DrawItemText(caption, r, selected, flags);
    // The shortcut reuses the caption's vertical place and runs from its end to 10 pixels before
    // the edge. The centre bit is cleared because right alignment replaces it.
    if (item.ShortCut() != 0 && !top) {
      r.Left = r.Right;
      r.Right = s.Right - 10;
      DrawItemText(ShortCutTextEx(item.ShortCut()), r, selected, (flags & ~(kTfCenter | kTfLeft)) | kTfRight);
    }
  }
};

}  // namespace

// Draws a bare line when text is empty, a gradient row with text for ssCaption, or otherwise a
// line broken around the text. t0 keeps the row before r is moved down to the line, so the text is
// placed by the full height.
void DrawSeparator(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const std::u16string& text, TRect r) {
  (void)item;
  TBcSeparators& sep = menu.GetSeparators();
  if (sep.SeparatorStyle() == TSeparatorStyle::ssShortLine) {
    // The 10 pixels are the strip DrawItemContent fills beside other items in this style. The line
    // therefore starts 12 pixels in and ends 2 before the strip's far edge, 2 inside the widened
    // row less 10 more.
    r.Right += 10;
    r.Left += 12;
    r.Right -= 12;
  }
  const TRect t0 = r;
  const int fw = sep.FadeWidth();
  auto edge = [&](TRect e) {
    if (sep.FlatLines()) canvas.DrawEdge(Offset(e, 0, 1), kBdrRaisedOuter, kBfFlat | kBfTop);
    else canvas.DrawEdge(e, kEdgeEtched, kBfTop);
  };
  if (text.empty()) {
    r.Top += 5;
    if (sep.Fade()) {
      // The highlight goes on the lower row and the fade colour one pixel above it, for an etched
      // look; flat lines have the upper one only.
      if (!sep.FlatLines()) FadeLine(canvas, r, r, clBtnHighlight, fw, false);
      r = Offset(r, 0, -1);
      FadeLine(canvas, r, r, sep.FadeColor(), fw, false);
    } else if (sep.FlatLines()) {
      canvas.DrawEdge(r, kBdrRaisedOuter, kBfFlat | kBfTop);
    } else {
      canvas.DrawEdge(r, kEdgeEtched, kBfTop);
    }
    return;
  }
  const std::u16string t = u" " + text + u" ";
  if (sep.SeparatorStyle() == TSeparatorStyle::ssCaption) {
    uint32_t flags = kTfNoPrefix | kTfSingleLine | kTfVCenter;
    if (sep.Alignment() == TAlignment::taRightJustify) flags |= kTfRight;
    if (sep.Alignment() == TAlignment::taCenter) flags |= kTfCenter;
    if (!sep.UseSystemFont()) canvas.Font = sep.Font();
    canvas.BrushColor = sep.GradientStart();
    FillGradient(canvas, r, sep.GradientStart(), sep.GradientEnd(), sep.GradientStyle());
    canvas.BrushClear = true;
    canvas.DrawText(t, r, flags);
    return;
  }
  TRect tr = t0;
  tr.Bottom -= 1;
  const uint32_t flags = kTfNoPrefix | kTfSingleLine | kTfVCenter | kTfCenter;
  canvas.DrawText(t, tr, flags | kTfCalcRect);
  const int tw = RectWidth(tr);
  if (sep.Alignment() == TAlignment::taRightJustify) {
    tr.Left = t0.Right - tw;
    tr.Right = t0.Right;
  } else if (sep.Alignment() == TAlignment::taCenter) {
    // Left alignment needs no shift, since measuring kept the left edge. A 101 pixel row with 40
    // pixel text shifts by 30.5 - 0.5 = 30.
    tr = Offset(tr, RoundHalfEven((RectWidth(t0) - tw) / 2.0 - 0.5), 0);
  }
  r.Top += 6;
  if (sep.Fade()) {
    r = Offset(r, 0, 1);
    FadeLine(canvas, tr, r, sep.FadeColor(), fw, true);
    if (!sep.FlatLines()) {
      r = Offset(r, 0, 1);
      FadeLine(canvas, tr, r, clBtnHighlight, fw, true);
    }
  } else {
    const int right = r.Right;
    r.Right = tr.Left;
    edge(r);
    r.Right = right;
    r.Left = tr.Right;
    edge(r);
  }
  canvas.BrushClear = true;
  canvas.DrawText(t, tr, flags);
}

void DrawItemContent(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, TRect r, TOwnerDrawState state) {
  if (item.IsLine()) {
    DrawSeparator(menu, item, canvas, SeparatorText(item), r);
    return;
  }
  ItemPainter p{menu, item, canvas, state, IsMenuBarItem(item),
                menu.GetActualMenuStyle() == TBcMenuStyle::msWindowsXP};
  const auto& os = BarMenusOs();
  if (menu.GetSeparators().SeparatorStyle() == TSeparatorStyle::ssShortLine && !p.top)
    canvas.FillRect(TRect{r.Right, r.Top, r.Right + 10, r.Bottom});
  // A selected menu bar item is left out on newer systems, where Body shows its selection itself.
  if ((state & odSelected) && (!p.top || !os.IsWin98Plus)) {
    canvas.BrushColor = clHighlight;
    canvas.Font.SetColor(clHighlightText);
  } else {
    canvas.Font.SetColor((os.IsWin98Plus && (state & odInactive)) ? clGrayText : clMenuText);
    canvas.BrushColor = (p.top && os.IsWinXP) ? clBtnFace : clMenu;
  }
  p.Body(r);
}

// ops may be null, which leaves the window handle at 0 and skips the window effects. The bar gets
// the full rect, not the planned item rectangle, because it finds its own place in the row.
void DrawBarMenuItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect, TOwnerDrawState state,
                     bool barVisible, IMenuWindowOps* ops) {
  const uint64_t window = ops ? ops->WindowOf(canvas) : 0;
  menu.SetMenuWindowHandle(window);
  if (ops) ops->ApplyTranslucency(menu, window);
  if (!menu.GetUseSystemFont()) canvas.Font = menu.GetMenuFont();
  TItemDrawPlan plan = PlanItemDraw(menu, item, canvas, rect, state, barVisible);
  if (plan.DefaultDraw) DrawItemContent(menu, item, canvas, plan.ItemRect, state);
  if (plan.BarShown) PaintSideBar(menu, canvas, rect, window, ops);
  if (ops) ops->ApplyFlatFrame(menu, window);
}

// ---------------------------------------------------------------------------------
// Side bar

void PaintBarImage(IBarMenusIntf& menu, TBitmap& buf, const TBarParts& parts, const ISystemColors* sys) {
  // Parts are painted from the back forward, so the order of the blocks decides what covers what:
  // gradient, back picture, border, picture.
  TBcBar& bar = menu.GetBar();
  const TRect b{0, 0, buf.Width(), buf.Height()};
  TBcBarBackPicture& back = bar.BarBackPicture();
  const bool backPicture = back.HasPictureObject() && !back.Picture().Empty();
  if (parts.Contains(TBarPart::bpGradient)) {
    bool covered = !back.Transparent() &&
                   (back.DrawStyle() == TDrawStyle::dsTile || back.DrawStyle() == TDrawStyle::dsStretch) && backPicture;
    if (!covered) FillGradient(buf, b, bar.GradientStart(), bar.GradientEnd(), bar.GradientStyle(), sys);
  }
  if (parts.Contains(TBarPart::bpBackPicture)) {
    if (backPicture) {
      const TBitmap& p = back.Picture();
      switch (back.DrawStyle()) {
        case TDrawStyle::dsNormal: {
          TPoint pt = back.CalcPicturePosition();
          DrawBitmapInto(buf, pt.X, pt.Y, p);
          break;
        }
        case TDrawStyle::dsTile: {
          // A zero width or height would keep the loops below from ever advancing.
          if (p.Width() > 0 && p.Height() > 0) {
            int sx = TileStart(back.OffsetX(), b.Right, p.Width(), int(back.HorzAlignment()));
            int sy = TileStart(back.OffsetY(), b.Bottom, p.Height(), int(back.VertAlignment()));
            for (int y = sy; y <= b.Bottom; y += p.Height())
              for (int x = sx; x <= b.Right; x += p.Width()) DrawBitmapInto(buf, x, y, p);
          }
          break;
        }
        case TDrawStyle::dsStretch:
          StretchBitmapInto(buf, b, p);
          break;
      }
    }
    if (bar.Border() != clNone) FrameRectInto(buf, b, ColorToRGB(bar.Border(), sys));
  }
  if (parts.Contains(TBarPart::bpPicture)) {
    TBcBarPicture& pic = bar.BarPicture();
    if (pic.HasPictureObject() && !pic.Picture().Empty()) {
      TPoint pt = pic.CalcPicturePosition();
      DrawBitmapInto(buf, pt.X, pt.Y, pic.Picture());
    }
  }
}

// Expects PopupHeight to be settled, which PaintSideBar sees to first. The angle is in tenths of a
// degree, so 900 is a quarter turn.
void PaintBarCaption(IBarMenusIntf& menu, TCanvas& bc) {
  TBcBar& bar = menu.GetBar();
  TBcBarCaption& c = bar.BarCaption();
  const int ph = menu.GetBarProtected().PopupHeight();
  bc.Font = c.Font();
  TLogFontDesc fd = RotatedFontDesc(c.Font(), c.Direction() == TDirection::dDownToUp ? 900 : -900);
  TSize ext = bc.TextExtentIn(c.Caption(), fd);
  const TRect clip{0, 0, bar.Width(), ph + 1};
  TPoint p = CaptionPosition(bar.Width(), ph, ext.cx, ext.cy, c, bar.BarPicture());
  const int64_t d = c.Depth();  // any depth of int: the places in 64 bits
  // Depth 1 with text at (5, 100) puts the highlight at (4, 101) and the shadow at (6, 99); the
  // text comes last to lie on top of both.
  if (c.HighlightColor() != clNone)
    bc.TextOutClipped(ClampToInt(p.X - d), ClampToInt(p.Y + d), c.Caption(), clip, fd, c.HighlightColor());
  if (c.ShadowColor() != clNone)
    bc.TextOutClipped(ClampToInt(p.X + d), ClampToInt(p.Y - d), c.Caption(), clip, fd, c.ShadowColor());
  bc.TextOutClipped(p.X, p.Y, c.Caption(), clip, fd, c.Font().Color());
}

// Paints the bar once into the buffer, then serves further items from it. Order matters: the
// height is settled, the buffer fitted to it, and only then is Drawn tested.
void PaintSideBar(IBarMenusIntf& menu, TCanvas& canvas, const TRect& a, uint64_t window, IMenuWindowOps* ops) {
  TBcBarProtected& bp = menu.GetBarProtected();
  TBcBar& bar = menu.GetBar();
  if (bp.UpdatePopupHeight()) {
    int h = 0;
    if (ops && window && ops->ClientHeight(window, h)) bp.SetPopupHeight(h);
  }
  TBitmap& buf = bp.GetBarDoubleBuffer();
  if (bp.UpdatePopupHeight()) {
    const int ph = bp.PopupHeight();
    bp.SetUpdatePopupHeight(false);
    bp.SetPopupHeight(ph);
    if (buf.Height() != ph || buf.Width() != bar.Width()) {
      // A resized buffer no longer holds a complete bar, so it must be painted again.
      buf.SetSize(std::max(bar.Width(), 0), std::max(ph, 0));
      bp.SetDrawn(false);
    }
  }
  const int dx = bar.Side() == TSide::sRight ? RectWidth(a) - bar.Width() : 0;
  if (bp.Drawn()) {
    // Rows use the same coordinates as the buffer, so this item's strip is copied from its own
    // place; one with no width is skipped.
    TRect src{a.Left, a.Top, std::min(a.Right, buf.Width()), a.Bottom};
    if (src.Right > src.Left) canvas.CopyRect(Offset(src, dx, 0), buf, src);
    return;
  }
  const TRect b{0, 0, buf.Width(), buf.Height()};
  bool defaultDraw = true;
  if (const auto& ev = menu.GetOnBeforeDrawBar()) {
    // The canvas must be freed at the end of this block, because its pixels are sure to be in buf
    // only then and painting continues on buf.
    auto bc = canvas.CanvasOnBitmap(buf);
    ev(menu.GetMenu(), *bc, b, defaultDraw);
  }
  if (defaultDraw) {
    TBarParts parts{TBarPart::bpGradient};
    if (bar.BarPicture().Visible()) parts.Include(TBarPart::bpPicture);
    if (bar.BarBackPicture().Visible()) parts.Include(TBarPart::bpBackPicture);
    if (bar.BarCaption().Visible()) parts.Include(TBarPart::bpCaption);
    if (const auto& adv = menu.GetOnAdvancedBeforeDrawBar()) {
      auto bc = canvas.CanvasOnBitmap(buf);
      adv(menu.GetMenu(), *bc, b, parts);
    }
    PaintBarImage(menu, buf, parts, canvas.SystemColors);
    if (parts.Contains(TBarPart::bpCaption)) {
      auto bc = canvas.CanvasOnBitmap(buf);
      PaintBarCaption(menu, *bc);
    }
  }
  canvas.CopyRect(Offset(b, dx, 0), buf, b);
  if (const auto& ev = menu.GetOnAfterDrawBar()) {
    auto bc = canvas.CanvasOnBitmap(buf);
    ev(menu.GetMenu(), *bc, b);
  }
  bp.SetDrawn(true);
}

}  // namespace vr
