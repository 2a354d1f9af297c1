// The bar menus: owner-drawn popup and main menus that own their look settings,
// hook the measuring and drawing of every item, keep the side bar's drawing state,
// and let a draw module take over item drawing. IBarMenusIntf is how the drawing
// code reaches the menu of an item, whichever kind it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "barmenu/bar_settings.hpp"
#include "barmenu/menus.hpp"

namespace vr {

class TBcBarMenusDrawModule;

// ---------------------------------------------------------------------------------
// Per-menu drawing state shared by measuring and drawing.

class TBcBarProtected {
 public:
  explicit TBcBarProtected(TMenu* owner);  // ERequireOwner for none
  TMenu* Owner() const { return owner_; }

  int PopupHeight() const { return popup_height_; }
  void SetPopupHeight(int v) { popup_height_ = v; }
  bool UpdatePopupHeight() const { return update_popup_height_; }
  // True also resets the height to 0.
  void SetUpdatePopupHeight(bool v);
  bool Drawn() const { return drawn_; }
  void SetDrawn(bool v) { drawn_ = v; }
  // The painted side bar; created empty when there is none.
  TBitmap& GetBarDoubleBuffer();
  bool HasBarDoubleBuffer() const { return buffer_ != nullptr; }
  // Frees the bitmap and asks for the height again.
  void Flush();

 private:
  TMenu* owner_;
  int popup_height_ = 0;
  std::unique_ptr<TBitmap> buffer_;
  bool drawn_ = false;
  bool update_popup_height_ = true;
};

// ---------------------------------------------------------------------------------
// Events of the bar menus (Sender is the menu).

using TBarDrawEvent = std::function<void(TMenu& sender, TCanvas& canvas, const TRect& rect, bool& defaultDraw)>;
using TAdvancedBarDrawEvent =
    std::function<void(TMenu& sender, TCanvas& canvas, const TRect& rect, TBarParts& drawParts)>;
using TAfterBarDrawEvent = std::function<void(TMenu& sender, TCanvas& canvas, const TRect& rect)>;
using TMeasureMenuItemEvent = std::function<void(TMenu& sender, TMenuItem& item, TCanvas& canvas, int& width,
                                                 int& height, bool barVisible, bool& defaultMeasure)>;

class IBarMenusIntf {
 public:
  virtual void UpdateItems() = 0;
  virtual void FlushDoubleBuffer() = 0;
  virtual TBcMenuStyle GetActualMenuStyle() = 0;
  virtual TMenu& GetMenu() = 0;
  virtual TBcBar& GetBar() = 0;
  virtual TBcSeparators& GetSeparators() = 0;
  virtual TBcBarProtected& GetBarProtected() = 0;
  virtual void SetMenuWindowHandle(uint64_t handle) = 0;
  virtual TOpacity GetOpacity() = 0;
  virtual void SetOpacity(TOpacity v) = 0;
  virtual bool GetFlat() = 0;
  virtual void SetFlat(bool v) = 0;
  virtual TFont& GetMenuFont() = 0;
  virtual void SetMenuFont(const TFont& v) = 0;
  virtual TBcMenuStyle GetMenuStyle() = 0;
  virtual void SetMenuStyle(TBcMenuStyle v) = 0;
  virtual bool GetUseSystemFont() = 0;
  virtual void SetUseSystemFont(bool v) = 0;
  virtual const TBarDrawEvent& GetOnBeforeDrawBar() = 0;
  virtual void SetOnBeforeDrawBar(TBarDrawEvent v) = 0;
  virtual const TAdvancedBarDrawEvent& GetOnAdvancedBeforeDrawBar() = 0;
  virtual void SetOnAdvancedBeforeDrawBar(TAdvancedBarDrawEvent v) = 0;
  virtual const TAfterBarDrawEvent& GetOnAfterDrawBar() = 0;
  virtual void SetOnAfterDrawBar(TAfterBarDrawEvent v) = 0;
  virtual const TMeasureMenuItemEvent& GetOnMeasureMenuItem() = 0;
  virtual void SetOnMeasureMenuItem(TMeasureMenuItemEvent v) = 0;
  virtual TBcBarMenusDrawModule* GetDrawModule() = 0;
  virtual void SetDrawModule(TBcBarMenusDrawModule* v) = 0;

  // Notification that a draw module this menu uses is going away.
  virtual void DrawModuleRemoved(TBcBarMenusDrawModule* module) = 0;

