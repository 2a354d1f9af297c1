// The options window's Update page (update_page.rc) over the update component.
#pragma once

#include <map>
#include <memory>

#include "options/new_update.hpp"
#include "options/update_tab.hpp"
#include "options/win/options_page_win.hpp"
#include "options/win/options_win.hpp"
#include "shell/win/message_window_win.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

// The page owns the update component and is also its view: what the component reports comes back
// as calls to the private overrides below.
class UpdatePage : public OptionsPage, public IUpdateTabView {
 public:
  UpdatePage(OptionsContext& context, std::optional<uint32_t> colour);
  ~UpdatePage() override;
  // The window closes: a running check stops at its next step and asks and shows nothing more.
  void StopCheck();

 protected:
  bool OnCommand(int id, int code, HWND control) override;
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

 private:
  void VerifyUpdates();

  // IUpdateTabView
  void ShowMessageWindow(const std::u16string& caption) override;
  // The destructor calls this too, whether or not a check ever ran.
  void CloseMessageWindow() override;
  void SetLabel(UpdateLabel label, const std::u16string& text) override;
  void SetYourVersionColour(uint32_t colour) override;
  void SetProgress(int64_t max, int64_t position) override;
  void Information(const std::u16string& text) override { Box(text, ui::MessageKind::Information); }
  void Error(const std::u16string& text) override { Box(text, ui::MessageKind::Error); }
  bool WarningYesNo(const std::u16string& text) override {
    // Any result other than IDYES counts as a no.
    return Box(text, ui::MessageKind::Warning, MB_YESNO) == IDYES;
  }
  bool ConfirmYesNo(const std::u16string& text) override {
    return Box(text, ui::MessageKind::Confirmation, MB_YESNO) == IDYES;
  }
  ClipboardResult CopyText(const std::u16string& text) override;
  std::u16string FileVersion() override { return context_.host.fileVersion; }

  // Must outlive the page: the update host and port are read at the first check, the file version
  // whenever it is asked for.
  OptionsContext& context_;
  // Black until SetYourVersionColour is called; OnCtlColor reads it at each repaint of the two
  // version labels.
  COLORREF yourVersionColour_ = 0;
  shell::win::Tform_Message messagePanel_;  // the stay-on-top "Checking for an update" window
  // These four stay null until the first check. They are declared before update_, which is given
  // references to them: members are destroyed in reverse order, so the component goes first.
  std::unique_ptr<shell::win::WinInetHttpClient> http_;
  std::unique_ptr<shell::win::WinFilePort> files_;
  std::unique_ptr<WinDigest> digest_;
  std::unique_ptr<WinUpdateHost> updateHost_;
  std::unique_ptr<TNewUpdate> update_;
};

}  // namespace vr::options::win
