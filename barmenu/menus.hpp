// Our own small menu component: an item tree with the behaviour the bar menus rely
// on (change notification, automatic accelerator keys, removal of redundant
// separators, owner-draw handlers). The window layer turns a menu into a real
// platform menu through IMenuPlatform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "barmenu/graphics.hpp"

namespace vr {

class TMenu;
class TMenuItem;
class IBarMenusIntf;

enum class TMenuBreak : uint8_t { mbNone, mbBreak, mbBarBreak };
// maParent: the item follows its parent (the menu for a top-level item).
enum class TMenuAutoFlag : uint8_t { maAutomatic, maManual, maParent };
enum class TPopupAlignment : uint8_t { paLeft, paRight, paCenter };

// A shortcut: virtual key in the low byte, modifiers in the high bits; bit $200 marks
// the Windows key ("Win+").
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scWin = 0x0200;
constexpr TShortCut ShortCut(uint8_t key, TShortCut modifiers) { return TShortCut(key | modifiers); }
// "Ctrl+S", "Shift+F5", "Alt+Del", ...; with bit $200 "Win+" in front.
std::u16string ShortCutToText(TShortCut sc);

// The owner-draw state of an item being drawn (a set).
using TOwnerDrawState = uint16_t;
inline constexpr TOwnerDrawState odSelected = 0x0001;
inline constexpr TOwnerDrawState odGrayed = 0x0002;
inline constexpr TOwnerDrawState odDisabled = 0x0004;
inline constexpr TOwnerDrawState odChecked = 0x0008;
inline constexpr TOwnerDrawState odFocused = 0x0010;
inline constexpr TOwnerDrawState odDefault = 0x0020;
inline constexpr TOwnerDrawState odHotLight = 0x0040;
inline constexpr TOwnerDrawState odInactive = 0x0080;
inline constexpr TOwnerDrawState odNoAccel = 0x0100;
inline constexpr TOwnerDrawState odNoFocusRect = 0x0200;

using TMenuMeasureItemEvent = std::function<void(TMenuItem& sender, TCanvas& canvas, int& width, int& height)>;
using TMenuDrawItemEvent = std::function<void(TMenuItem& sender, TCanvas& canvas, TRect rect, bool selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TMenuItem& sender, TCanvas& canvas, TRect rect, TOwnerDrawState state)>;

// An item handler and who installed it (a menu that hooks its items recognises its own).
template <class Fn>
struct THandler {
  Fn Fn_;
  const void* InstalledBy = nullptr;
  explicit operator bool() const { return static_cast<bool>(Fn_); }
};

class TMenuItem {
 public:
  TMenuItem() = default;
  ~TMenuItem();
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  // --- properties (each change notifies the menu) ---
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string v);
  const std::u16string& Hint() const { return hint_; }
  void SetHint(std::u16string v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool RadioItem() const { return radio_item_; }
  void SetRadioItem(bool v);
  bool AutoCheck() const { return auto_check_; }
  void SetAutoCheck(bool v) { auto_check_ = v; }
  uint8_t GroupIndex() const { return group_index_; }
  void SetGroupIndex(uint8_t v);
  bool Default() const { return default_; }
  void SetDefault(bool v);
  TMenuBreak Break() const { return break_; }
  void SetBreak(TMenuBreak v);
  TShortCut ShortCut() const { return shortcut_; }
  void SetShortCut(TShortCut v);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int v);
  // Never null when read; an unset bitmap is empty.
  TBitmap& Bitmap();
  const TBitmap* BitmapIfAny() const { return bitmap_.get(); }
  bool HasBitmap() const { return bitmap_ && !bitmap_->Empty(); }
  void SetBitmap(const TBitmap* v);
  TMenuAutoFlag AutoHotkeys() const { return auto_hotkeys_; }
  void SetAutoHotkeys(TMenuAutoFlag v);
  TMenuAutoFlag AutoLineReduction() const { return auto_line_reduction_; }
  void SetAutoLineReduction(TMenuAutoFlag v);
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t v) { tag_ = v; }
  // What the Tag holds, in its owner's numbering (0 unless set): an owner that keeps
  // several kinds of object in Tags tells them apart by this, never by the item's shape.
  int TagKind() const { return tag_kind_; }
  void SetTagKind(int v) { tag_kind_ = v; }
  const std::u16string& Name() const { return name_; }
  void SetName(std::u16string v) { name_ = std::move(v); }

  // The line caption "-".
  bool IsLine() const { return caption_ == u"-"; }

  // --- events ---
  std::function<void(TMenuItem&)> OnClick;
  THandler<TMenuMeasureItemEvent> OnMeasureItem;
  THandler<TMenuDrawItemEvent> OnDrawItem;
  THandler<TAdvancedMenuDrawItemEvent> OnAdvancedDrawItem;
  // Toggles Checked for AutoCheck items, then OnClick.
  void Click();

  // --- tree ---
  int Count() const { return int(items_.size()); }
  TMenuItem& Items(int index) const { return *items_.at(size_t(index)); }
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  int IndexOf(const TMenuItem* item) const;
  TMenuItem& Add(std::unique_ptr<TMenuItem> item);
  TMenuItem& Add(std::u16string caption);  // a new item with that caption
  TMenuItem& Insert(int index, std::unique_ptr<TMenuItem> item);
  std::unique_ptr<TMenuItem> Remove(TMenuItem& item);
  void Delete(int index);
  void Clear();
  // The menu the item belongs to (through its parents), or none.
  TMenu* GetParentMenu() const;
  // The component that created the item when it does not hang in a menu (may be none).
  TMenu* Owner() const { return owner_; }
  void SetOwner(TMenu* m) { owner_ = m; }

  // --- results of the menu's item review (TMenu::RethinkItems) ---
  // The caption with the accelerator the menu chose ("&" before the key); the caption
  // itself when the menu assigns none.
  const std::u16string& DisplayCaption() const { return display_caption_.empty() ? caption_ : display_caption_; }
  // A separator the menu leaves out (first, last or after another shown separator).
  bool LineRedundant() const { return line_redundant_; }
  // Visible and not left out.
  bool IsShown() const { return visible_ && !line_redundant_; }
  // The command number of the item in the platform menu (unique among living items;
  // numbers of freed items are used again).
  uint16_t Command() const { return command_; }

 private:
  friend class TMenu;
  void Changed(bool rebuild);
  void Notify(TMenuItem* source, bool rebuild);
  void RethinkHotkeys(bool automatic);
  void RethinkLines(bool automatic);

  std::u16string caption_;
  std::u16string hint_;
  std::u16string name_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  bool radio_item_ = false;
  bool auto_check_ = false;
  uint8_t group_index_ = 0;
  bool default_ = false;
  TMenuBreak break_ = TMenuBreak::mbNone;
  TShortCut shortcut_ = 0;
  int image_index_ = -1;
  std::unique_ptr<TBitmap> bitmap_;
  TMenuAutoFlag auto_hotkeys_ = TMenuAutoFlag::maParent;
  TMenuAutoFlag auto_line_reduction_ = TMenuAutoFlag::maParent;
  intptr_t tag_ = 0;
  int tag_kind_ = 0;

  std::vector<std::unique_ptr<TMenuItem>> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item of a menu
  TMenu* owner_ = nullptr;
  std::u16string display_caption_;
  bool line_redundant_ = false;
  uint16_t command_ = AllocateCommand();
  static uint16_t AllocateCommand();
  static void ReleaseCommand(uint16_t command);
};

