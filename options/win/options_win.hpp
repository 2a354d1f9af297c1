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
  bool Open() override;
  bool Empty() override;
  bool SetUnicodeText(const std::u16string& text) override;
  void Close() override;
  std::u16string LastErrorText() override;
  void ShowPlain(const std::u16string& text) override;
  void ShowInformation(const std::u16string& text) override;
};

}  // namespace vr::options::win

namespace vr::options::win {

// The interface dialog dlgIntf: a modeless window with the Property/Value list of one adapter,
// "Copy To ClpipBoard" and "Ok". Created on first use, hidden (not destroyed) when closed.
class WinIntfDialog {
 public:
  WinIntfDialog(std::function<std::unique_ptr<INetworkConfiguration>()> makeConfiguration,
                std::unique_ptr<IIntfClipboard> clipboard);
  ~WinIntfDialog();
  WinIntfDialog(const WinIntfDialog&) = delete;
  WinIntfDialog& operator=(const WinIntfDialog&) = delete;

  // The adapter list's double-click with its selected row (or none).
  void Show(std::optional<int> selectedIndex);
  void Close();
  void CopyToClipboard();
  void* Handle() const { return window_; }
  const TIntfDialogModel& Model() const { return model_; }

  static constexpr int kCopyButtonId = 101;
  static constexpr int kOkButtonId = 102;
  static constexpr int kListId = 103;

 private:
  static intptr_t __stdcall WndProc(void* hwnd, unsigned msg, uintptr_t wp, intptr_t lp);
  void Create();
  void Fill();
  TIntfDialogModel model_;
  std::unique_ptr<IIntfClipboard> clipboard_;
  void* window_ = nullptr;
  void* list_ = nullptr;
  void* font_ = nullptr;
  void* boldFont_ = nullptr;
  void* brush_ = nullptr;
};

}  // namespace vr::options::win

namespace vr::options::win {

// The adapter list of the options window's first tab: a report list view with the columns of
// the adapter rows, rebuilt from the window's snapshot (DisplayData), its traffic cells updated
// by the window's one-second timer (Tick), the best-route row with image 0 and drawn bold, and
// the double-click that opens the interface dialog. The owner forwards WM_NOTIFY.
class WinAdapterList {
 public:
  WinAdapterList(void* parent, int x, int y, int width, int height, const INetworkConfiguration& snapshot,
                 WinIntfDialog& dialog);
  ~WinAdapterList();
  WinAdapterList(const WinAdapterList&) = delete;
  WinAdapterList& operator=(const WinAdapterList&) = delete;

  void DisplayData();
  void Tick();
  // True when the notification was the list's; result then holds the answer.
  bool HandleNotify(const void* nmhdr, intptr_t& result);
  void* Handle() const { return list_; }
  const std::vector<AdapterRow>& Rows() const { return rows_; }

 private:
  void SetCell(int row, int column, const std::u16string& text);
  const INetworkConfiguration& nc_;
  WinIntfDialog& dialog_;
  std::vector<AdapterRow> rows_;
  void* list_ = nullptr;
  void* images_ = nullptr;
  void* font_ = nullptr;
  void* boldFont_ = nullptr;
};

}  // namespace vr::options::win

namespace vr::options::win {

// The change-log window frm_ShowInfoUpdate, modal: "Change log for Vantorel", a browser that
// navigates to the page (the web browser control hosted through ATL's AtlAxWin, bound at run
// time; where it cannot be created the area stays empty), and the bottom panel with OK and
// Cancel centred. True when closed with OK. onShown, when given, runs once the window is up
// (tests use it to look at the window and press a button).
bool ShowChangeLogWindow(void* owner, const std::u16string& url, const std::u16string& okCaption,
                         const std::u16string& cancelCaption, const std::function<void(void* window)>& onShown = {});

inline constexpr int kChangeLogOkId = 1;      // IDOK
inline constexpr int kChangeLogCancelId = 2;  // IDCANCEL

}  // namespace vr::options::win
