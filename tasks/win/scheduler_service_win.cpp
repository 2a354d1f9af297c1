// The "Schedule" service: is it running, and start it when it is not.
#include <windows.h>

#include "tasks/win/win_scheduler.hpp"

namespace vr::tasks::win {

class Win32SchedulerService : public SchedulerServicePort {
 public:
  // A failure is reported as a failure: no handle, a failed query or a refused
  // start answer False, whatever the last error says.
  bool StartScheduler() override {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm) return false;
    SC_HANDLE svc = OpenServiceW(scm, L"Schedule", SERVICE_QUERY_STATUS | SERVICE_START);
    if (!svc) svc = OpenServiceW(scm, L"Schedule", SERVICE_QUERY_STATUS);
    bool result = false;
    if (svc) {
      SERVICE_STATUS st{};
      if (QueryServiceStatus(svc, &st)) {
        if (st.dwCurrentState == SERVICE_RUNNING || st.dwCurrentState == SERVICE_START_PENDING) {
          result = true;
        } else {
          result = StartServiceW(svc, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING;
        }
      }
      CloseServiceHandle(svc);
    }
    CloseServiceHandle(scm);
    return result;
  }

  bool SchedulerServiceRunning() override {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm) return false;
    SC_HANDLE svc = OpenServiceW(scm, L"Schedule", SERVICE_QUERY_STATUS);
    bool running = false;
    if (svc) {
      SERVICE_STATUS st{};
      running = QueryServiceStatus(svc, &st) && st.dwCurrentState == SERVICE_RUNNING;
      CloseServiceHandle(svc);
    }
    CloseServiceHandle(scm);
    return running;
  }
};

std::shared_ptr<SchedulerServicePort> MakeWin32SchedulerService() { return std::make_shared<Win32SchedulerService>(); }

}  // namespace vr::tasks::win
