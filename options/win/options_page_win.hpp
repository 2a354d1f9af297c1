// The pages of the options window's tabs: each a child dialog from its own template, in the
// tab's colour, that the window creates, places over the tab control's page area and shows
// when its tab is chosen. A page's control ids are its own (its ids header); the dialog has
// the tab's index as its control id.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "options/win/options_window_win.hpp"
#include "platform/win/ui/dialog.hpp"
#include "platform/win/ui/message_box.hpp"
#include "shell/settings_store.hpp"

namespace vr::options::win {

// What every page may use of its window: the program around it and the per-user settings.
struct OptionsContext {
  OptionsWindowHost& host;
  shell::SettingsStore& store;
  std::u16string progDir;   // the executable's folder with a trailing backslash
  std::u16string baseName;  // the executable's name without its extension
};

class OptionsPage : public ui::Dialog {
 public:
  // colour: the tab's colour (00BBGGRR); none: the system's face colour.
  OptionsPage(int templateId, std::optional<uint32_t> colour);
  // Creates the page inside the options window, as the child of control id `tabIndex`.
  bool Open(HWND window, int tabIndex);
  // The options window, owner of the page's message boxes and dialogs.
  HWND Window() const { return GetAncestor(hwnd_, GA_ROOT); }

 protected:
  // A message box of the options window.
  int Box(std::u16string_view text, ui::MessageKind kind, UINT buttons = MB_OK) const;
  // Places a control over the page from (left, top) to `right` and `bottom` dialog units from
  // the page's right and bottom edges.
  void Stretch(int id, int left, int top, int right, int bottom) const;
  // Gives a control the program's Tahoma at `points`, bold or not.
  void SetItemFont(int id, int points, bool bold);
  // A link clicked in a rich edit opens through the link policy (web and mail only).
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  // The page's colour behind its controls: themed group boxes, check boxes and radio buttons
  // paint their background from the page's (WM_PRINTCLIENT).
  INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;
  // Escape and Enter on a page do not end it.
  void OnOK() override {}
  void OnCancel() override {}
};

// A page of one read-only rich edit (IDC_TEXT_BODY) with links, filling the page below its
// header: What's New, License and Apps.
class TextPage : public OptionsPage {
 public:
  using OptionsPage::OptionsPage;

 protected:
  bool OnInit() override;
  void OnSize(int width, int height) override;
  void SetBody(const std::u16string& text);
  // The rich edit's top in dialog units.
  virtual int BodyTop() const { return 18; }
};

}  // namespace vr::options::win
