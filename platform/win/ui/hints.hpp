// Hints: the text the system shows beside a control while the mouse rests on it. One hint
// window (the system's tooltip control) per top-level window holds the hints of all the
// controls inside it, and goes with that window.
#pragma once

#include <windows.h>

#include <string_view>

namespace vr::ui {

// Gives control its hint (replaces the one it had; an empty text removes it). Hints show at
// once, without the system's pause. False when the hint window cannot be made.
bool SetHint(HWND control, std::u16string_view text);

// The hint a control has (empty: none): what the hint window would show.
std::u16string HintOf(HWND control);

}  // namespace vr::ui
