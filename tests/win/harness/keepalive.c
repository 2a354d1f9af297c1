/* Kept running by the harness for the whole test run. Being the first program of
 * the wineserver, it waits for Wine's start of the prefix (wineboot, services, the
 * desktop); it then owns a hidden window, so the desktop stays up between test
 * programs, and writes the file named by its argument to say it is ready. It handles
 * its messages, so broadcasts from the tests are answered at once. */
#include <windows.h>

int main(int argc, char** argv) {
  HWND w = CreateWindowExA(0, "STATIC", "vr_wine_keepalive", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
  if (w == NULL) return 1;
  if (argc > 1) {
    HANDLE f = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return 2;
    CloseHandle(f);
  }
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}
