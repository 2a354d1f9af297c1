/*
 * Runs owner-drawn popup and main menus by installing measuring and drawing handlers on their
 * items. Loading, menu changes and the end of an update batch lead to HookItems; the handlers then
 * call the installed painter or, with none, MeasureItemHooks and PlanItemDraw. Measuring reserves
 * width for the side bar and sums the popup height in TBcBarProtected, and drawing takes the same
 * widths off again. A draw module and its menus point at each other, so links are made and cut in
 * ReplaceDrawModule, and both destructors undo them.
 */
#include "barmenu/bar_menus.hpp"

#include <algorithm>
#include <type_traits>

namespace vr {

// ---------------------------------------------------------------------------------
// TBcBarProtected

TBcBarProtected::TBcBarProtected(TMenu* owner) : owner_(owner) { RequireOwner(owner, "TBcBarProtected"); }

// Raising the flag starts a new sum at 0; lowering it keeps the height summed so far.
void TBcBarProtected::SetUpdatePopupHeight(bool v) {
  update_popup_height_ = v;
  if (v) popup_height_ = 0;
}

TBitmap& TBcBarProtected::GetBarDoubleBuffer() {
  if (!buffer_) buffer_ = std::make_unique<TBitmap>();
  return *buffer_;
}

void TBcBarProtected::Flush() {
  buffer_.reset();
  SetUpdatePopupHeight(true);
}

// ---------------------------------------------------------------------------------
// Draw modules

void RegisterDrawModuleUser(TBcBarMenusDrawModule* module, IBarMenusIntf* menu, bool add) {
  if (!module) return;
  // A menu stands in the list at most once, so it is told once when the module goes. Adding it
  // again or removing an absent one changes nothing.
  auto& u = module->users_;
  auto it = std::find(u.begin(), u.end(), menu);
  if (add && it == u.end()) u.push_back(menu);
  if (!add && it != u.end()) u.erase(it);
}

TBcBarMenusDrawModule::~TBcBarMenusDrawModule() {
  drawing_menu_ = nullptr;
  // Every menu that holds the module forgets it (its removal notification).
  std::vector<IBarMenusIntf*> users = std::move(users_);
  // The loop walks a local list, so a menu that unregistered itself during the call would not
  // disturb it.
  for (IBarMenusIntf* m : users) m->DrawModuleRemoved(this);
}

// Reaches the menu in drawing_menu_, the one the module was attached to last. Assigning the same
// module again skips the detaching but still does the menu's flush.
void TBcBarMenusDrawModule::RedrawMenus() {
  if (IBarMenusIntf* intf = GetMenuIntf(drawing_menu_)) intf->SetDrawModule(this);
}

// With no event set, defaultDraw keeps the caller's value and the default drawing goes on;
// measuring works the same way.
void TBcCustomDrawModule::DrawMenuItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, TOwnerDrawState state,
                                       bool barVisible, bool& defaultDraw) {
  if (OnDrawMenuItem) OnDrawMenuItem(*this, item, canvas, rect, state, barVisible, defaultDraw);
}

void TBcCustomDrawModule::MeasureMenuItem(TMenuItem& item, TCanvas& canvas, int& width, int& height,
                                          bool barVisible, bool& defaultMeasure) {
  if (OnMeasureMenuItem) OnMeasureMenuItem(*this, item, canvas, width, height, barVisible, defaultMeasure);
}

namespace {
// Not owned: whoever installs a painter must keep it alive until another, or null, is set.
IBarMenuItemPainter* g_painter = nullptr;
TBarMenusOsFlags g_os = ComputeBarMenusOsFlags(true, 10, 0);
}  // namespace

void SetBarMenuItemPainter(IBarMenuItemPainter* painter) { g_painter = painter; }
IBarMenuItemPainter* BarMenuItemPainter() { return g_painter; }

// ---------------------------------------------------------------------------------
// TBcBarMenuImpl

template <class Base>
TBcBarMenuImpl<Base>::TBcBarMenuImpl()
    : bar_protected_(std::make_unique<TBcBarProtected>(this)),
      bar_(std::make_unique<TBcBar>(this)),
      separators_(std::make_unique<TBcSeparators>(this)),
      menu_font_(std::make_unique<TFont>()) {
  Base::SetOwnerDraw(true);
}

