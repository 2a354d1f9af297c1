/*
 * Carries the menu model over to Win32 and brings the window system's answers back.
 * BuildMenuHandle copies the item tree into an HMENU whose entries hold pointers to their model
 * items; Win32MenuPlatform owns that handle, rebuilds it when the model is dirty and runs popups
 * with it. While a menu is open, the owner window passes measure and draw messages to
 * HandleMenuOwnerDraw, which finds the model item through the stored pointer and calls its
 * handlers. TextItemPainter is a plain painter that can be installed for bar menu items.
 */
#include "barmenu/win/menu_win.hpp"

#include <algorithm>
#include <string>

#include "barmenu/win/layered_windows_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::win {

// ---------------------------------------------------------------------------------
// Fonts, colours, canvas

LOGFONTW ToLogFont(const TLogFontDesc& d) {
  LOGFONTW lf{};
  lf.lfHeight = d.Height;
  lf.lfWidth = d.Width;
  lf.lfEscapement = d.Escapement;
  lf.lfOrientation = d.Orientation;
  lf.lfWeight = d.Weight;
  lf.lfItalic = d.Italic;
  lf.lfUnderline = d.Underline;
  lf.lfStrikeOut = d.StrikeOut;
  lf.lfCharSet = d.Charset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = d.Pitch == TFontPitch::fpFixed      ? FIXED_PITCH
                        : d.Pitch == TFontPitch::fpVariable ? VARIABLE_PITCH
                                                            : DEFAULT_PITCH;
  // The name is cut to 31 characters. copy writes no terminator, so the zero that ends the name
  // comes from the cleared structure.
  std::wstring face = W(d.FaceName).substr(0, LF_FACESIZE - 1);
  face.copy(lf.lfFaceName, face.size());
  return lf;
}

LOGFONTW ToLogFont(const TFont& font) { return ToLogFont(RotatedFontDesc(font, 0)); }

namespace {

struct MenuMetrics {
  TFont font;
  int itemHeight = 0;  // SM_CYMENUSIZE
};

// The system's menu font and item height, read again at most every half second: a menu asks
// for them at every item it measures and draws, and reading them is slow on some platforms
// (Wine computes SM_CYMENUSIZE anew, at about a tenth of a millisecond, at every call).
const MenuMetrics& CurrentMenuMetrics() {
  // Callers get a reference to this one object, whose contents change at the next refresh; copy
  // what has to last longer.
  static MenuMetrics cached;
  static DWORD readAt = 0;
  static bool have = false;
  const DWORD now = GetTickCount();
  // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x00000010 it is
  // 0x110, or 272 ms, and the cache still holds.
  if (have && now - readAt < 500) return cached;
  TFont f;
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  // If the call fails, the font keeps TFont's defaults and only gets the menu text colour below.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    f.SetName(U(ncm.lfMenuFont.lfFaceName));
    f.SetHeight(ncm.lfMenuFont.lfHeight);
    TFontStyles s = 0;
    if (ncm.lfMenuFont.lfWeight >= FW_BOLD) s = s | TFontStyle::fsBold;
    if (ncm.lfMenuFont.lfItalic) s = s | TFontStyle::fsItalic;
    f.SetStyle(s);
  }
  f.SetColor(clMenuText);
  cached.font = f;
  cached.itemHeight = GetSystemMetrics(SM_CYMENUSIZE);
  readAt = now;
  have = true;
  return cached;
}

}  // namespace

TFont SystemMenuFont() { return CurrentMenuMetrics().font; }

TColor Win32SystemColors::SysColor(int index) const { return TColor(GetSysColor(index) & 0xFFFFFF); }

COLORREF ToColorRef(TColor c) {
  Win32SystemColors sys;
  return COLORREF(ColorToRGB(c, &sys));
}

TSize GdiCanvas::TextExtent(std::u16string_view text) {
  UseFont(ToLogFont(Font));
  SIZE sz{};
  std::wstring w(text.begin(), text.end());
  GetTextExtentPoint32W(dc_, w.c_str(), int(w.size()), &sz);
  return TSize{int(sz.cx), int(sz.cy)};
}

