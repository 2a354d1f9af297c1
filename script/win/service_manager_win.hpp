// The service-manager port over the Windows service control manager.
#pragma once

#include "script/service.hpp"

namespace vr::script::win {

// One connection to the service control manager serves every service opened through this
// object: opening it is a round trip to the service manager that costs more than opening a
// service (tens of milliseconds under load on Wine), and a configuration load opens every
// watched service. Closing the connection's handle keeps it for the next service; it is
// closed with this object. The connection also asks for the right to list the services
// where the system grants it.
class TWinServiceManager : public IServiceManager {
 public:
  TWinServiceManager() = default;
  ~TWinServiceManager() override;
  TWinServiceManager(const TWinServiceManager&) = delete;
  TWinServiceManager& operator=(const TWinServiceManager&) = delete;
  bool OpenManager(TScHandle& manager) override;
  bool OpenServiceByName(TScHandle manager, const AnsiString& name, TScHandle& service) override;
  bool CloseHandle(TScHandle handle) override;
  bool StartServiceNow(TScHandle service) override;
  bool ControlService(TScHandle service, uint32_t control) override;
  bool QueryStatus(TScHandle service, TServiceStatus& status) override;
  bool QueryDisplayName(TScHandle service, AnsiString& displayName) override;
  uint32_t LastError() override { return lastError_; }
  bool ListServiceNames(std::vector<std::u16string>& names) override;
  std::u16string ErrorMessage(uint32_t code) override;

 private:
  bool Fail();
  uint32_t lastError_ = 0;
  void* connection_ = nullptr;  // the shared SC_HANDLE of the service control manager
  bool canList_ = false;        // the connection may list the services
};

// The one instance the program uses.
TWinServiceManager& ServiceManager();

}  // namespace vr::script::win