template <class Base>
TBcBarMenuImpl<Base>::~TBcBarMenuImpl() {
  // Detaching comes first, so that the module keeps no pointer to this menu in its user list or as
  // its drawing menu.
  ReplaceDrawModule(nullptr);
  // The explicit resets fix the order; left to the language, members are destroyed in reverse
  // order of declaration.
  bar_protected_.reset();
  bar_.reset();
  separators_.reset();
  menu_font_.reset();
}

template <class Base>
void TBcBarMenuImpl<Base>::ReplaceDrawModule(TBcBarMenusDrawModule* v) {
  if (draw_module_ && draw_module_ != v) {
    // Another menu may have taken the module since, so its drawing menu is cleared only if it is
    // still this one.
    if (draw_module_->DrawingMenu() == this) draw_module_->SetDrawingMenu(nullptr);
    RegisterDrawModuleUser(draw_module_, this, false);
  }
  draw_module_ = v;
  if (v) {
    v->SetDrawingMenu(this);
    RegisterDrawModuleUser(v, this, true);
  }
}

template <class Base>
void TBcBarMenuImpl<Base>::SetDrawModule(TBcBarMenusDrawModule* v) {
  ReplaceDrawModule(v);
}

template <class Base>
void TBcBarMenuImpl<Base>::DrawModuleRemoved(TBcBarMenusDrawModule* module) {
  // Clearing the pointer is enough: the module is in its destructor and has already given up its
  // user list.
  if (draw_module_ == module) draw_module_ = nullptr;
}

template <class Base>
void TBcBarMenuImpl<Base>::Loaded() {
  Base::Loaded();
  // Set again after the base has loaded, so owner drawing is on whatever the loaded settings said.
  Base::SetOwnerDraw(true);
  HookItems(nullptr, true, true);
}

// InstalledBy marks this menu's handlers, so an item whose drawing is already hooked is left
// alone. With keepOwnHandlers, an item that brings only its own OnDrawItem keeps it and still gets
// the menu's measuring. Children are visited even below a hooked item, which is how items added
// later are reached. The handlers capture this menu and must not run after it is gone.
template <class Base>
void TBcBarMenuImpl<Base>::HookItem(TMenuItem& item, bool recursive, bool keepOwnHandlers) {
  const void* me = Base::HandlerOwner();
  if (item.OnAdvancedDrawItem.InstalledBy != me) {
    if (!item.OnMeasureItem || !keepOwnHandlers) {
      item.OnMeasureItem.Fn_ = [this](TMenuItem& s, TCanvas& c, int& w, int& h) { ExpandItemWidth(s, c, w, h); };
      item.OnMeasureItem.InstalledBy = me;
    }
    if ((!item.OnDrawItem && !item.OnAdvancedDrawItem) || !keepOwnHandlers) {
      item.OnAdvancedDrawItem.Fn_ = [this](TMenuItem& s, TCanvas& c, TRect r, TOwnerDrawState st) {
        AdvancedDrawItem(s, c, r, st);
      };
      item.OnAdvancedDrawItem.InstalledBy = me;
    }
  }
  if (recursive)
    for (int i = 0; i < item.Count(); ++i) HookItem(item.Items(i), true, keepOwnHandlers);
}

// Does nothing while loading, since Loaded hooks all items afterwards. With no item given it
// starts at the root's children; the root itself gets no handlers.
template <class Base>
void TBcBarMenuImpl<Base>::HookItems(TMenuItem* item, bool recursive, bool keepOwnHandlers) {
  if (Base::Loading()) return;
  if (item) {
    HookItem(*item, recursive, keepOwnHandlers);
  } else {
    TMenuItem& root = Base::Items();
    for (int i = 0; i < root.Count(); ++i) HookItem(root.Items(i), recursive, keepOwnHandlers);
  }
}

template <class Base>
void TBcBarMenuImpl<Base>::ExpandItemWidth(TMenuItem& sender, TCanvas& canvas, int& width, int& height) {
  bool barVisible = ItemBarVisible(sender);
  if (IBarMenuItemPainter* p = BarMenuItemPainter()) {
    p->MeasureItem(*this, sender, canvas, width, height, barVisible);
  } else {
    MeasureItemHooks(*this, sender, canvas, width, height, barVisible);
  }
}

