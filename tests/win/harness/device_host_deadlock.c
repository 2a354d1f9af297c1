/* Sets off Wine 8's device host deadlock on purpose, for the harness's own test: children
 * that each send one ICMP echo to 127.0.0.1 and are ended around the moment it completes
 * (in a network namespace whose loopback answers no echo, the echo waits for its time
 * limit). nsiproxy.sys then deadlocks winedevice.exe on the cancelled echo.
 *   device_host_deadlock ROUNDS MARK     at most ROUNDS children; stops early once the
 *                                        file MARK exists (the keep-alive's mark)
 *   device_host_deadlock child MS EVENT  a child */
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <stdio.h>
#include <stdlib.h>

#define ECHO_MS 30

int main(int argc, char** argv) {
  char self[MAX_PATH];
  int rounds, i;
  if (argc > 3 && lstrcmpA(argv[1], "child") == 0) {
    char payload[32] = "harness", reply[256];
    HANDLE icmp = IcmpCreateFile();
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (ready) SetEvent(ready);
    IcmpSendEcho2(icmp, NULL, NULL, NULL, htonl(0x7f000001), payload, sizeof payload, NULL, reply, sizeof reply,
                  (DWORD)atoi(argv[2]));
    Sleep(INFINITE);
  }
  rounds = argc > 1 ? atoi(argv[1]) : 300;
  GetModuleFileNameA(NULL, self, MAX_PATH);
  for (i = 0; i < rounds; ++i) {
    char name[64], cmd[MAX_PATH + 100];
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    HANDLE ready;
    if (argc > 2 && GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    sprintf(name, "vr_device_host_deadlock_%lu_%d", GetCurrentProcessId(), i);
    ready = CreateEventA(NULL, TRUE, FALSE, name);
    sprintf(cmd, "\"%s\" child %d %s", self, ECHO_MS, name);
    if (!CreateProcessA(self, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 2;
    WaitForSingleObject(ready, 20000);
    Sleep(ECHO_MS - 5 + i % 11); /* the end comes around the echo's time limit */
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 20000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(ready);
  }
  printf("%d rounds\n", i);
  return 0;
}
