// The internet probe in processes that end while it runs, then the mount manager asked.
//   probe_kill_stress ROUNDS            the parent: ROUNDS children, each ended by
//                                       TerminateProcess around the end of its probe
//   probe_kill_stress child MS EVENT    a child: sets EVENT, probes 127.0.0.1 with a
//                                       time limit of MS and waits
// Wine 8's device host deadlocks when an ICMP echo is cancelled (its process ends) at the
// moment the echo completes; from then on the mount manager answers no program of the
// prefix. Exit code 0: every check of the mount manager answered; 1: one did not.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "options/win/internet_probe_win.hpp"

namespace {

DWORD WINAPI AskMountManager(void*) {
  GetDriveTypeW(L"C:\\");
  return 0;
}

bool MountManagerAnswers() {
  HANDLE t = CreateThread(nullptr, 0, AskMountManager, nullptr, 0, nullptr);
  if (!t) return true;
  const bool answered = WaitForSingleObject(t, 20000) == WAIT_OBJECT_0;
  CloseHandle(t);
  return answered;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr DWORD kProbeMs = 30;
  if (argc > 3 && std::string(argv[1]) == "child") {
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (ready) SetEvent(ready);
    vr::options::win::PingIPv4(u"127.0.0.1", static_cast<uint32_t>(std::atoi(argv[2])));
    Sleep(INFINITE);
  }
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  for (int i = 0; i < rounds; ++i) {
    const std::string name = "vr_probe_kill_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(i);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    std::string cmd = "\"" + std::string(self) + "\" child " + std::to_string(kProbeMs) + " " + name;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(self, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      std::printf("round %d: the child could not be started (%lu)\n", i, GetLastError());
      return 2;
    }
    WaitForSingleObject(ready, 20000);
    // The end comes from 5 ms before to 5 ms after the probe's own time limit: the moment
    // the echo completes is among them.
    Sleep(kProbeMs - 5 + static_cast<DWORD>(i % 11));
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 20000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(ready);
    if (i % 10 == 9 && !MountManagerAnswers()) {
      std::printf("round %d: the mount manager no longer answers\n", i + 1);
      std::fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 1);  // the blocked call would hold the exit
    }
  }
  std::printf("%d rounds; the mount manager answers\n", rounds);
  return 0;
}
