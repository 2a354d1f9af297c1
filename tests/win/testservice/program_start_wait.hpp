// For tests that start the real Vantorel.exe: waiting until a start has passed its
// splash hold.
#pragma once

#include <windows.h>

#include <string>

namespace vr::testsupport {

// True once the program's start has ended: its main window has its caption ("Vantorel["...,
// set by the first configuration load, while the splash exists) and its splash window (shown
// or not) is gone, which happens when the start's hold of about eight seconds is over and
// the message loop begins. Input sent before then waits in the queue.
inline bool WaitStartEnded(DWORD pid, DWORD ms = 30000) {
  for (DWORD t = 0; t < ms; t += 50) {
    struct Find {
      DWORD pid;
      bool splash = false, captioned = false;
    } f{pid};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
          auto* f = reinterpret_cast<Find*>(lp);
          DWORD p = 0;
          GetWindowThreadProcessId(h, &p);
          if (p != f->pid) return TRUE;
          char cls[32] = {};
          GetClassNameA(h, cls, sizeof cls);
          if (std::string(cls) == "TSplashScreen") f->splash = true;
          char caption[16] = {};
          GetWindowTextA(h, caption, sizeof caption);
          if (std::string(cls) == "TMainForm" && std::string(caption).rfind("Vantorel[", 0) == 0) f->captioned = true;
          return !f->splash;
        },
        reinterpret_cast<LPARAM>(&f));
    if (f.captioned && !f.splash) return true;
    Sleep(50);
  }
  return false;
}

}  // namespace vr::testsupport