// The bits are tested one by one because several can be set together: ODS_SELECTED with
// ODS_CHECKED gives odSelected and odChecked. Bits without a test here are dropped.
TOwnerDrawState OwnerDrawStateOf(UINT s) {
  TOwnerDrawState st = 0;
  if (s & ODS_SELECTED) st |= odSelected;
  if (s & ODS_GRAYED) st |= odGrayed;
  if (s & ODS_DISABLED) st |= odDisabled;
  if (s & ODS_CHECKED) st |= odChecked;
  if (s & ODS_FOCUS) st |= odFocused;
  if (s & ODS_DEFAULT) st |= odDefault;
  if (s & ODS_HOTLIGHT) st |= odHotLight;
  if (s & ODS_INACTIVE) st |= odInactive;
  if (s & ODS_NOACCEL) st |= odNoAccel;
  if (s & ODS_NOFOCUSRECT) st |= odNoFocusRect;
  return st;
}

// ---------------------------------------------------------------------------------
// Building the menu handle

namespace {

std::wstring ItemText(const TMenuItem& item) {
  std::u16string t = item.DisplayCaption();
  // The tab separates caption and shortcut, which lets the platform align shortcuts in a column of
  // their own.
  if (item.ShortCut() != 0) t += u"\t" + ShortCutToText(item.ShortCut());
  return W(t);
}

// Adds the shown children of parent to h and calls itself for submenus. pos counts inserted
// entries rather than model indexes: if the second of three items is hidden, the other two land at
// positions 0 and 1.
void FillMenu(HMENU h, TMenuItem& parent, bool ownerDraw) {
  UINT pos = 0;
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem& item = parent.Items(i);
    if (!item.IsShown()) continue;
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
    mi.wID = item.Command();
    // The entry holds a bare pointer, so the model item must live as long as this handle is in
    // use; HandleMenuOwnerDraw casts it back.
    mi.dwItemData = reinterpret_cast<ULONG_PTR>(&item);
    if (ownerDraw) mi.fType |= MFT_OWNERDRAW;
    if (item.IsLine()) mi.fType |= MFT_SEPARATOR;
    if (item.RadioItem()) mi.fType |= MFT_RADIOCHECK;
    if (item.Break() == TMenuBreak::mbBreak) mi.fType |= MFT_MENUBREAK;
    if (item.Break() == TMenuBreak::mbBarBreak) mi.fType |= MFT_MENUBARBREAK;
    if (item.Checked()) mi.fState |= MFS_CHECKED;
    if (!item.Enabled()) mi.fState |= MFS_DISABLED | MFS_GRAYED;
    if (item.Default()) mi.fState |= MFS_DEFAULT;
    // Declared outside the block below because dwTypeData points into it until InsertMenuItemW has
    // run.
    std::wstring text;
    if (!item.IsLine()) {
      text = ItemText(item);
      mi.fMask |= MIIM_STRING;
      mi.dwTypeData = text.data();
      mi.cch = UINT(text.size());
    }
    if (item.Count() > 0) {
      HMENU sub = CreatePopupMenu();
      FillMenu(sub, item, ownerDraw);
      mi.fMask |= MIIM_SUBMENU;
      // Once inserted, the submenu belongs to its parent, and DestroyMenu on the top handle frees
      // the whole tree.
      mi.hSubMenu = sub;
    }
    InsertMenuItemW(h, pos++, TRUE, &mi);
  }
}

}  // namespace

// RethinkItems comes first because it can change which items are shown, and the dirty mark is
// cleared once the handle matches the model. The caller owns the returned handle.
HMENU BuildMenuHandle(TMenu& menu) {
  menu.RethinkItems();
  HMENU h = menu.IsPopupMenu() ? CreatePopupMenu() : CreateMenu();
  FillMenu(h, menu.Items(), menu.OwnerDraw());
  menu.ClearDirty();
  return h;
}

// ---------------------------------------------------------------------------------
// Win32MenuPlatform

Win32MenuPlatform::~Win32MenuPlatform() {
  if (handle_) DestroyMenu(handle_);
}

void Win32MenuPlatform::RebuildMenu(TMenu& menu) {
  if (handle_) DestroyMenu(handle_);
  handle_ = BuildMenuHandle(menu);
  menu.SetWindowHandle(reinterpret_cast<uint64_t>(owner_));
}

