/*
 * Finds the running instance by a window caption built from its id and asks it to close; the
 * result reports the find, even when the send times out.
 */
#include "script/win/close_instance.hpp"

#include <windows.h>

#include <string>

namespace vr::script::win {

bool CloseRunningInstance(std::string_view id, unsigned timeoutMs) {
  if (id.empty()) return false;
  const std::string caption = "Vantorel[" + std::string(id) + "]";
  HWND wnd = FindWindowA(nullptr, caption.c_str());
  if (!wnd) return false;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(wnd, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, timeoutMs, &result);
  return true;
}

}  // namespace vr::script::win
