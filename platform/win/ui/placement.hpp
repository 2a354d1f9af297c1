// One way to size and place a window: its client area in pixels, the window centred in
// the work area of the monitor its owner stands on (or, without an owner, the monitor
// under the cursor).
#pragma once

#include <windows.h>

#include "platform/window_placement.hpp"

namespace vr::ui {

// The client area's size.
SIZE ClientSize(HWND hwnd);
// The work area of the monitor of `owner` (visible) or else of the cursor.
ScreenBox WorkAreaFor(HWND owner);
// Gives hwnd a client area of clientWidth x clientHeight pixels, keeping its place.
void SetClientSize(HWND hwnd, int clientWidth, int clientHeight);
// Gives hwnd a client area of clientWidth x clientHeight pixels and centres it on the
// monitor of `owner` or of the cursor.
void PlaceCentred(HWND hwnd, int clientWidth, int clientHeight, HWND owner = nullptr);
// Centres hwnd as it is.
void Centre(HWND hwnd, HWND owner = nullptr);

}  // namespace vr::ui
