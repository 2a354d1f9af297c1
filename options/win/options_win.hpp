// Win32 adapters of the options window's update component and network interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options/network_info.hpp"
#include "options/new_update.hpp"

namespace vr::options::win {

// SHA-256 through BCrypt.
class WinDigest : public IDigest {
 public:
  std::string Sha256Hex(std::string_view bytes) override;
};

// The update component's platform: ShellExecuteW on behalf of the owner window, the service
// control manager for the stop requests, PostQuitMessage to end the program. Without a
// change-log function the change-log window below is shown.
class WinUpdateHost : public IUpdateHost {
 public:
  using ChangeLogWindow =
      std::function<bool(const std::u16string& url, const std::u16string& ok, const std::u16string& cancel)>;
  WinUpdateHost(void* ownerWindow, ChangeLogWindow changeLog = {})
      : owner_(ownerWindow), changeLog_(std::move(changeLog)) {}
  std::u16string ExecutablePath() override;
  bool FileExists(const std::u16string& path) override;
  bool ShowChangeLog(const std::u16string& url, const std::u16string& ok, const std::u16string& cancel) override;
  void ShowInformation(const std::u16string& text) override;
  intptr_t ShellOpen(const std::u16string& file, const std::u16string& parameters) override;
  void StopService(const std::u16string& name) override;
  void Terminate() override;
  void RemoveFile(const std::u16string& path) override;

 private:
  void* owner_;
  ChangeLogWindow changeLog_;
};

// The adapters from GetAdaptersAddresses, the best route from GetBestInterfaceEx and the
// traffic counters from GetIfEntry2.
class WinNetworkConfiguration : public INetworkConfiguration {
 public:
  void RefreshData() override;
  int AdapterCount() const override { return static_cast<int>(adapters_.size()); }
  TAdapter Adapter(int index) const override { return adapters_.at(static_cast<size_t>(index)); }
  std::optional<uint32_t> BestInterfaceIndex() const override { return best_; }
  bool TrafficCounters(uint32_t intfIdx, uint64_t& received, uint64_t& sent) const override;

 private:
  std::vector<TAdapter> adapters_;
  std::optional<uint32_t> best_;
};

// Network change events on the GUI thread: NotifyIpInterfaceChange calls back on a system
// thread, which posts to a message-only window of the creating thread; the window then runs
// onChange. Must be created and destroyed on the GUI thread.
class WinNetworkChangeNotifier {
 public:
  explicit WinNetworkChangeNotifier(std::function<void()> onChange);
  ~WinNetworkChangeNotifier();
  WinNetworkChangeNotifier(const WinNetworkChangeNotifier&) = delete;
  WinNetworkChangeNotifier& operator=(const WinNetworkChangeNotifier&) = delete;
  // True when the system accepted the registration.
  bool Registered() const { return registered_; }
  // What the system's callback does: hand one change to the GUI thread (any thread may call it).
  void PostChange();

 private:
  static intptr_t __stdcall WndProc(void* hwnd, unsigned msg, uintptr_t wp, intptr_t lp);
  std::function<void()> onChange_;
  void* window_ = nullptr;
  void* handle_ = nullptr;
  bool registered_ = false;
};

// The interface dialog's clipboard, error texts and message boxes.
class WinIntfClipboard : public IIntfClipboard {
 public:
  ClipboardResult PutText(const std::u16string& text) override;
  void ShowPlain(const std::u16string& text) override;
  void ShowInformation(const std::u16string& text) override;
};

}  // namespace vr::options::win

// The windows of these adapters, one a file.
#include "options/win/adapter_list_win.hpp"
#include "options/win/change_log_win.hpp"
#include "options/win/interface_dialog_win.hpp"
