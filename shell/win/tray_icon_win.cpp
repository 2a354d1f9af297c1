/*
 * Keeps one notification area icon in line with the state held in the object, and offers two
 * service helpers. Setters store their value first and send it to the shell only while the icon is
 * active, so icon and hint can be prepared before SetActive(true). Each shell call goes through
 * Notify, which sends the whole current state. HandleMessage turns the owner's messages into mouse
 * callbacks and adds the icon again after a shell restart.
 */
#include "shell/win/tray_icon_win.hpp"

#include <shellapi.h>

#include <algorithm>

namespace vr::win {

TrayIcon::TrayIcon(HWND owner, UINT id, UINT callbackMessage)
    : owner_(owner), id_(id), callback_(callbackMessage), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}

TrayIcon::~TrayIcon() { SetActive(false); }

std::wstring TrayIcon::CutHint(const std::wstring& hint) {
  constexpr size_t kMax = sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t) - 1;
  return hint.size() <= kMax ? hint : hint.substr(0, kMax);
}

// Builds the data anew for each call. The zeroed structure also supplies the terminator after the
// copied hint, which CutHint keeps to 127 of the 128 characters.
bool TrayIcon::Notify(DWORD what) {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof(d);
  d.hWnd = owner_;
  d.uID = id_;
  d.uFlags = NIF_MESSAGE | NIF_TIP | (icon_ ? NIF_ICON : 0);
  d.uCallbackMessage = callback_;
  d.hIcon = icon_;
  std::wstring tip = CutHint(hint_);
  std::copy(tip.begin(), tip.end(), d.szTip);
  return Shell_NotifyIconW(what, &d) != FALSE;
}

void TrayIcon::SetActive(bool active) {
  if (active == active_) return;
  if (active) {
    // Takes the shell's answer as the new state: after a failed add the icon counts as inactive,
    // and a later SetActive(true) tries again.
    active_ = Notify(NIM_ADD);
  } else {
    Notify(NIM_DELETE);
    active_ = false;
  }
}

void TrayIcon::SetIcon(HICON icon) {
  icon_ = icon;
  if (active_) Notify(NIM_MODIFY);
}

void TrayIcon::SetHint(const std::wstring& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (active_) Notify(NIM_MODIFY);
}

bool TrayIcon::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
    // The shell restarted: our icon went with the old taskbar.
    if (active_) {
      // SetActive returns early when the state does not change, so the flag must be cleared first
      // or the icon would not be added again.
      active_ = false;
      SetActive(true);
    }
    return false;  // others may want to know too
  }
  if (msg == callback_ && wp == id_) {
    if (OnMouse) OnMouse(static_cast<UINT>(lp));
    return true;
  }
  return false;
}

bool StopServiceByName(const std::wstring& machine, const std::wstring& service) {
  SC_HANDLE scm = OpenSCManagerW(machine.empty() ? nullptr : machine.c_str(), nullptr, SC_MANAGER_CONNECT);
  if (!scm) return false;
  bool ok = false;
  if (SC_HANDLE s = OpenServiceW(scm, service.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS)) {
    SERVICE_STATUS st{};
    // True means that the stop request was accepted, not that the service has ended. A service
    // that is already stopped refuses the request and gives false.
    ok = ControlService(s, SERVICE_CONTROL_STOP, &st) != FALSE;
    CloseServiceHandle(s);
  }
  CloseServiceHandle(scm);
  return ok;
}

bool IsServiceRunning(const std::wstring& machine, const std::wstring& service) {
  SC_HANDLE scm = OpenSCManagerW(machine.empty() ? nullptr : machine.c_str(), nullptr, SC_MANAGER_CONNECT);
  if (!scm) return false;
  bool running = false;
  if (SC_HANDLE s = OpenServiceW(scm, service.c_str(), SERVICE_QUERY_STATUS)) {
    SERVICE_STATUS st{};
    running = QueryServiceStatus(s, &st) && st.dwCurrentState == SERVICE_RUNNING;
    CloseServiceHandle(s);
  }
  CloseServiceHandle(scm);
  return running;
}

}  // namespace vr::win
