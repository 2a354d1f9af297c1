#include "shell/win/tray_drawing_win.hpp"

#include "barmenu/win/item_painter_win.hpp"
#include "barmenu/win/menu_win.hpp"

namespace vr::shell::win {

namespace {

HMENU FindSubMenuOf(HMENU menu, const TMenuItem& parent) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_DATA | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &mi) || !mi.hSubMenu) continue;
    if (mi.dwItemData == reinterpret_cast<ULONG_PTR>(&parent)) return mi.hSubMenu;
    if (HMENU found = FindSubMenuOf(mi.hSubMenu, parent)) return found;
  }
  return nullptr;
}

}  // namespace

bool ApplyColumnsToMenuHandle(HMENU root, const TMenuItem& parent) {
  HMENU sub = root ? FindSubMenuOf(root, parent) : nullptr;
  if (!sub) return false;
  const int n = GetMenuItemCount(sub);
  for (int i = 0; i < n; ++i) {
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_DATA;
    if (!GetMenuItemInfoW(sub, UINT(i), TRUE, &mi) || !mi.dwItemData) continue;
    const auto* item = reinterpret_cast<const TMenuItem*>(mi.dwItemData);
    UINT type = mi.fType & ~UINT(MFT_MENUBREAK | MFT_MENUBARBREAK);
    if (item->Break() == TMenuBreak::mbBreak) type |= MFT_MENUBREAK;
    if (item->Break() == TMenuBreak::mbBarBreak) type |= MFT_MENUBARBREAK;
    if (type == mi.fType) continue;
    mi.fMask = MIIM_FTYPE;
    mi.fType = type;
    SetMenuItemInfoW(sub, UINT(i), TRUE, &mi);
  }
  return true;
}

void InstallTrayMenuDrawing(shell::TrayMenuDrawing& drawing, TBcBarPopupMenu& left, TBcBarPopupMenu& right) {
  vr::win::InstallBarMenuItemPainter();
  drawing.Install(left, right);
  TBcBarPopupMenu* menus[] = {&left, &right};
  drawing.OnColumnsChanged = [menus](TMenuItem& parent) {
    for (TBcBarPopupMenu* m : menus)
      if (auto* p = dynamic_cast<vr::win::Win32MenuPlatform*>(m->Platform()))
        if (ApplyColumnsToMenuHandle(p->Handle(), parent)) return;
  };
}

}  // namespace vr::shell::win
