// The network interface dialog dlgIntf: a modeless dialog (template IDD_INTERFACE) with
// the Property/Value list of one adapter, "Copy To ClpipBoard" and "Ok". Created on
// first use, hidden (not destroyed) when closed.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "options/network_info.hpp"
#include "options/win/interface_dialog_ids.h"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/dialog.hpp"

namespace vr::options::win {

class WinIntfDialog : public ui::Dialog {
 public:
  WinIntfDialog(std::function<std::unique_ptr<INetworkConfiguration>()> makeConfiguration,
                std::unique_ptr<IIntfClipboard> clipboard);

  // The adapter list's double-click with its selected row (or none).
  void Show(std::optional<int> selectedIndex);
  void Close();
  void CopyToClipboard();
  const TIntfDialogModel& Model() const { return model_; }

  static constexpr int kCopyButtonId = IDC_INTF_COPY;
  static constexpr int kOkButtonId = IDC_INTF_OK;
  static constexpr int kListId = IDC_INTF_LIST;

 protected:
  bool OnInit() override;
  bool OnButtonClicked(int id) override;
  void OnCancel() override { Close(); }
  void OnSize(int width, int height) override;

 private:
  void Fill();
  TIntfDialogModel model_;
  std::unique_ptr<IIntfClipboard> clipboard_;
  ui::ListView list_;
};

}  // namespace vr::options::win