void Win32MenuPlatform::Popup(TMenu& menu, int x, int y) {
  if (!handle_ || menu.Dirty()) RebuildMenu(menu);
  // TPM_RETURNCMD makes TrackPopupMenuEx return the chosen command, or 0 for none, instead of
  // sending WM_COMMAND to the owner.
  UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
  if (auto* p = dynamic_cast<TPopupMenu*>(&menu)) {
    if (p->Alignment() == TPopupAlignment::paRight) flags |= TPM_RIGHTALIGN;
    if (p->Alignment() == TPopupAlignment::paCenter) flags |= TPM_CENTERALIGN;
  }
  last_command_ = UINT(TrackPopupMenuEx(handle_, flags, x, y, owner_, nullptr));
  // An empty message after the menu closes is the customary way to make the owner's queue turn
  // over, so that a following popup does not vanish at once.
  PostMessageW(owner_, WM_NULL, 0, 0);
  if (last_command_ != 0)
    if (TMenuItem* item = menu.FindItem(uint16_t(last_command_))) item->Click();
}

TPoint Win32MenuPlatform::CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return TPoint{int(p.x), int(p.y)};
}

// The leading :: picks the Windows function; without it the method would find its own name. The
// bar belongs to the owner window, so the menu argument is not needed.
void Win32MenuPlatform::DrawMenuBar(TMenu&) { ::DrawMenuBar(owner_); }

// ---------------------------------------------------------------------------------
// Owner-draw messages

namespace {

// What the platform would measure for an item: its text in the menu font.
void PlatformMeasure(TMenuItem& item, HDC dc, int& width, int& height) {
  if (item.IsLine()) {
    width = 0;
    // Separators take half a normal item's height, with 19 giving 9.
    height = CurrentMenuMetrics().itemHeight / 2;
    return;
  }
  // The measuring context is our own: the menu font stays selected for the next item.
  SelectFontOnce(dc, CachedFont(ToLogFont(CurrentMenuMetrics().font)));
  std::wstring text = ItemText(item);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  // Room for the glyph column (the image list's width, else 16) and the margins around the
  // text, as the platform's menu items measure themselves.
  const TMenu* menu = item.GetParentMenu();
  const int glyph = menu && menu->Images() ? menu->Images()->Width() : 16;
  // Without an image list, a text 80 pixels wide gives 80 + 16 + 7 + 15 = 118.
  width = r.right - r.left + glyph + 7 + 15;
  height = std::max<int>(r.bottom - r.top + 4, CurrentMenuMetrics().itemHeight);
}

}  // namespace

// Returning false leaves result untouched and tells the caller that the message was not for a menu
// item with a model item behind it.
bool HandleMenuOwnerDraw(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!mis || mis->CtlType != ODT_MENU || !mis->itemData) return false;
    auto* item = reinterpret_cast<TMenuItem*>(mis->itemData);
    // A memory context measures text as the screen does, without a screen context per item.
    static HDC measureDc = CreateCompatibleDC(nullptr);
    HDC dc = measureDc;
    int w = 0, h = 0;
    PlatformMeasure(*item, dc, w, h);
    // The handler starts from the platform's size and may change it in place.
    if (item->OnMeasureItem) {
      GdiCanvas canvas(dc, false);
      canvas.Font = SystemMenuFont();
      item->OnMeasureItem.Fn_(*item, canvas, w, h);
    }
    // Negative sizes are raised to 0 first, since -1 as a UINT would ask for an enormous item.
    mis->itemWidth = UINT(std::max(w, 0));
    mis->itemHeight = UINT(std::max(h, 0));
    result = TRUE;
    return true;
  }
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!dis || dis->CtlType != ODT_MENU || !dis->itemData) return false;
    auto* item = reinterpret_cast<TMenuItem*>(dis->itemData);
    GdiCanvas canvas(dis->hDC);
    canvas.Font = SystemMenuFont();
    TRect r{int(dis->rcItem.left), int(dis->rcItem.top), int(dis->rcItem.right), int(dis->rcItem.bottom)};
    // Saving the context undoes whatever the handler selects or sets in it. The restore runs
    // before the canvas is destroyed at the end of this block.
    int saved = SaveDC(dis->hDC);
    // The advanced handler takes precedence, and just one of the two runs. The plain one learns
    // only whether the item is selected. With neither set nothing is drawn, yet the message still
    // counts as handled.
    if (item->OnAdvancedDrawItem) {
      item->OnAdvancedDrawItem.Fn_(*item, canvas, r, OwnerDrawStateOf(dis->itemState));
    } else if (item->OnDrawItem) {
      item->OnDrawItem.Fn_(*item, canvas, r, (dis->itemState & ODS_SELECTED) != 0);
    }
    RestoreDC(dis->hDC, saved);
    result = TRUE;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------
// TextItemPainter