template <class Base>
void TBcBarMenuImpl<Base>::AdvancedDrawItem(TMenuItem& sender, TCanvas& canvas, TRect rect, TOwnerDrawState state) {
  bool barVisible = ItemBarVisible(sender);
  if (IBarMenuItemPainter* p = BarMenuItemPainter()) {
    p->DrawItem(*this, sender, canvas, rect, state, barVisible);
  } else {
    // The returned plan is not used here; the call is made for the draw module's turn.
    PlanItemDraw(*this, sender, canvas, rect, state, barVisible);
  }
}

template <class Base>
void TBcBarMenuImpl<Base>::MenuChanged(TMenuItem* sender, TMenuItem* source, bool rebuild) {
  // During an update batch hooking is left to EndUpdate, while the change is still passed to the
  // base. A change of the root is turned into null, so that its children are hooked.
  if (!menu_updating_) HookItems(source == &Base::Items() ? nullptr : source, true, true);
  Base::MenuChanged(sender, source, rebuild);
}

template <class Base>
void TBcBarMenuImpl<Base>::BeginUpdate() {
  menu_updating_ = true;
  ++update_ref_;
}

// Only the outermost call acts: with two BeginUpdate calls the count goes 2, 1, 0 and the items
// are hooked at 0. The flag drops after hooking, so changes reported meanwhile do not start
// another round. A call without a BeginUpdate leaves the count at 0 and just hooks the items.
template <class Base>
void TBcBarMenuImpl<Base>::EndUpdate() {
  if (update_ref_ > 0) --update_ref_;
  if (update_ref_ == 0) {
    HookItems(nullptr, true, true);
    menu_updating_ = false;
  }
}

template <class Base>
void TBcBarMenuImpl<Base>::FlushDoubleBuffer() {
  bar_protected_->Flush();
}

template <class Base>
TBcMenuStyle TBcBarMenuImpl<Base>::GetActualMenuStyle() {
  if (menu_style_ != TBcMenuStyle::msAuto) return menu_style_;
  return BarMenusOs().IsWinXP ? TBcMenuStyle::msWindowsXP : TBcMenuStyle::msStandard;
}

// flushBar restarts the height sum and marks the side bar as not drawn; either flag rebuilds the
// items. With both false, a main menu that has a window redraws its menu bar, and a popup menu
// does nothing.
template <class Base>
void TBcBarMenuImpl<Base>::RefreshMenu(bool flushBar, bool updateMenuItems) {
  if (flushBar) {
    bar_protected_->SetUpdatePopupHeight(true);
    bar_protected_->SetDrawn(false);
  }
  if (flushBar || updateMenuItems) {
    UpdateItems();
  } else if constexpr (std::is_same_v<Base, TMainMenu>) {
    if (Base::WindowHandle() != 0 && Base::Platform()) Base::Platform()->DrawMenuBar(*this);
  }
}

// The template bodies live in this source, so these two instantiations are what other sources link
// against; a new base class needs its own line here.
template class TBcBarMenuImpl<TPopupMenu>;
template class TBcBarMenuImpl<TMainMenu>;

// ---------------------------------------------------------------------------------
// The popup menu

void TBcCustomBarPopupMenu::Popup(int x, int y) {
  // Measuring adds to the sum, so it must restart for each showing: ten items of height 20 would
  // otherwise give 200 and then 400.
  bar_protected_->SetUpdatePopupHeight(true);
  TPopupMenu::Popup(x, y);
}

void TBcCustomBarPopupMenu::PopupAtCursor() {
  TPoint p = Platform() ? Platform()->CursorPos() : TPoint{};
  Popup(p);
}

bool TBcCustomBarPopupMenu::ItemBarVisible(const TMenuItem& item) {
  // The root item has no parent, so this holds for top-level items only; submenus have no side
  // bar.
  return bar_->Visible() && item.Parent() && !item.Parent()->Parent();
}

// Calls TPopupMenu directly and not the shared version, so the hooking is repeated here. Only a
// change in a top-level item restarts the height and the side bar, because submenus do not stand
// beside it.
void TBcCustomBarPopupMenu::MenuChanged(TMenuItem* sender, TMenuItem* source, bool rebuild) {
  if (!menu_updating_) HookItems(source == &Items() ? nullptr : source, true, true);
  if (source && source->Parent() && !source->Parent()->Parent()) {
    bar_protected_->SetUpdatePopupHeight(true);
    bar_protected_->SetDrawn(false);
  }
  TPopupMenu::MenuChanged(sender, source, rebuild);
}

