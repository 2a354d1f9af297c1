// Waits that process window messages while their window stands: a download, a tool that is
// run and waited for. Meanwhile the user may close the window and open a new one. One rule
// holds for all of them: the top-level window counts its running waits, and whoever frees
// closed windows keeps one as long as its count is above zero; the code after each wait asks
// whether its window was closed meanwhile and then stops without a word.
// Everything here runs on the GUI thread.
#pragma once

#include <windows.h>

namespace vr::ui {

class WindowWait {
 public:
  // window: the top-level window whose wait this is, or any window inside it.
  explicit WindowWait(HWND window);
  ~WindowWait();
  WindowWait(const WindowWait&) = delete;
  WindowWait& operator=(const WindowWait&) = delete;

 private:
  HWND root_;
};

// The waits of the top-level window of `window` that are running now.
int RunningWaits(HWND window);

// The top-level window of `window` was closed by the user: what still waits in it sees it.
void MarkWindowClosed(HWND window);
// True once the top-level window of `window` was closed (or is gone).
bool WindowClosed(HWND window);

}  // namespace vr::ui