void TextItemPainter::MeasureItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                                  bool barVisible) {
  // With the menu's own font the incoming size is replaced; separators and menus in the system
  // font keep the size they came with.
  if (!menu.GetUseSystemFont() && !item.IsLine()) {
    canvas.Font = menu.GetMenuFont();
    std::u16string text = U(ItemText(item));
    // A space stands in for an empty caption so that the height is still that of a line of text. A
    // text 60 by 15 gives 78 by 21, and one 8 pixels tall is raised from 14 to 16.
    TSize sz = canvas.TextExtent(text.empty() ? u" " : text);
    width = sz.cx + 18;
    height = std::max(sz.cy + 6, 16);
  }
  // The hooks run last and so receive the size worked out above.
  MeasureItemHooks(menu, item, canvas, width, height, barVisible);
}

void TextItemPainter::DrawItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect,
                               TOwnerDrawState state, bool barVisible) {
  HDC dc = reinterpret_cast<HDC>(canvas.Handle());
  HWND window = dc ? WindowFromDC(dc) : nullptr;
  menu.SetMenuWindowHandle(reinterpret_cast<uint64_t>(window));
  ApplyTranslucency(menu.GetMenu(), window, menu.GetOpacity());
  if (!menu.GetUseSystemFont()) canvas.Font = menu.GetMenuFont();
  // The plan decides whether the default drawing below happens, in which rectangle, and whether
  // the side bar is shown.
  TItemDrawPlan plan = PlanItemDraw(menu, item, canvas, rect, state, barVisible);
  if (dc && plan.DefaultDraw) {
    RECT r{plan.ItemRect.Left, plan.ItemRect.Top, plan.ItemRect.Right, plan.ItemRect.Bottom};
    bool selected = (state & odSelected) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (item.IsLine()) {
      RECT line = r;
      // Centres the two-pixel etched line: in an item 20 pixels tall it starts at row 9 and covers
      // rows 9 and 10.
      line.top += (r.bottom - r.top) / 2 - 1;
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    } else {
      if (item.Checked()) {
        // The mark gets a square at the left edge, as wide as the item is tall. It is drawn before
        // the item's font and colour are selected, so it uses those already in the context.
        RECT box{r.left, r.top, r.left + (r.bottom - r.top), r.bottom};
        std::wstring mark = item.RadioItem() ? L"\x25CF" : L"\x2713";
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, mark.c_str(), int(mark.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      LOGFONTW lf = ToLogFont(canvas.Font);
      if (state & odDefault) lf.lfWeight = FW_BOLD;
      HFONT font = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      // Grey is tested first, so a disabled item keeps its grey text even while selected.
      SetTextColor(dc, GetSysColor((state & (odGrayed | odDisabled)) ? COLOR_GRAYTEXT
                                   : selected                        ? COLOR_HIGHLIGHTTEXT
                                                                     : COLOR_MENUTEXT));
      RECT tr{r.left + 20, r.top, r.right - 8, r.bottom};
      UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | ((state & odNoAccel) ? DT_HIDEPREFIX : 0);
      std::wstring caption = W(item.DisplayCaption());
      DrawTextW(dc, caption.c_str(), int(caption.size()), &tr, flags | DT_LEFT);
      // The shortcut shares the caption's rectangle but is aligned right; items on the menu bar
      // itself show none.
      if (item.ShortCut() != 0 && !IsMenuBarItem(item)) {
        std::wstring sc = W(ShortCutToText(item.ShortCut()));
        DrawTextW(dc, sc.c_str(), int(sc.size()), &tr, flags | DT_RIGHT);
      }
      // The font must be out of the context before it is deleted, because GDI does not free a
      // selected one properly.
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
  if (dc && plan.BarShown) {
    // The side bar's place, in its start colour until the bar itself is painted.
    TBcBar& bar = menu.GetBar();
    RECT b{rect.Left, rect.Top, rect.Left + bar.Width(), rect.Bottom};
    // For an item from 0 to 200 and a bar 24 wide, the strip moves by 176 and covers 176 to 200.
    if (bar.Side() == TSide::sRight) OffsetRect(&b, (rect.Right - rect.Left) - bar.Width(), 0);
    HBRUSH brush = CreateSolidBrush(ToColorRef(bar.GradientStart()));
    FillRect(dc, &b, brush);
    DeleteObject(brush);
  }
  // The frame goes on after the item and the bar, so their fills cannot cover it.
  ApplyFlatFrame(menu, window);
}

namespace {
TextItemPainter g_text_painter;
}

void InstallTextItemPainter() { SetBarMenuItemPainter(&g_text_painter); }

}  // namespace vr::win
