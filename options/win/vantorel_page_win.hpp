// The options window's first page (vantorel_page.rc): the external address, the adapter list
// with its traffic timer and network change events, the version texts and the proverb.
#pragma once

#include <memory>

#include "options/win/options_page_win.hpp"
#include "options/win/options_win.hpp"

namespace vr::options::win {

class VantorelPage : public OptionsPage {
 public:
  VantorelPage(OptionsContext& context, std::optional<uint32_t> colour);
  ~VantorelPage() override;
  // The proverb of ProverbIndex.
  void ShowProverb();
  // The window closes: nothing acts on the user's behalf any more.
  void Stop();

 protected:
  bool OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnTimer(UINT_PTR id) override;
  // The adapter list spans the page.
  void OnSize(int width, int height) override;

 private:
  void NetworkChanged();
  void CopyExternalIp();

  OptionsContext& context_;
  std::unique_ptr<WinNetworkConfiguration> nc_;
  std::unique_ptr<WinIntfDialog> intfDialog_;
  std::unique_ptr<WinAdapterList> adapters_;
  std::unique_ptr<WinNetworkChangeNotifier> notifier_;
  bool snapshotTaken_ = false;
};

}  // namespace vr::options::win
