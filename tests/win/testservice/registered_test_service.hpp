// Registers our test service program (vr_test_service.exe, beside the test) under
// a unique name for one test, and stops and deletes it at the end.
#pragma once

#include <windows.h>

#include <string>

#include "win/support/test_files.hpp"

namespace vr::testsupport {

// Registers vr_test_service.exe under a unique name; stops and deletes it at the end.
class RegisteredTestService {
 public:
  RegisteredTestService() {
    Name = "VrTestSvc_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    DisplayName = "Vantorel test service ";
    DisplayName.append(Name, 10, std::string::npos);
    scm_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    std::string bin(1, '"');
    bin += ExeFolder();
    bin += "\\vr_test_service.exe\"";
    svc_ = CreateServiceA(scm_, Name.c_str(), DisplayName.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                          SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, bin.c_str(), nullptr, nullptr, nullptr,
                          nullptr, nullptr);
  }
  ~RegisteredTestService() {
    if (svc_) {
      SERVICE_STATUS s{};
      if (QueryServiceStatus(svc_, &s) && s.dwCurrentState == SERVICE_PAUSED)
        ControlService(svc_, SERVICE_CONTROL_CONTINUE, &s);
      for (int i = 0; i < 100 && QueryServiceStatus(svc_, &s) && s.dwCurrentState != SERVICE_STOPPED; ++i) {
        if (s.dwCurrentState == SERVICE_RUNNING) ControlService(svc_, SERVICE_CONTROL_STOP, &s);
        Sleep(50);
      }
      DeleteService(svc_);
      CloseServiceHandle(svc_);
    }
    if (scm_) CloseServiceHandle(scm_);
  }
  bool ok() const { return svc_ != nullptr; }
  std::string Name, DisplayName;

 private:
  SC_HANDLE scm_ = nullptr, svc_ = nullptr;
};

}  // namespace vr::testsupport
