// vr_tray_click.exe: clicks the tray icon of a running Vantorel from outside, as the
// shell reports a click to the icon's window. Used by scripts/run.sh to open the
// right-click menu for its screenshot.
//   vr_tray_click <id> [right|left|double] [x y]
// The pointer is put at x, y first (the menu opens there). Exit code 1 when no
// window "Vantorel[<id>]" shows up within ten seconds. After a right or left click it
// waits (up to 30 seconds: the program may still hold its start) for the popup menu and
// prints its screen rectangle as "menu <left> <top> <right> <bottom>"; exit code 3 when
// no menu showed.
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
  if (std::strcmp(button, "double") == 0) return 0;
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  for (int i = 0; i < 600; ++i) {
    struct Found {
      DWORD pid;
      HWND menu;
    } found{pid, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          auto* f = reinterpret_cast<Found*>(lp);
          char cls[16] = {};
          DWORD p = 0;
          GetWindowThreadProcessId(w, &p);
          GetClassNameA(w, cls, sizeof cls);
          if (p == f->pid && std::strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) f->menu = w;
          return f->menu == nullptr;
        },
        reinterpret_cast<LPARAM>(&found));
    RECT r;
    if (found.menu && GetWindowRect(found.menu, &r) && r.right - r.left > 20 && r.bottom - r.top > 20) {
      std::printf("menu %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
      return 0;
    }
    Sleep(50);
  }
  std::printf("no menu showed\n");
  return 3;
}
