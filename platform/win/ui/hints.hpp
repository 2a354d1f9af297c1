// Hints: the text shown beside a control while the mouse rests on it. Every control's hint
// shows in the program's one balloon window (balloon_hint.hpp), at once (without the
// system's pause) below the mouse pointer, until the mouse leaves the control, a button
// or key is pressed, the control goes out of sight (it, or a window it stands on, is
// hidden: a tab's page switched away from) or its window is deactivated. The hint goes
// with its control.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace vr::ui {

// Gives control its hint (replaces the one it had; an empty text removes it). False when
// the control cannot take one.
bool SetHint(HWND control, std::u16string_view text);

// Gives control a hint for each of its parts (the buttons of a tool bar): hintAt gives the
// hint at a point of the control's client area (empty: none there). Moving from one part to
// another shows the other's hint.
bool SetHintSource(HWND control, std::function<std::u16string(POINT client)> hintAt);

// The hint a control has (empty: none): what the balloon would show.
std::u16string HintOf(HWND control);

}  // namespace vr::ui
