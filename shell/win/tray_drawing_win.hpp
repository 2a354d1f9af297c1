// The tray menus' owner drawing on Win32: installs the full item painter of the bar
// menus and the tray drawing's handlers on the two tray menus, and keeps a menu on
// screen in step when a big menu is broken into columns while it is open.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tray_drawing.hpp"

namespace vr::shell::win {

// Sets every sub-item of parent in the menu handle (found below root by its item data)
// to the column break of its model item. True when the submenu was found.
bool ApplyColumnsToMenuHandle(HMENU root, const TMenuItem& parent);

// For the main form: installs the painter and binds drawing to the two tray menus. Each
// menu's platform must be a Win32MenuPlatform (for the live column update).
void InstallTrayMenuDrawing(TrayMenuDrawing& drawing, TBcBarPopupMenu& left, TBcBarPopupMenu& right);

// The mark of the tray look's sources: the last-write time of the per-user key (registryKey,
// under HKEY_CURRENT_USER) and the last-write time and size of the .ini file. Any write of
// either changes it; empty when the key cannot be read.
std::string TrayLookChangeMark(const std::u16string& registryKey, const std::u16string& iniPath);

}  // namespace vr::shell::win