 protected:
  ~IBarMenusIntf() = default;
};

// ---------------------------------------------------------------------------------
// Draw modules: let an owner draw or measure the items of a menu.

class TBcBarMenusDrawModule {
 public:
  TBcBarMenusDrawModule() = default;
  virtual ~TBcBarMenusDrawModule();
  TBcBarMenusDrawModule(const TBcBarMenusDrawModule&) = delete;
  TBcBarMenusDrawModule& operator=(const TBcBarMenusDrawModule&) = delete;

  virtual const char* ClassName() const { return "TBcBarMenusDrawModule"; }
  // The menu the module serves (kept by the menus' SetDrawModule).
  TMenu* DrawingMenu() const { return drawing_menu_; }
  void SetDrawingMenu(TMenu* m) { drawing_menu_ = m; }
  const std::u16string& Description() const { return description_; }
  void SetDescription(std::u16string v) { description_ = std::move(v); }

  virtual void DrawMenuItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, TOwnerDrawState state,
                            bool barVisible, bool& defaultDraw) = 0;
  virtual void MeasureMenuItem(TMenuItem& item, TCanvas& canvas, int& width, int& height, bool barVisible,
                               bool& defaultMeasure) = 0;
  // Assigns the module again to its menu, which flushes and redraws.
  virtual void RedrawMenus();

 private:
  friend void RegisterDrawModuleUser(TBcBarMenusDrawModule*, IBarMenusIntf*, bool);
  TMenu* drawing_menu_ = nullptr;
  std::u16string description_;
  std::vector<IBarMenusIntf*> users_;  // menus that hold the module (told when it goes)
};

using TDrawMenuItemEvent = std::function<void(TBcBarMenusDrawModule& sender, TMenuItem& item, TCanvas& canvas,
                                              const TRect& rect, TOwnerDrawState state, bool barVisible,
                                              bool& defaultDraw)>;
using TModuleMeasureMenuItemEvent =
    std::function<void(TBcBarMenusDrawModule& sender, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                       bool barVisible, bool& defaultMeasure)>;

// A draw module whose two operations call events.
class TBcCustomDrawModule : public TBcBarMenusDrawModule {
 public:
  const char* ClassName() const override { return "TBcCustomDrawModule"; }
  TDrawMenuItemEvent OnDrawMenuItem;
  TModuleMeasureMenuItemEvent OnMeasureMenuItem;
  void DrawMenuItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, TOwnerDrawState state, bool barVisible,
                    bool& defaultDraw) override;
  void MeasureMenuItem(TMenuItem& item, TCanvas& canvas, int& width, int& height, bool barVisible,
                       bool& defaultMeasure) override;
};

// ---------------------------------------------------------------------------------
// Port: the item measuring and drawing of the window layer. The menus' item handlers
// call it when it is installed; without one only the model's hooks run.

class IBarMenuItemPainter {
 public:
  virtual ~IBarMenuItemPainter() = default;
  virtual void MeasureItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                           bool barVisible) = 0;
  virtual void DrawItem(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect,
                        TOwnerDrawState state, bool barVisible) = 0;
};
void SetBarMenuItemPainter(IBarMenuItemPainter* painter);
IBarMenuItemPainter* BarMenuItemPainter();

// ---------------------------------------------------------------------------------
// The two menus. Shared behaviour lives in TBcBarMenuImpl<Base>.

template <class Base>
class TBcBarMenuImpl : public Base, public IBarMenusIntf {
 public:
  TBcBarMenuImpl();
  ~TBcBarMenuImpl() override;

  IBarMenusIntf* BarMenusIntf() override { return this; }

  TBcBar& Bar() { return *bar_; }
  void SetBar(const TBcBar& v) { bar_->Assign(v); }
  TBcSeparators& Separators() { return *separators_; }
  void SetSeparators(const TBcSeparators& v) { separators_->Assign(v); }
  TFont& MenuFont() { return *menu_font_; }
  TBcMenuStyle MenuStyle() { return menu_style_; }
  bool UseSystemFont() { return use_system_font_; }
  TBcBarMenusDrawModule* DrawModule() { return draw_module_; }
  TBarDrawEvent OnBeforeDrawBar;
  TAdvancedBarDrawEvent OnAdvancedBeforeDrawBar;
  TAfterBarDrawEvent OnAfterDrawBar;
  TMeasureMenuItemEvent OnMeasureMenuItem;
  bool MenuUpdating() const { return menu_updating_; }
  int UpdateRef() const { return update_ref_; }