void TBcCustomBarPopupMenu::SetDrawModule(TBcBarMenusDrawModule* v) {
  ReplaceDrawModule(v);
  FlushDoubleBuffer();
}

// ---------------------------------------------------------------------------------
// The main menu

TBcCustomBarMainMenu::TBcCustomBarMainMenu() {
  // A font change passes both flags as false, so it redraws the menu bar without rebuilding items.
  menu_font_->OnChange = [this](TFont&) { RefreshMenu(false, false); };
}

void TBcCustomBarMainMenu::RefreshMenu(bool flushBar, bool updateMenuItems) {
  TBcBarMenuImpl<TMainMenu>::RefreshMenu(flushBar, updateMenuItems);
}

bool TBcCustomBarMainMenu::ItemBarVisible(const TMenuItem& item) {
  if (!bar_->Visible()) return false;
  // The drop-down of the first visible menu-bar item.
  const TMenuItem& root = Items();
  // If the first item is hidden and the second visible, the side bar belongs to the second's
  // drop-down. Deeper submenus have another parent and get none.
  const TMenuItem* first = nullptr;
  for (int i = 0; i < root.Count() && !first; ++i)
    if (root.Items(i).Visible()) first = &root.Items(i);
  return first && item.Parent() == first;
}

void TBcCustomBarMainMenu::FlushDoubleBuffer() {
  bar_protected_->Flush();
  UpdateItems();
}

void TBcCustomBarMainMenu::RehideFirstItem() {
  // Hiding and showing the first top-level item makes the window system measure the bar again.
  if (Items().Count() > 0) {
    TMenuItem& first = Items().Items(0);
    bool v = first.Visible();
    first.SetVisible(!v);
    first.SetVisible(v);
  }
}

void TBcCustomBarMainMenu::SetDrawModule(TBcBarMenusDrawModule* v) {
  ReplaceDrawModule(v);
  HookItems(nullptr, true, true);
  RehideFirstItem();
  RefreshMenu(true, true);
}

// An unchanged style returns early and costs no refresh. Otherwise the first refresh redraws the
// menu bar, and the second resets the side bar state and rebuilds the items.
void TBcCustomBarMainMenu::SetMenuStyle(TBcMenuStyle v) {
  if (v == menu_style_) return;
  menu_style_ = v;
  RefreshMenu(false, false);
  RefreshMenu(true, true);
}

void TBcCustomBarMainMenu::SetUseSystemFont(bool v) {
  use_system_font_ = v;
  // Turning the system font on rebuilds the items; turning it off only redraws the menu bar.
  RefreshMenu(false, v);
}

void TBcCustomBarMainMenu::Loaded() {
  TBcBarMenuImpl<TMainMenu>::Loaded();
  RehideFirstItem();
  RefreshMenu(false, false);
}

// ---------------------------------------------------------------------------------
// Operating-system flags and decisions

TBarMenusOsFlags ComputeBarMenusOsFlags(bool nt, int major, int minor) {
  TBarMenusOsFlags f;
  // Version 5.1 on NT sets all three flags; 5.0 and 10.0 on NT leave IsWinXP off, because their
  // minor number is 0; 4.10 without NT sets IsWin98Plus alone.
  f.IsWin98Plus = major > 4 || (major == 4 && minor > 0);
  f.IsWinXP = nt && major > 4 && minor > 0;
  f.IsWin2K = major > 4 && nt;
  return f;
}

void SetBarMenusOsVersion(bool nt, int major, int minor) { g_os = ComputeBarMenusOsFlags(nt, major, minor); }
const TBarMenusOsFlags& BarMenusOs() { return g_os; }

bool ShouldApplyTranslucency(bool hasWindow, bool layeredAvailable, bool isPopupMenu, bool alreadyLayered,
                             TOpacity opacity) {
  // 255 is fully opaque, so such a window needs no layering; one already layered is not changed
  // again.
  return hasWindow && layeredAvailable && isPopupMenu && !alreadyLayered && opacity != 255;
}

