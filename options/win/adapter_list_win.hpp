// The adapter list of the options window's first tab.
#pragma once

#include <vector>

#include "options/network_info.hpp"
#include "options/win/interface_dialog_win.hpp"
#include "platform/win/ui/controls.hpp"

namespace vr::options::win {

// The adapter list of the options window's first tab: a report list view with the columns of
// the adapter rows, rebuilt from the window's snapshot (DisplayData), its traffic cells updated
// by the window's one-second timer (Tick), the best-route row with image 0 and drawn bold, and
// the double-click that opens the interface dialog. The owner forwards WM_NOTIFY. Place and
// size are in pixels; column widths and fonts follow the parent's DPI.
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
  void* Handle() const { return list_.Handle(); }
  const std::vector<AdapterRow>& Rows() const { return rows_; }

 private:
  void SetCell(int row, int column, const std::u16string& text);
  const INetworkConfiguration& nc_;
  WinIntfDialog& dialog_;
  std::vector<AdapterRow> rows_;
  ui::ListView list_;
  HIMAGELIST images_ = nullptr;
  UINT dpi_ = 96;
};

}  // namespace vr::options::win

