/*
 * Implements the menu item tree: shortcut and accelerator text, command numbers, item edits and
 * the review that picks shown captions and drops needless separators. A changed item climbs
 * through its parents to the root, whose menu pointer leads to MenuChanged; that marks the menu
 * dirty and calls OnChange. Accelerators and separator marks are derived data, filled in by
 * RethinkItems, so they are current only after it has run on the edited tree. Items own their
 * children through unique_ptr, while parent and menu links are plain back pointers. Command
 * numbers come from one pool shared by the items of all menus.
 */
#include "barmenu/menus.hpp"

#include <algorithm>
#include <unordered_set>

namespace vr {

// ---------------------------------------------------------------------------------
// Shortcut text

namespace {

// An empty result means the key has no name here, and ShortCutToText then returns no text at all.
// The ranges are offsets from their first key: 0x74 gives 0x74 - 0x70 + 1 = 5, so "F5".
std::u16string KeyName(uint8_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::u16string(1, char16_t(key));
  if (key >= 0x70 && key <= 0x87) return u"F" + U16(std::to_string(key - 0x70 + 1));
  if (key >= 0x60 && key <= 0x69) return u"Num " + U16(std::to_string(key - 0x60));
  switch (key) {
    case 0x08: return u"BkSp";
    case 0x09: return u"Tab";
    case 0x0D: return u"Enter";
    case 0x1B: return u"Esc";
    case 0x20: return u"Space";
    case 0x21: return u"PgUp";
    case 0x22: return u"PgDn";
    case 0x23: return u"End";
    case 0x24: return u"Home";
    case 0x25: return u"Left";
    case 0x26: return u"Up";
    case 0x27: return u"Right";
    case 0x28: return u"Down";
    case 0x2D: return u"Ins";
    case 0x2E: return u"Del";
    case 0x6A: return u"Num *";
    case 0x6B: return u"Num +";
    case 0x6D: return u"Num -";
    case 0x6F: return u"Num /";
    default: return {};
  }
}

}  // namespace

// The low byte picks the key name and the high bits add prefixes in a fixed order. For example
// 0xC02E has scCtrl and scAlt set over key 0x2E and gives "Ctrl+Alt+Del".
std::u16string ShortCutToText(TShortCut sc) {
  std::u16string name = KeyName(uint8_t(sc & 0xFF));
  if (name.empty()) return {};
  std::u16string t;
  if (sc & scWin) t += u"Win+";
  if (sc & scShift) t += u"Shift+";
  if (sc & scCtrl) t += u"Ctrl+";
  if (sc & scAlt) t += u"Alt+";
  return t + name;
}

// ---------------------------------------------------------------------------------
// Accelerators

char16_t GetHotkey(std::u16string_view c) {
  // The bound i + 1 < size leaves a lone "&" at the end without a key. Skipping both halves of
  // "&&" matters: in "A&&B&c" the second "&" must not be read as marking B, so the result is 'C'.
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    if (c[i] != u'&') continue;
    if (c[i + 1] == u'&') {
      ++i;
      continue;
    }
    char16_t k = c[i + 1];
    return (k >= u'a' && k <= u'z') ? char16_t(k - 32) : k;
  }
  return 0;
}

// Drops single "&" marks but keeps "&&" doubled, so the result is still a caption in which a new
// mark can be inserted.
std::u16string StripHotkey(std::u16string_view c) {
  std::u16string out;
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i] == u'&') {
      if (i + 1 < c.size() && c[i + 1] == u'&') {
        out += u"&&";
        ++i;
      }
      continue;
    }
    out += c[i];
  }
  return out;
}

namespace {

char16_t KeyOf(char16_t ch) {
  if (ch >= u'a' && ch <= u'z') return char16_t(ch - 32);
  if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')) return ch;
  return 0;
}

// Positions of the characters of a stripped caption ("&&" counts as one literal "&").
std::u16string WithKeyAt(const std::u16string& stripped, char16_t key, bool wordStartsOnly,
                         std::unordered_set<char16_t>& used) {
  // A found key always yields a text containing "&", so the empty result can only mean that no
  // usable key was free.
  bool wordStart = true;
  for (size_t i = 0; i < stripped.size(); ++i) {
    char16_t ch = stripped[i];
    if (ch == u'&' && i + 1 < stripped.size() && stripped[i + 1] == u'&') {
      ++i;
      wordStart = false;
      continue;
    }
    char16_t k = KeyOf(ch);
    if (k && (!wordStartsOnly || wordStart) && !used.count(k) && (key == 0 || key == k)) {
      used.insert(k);
      return stripped.substr(0, i) + u"&" + stripped.substr(i);
    }
    // Whatever is not a plain letter or digit ends a word, so the next character counts as a word
    // start. With S taken, "Save as" becomes "Save &as".
    wordStart = !k;
  }
  return {};
}

}  // namespace

