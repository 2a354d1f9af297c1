// The page of a tab whose sheet another subsystem builds (hosted_page.rc): the sheet is made
// inside it by the factory registered for the tab and fills it whatever its size.
#pragma once

#include "options/win/options_page_win.hpp"

namespace vr::options::win {

class HostedPage : public OptionsPage {
 public:
  explicit HostedPage(std::optional<uint32_t> colour);
  // The sheet made by factory inside this page; null when it made none.
  HWND Host(const ChildSheetFactory& factory);
  HWND Sheet() const { return sheet_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  HWND sheet_ = nullptr;
};

}  // namespace vr::options::win
