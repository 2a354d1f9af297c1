// What the task dialogs' windows share, on the window layer: a modal dialog from
// its template, centred on its owner, that raises when it cannot be created; small
// helpers over its controls by id; and the messages a dialog's logic asks for.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/win/ui/dialog.hpp"
#include "tasks/task_dialog_support.hpp"

namespace vr::tasks::win {

class TaskDialog : public vr::ui::Dialog, public virtual DialogMessages {
 public:
  explicit TaskDialog(int templateId) : Dialog(templateId) {}

  // Runs the dialog modal to the thread's active window; the result it ended
  // with, -1 included. A dialog that cannot be created raises ETaskDialogError
  // (it is never read as a choice).
  INT_PTR Run();

  void ShowError(const std::u16string& text) override;
  void ShowInfo(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;

 protected:
  // The window's own start and its controls' commands.
  virtual bool OnOpen() { return true; }
  virtual bool OnControl(int id, int code, HWND control) { return false; }

  std::u16string Text(int id) const { return ItemText(id); }
  void SetText(int id, std::u16string_view text) { SetItemText(id, text); }
  bool Checked(int id) const { return IsDlgButtonChecked(Handle(), id) == BST_CHECKED; }
  void SetChecked(int id, bool on) const { CheckDlgButton(Handle(), id, on ? BST_CHECKED : BST_UNCHECKED); }
  void Enable(int id, bool on) { EnableItem(id, on); }
  void Show(int id, bool on) { ShowItem(id, on); }
  // The tab control's pages, captioned in order; the pages' controls lie on the tab control
  // and take its background.
  void AddPages(int tabsId, std::initializer_list<const char16_t*> captions);
  // Shows or hides every control whose id lies in [first, last].
  void ShowRange(int first, int last, bool on) const;
  void FillCombo(int id, const ChoiceList& list) const;
  int ComboIndex(int id) const;
  void SetComboIndex(int id, int index) const;
  int UpDownPos(int id) const;
  void SetUpDown(int id, int low, int high, int pos) const;
  // Date-time pickers in the platform's date-time; a date before 1900 shows as 2000-01-01.
  TDateTime PickerValue(int id) const;
  // The system's open dialog for an existing file; empty when cancelled.
  std::u16string BrowseForFile(const std::u16string& current, const wchar_t* filter, const wchar_t* title = nullptr) const;
  void SetPickerValue(int id, TDateTime value) const;

 private:
  bool opened_ = false;
  bool OnInit() final;
  bool OnCommand(int id, int code, HWND control) final;
};

}  // namespace vr::tasks::win