std::vector<std::u16string> AssignHotkeys(const std::vector<std::u16string>& captions, const std::vector<bool>& skip) {
  std::vector<std::u16string> out = captions;
  std::unordered_set<char16_t> used;
  std::vector<bool> needs(captions.size(), false);
  auto skipped = [&](size_t i) {
    return (i < skip.size() && skip[i]) || captions[i].empty() || captions[i] == u"-";
  };
  // Explicit keys are claimed for the whole level before any key is chosen. In {"File", "&Find"} F
  // goes to the second caption, so "File" later becomes "F&ile"; a single pass would have given F
  // away too early.
  for (size_t i = 0; i < captions.size(); ++i) {
    if (skipped(i)) continue;
    char16_t k = GetHotkey(captions[i]);
    if (k && !used.count(k)) {
      used.insert(k);
    } else {
      needs[i] = true;
    }
  }
  for (size_t i = 0; i < captions.size(); ++i) {
    if (!needs[i]) continue;
    // Captions arriving here have no key or one already claimed. With "&Save" ahead of it, "&Send"
    // is stripped, finds S used and ends as "S&end".
    std::u16string stripped = StripHotkey(captions[i]);
    std::u16string withKey = WithKeyAt(stripped, 0, true, used);
    if (withKey.empty()) withKey = WithKeyAt(stripped, 0, false, used);
    out[i] = withKey.empty() ? stripped : withKey;
  }
  return out;
}

// ---------------------------------------------------------------------------------
// TMenuItem

namespace {
// Covers all 65536 values of uint16_t, so a command number can index it without a range check.
std::vector<bool>& CommandsInUse() {
  static std::vector<bool> used(65536, false);
  return used;
}
uint16_t g_next_command = 1;
}  // namespace

uint16_t TMenuItem::AllocateCommand() {
  auto& used = CommandsInUse();
  // Tries each number from 1 to 65535 once, starting at the shared cursor. Because the cursor
  // moves on, a freed number is normally not handed out again until the cursor comes round to it.
  // Number 0 is skipped at the wrap, which lets ReleaseCommand treat it as "no number".
  for (int n = 0; n < 65535; ++n) {
    uint16_t c = g_next_command;
    g_next_command = g_next_command == 65535 ? 1 : uint16_t(g_next_command + 1);
    if (!used[c]) {
      used[c] = true;
      return c;
    }
  }
  throw EInvalidOperation("Too many menu items");
}

void TMenuItem::ReleaseCommand(uint16_t c) {
  if (c) CommandsInUse()[c] = false;
}

TMenuItem::~TMenuItem() {
  items_.clear();
  ReleaseCommand(command_);
}

// Only the root item has menu_ set, so the climb must reach the top. A detached subtree yields
// null, and Notify then does nothing.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

void TMenuItem::Notify(TMenuItem* source, bool rebuild) {
  if (TMenu* m = GetParentMenu()) m->MenuChanged(parent_, source, rebuild);
}

void TMenuItem::Changed(bool rebuild) { Notify(this, rebuild); }

// Setting an equal value returns before Changed, so it neither marks the menu dirty nor calls
// OnChange. The rebuild argument is only passed along to MenuChanged.
#define VR_ITEM_SETTER(Name, field, rebuild) \
  void TMenuItem::Set##Name(decltype(field) v) { \
    if (field == v) return;                      \
    field = std::move(v);                        \
    Changed(rebuild);                            \
  }
VR_ITEM_SETTER(Hint, hint_, false)
VR_ITEM_SETTER(Enabled, enabled_, false)
VR_ITEM_SETTER(Visible, visible_, true)
VR_ITEM_SETTER(Checked, checked_, false)
VR_ITEM_SETTER(RadioItem, radio_item_, false)
VR_ITEM_SETTER(GroupIndex, group_index_, false)
VR_ITEM_SETTER(Default, default_, false)
VR_ITEM_SETTER(Break, break_, true)
VR_ITEM_SETTER(ShortCut, shortcut_, true)
VR_ITEM_SETTER(ImageIndex, image_index_, true)
VR_ITEM_SETTER(AutoHotkeys, auto_hotkeys_, true)
VR_ITEM_SETTER(AutoLineReduction, auto_line_reduction_, true)
#undef VR_ITEM_SETTER