TFlatFrameDecision DecideFlatFrame(bool hasWindow, bool designing, bool flat, bool isMenuOwnWindow,
                                   bool userDataBit0, bool isPopupMenu) {
  TFlatFrameDecision d;
  if (!hasWindow || designing || !flat || isMenuOwnWindow) return d;
  d.Draw = true;
  // The user-data bit remembers an earlier pass: a popup window gets its region the first time,
  // and later calls only draw the frames.
  d.FirstTime = !userDataBit0;
  d.SetRegion = d.FirstTime && isPopupMenu;
  return d;
}

// ---------------------------------------------------------------------------------
// Small routines

bool IsMenuBarItem(const TMenuItem& item) {
  TMenuItem* p = item.Parent();
  return p && !p->Parent() && p->GetParentMenu() && p->GetParentMenu()->IsMainMenu();
}

bool IsPopupTopItem(const TMenuItem& item) {
  TMenuItem* p = item.Parent();
  return p && !p->Parent() && p->GetParentMenu() && p->GetParentMenu()->IsPopupMenu();
}

// With items A, B (break) and C, the answer is false for A and true for B and C. If B is hidden, C
// is back in the first column, but B's own break still counts for B.
bool InLaterColumn(const TMenuItem& item) {
  TMenuItem* p = item.Parent();
  if (!p) return false;
  if (item.Break() != TMenuBreak::mbNone) return true;
  for (int i = item.MenuIndex() - 1; i >= 0; --i) {
    const TMenuItem& above = p->Items(i);
    if (above.Visible() && above.Break() != TMenuBreak::mbNone) return true;
  }
  return false;
}

IBarMenusIntf* GetMenuIntf(TMenu* menu) { return menu ? menu->BarMenusIntf() : nullptr; }

IBarMenusIntf* GetItemMenuIntf(const TMenuItem& item) {
  // The root item has no parent, so its menu is taken from its owner.
  TMenu* m = item.Parent() ? item.GetParentMenu() : item.Owner();
  return GetMenuIntf(m);
}

void MeasureItemHooks(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                      bool barVisible) {
  bool defaultMeasure = true;
  if (const auto& ev = menu.GetOnMeasureMenuItem())
    ev(menu.GetMenu(), item, canvas, width, height, barVisible, defaultMeasure);
  // Clearing defaultMeasure in the menu's event skips both the module and the short-line widening,
  // but the side-bar width below is still added.
  if (defaultMeasure)
    if (TBcBarMenusDrawModule* dm = menu.GetDrawModule())
      dm->MeasureMenuItem(item, canvas, width, height, barVisible, defaultMeasure);
  if (defaultMeasure && menu.GetSeparators().SeparatorStyle() == TSeparatorStyle::ssShortLine && !IsMenuBarItem(item))
    width += 10;
  if (barVisible && !InLaterColumn(item)) {
    // With a bar of 24 and a space of 2, an item 100 wide becomes 126. Only visible items of the
    // first column add to the height, so later columns do not lengthen the bar.
    width += menu.GetBar().Width() + menu.GetBar().Space();
    TBcBarProtected& bp = menu.GetBarProtected();
    if (bp.UpdatePopupHeight() && item.Visible()) bp.SetPopupHeight(bp.PopupHeight() + height);
  }
}

TItemDrawPlan PlanItemDraw(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect,
                           TOwnerDrawState state, bool barVisible) {
  TItemDrawPlan plan;
  plan.BarShown = barVisible && !InLaterColumn(item);
  TRect r = rect;
  if (plan.BarShown) {
    int bw = menu.GetBar().Width() + menu.GetBar().Space();
    // With the same 26 for the bar, a rectangle from 0 to 126 becomes 0 to 100 for a bar on the
    // right. For one on the left both edges then move by 26, giving 26 to 126 with the width
    // unchanged.
    r.Right -= bw;
    if (menu.GetBar().Side() == TSide::sLeft) {
      r.Left += bw;
      r.Right += bw;
    }
  }
  plan.DefaultDraw = true;
  if (TBcBarMenusDrawModule* dm = menu.GetDrawModule())
    dm->DrawMenuItem(item, canvas, r, state, plan.BarShown, plan.DefaultDraw);
  // Takes back the 10 that MeasureItemHooks added for short lines. The module has already had its
  // turn, so it sees the rectangle before this cut.
  if (plan.DefaultDraw && menu.GetSeparators().SeparatorStyle() == TSeparatorStyle::ssShortLine &&
      !IsMenuBarItem(item))
    r.Right -= 10;
  plan.ItemRect = r;
  return plan;
}

}  // namespace vr
