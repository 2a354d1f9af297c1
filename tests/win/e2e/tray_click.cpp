// vr_tray_click.exe: clicks the tray icon of a running Vantorel from outside, as the
// shell reports a click to the icon's window. Used by scripts/run.sh to open the
// right-click menu for its screenshot.
//   vr_tray_click <id> [right|left|double] [x y]
// The pointer is put at x, y first (the menu opens there). Exit code 1 when no
// window "Vantorel[<id>]" shows up within ten seconds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    std::printf("usage: vr_tray_click <id> [right|left|double] [x y]\n");
    return 2;
  }
  std::string caption = std::string("Vantorel[") + argv[1] + "]";
  const char* button = argc > 2 ? argv[2] : "right";
  if (argc > 4) SetCursorPos(std::atoi(argv[3]), std::atoi(argv[4]));
  HWND h = nullptr;
  for (int i = 0; i < 200 && !h; ++i) {
    h = FindWindowA(nullptr, caption.c_str());
    if (!h) Sleep(50);
  }
  if (!h) {
    std::printf("no window %s\n", caption.c_str());
    return 1;
  }
  const UINT callback = WM_APP + 1;
  if (std::strcmp(button, "left") == 0) {
    PostMessageW(h, callback, 1, WM_LBUTTONDOWN);
    PostMessageW(h, callback, 1, WM_LBUTTONUP);
  } else if (std::strcmp(button, "double") == 0) {
    PostMessageW(h, callback, 1, WM_LBUTTONDBLCLK);
  } else {
    PostMessageW(h, callback, 1, WM_RBUTTONDOWN);
    PostMessageW(h, callback, 1, WM_RBUTTONUP);
  }
  std::printf("clicked %s (%s)\n", caption.c_str(), button);
  return 0;
}