void TMenuItem::SetCaption(std::u16string v) {
  if (caption_ == v) return;
  caption_ = std::move(v);
  display_caption_.clear();  // the accelerator is chosen again at the next review
  Changed(true);
}

TBitmap& TMenuItem::Bitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return *bitmap_;
}

// There is no comparison with the current bitmap, so each call notifies. Passing null destroys the
// bitmap, and references obtained from Bitmap() earlier must not be used afterwards.
void TMenuItem::SetBitmap(const TBitmap* v) {
  if (!v) {
    bitmap_.reset();
  } else {
    Bitmap().Assign(*v);
  }
  Changed(true);
}

void TMenuItem::Click() {
  // The toggle comes first, so OnClick sees the new Checked state; the change notification has
  // also gone out by then.
  if (auto_check_) SetChecked(!checked_);
  if (OnClick) OnClick(*this);
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

int TMenuItem::IndexOf(const TMenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return int(i);
  return -1;
}

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) { return Insert(Count(), std::move(item)); }

TMenuItem& TMenuItem::Add(std::u16string caption) {
  auto item = std::make_unique<TMenuItem>();
  // Written directly to the field because the new item has no menu to notify yet; Insert sends the
  // one notification.
  item->caption_ = std::move(caption);
  return Add(std::move(item));
}

TMenuItem& TMenuItem::Insert(int index, std::unique_ptr<TMenuItem> item) {
  if (!item) throw EInvalidOperation("Cannot insert a null menu item");
  // A set menu_ marks the root of a menu, which belongs to that menu and cannot be hung elsewhere.
  // All checks run before the tree is touched, so a refused insert leaves it as it was.
  if (item->parent_ || item->menu_) throw EInvalidOperation("Menu inserted twice");
  if (index < 0 || index > Count()) throw EInvalidOperation("Menu index out of range");
  // Catches a detached root being inserted below itself, which would form an ownership cycle and
  // make GetParentMenu loop forever.
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (p == item.get()) throw EInvalidOperation("Menu inserted into itself");
  // Taken before the move, after which the item pointer is null.
  TMenuItem& ref = *item;
  item->parent_ = this;
  items_.insert(items_.begin() + index, std::move(item));
  Notify(&ref, true);
  return ref;
}

namespace {
// An item that leaves a menu drops the handlers that menu installed on it (they call
// into the menu, which may be gone before the item is used again).
void DropHandlersOf(TMenuItem& item, const void* menu) {
  // Handlers set without an owner have a null InstalledBy, so comparing them with a null menu
  // would match and wipe them.
  if (!menu) return;
  if (item.OnMeasureItem.InstalledBy == menu) item.OnMeasureItem = {};
  if (item.OnDrawItem.InstalledBy == menu) item.OnDrawItem = {};
  if (item.OnAdvancedDrawItem.InstalledBy == menu) item.OnAdvancedDrawItem = {};
  for (int i = 0; i < item.Count(); ++i) DropHandlersOf(item.Items(i), menu);
}
}  // namespace

std::unique_ptr<TMenuItem> TMenuItem::Remove(TMenuItem& item) {
  int i = IndexOf(&item);
  if (i < 0) throw EInvalidOperation("Menu item not found");
  // Ownership passes to the caller. The pointer is moved out before the erase, which would
  // otherwise destroy the item.
  std::unique_ptr<TMenuItem> out = std::move(items_[size_t(i)]);
  items_.erase(items_.begin() + i);
  out->parent_ = nullptr;
  TMenu* menu = GetParentMenu();
  DropHandlersOf(*out, menu ? menu->HandlerOwner() : nullptr);
  // The source is this parent, since the removed item no longer belongs to the menu.
  Notify(this, true);
  return out;
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EInvalidOperation("Menu index out of range");
  Remove(Items(index));
}

void TMenuItem::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Notify(this, true);
}

void TMenuItem::RethinkHotkeys(bool automaticFromParent) {
  // The flag of this level's items: the parent item's own setting, else the level above.
  bool automatic = automaticFromParent;
  if (auto_hotkeys_ == TMenuAutoFlag::maAutomatic) automatic = true;
  if (auto_hotkeys_ == TMenuAutoFlag::maManual) automatic = false;
  std::vector<std::u16string> captions;
  std::vector<bool> skip;
  for (auto& c : items_) {
    // Hidden items are skipped so that they do not use up keys. Each level is assigned separately,
    // so the same key may appear in different submenus.
    captions.push_back(c->caption_);
    skip.push_back(!automatic || !c->visible_);
  }
  std::vector<std::u16string> shown = automatic ? AssignHotkeys(captions, skip) : captions;
  for (size_t i = 0; i < items_.size(); ++i) {
    // An empty string stands for "same as the caption", and DisplayCaption falls back to caption_
    // in that case.
    items_[i]->display_caption_ = shown[i] == items_[i]->caption_ ? std::u16string() : shown[i];
    items_[i]->RethinkHotkeys(automatic);
  }
}

