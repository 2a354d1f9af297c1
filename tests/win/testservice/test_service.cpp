// A test service: START_PENDING -> RUNNING, then on request PAUSE_PENDING -> PAUSED,
// CONTINUE_PENDING -> RUNNING and STOP_PENDING -> STOPPED. Each pending state lasts
// kPendingMs, so that callers can see it and wait for it to end.
//
// Registered by the tests with CreateService (own process, demand start) and deleted
// after them. Run without the service control manager it exits with 1.
#include <windows.h>

#include <atomic>

namespace {

constexpr DWORD kPendingMs = 300;
constexpr DWORD kAccepts = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;

SERVICE_STATUS_HANDLE g_handle = nullptr;
SERVICE_STATUS g_status{};
CRITICAL_SECTION g_lock;
HANDLE g_wake = nullptr;
std::atomic<DWORD> g_request{0};

void Report(DWORD state, DWORD accepts, DWORD waitHint = 0) {
  EnterCriticalSection(&g_lock);
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted = accepts;
  g_status.dwWin32ExitCode = NO_ERROR;
  g_status.dwCheckPoint = waitHint ? g_status.dwCheckPoint + 1 : 0;
  g_status.dwWaitHint = waitHint;
  SetServiceStatus(g_handle, &g_status);
  LeaveCriticalSection(&g_lock);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      Report(SERVICE_STOP_PENDING, 0, kPendingMs * 4);
      break;
    case SERVICE_CONTROL_PAUSE:
      Report(SERVICE_PAUSE_PENDING, kAccepts, kPendingMs * 4);
      break;
    case SERVICE_CONTROL_CONTINUE:
      Report(SERVICE_CONTINUE_PENDING, kAccepts, kPendingMs * 4);
      break;
    case SERVICE_CONTROL_INTERROGATE:
      EnterCriticalSection(&g_lock);
      SetServiceStatus(g_handle, &g_status);
      LeaveCriticalSection(&g_lock);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
  g_request = control;
  SetEvent(g_wake);
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD argc, char** argv) {
  g_handle = RegisterServiceCtrlHandlerExA(argc > 0 ? argv[0] : "", Handler, nullptr);
  if (!g_handle) return;
  Report(SERVICE_START_PENDING, 0, kPendingMs * 4);
  Sleep(kPendingMs);
  Report(SERVICE_RUNNING, kAccepts);
  for (;;) {
    WaitForSingleObject(g_wake, INFINITE);
    const DWORD request = g_request.exchange(0);
    Sleep(kPendingMs);
    if (request == SERVICE_CONTROL_STOP) {
      Report(SERVICE_STOPPED, 0);
      return;
    }
    if (request == SERVICE_CONTROL_PAUSE) Report(SERVICE_PAUSED, kAccepts);
    if (request == SERVICE_CONTROL_CONTINUE) Report(SERVICE_RUNNING, kAccepts);
  }
}

}  // namespace

int main() {
  InitializeCriticalSection(&g_lock);
  g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  char name[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
