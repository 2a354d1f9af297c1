/*
 * Keeps live Win32 menu handles in step with the menu model. Installation sets up the painter and
 * leaves a handler behind; when the drawing reports changed columns, the handler searches the two
 * menus for the parent item and copies the model's breaks onto its submenu. Handle entries and
 * model items are matched by item data, which holds the address of the TMenuItem. Separately, a
 * short text is built from file and registry times, so that comparing two such texts shows whether
 * the tray look's sources were written in between.
 */
#include "shell/win/tray_drawing_win.hpp"

#include <cstdio>

#include "barmenu/win/item_painter_win.hpp"
#include "barmenu/win/menu_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::shell::win {

namespace {

// Searches depth first and returns null when nothing matches. Item data is compared only on
// entries that have a submenu, so a plain item is never the match.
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
    // Both break bits are cleared before the model's one is set, so an item going from mbBarBreak
    // to mbBreak does not keep the old bar. The other type bits stay as they were.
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
  // The handler holds its own copy of the two pointers, so both menus must outlive it. The search
  // ends at the first menu whose handle contains the parent.
  drawing.OnColumnsChanged = [menus](TMenuItem& parent) {
    for (TBcBarPopupMenu* m : menus)
      if (auto* p = dynamic_cast<vr::win::Win32MenuPlatform*>(m->Platform()))
        if (ApplyColumnsToMenuHandle(p->Handle(), parent)) return;
  };
}

std::string TrayLookChangeMark(const std::u16string& registryKey, const std::u16string& iniPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, vr::win::WP(registryKey), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  FILETIME keyTime{};
  const LONG r = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &keyTime);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return {};
  WIN32_FILE_ATTRIBUTE_DATA file{};
  if (!GetFileAttributesExW(vr::win::WP(iniPath), GetFileExInfoStandard, &file)) file = {};  // no file: all zero
  // Six fields of 8 hex digits and two slashes take 50 characters plus the terminator. The fixed
  // width keeps neighbouring numbers from running together.
  char mark[96];
  std::snprintf(mark, sizeof mark, "%08lx%08lx/%08lx%08lx/%08lx%08lx", keyTime.dwHighDateTime, keyTime.dwLowDateTime,
                file.ftLastWriteTime.dwHighDateTime, file.ftLastWriteTime.dwLowDateTime, file.nFileSizeHigh,
                file.nFileSizeLow);
  return mark;
}

}  // namespace vr::shell::win
