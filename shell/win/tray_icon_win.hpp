// The tray icon: Shell_NotifyIcon with a callback message, the hint cut to what
// the platform takes, and the icon added again when the taskbar is re-created.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vr::win {

class TrayIcon {
 public:
  // The owner window receives `callbackMessage` for mouse events on the icon; it
  // must pass every message to HandleMessage.
  TrayIcon(HWND owner, UINT id, UINT callbackMessage);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void SetActive(bool active);
  bool Active() const { return active_; }
  // The icon is not owned.
  void SetIcon(HICON icon);
  void SetHint(const std::wstring& hint);
  const std::wstring& Hint() const { return hint_; }
  // What the platform keeps of a hint: at most 127 characters.
  static std::wstring CutHint(const std::wstring& hint);

  // True when the message was the icon's; mouse events go to OnMouse.
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  std::function<void(UINT mouseMessage)> OnMouse;

 private:
  bool Notify(DWORD what);
  HWND owner_;
  UINT id_, callback_;
  UINT taskbarCreated_;
  HICON icon_ = nullptr;
  std::wstring hint_;
  bool active_ = false;
};

// Stops a service by name without waiting. Asks the service control manager
// only for the right to connect and the service only for stop and query rights.
bool StopServiceByName(const std::wstring& machine, const std::wstring& service);
// True when the service's current state is running; any failure gives False.
bool IsServiceRunning(const std::wstring& machine, const std::wstring& service);

}  // namespace vr::win
