// Waiting for a state in the Wine tests: every wait polls the awaited state and has
// a bound; none sleeps for a fixed time and then assumes the state was reached.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vr::testsupport {

// Polls done() every 20 ms until it is true (true) or ms milliseconds have passed (false).
bool WaitUntil(const std::function<bool()>& done, DWORD ms = 10000);

// Handles the messages waiting in this thread's queue.
void Pump();

// Handles this thread's messages while polling done(), as WaitUntil does: for waits
// on windows this thread owns.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 10000);

// Handles this thread's messages for ms milliseconds (for a window to be painted
// before a screenshot; never as the wait for a state that is then asserted).
void Pump(DWORD ms);

enum class Shown { Visible, Any };

// The first top-level window of class cls (any when null) and caption (any when
// empty), visible unless Shown::Any; null after ms milliseconds.
HWND WaitWindow(const char* cls, const std::string& caption, Shown shown = Shown::Visible, DWORD ms = 20000);

}  // namespace vr::testsupport
