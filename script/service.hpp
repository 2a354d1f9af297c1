// TVRService: the program's handle on one Windows service, over a service-manager port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

namespace vr::script {

using vr::AnsiString;

// A handle of the service-manager port; 0 is none.
using TScHandle = uintptr_t;

struct TServiceStatus {
  uint32_t CurrentState = 0;      // 1 stopped ... 7 paused
  uint32_t ControlsAccepted = 0;  // SERVICE_ACCEPT_* bits
};

// Service states (dwCurrentState codes).
enum : uint32_t {
  ssStopped = 1, ssStartPending = 2, ssStopPending = 3, ssRunning = 4,
  ssContinuePending = 5, ssPausePending = 6, ssPaused = 7
};
// Controls (SERVICE_CONTROL_*) and accepted-control bits (SERVICE_ACCEPT_*).
enum : uint32_t { scStop = 1, scPause = 2, scContinue = 3 };
enum : uint32_t { acceptStop = 1, acceptPauseContinue = 2 };

// What TVRService needs from the service control manager. Each call answers
// True or False; after False, LastError() gives the system's error code.
class IServiceManager {
 public:
  virtual ~IServiceManager() = default;
  virtual bool OpenManager(TScHandle& manager) = 0;  // local computer, SC_MANAGER_CONNECT
  // Opens with pause/continue, stop, start, query status and query config rights.
  virtual bool OpenServiceByName(TScHandle manager, const AnsiString& name, TScHandle& service) = 0;
  virtual bool CloseHandle(TScHandle handle) = 0;
  virtual bool StartServiceNow(TScHandle service) = 0;  // no arguments
  virtual bool ControlService(TScHandle service, uint32_t control) = 0;
  virtual bool QueryStatus(TScHandle service, TServiceStatus& status) = 0;
  // The configuration's display name (asks for the size first, then the data).
  virtual bool QueryDisplayName(TScHandle service, AnsiString& displayName) = 0;
  virtual uint32_t LastError() = 0;
  // The names of every installed service as the service manager lists them now, in one round
  // trip. False when they cannot be listed.
  virtual bool ListServiceNames(std::vector<std::u16string>& names) {
    (void)names;
    return false;
  }
  // The system's message text for an error code.
  virtual std::u16string ErrorMessage(uint32_t code) = 0;
};

class EServiceException : public vr::Exception {
 public:
  // The system's text for the error code.
  EServiceException(IServiceManager& manager, uint32_t errorCode)
      : vr::Exception(manager.ErrorMessage(errorCode)), ErrorCode(errorCode) {}
  // A text of our own.
  explicit EServiceException(std::u16string message) : vr::Exception(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EServiceException"; }
  uint32_t ErrorCode = 0;
};

enum TServiceControl : uint8_t { svcStop = 1, svcPauseContinue = 2 };
using TServiceControls = uint8_t;  // a set of TServiceControl

class TVRService {
 public:
  explicit TVRService(IServiceManager& manager) : FManager(manager) {}
  virtual ~TVRService();  // closes an active service; never throws
  TVRService(const TVRService&) = delete;
  TVRService& operator=(const TVRService&) = delete;

  const AnsiString& ServiceName() const { return FServiceName; }
  void SetServiceName(const AnsiString& name) { FServiceName = name; }  // does not reopen

  bool Active() const { return FServiceHandle != 0 && FSCManagerHandle != 0; }
  void SetActive(bool value) { value ? Open() : Close(); }

  virtual void SendControl(uint32_t code);
  virtual void Open();
  virtual void Close();
  virtual void Start();
  virtual void Continue() { SendControl(scContinue); }
  virtual void Stop() { SendControl(scStop); }
  virtual void Pause() { SendControl(scPause); }

  uint32_t GetState();
  TServiceControls ControlsAccepted();
  AnsiString DisplayName();

 protected:
  void CheckOpen() const;
  TServiceStatus QueryStatus();
  [[noreturn]] void RaiseLastError();

  IServiceManager& FManager;
  AnsiString FServiceName;
  TScHandle FServiceHandle = 0;
  TScHandle FSCManagerHandle = 0;
};

}  // namespace vr::script
