/*
 * Carries out service operations as calls to the Windows service control manager, through one
 * connection opened on first use and closed with the object. Handles cross the port as TScHandle
 * numbers, which H and T cast to and from SC_HANDLE without taking ownership. A caller opens the
 * manager, opens a service with that handle, works on it and gives it back through CloseHandle. A
 * system call that ends an operation in failure leaves its code in lastError_ through Fail.
 */
#include "script/win/service_manager_win.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "platform/win/win_error.hpp"

namespace vr::script::win {

namespace {
SC_HANDLE H(TScHandle h) { return reinterpret_cast<SC_HANDLE>(h); }
TScHandle T(SC_HANDLE h) { return reinterpret_cast<TScHandle>(h); }
}  // namespace

// Must run straight after the failed call, since a later API call can replace the thread's error
// code. A success leaves lastError_ as it was.
bool TWinServiceManager::Fail() {
  lastError_ = GetLastError();
  return false;
}

TWinServiceManager::~TWinServiceManager() {
  if (connection_) CloseServiceHandle(static_cast<SC_HANDLE>(connection_));
}

bool TWinServiceManager::OpenManager(TScHandle& manager) {
  if (!connection_) {
    SC_HANDLE h = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    // Set from the first attempt alone: a connection from the fallback below opens services but
    // cannot list them.
    canList_ = h != nullptr;
    if (!h && GetLastError() == ERROR_ACCESS_DENIED) h = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!h) return Fail();
    connection_ = h;
  }
  manager = T(static_cast<SC_HANDLE>(connection_));
  return true;
}

bool TWinServiceManager::ListServiceNames(std::vector<std::u16string>& names) {
  TScHandle manager = 0;
  if (!OpenManager(manager) || !canList_) return false;
  names.clear();
  std::vector<unsigned char> buffer(64 * 1024);
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, count = 0;
    // Every kind of service OpenService can open: Win32 and driver services, per-user ones.
    const BOOL ok = EnumServicesStatusExW(H(manager), SC_ENUM_PROCESS_INFO, 0x3FF, SERVICE_STATE_ALL, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    // ERROR_MORE_DATA is a partial result: count entries are valid and resume tells the next call
    // where to go on.
    if (!ok && error != ERROR_MORE_DATA) return Fail();
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      // The names point into buffer, which the next call overwrites, so they are copied here.
      const wchar_t* name = entries[i].lpServiceName;
      names.emplace_back(name, name + wcslen(name));
    }
    if (ok) return true;
    // Not even one entry fitted, so the buffer at least doubles, from 64 KiB until it has reached
    // 16 MiB, where listing gives up.
    if (count == 0) {
      if (buffer.size() >= (16u << 20)) return false;
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
    }
  }
}

bool TWinServiceManager::OpenServiceByName(TScHandle manager, const AnsiString& name, TScHandle& service) {
  SC_HANDLE h = OpenServiceA(H(manager), name.c_str(),
                             SERVICE_PAUSE_CONTINUE | SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS |
                                 SERVICE_QUERY_CONFIG);
  if (!h) return Fail();
  service = T(h);
  return true;
}

bool TWinServiceManager::CloseHandle(TScHandle handle) {
  if (handle != 0 && H(handle) == static_cast<SC_HANDLE>(connection_)) return true;  // kept for the next service
  return CloseServiceHandle(H(handle)) ? true : Fail();
}

bool TWinServiceManager::StartServiceNow(TScHandle service) {
  return StartServiceA(H(service), 0, nullptr) ? true : Fail();
}

bool TWinServiceManager::ControlService(TScHandle service, uint32_t control) {
  SERVICE_STATUS status{};
  return ::ControlService(H(service), control, &status) ? true : Fail();
}

bool TWinServiceManager::QueryStatus(TScHandle service, TServiceStatus& status) {
  SERVICE_STATUS s{};
  if (!QueryServiceStatus(H(service), &s)) return Fail();
  status.CurrentState = s.dwCurrentState;
  status.ControlsAccepted = s.dwControlsAccepted;
  return true;
}

bool TWinServiceManager::QueryDisplayName(TScHandle service, AnsiString& displayName) {
  DWORD needed = 0;
  // Asking with no buffer is expected to fail and to report the size in needed; another error ends
  // the query.
  if (!QueryServiceConfigA(H(service), nullptr, 0, &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return Fail();
  }
  // Holds the structure and the strings it points to, so the name is copied out before buffer
  // goes.
  std::vector<unsigned char> buffer(needed ? needed : sizeof(QUERY_SERVICE_CONFIGA));
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(H(service), config, static_cast<DWORD>(buffer.size()), &needed)) return Fail();
  displayName = config->lpDisplayName ? config->lpDisplayName : "";
  return true;
}

std::u16string TWinServiceManager::ErrorMessage(uint32_t code) { return vr::win::SystemErrorMessage(code); }

TWinServiceManager& ServiceManager() {
  static TWinServiceManager manager;
  return manager;
}

}  // namespace vr::script::win