// Port: what a menu needs from the window system.
class IMenuPlatform {
 public:
  virtual ~IMenuPlatform() = default;
  // Rebuilds the window-system menu from the model.
  virtual void RebuildMenu(TMenu& menu) = 0;
  // Shows a popup menu at screen coordinates and runs it.
  virtual void Popup(TMenu& menu, int x, int y) = 0;
  virtual TPoint CursorPos() = 0;
  // Redraws a menu bar.
  virtual void DrawMenuBar(TMenu& menu) = 0;
};

class TMenu {
 public:
  TMenu();
  virtual ~TMenu();
  TMenu(const TMenu&) = delete;
  TMenu& operator=(const TMenu&) = delete;

  virtual const char* ClassName() const { return "TMenu"; }
  virtual bool IsPopupMenu() const { return false; }
  virtual bool IsMainMenu() const { return false; }
  // The bar-menu interface when this is a bar menu.
  virtual IBarMenusIntf* BarMenusIntf() { return nullptr; }
  // The identity a menu gives the item handlers it installs (THandler::InstalledBy).
  virtual const void* HandlerOwner() const { return this; }

  // The root item; its children are the menu's top level.
  TMenuItem& Items() { return *items_; }
  const TMenuItem& Items() const { return *items_; }

  TImageList* Images() const { return images_; }
  void SetImages(TImageList* v);
  bool OwnerDraw() const { return owner_draw_; }
  void SetOwnerDraw(bool v);
  TMenuAutoFlag AutoHotkeys() const { return auto_hotkeys_; }
  void SetAutoHotkeys(TMenuAutoFlag v);
  TMenuAutoFlag AutoLineReduction() const { return auto_line_reduction_; }
  void SetAutoLineReduction(TMenuAutoFlag v);
  bool RightToLeft() const { return right_to_left_; }
  void SetRightToLeft(bool v) { right_to_left_ = v; }

