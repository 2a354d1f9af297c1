// The layered-window functions of user32, bound by name at start, and the popup
// window's look (translucency and flat frame) applied while its items are drawn.
#pragma once

#include <windows.h>

#include "barmenu/bar_menus.hpp"

namespace vr::win {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

struct LayeredWindowFunctions {
  UpdateLayeredWindowFn UpdateLayeredWindow = nullptr;
  SetLayeredWindowAttributesFn SetLayeredWindowAttributes = nullptr;
  // True when SetLayeredWindowAttributes was found.
  bool Available() const { return SetLayeredWindowAttributes != nullptr; }
};

// Loads the library, looks both names up and releases it again (user32 stays loaded
// in every GUI process, so the addresses stay valid).
LayeredWindowFunctions BindLayeredWindowFunctions(const wchar_t* library = L"user32.dll");

// The process-wide binding; BindLayeredWindows runs at start (InitBarMenusPlatform).
void BindLayeredWindows(const wchar_t* library = L"user32.dll");
const LayeredWindowFunctions& LayeredWindows();
bool LayeredWindowsAvailable();

// Makes a popup menu's window translucent once (nothing when the functions are missing,
// the opacity is 255 or the window is already layered).
void ApplyTranslucency(TMenu& menu, HWND window, TOpacity opacity);
// Draws the flat frame of a Flat bar menu around its popup window.
void ApplyFlatFrame(IBarMenusIntf& menu, HWND window);

// Start-up of the bar menus on this platform: the operating-system version flags and
// the layered-window binding.
void InitBarMenusPlatform();

}  // namespace vr::win
