/*
 * Polls a condition until a deadline, either sleeping between checks or handling the thread's
 * messages; the window search and the timed pump are built on these two loops.
 */
#include "win/support/waiting.hpp"

namespace vr::testsupport {

namespace {
constexpr DWORD kStep = 20;
}

bool WaitUntil(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    // Checked after done(), so even ms = 0 tests the condition once.
    if (GetTickCount64() >= end) return false;
    Sleep(kStep);
  }
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    Pump();
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    // Returns early when a message arrives, so it is handled without waiting out the step.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kStep, QS_ALLINPUT);
  }
}

void Pump(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

HWND WaitWindow(const char* cls, const std::string& caption, Shown shown, DWORD ms) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        HWND h = nullptr;
        // Each search continues after h, so a hidden match does not mask a visible one behind it.
        while ((h = FindWindowExA(nullptr, h, cls, caption.empty() ? nullptr : caption.c_str())) != nullptr) {
          if (shown == Shown::Any || IsWindowVisible(h)) {
            found = h;
            return true;
          }
        }
        return false;
      },
      ms);
  return found;
}

}  // namespace vr::testsupport