  // Update batching: items changed in between are hooked at the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  virtual void RefreshMenu(bool flushBar, bool updateMenuItems);

  // Installs the menu's measure and advanced-draw handlers on the item (all items for
  // none), keeping handlers the items bring when keepOwnHandlers.
  void HookItems(TMenuItem* item, bool recursive, bool keepOwnHandlers);
  // The item handlers.
  void ExpandItemWidth(TMenuItem& sender, TCanvas& canvas, int& width, int& height);
  void AdvancedDrawItem(TMenuItem& sender, TCanvas& canvas, TRect rect, TOwnerDrawState state);
  // Whether the side bar stands beside the item.
  virtual bool ItemBarVisible(const TMenuItem& item) = 0;

  void MenuChanged(TMenuItem* sender, TMenuItem* source, bool rebuild) override;

  // IBarMenusIntf
  void UpdateItems() override { Base::UpdateItems(); }
  void FlushDoubleBuffer() override;
  TBcMenuStyle GetActualMenuStyle() override;
  TMenu& GetMenu() override { return *this; }
  TBcBar& GetBar() override { return *bar_; }
  TBcSeparators& GetSeparators() override { return *separators_; }
  TBcBarProtected& GetBarProtected() override { return *bar_protected_; }
  void SetMenuWindowHandle(uint64_t) override {}
  TOpacity GetOpacity() override { return opacity_; }
  void SetOpacity(TOpacity v) override { opacity_ = v; }
  bool GetFlat() override { return flat_; }
  void SetFlat(bool v) override { flat_ = v; }
  TFont& GetMenuFont() override { return *menu_font_; }
  void SetMenuFont(const TFont& v) override { menu_font_->Assign(v); }
  TBcMenuStyle GetMenuStyle() override { return menu_style_; }
  void SetMenuStyle(TBcMenuStyle v) override { menu_style_ = v; }
  bool GetUseSystemFont() override { return use_system_font_; }
  void SetUseSystemFont(bool v) override { use_system_font_ = v; }
  const TBarDrawEvent& GetOnBeforeDrawBar() override { return OnBeforeDrawBar; }
  void SetOnBeforeDrawBar(TBarDrawEvent v) override { OnBeforeDrawBar = std::move(v); }
  const TAdvancedBarDrawEvent& GetOnAdvancedBeforeDrawBar() override { return OnAdvancedBeforeDrawBar; }
  void SetOnAdvancedBeforeDrawBar(TAdvancedBarDrawEvent v) override { OnAdvancedBeforeDrawBar = std::move(v); }
  const TAfterBarDrawEvent& GetOnAfterDrawBar() override { return OnAfterDrawBar; }
  void SetOnAfterDrawBar(TAfterBarDrawEvent v) override { OnAfterDrawBar = std::move(v); }
  const TMeasureMenuItemEvent& GetOnMeasureMenuItem() override { return OnMeasureMenuItem; }
  void SetOnMeasureMenuItem(TMeasureMenuItemEvent v) override { OnMeasureMenuItem = std::move(v); }
  TBcBarMenusDrawModule* GetDrawModule() override { return draw_module_; }
  void SetDrawModule(TBcBarMenusDrawModule* v) override;
  void DrawModuleRemoved(TBcBarMenusDrawModule* module) override;

 protected:
  void Loaded() override;
  void ReplaceDrawModule(TBcBarMenusDrawModule* v);
  void HookItem(TMenuItem& item, bool recursive, bool keepOwnHandlers);

  // Owned objects, in the order they are freed.
  std::unique_ptr<TBcBarProtected> bar_protected_;
  std::unique_ptr<TBcBar> bar_;
  std::unique_ptr<TBcSeparators> separators_;
  std::unique_ptr<TFont> menu_font_;
  TBcMenuStyle menu_style_ = TBcMenuStyle::msAuto;
  bool use_system_font_ = true;
  TBcBarMenusDrawModule* draw_module_ = nullptr;
  bool flat_ = false;
  TOpacity opacity_ = 255;
  bool menu_updating_ = false;
  int update_ref_ = 0;
};

