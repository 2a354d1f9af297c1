// Closing a running instance of the program through its hidden main window.
#pragma once

#include <string_view>

namespace vr::script::win {

// How long CloseRunningInstance waits for the instance to handle WM_CLOSE.
constexpr unsigned CloseInstanceTimeoutMs = 5000;

// Finds the top-level window captioned "Vantorel[" + id + "]" and sends it WM_CLOSE.
// An empty id gives False without looking. The send waits for the close to be
// handled, but at most `timeoutMs`, and not at all for a hung window. True when the
// window was found.
bool CloseRunningInstance(std::string_view id, unsigned timeoutMs = CloseInstanceTimeoutMs);

}  // namespace vr::script::win
