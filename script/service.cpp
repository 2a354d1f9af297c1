/*
 * Opens, controls and queries one service through the IServiceManager port, turning failed calls
 * into EServiceException. Open takes the manager handle first and the service handle through it;
 * the object counts as active while both are non-zero, and Close gives them back in reverse order.
 */
#include "script/service.hpp"

#include "script/messages.hpp"

namespace vr::script {

TVRService::~TVRService() {
  if (!Active()) return;
  try {
    Close();
  } catch (...) {
    // A handle that cannot be closed is left to the process's end.
  }
}

// Must directly follow the failed call, since a further port call could replace the error code.
void TVRService::RaiseLastError() { throw EServiceException(FManager, FManager.LastError()); }

void TVRService::CheckOpen() const {
  if (!Active()) throw EServiceException(AnsiToUtf16(msg::NoServiceOpened));
}

void TVRService::Open() {
  if (Active()) Close();
  TScHandle manager = 0;
  if (!FManager.OpenManager(manager)) RaiseLastError();
  TScHandle service = 0;
  if (!FManager.OpenServiceByName(manager, FServiceName, service)) {
    // The code is saved before the manager handle is closed, because closing may change LastError.
    // The fields are set only after both opens succeed, so a failure here leaves the object
    // inactive.
    const uint32_t code = FManager.LastError();
    FManager.CloseHandle(manager);
    throw EServiceException(FManager, code);
  }
  FSCManagerHandle = manager;
  FServiceHandle = service;
}

void TVRService::Close() {
  // Closing an inactive service raises NoServiceOpened, which is why Open and the destructor ask
  // Active first.
  CheckOpen();
  if (!FManager.CloseHandle(FServiceHandle)) RaiseLastError();
  FServiceHandle = 0;
  if (!FManager.CloseHandle(FSCManagerHandle)) RaiseLastError();
  FSCManagerHandle = 0;
}

void TVRService::Start() {
  if (!FManager.StartServiceNow(FServiceHandle)) RaiseLastError();
}

void TVRService::SendControl(uint32_t code) {
  CheckOpen();
  if (!FManager.ControlService(FServiceHandle, code)) RaiseLastError();
}

TServiceStatus TVRService::QueryStatus() {
  TServiceStatus status;
  if (!FManager.QueryStatus(FServiceHandle, status)) RaiseLastError();
  return status;
}

uint32_t TVRService::GetState() {
  CheckOpen();
  return QueryStatus().CurrentState;
}

TServiceControls TVRService::ControlsAccepted() {
  const TServiceStatus status = QueryStatus();
  TServiceControls result = 0;
  if (status.ControlsAccepted & acceptStop) result |= svcStop;
  if (status.ControlsAccepted & acceptPauseContinue) result |= svcPauseContinue;
  return result;
}

AnsiString TVRService::DisplayName() {
  CheckOpen();
  AnsiString name;
  if (!FManager.QueryDisplayName(FServiceHandle, name)) RaiseLastError();
  return name;
}

}  // namespace vr::script