class TBcCustomBarPopupMenu : public TBcBarMenuImpl<TPopupMenu> {
 public:
  TBcCustomBarPopupMenu() = default;
  const char* ClassName() const override { return "TBcCustomBarPopupMenu"; }
  uint64_t MenuWindowHandle() const { return menu_window_handle_; }

  // Asks for the popup's height again, then shows it.
  void Popup(int x, int y) override;
  virtual void Popup(TPoint p) { Popup(p.X, p.Y); }
  void PopupAtCursor();

  bool ItemBarVisible(const TMenuItem& item) override;
  void MenuChanged(TMenuItem* sender, TMenuItem* source, bool rebuild) override;
  void SetMenuWindowHandle(uint64_t handle) override { menu_window_handle_ = handle; }
  void SetDrawModule(TBcBarMenusDrawModule* v) override;

 private:
  uint64_t menu_window_handle_ = 0;
};

class TBcBarPopupMenu : public TBcCustomBarPopupMenu {
 public:
  const char* ClassName() const override { return "TBcBarPopupMenu"; }
};

class TBcCustomBarMainMenu : public TBcBarMenuImpl<TMainMenu> {
 public:
  TBcCustomBarMainMenu();
  const char* ClassName() const override { return "TBcCustomBarMainMenu"; }

  void RefreshMenu(bool flushBar, bool updateMenuItems) override;
  bool ItemBarVisible(const TMenuItem& item) override;
  void FlushDoubleBuffer() override;
  void SetDrawModule(TBcBarMenusDrawModule* v) override;
  void SetMenuStyle(TBcMenuStyle v) override;
  void SetUseSystemFont(bool v) override;

 protected:
  void Loaded() override;

 private:
  void RehideFirstItem();
};

// ---------------------------------------------------------------------------------
// Operating-system flags of the bar menus, from platform and version.

struct TBarMenusOsFlags {
  bool IsWin98Plus = true;
  bool IsWinXP = false;
  bool IsWin2K = true;
};
TBarMenusOsFlags ComputeBarMenusOsFlags(bool platformNT, int major, int minor);
// Set once at start by the window layer (the default is that of Windows 10).
void SetBarMenusOsVersion(bool platformNT, int major, int minor);
const TBarMenusOsFlags& BarMenusOs();

// ---------------------------------------------------------------------------------
// Decisions of the popup window's look, taken apart from the window calls.

// ApplyTranslucency: whether to make the window layered with the given opacity.
bool ShouldApplyTranslucency(bool hasWindow, bool layeredWindowsAvailable, bool isPopupMenu,
                             bool windowAlreadyLayered, TOpacity opacity);

struct TFlatFrameDecision {
  bool Draw = false;        // draw the two frames
  bool FirstTime = false;   // mark the window (user-data bit 0)
  bool SetRegion = false;   // give it a rectangular region
};
// ApplyFlatFrame: hasWindow, menu designing, Flat, window is the menu's own handle,
// the window's user-data bit 0 and whether the menu is a popup.
TFlatFrameDecision DecideFlatFrame(bool hasWindow, bool designing, bool flat, bool isMenuOwnWindow,
                                   bool userDataBit0, bool isPopupMenu);

// ---------------------------------------------------------------------------------
// Small routines for the drawing code.

// A top-level item of a menu bar.
bool IsMenuBarItem(const TMenuItem& item);
// A top-level item of a popup menu.
bool IsPopupTopItem(const TMenuItem& item);
// The item or a visible item above it in the same parent starts a new column.
bool InLaterColumn(const TMenuItem& item);
IBarMenusIntf* GetMenuIntf(TMenu* menu);
IBarMenusIntf* GetItemMenuIntf(const TMenuItem& item);

// The model's part of measuring one item (after the text and columns were measured):
// the menu's OnMeasureMenuItem, then the draw module while DefaultMeasure stays True,
// the short-line widening, the side-bar width, and the popup height while it is being
// measured.
void MeasureItemHooks(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, int& width, int& height,
                      bool barVisible);

// The model's part of drawing one item: the rectangle left for the item beside the
// side bar, and the draw module's turn.
struct TItemDrawPlan {
  bool BarShown = false;
  TRect ItemRect;          // ARect less the side bar
  bool DefaultDraw = true; // the default drawing still runs (in ItemRect)
};
TItemDrawPlan PlanItemDraw(IBarMenusIntf& menu, TMenuItem& item, TCanvas& canvas, const TRect& rect,
                           TOwnerDrawState state, bool barVisible);

}  // namespace vr
