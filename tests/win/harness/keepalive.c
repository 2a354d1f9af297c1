/* Kept running by the harness for the whole test run. Being the first program of
 * the wineserver, it waits for Wine's start of the prefix (wineboot, services, the
 * desktop); it then owns a hidden window, so the desktop stays up between test
 * programs, and writes the file named by its first argument to say it is ready. It handles
 * its messages, so broadcasts from the tests are answered at once.
 *
 * With a second argument it also watches the prefix's device services: every two seconds
 * a worker asks the mount manager (the type of drive C:) and the network information proxy
 * (the number of interfaces), each call bounded. A service that has not answered within
 * the bound has stopped for good (Wine 8's device host can deadlock, and then every program
 * of the prefix that asks it waits for ever): the file named by the second argument is
 * written with the service's name, and the harness stops the cases that run and starts the
 * prefix again before the next one. */
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

/* How long one answer may take on a busy machine before the service counts as stopped. */
#define ANSWER_BOUND_MS 30000
#define WATCH_PERIOD_MS 2000

static const char* stuck_file;

static DWORD WINAPI ask_mount_manager(void* unused) {
  (void)unused;
  GetDriveTypeW(L"C:\\");
  return 0;
}

static DWORD WINAPI ask_network_proxy(void* unused) {
  DWORD n = 0;
  (void)unused;
  GetNumberOfInterfaces(&n);
  return 0;
}

/* Whether the call answered within the bound. A call that did not stays blocked in its
 * thread; the prefix is started again anyway. */
static int answers(LPTHREAD_START_ROUTINE call) {
  HANDLE t = CreateThread(NULL, 0, call, NULL, 0, NULL);
  DWORD r;
  if (t == NULL) return 1; /* nothing asked: not a verdict on the service */
  r = WaitForSingleObject(t, ANSWER_BOUND_MS);
  CloseHandle(t);
  return r == WAIT_OBJECT_0;
}

static void report(const char* service) {
  HANDLE f = CreateFileA(stuck_file, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  DWORD n;
  if (f == INVALID_HANDLE_VALUE) return;
  WriteFile(f, service, lstrlenA(service), &n, NULL);
  CloseHandle(f);
}

static DWORD WINAPI watch(void* unused) {
  HANDLE never = CreateEventW(NULL, TRUE, FALSE, NULL);
  (void)unused;
  for (;;) {
    if (!answers(ask_mount_manager)) {
      report("the mount manager (mountmgr.sys in winedevice.exe)");
      return 0;
    }
    if (!answers(ask_network_proxy)) {
      report("the network information proxy (nsiproxy.sys in winedevice.exe)");
      return 0;
    }
    WaitForSingleObject(never, WATCH_PERIOD_MS); /* the period between two checks */
  }
}

int main(int argc, char** argv) {
  HWND w = CreateWindowExA(0, "STATIC", "vr_wine_keepalive", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
  if (w == NULL) return 1;
  if (argc > 1) {
    HANDLE f = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return 2;
    CloseHandle(f);
  }
  if (argc > 2) {
    stuck_file = argv[2];
    HANDLE t = CreateThread(NULL, 0, watch, NULL, 0, NULL);
    if (t != NULL) CloseHandle(t);
  }
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}