void TMenuItem::RethinkLines(bool automaticFromParent) {
  bool automatic = automaticFromParent;
  if (auto_line_reduction_ == TMenuAutoFlag::maAutomatic) automatic = true;
  if (auto_line_reduction_ == TMenuAutoFlag::maManual) automatic = false;
  TMenuItem* lastShown = nullptr;
  for (auto& c : items_) {
    // Clearing the mark first lets a separator return when its neighbours change or reduction is
    // switched off.
    c->line_redundant_ = false;
    if (!c->visible_) continue;
    if (automatic && c->IsLine() && (!lastShown || lastShown->IsLine())) {
      c->line_redundant_ = true;  // first shown, or right after a shown separator
      continue;
    }
    lastShown = c.get();
  }
  // One mark is enough, because the loop keeps no two shown separators in a row. For "-", Open,
  // "-", "-", Exit, "-" the loop marks the first and fourth, this line the last, leaving Open,
  // "-", Exit.
  if (automatic && lastShown && lastShown->IsLine()) lastShown->line_redundant_ = true;  // last shown
  for (auto& c : items_) c->RethinkLines(automatic);
}

// ---------------------------------------------------------------------------------
// TMenu

TMenu::TMenu() : items_(std::make_unique<TMenuItem>()) { items_->menu_ = this; }

TMenu::~TMenu() = default;

void TMenu::SetImages(TImageList* v) {
  images_ = v;
  MenuChanged(nullptr, nullptr, true);
}

void TMenu::SetOwnerDraw(bool v) {
  if (owner_draw_ == v) return;
  owner_draw_ = v;
  MenuChanged(nullptr, nullptr, true);
}

void TMenu::SetAutoHotkeys(TMenuAutoFlag v) {
  // A menu has no level above it to follow, so maParent is stored as maAutomatic; RethinkItems
  // relies on this when it tests for that one value.
  auto_hotkeys_ = v == TMenuAutoFlag::maParent ? TMenuAutoFlag::maAutomatic : v;
  MenuChanged(nullptr, nullptr, true);
}

void TMenu::SetAutoLineReduction(TMenuAutoFlag v) {
  auto_line_reduction_ = v == TMenuAutoFlag::maParent ? TMenuAutoFlag::maAutomatic : v;
  MenuChanged(nullptr, nullptr, true);
}

void TMenu::EndLoading() {
  // Cleared before the call so that a Loaded override already sees Loading() as false.
  loading_ = false;
  Loaded();
}

void TMenu::UpdateItems() {
  // Set before the platform call, so without a platform the menu stays marked as stale.
  dirty_ = true;
  if (platform_) platform_->RebuildMenu(*this);
}

void TMenu::RethinkItems() {
  items_->RethinkHotkeys(auto_hotkeys_ == TMenuAutoFlag::maAutomatic);
  items_->RethinkLines(auto_line_reduction_ == TMenuAutoFlag::maAutomatic);
}

namespace {
// Searches depth first and starts at the children, so the root's own command number is not
// matched.
TMenuItem* FindByCommand(TMenuItem& item, uint16_t command) {
  for (int i = 0; i < item.Count(); ++i) {
    TMenuItem& c = item.Items(i);
    if (c.Command() == command) return &c;
    if (TMenuItem* f = FindByCommand(c, command)) return f;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(uint16_t command) { return FindByCommand(*items_, command); }

void TMenu::MenuChanged(TMenuItem* sender, TMenuItem* source, bool rebuild) {
  // Any change, also of state (enabled, checked), makes the window-system menu stale.
  dirty_ = true;
  // The dirty flag is already set when the handler runs. A null source means the menu itself
  // changed, as from SetImages or SetOwnerDraw.
  if (OnChange) OnChange(*this, source, rebuild);
}

void TPopupMenu::Popup(int x, int y) {
  // Stored before OnPopup so the handler can read PopupPoint, and the handler runs before the
  // platform call so that its item changes precede the showing.
  popup_point_ = TPoint{x, y};
  if (OnPopup) OnPopup(*this);
  if (Platform()) Platform()->Popup(*this, x, y);
}

}  // namespace vr
