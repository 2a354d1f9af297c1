// The service-manager port over the Windows service control manager.
#pragma once

#include "script/service.hpp"

namespace vr::script::win {

class TWinServiceManager : public IServiceManager {
 public:
  bool OpenManager(TScHandle& manager) override;
  bool OpenServiceByName(TScHandle manager, const AnsiString& name, TScHandle& service) override;
  bool CloseHandle(TScHandle handle) override;
  bool StartServiceNow(TScHandle service) override;
  bool ControlService(TScHandle service, uint32_t control) override;
  bool QueryStatus(TScHandle service, TServiceStatus& status) override;
  bool QueryDisplayName(TScHandle service, AnsiString& displayName) override;
  uint32_t LastError() override { return lastError_; }
  std::u16string ErrorMessage(uint32_t code) override;

 private:
  bool Fail();
  uint32_t lastError_ = 0;
};

// The one instance the program uses.
TWinServiceManager& ServiceManager();

}  // namespace vr::script::win