  // Component state: while loading, item changes are not hooked; designing = form designer.
  bool Loading() const { return loading_; }
  void BeginLoading() { loading_ = true; }
  // Ends loading and calls Loaded.
  void EndLoading();
  bool Designing() const { return designing_; }
  void SetDesigning(bool v) { designing_ = v; }

  // The menu's own window: the form that carries a menu bar, the window that receives a
  // popup menu's commands; 0 while there is none.
  uint64_t WindowHandle() const { return window_handle_; }
  void SetWindowHandle(uint64_t h) { window_handle_ = h; }

  IMenuPlatform* Platform() const { return platform_; }
  void SetPlatform(IMenuPlatform* p) { platform_ = p; }

  // The window-system rebuild of the menu (through the platform).
  void UpdateItems();
  // Assigns automatic accelerators and marks redundant separators, in the whole tree.
  void RethinkItems();
  // The item with that command number, or none.
  TMenuItem* FindItem(uint16_t command);

  // True after any change that the window-system menu has not seen yet (a popup is
  // built again before it is shown).
  bool Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

  std::function<void(TMenu& sender, TMenuItem* source, bool rebuild)> OnChange;

  // Called by the items: Source is the changed or added item (the parent item whose
  // children went away for a removal).
  virtual void MenuChanged(TMenuItem* sender, TMenuItem* source, bool rebuild);

 protected:
  virtual void Loaded() {}

 private:
  std::unique_ptr<TMenuItem> items_;
  TImageList* images_ = nullptr;
  bool owner_draw_ = false;
  TMenuAutoFlag auto_hotkeys_ = TMenuAutoFlag::maAutomatic;
  TMenuAutoFlag auto_line_reduction_ = TMenuAutoFlag::maAutomatic;
  bool right_to_left_ = false;
  bool loading_ = false;
  bool designing_ = false;
  bool dirty_ = true;
  IMenuPlatform* platform_ = nullptr;
  uint64_t window_handle_ = 0;
};

class TPopupMenu : public TMenu {
 public:
  const char* ClassName() const override { return "TPopupMenu"; }
  bool IsPopupMenu() const override { return true; }
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment v) { alignment_ = v; }
  // The point of the last popup (screen coordinates).
  TPoint PopupPoint() const { return popup_point_; }

  std::function<void(TPopupMenu&)> OnPopup;
  // OnPopup, then the platform shows the menu at X, Y (screen coordinates).
  virtual void Popup(int x, int y);

 private:
  TPopupAlignment alignment_ = TPopupAlignment::paLeft;
  TPoint popup_point_;
};

class TMainMenu : public TMenu {
 public:
  const char* ClassName() const override { return "TMainMenu"; }
  bool IsMainMenu() const override { return true; }
};

// Accelerator assignment for the captions of one level (exposed for tests and the
// window layer): keeps the first occurrence of each explicit "&" key, strips later
// duplicates, and gives each caption without a key the first free letter or digit,
// preferring the first letters of words. Lines ("-") and empty captions stay as they
// are; skip[i] leaves caption i untouched and unclaimed.
std::vector<std::u16string> AssignHotkeys(const std::vector<std::u16string>& captions,
                                          const std::vector<bool>& skip = {});
// The key of a caption ("&File" -> 'F'), 0 when it has none; "&&" is a literal "&".
char16_t GetHotkey(std::u16string_view caption);
std::u16string StripHotkey(std::u16string_view caption);

}  // namespace vr
