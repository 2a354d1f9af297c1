// The options window's Options page (general_options_page.rc): mouse buttons, hot keys, update
// notifications, menu style, autostart at logon, registry backup and restore, Save Options.
#pragma once

#include <windows.h>

#include <memory>

#include "options/autostart.hpp"
#include "options/options_form.hpp"
#include "options/win/autostart_platform_win.hpp"
#include "options/win/logon_task_tool_win.hpp"
#include "options/win/options_page_win.hpp"

namespace vr::options::win {

class GeneralOptionsPage : public OptionsPage, public IAutostartWindow {
 public:
  GeneralOptionsPage(OptionsContext& context, std::optional<uint32_t> colour);
  // Before the look values are read: a missing autostart task file resets the recorded state.
  void PrepareAutostart();
  // FormCreate steps 7 and 10: the stored values into the controls, then the three switches
  // (setting a box runs its handler, as a click does).
  void ShowStored();
  // The menu style and hot keys radio groups from their look variables (after Reset Custom).
  void ShowMenuStyleAndHotKeys();

 protected:
  bool OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

 private:
  void SaveOptions();
  void SwapMouse();
  void SaveBackup();
  void RestoreBackup();
  int RadioIndex(int first) const;
  void SetRadio(int first, int index);
  bool Checked(int id) const { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }

  // IAutostartWindow
  ReplaceAnswer AskReplaceOldTask() override;
  void ShowInformation(std::u16string_view text, bool warning) override;
  void SetStartChecked(bool checked) override;
  void SetQuietEnabled(bool enabled) override;
  void SetQuietChecked(bool checked) override;
  bool WindowClosed() override;
  // The box's handler: its waits are the window's waits.
  void StartClicked(bool checked);

  OptionsContext& context_;
  GeneralOptions general_;
  bool settingStart_ = false;
  std::unique_ptr<WinAutostartPlatform> autostartPlatform_;
  std::unique_ptr<WinLogonTaskTool> taskTool_;
  std::unique_ptr<Autostart> autostart_;
};

}  // namespace vr::options::win
