// The registry editor that imports a checked backup, and the copy it imports from.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vr::options::win {

// The file the registry editor imports a checked backup from: a new file "vrr*.tmp" in the
// temporary folder holding bytes. On failure nothing is left behind and failure says what
// failed, with the system's text.
struct RestoreCopy {
  std::u16string path;
  std::u16string failure;  // empty: made
};
RestoreCopy MakeRestoreCopy(std::string_view bytes);

// Hands a restore copy to the registry editor (regedit.exe of the Windows folder, "open", the
// file name in double quotes, shown as the system's default) without waiting for it; the
// editor asks for elevation and confirmation and reports its own outcome. Started: the copy
// is deleted once the editor has ended. Not started: the copy is deleted at once, and code is
// the start result (32 or less) or the system error, whose system text the caller shows.
struct RegistryImportStart {
  bool started = false;
  uint32_t code = 0;
};
RegistryImportStart StartRegistryImport(HWND owner, const std::u16string& copyPath);

}  // namespace vr::options::win
