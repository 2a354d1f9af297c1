// What the task dialogs' windows share: a modal dialog from its template in the
// program's resources, small helpers over its controls by id, and the messages a
// dialog's logic asks for, shown as message boxes owned by the dialog.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>

#include "tasks/task_dialog_support.hpp"

namespace vr::tasks::win {

class TaskDialog : public virtual DialogMessages {
 public:
  explicit TaskDialog(int templateId) : templateId_(templateId) {}
  virtual ~TaskDialog() = default;
  TaskDialog(const TaskDialog&) = delete;
  TaskDialog& operator=(const TaskDialog&) = delete;

  // Runs the dialog modal to the thread's active window. A dialog that cannot
  // be created raises (it is never read as a choice).
  INT_PTR DoModal();
  HWND Handle() const { return hwnd_; }

  void ShowError(const std::u16string& text) override;
  void ShowInfo(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;

 protected:
  virtual bool OnInit() { return true; }
  virtual bool OnCommand(int id, int code, HWND control) { return false; }
  virtual bool OnNotify(const NMHDR& header, LRESULT& result) { return false; }
  virtual void OnOK() { End(IDOK); }
  virtual void OnCancel() { End(IDCANCEL); }
  virtual INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return 0; }
  void End(INT_PTR result) { EndDialog(hwnd_, result); }

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  std::u16string Text(int id) const;
  void SetText(int id, std::u16string_view text) const;
  bool Checked(int id) const { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }
  void SetChecked(int id, bool on) const { CheckDlgButton(hwnd_, id, on ? BST_CHECKED : BST_UNCHECKED); }
  void Enable(int id, bool on) const { EnableWindow(Item(id), on); }
  void Show(int id, bool on) const { ShowWindow(Item(id), on ? SW_SHOW : SW_HIDE); }
  // Shows or hides every control whose id lies in [first, last].
  void ShowRange(int first, int last, bool on) const;
  void FillCombo(int id, const ChoiceList& list) const;
  int ComboIndex(int id) const { return static_cast<int>(SendDlgItemMessageW(hwnd_, id, CB_GETCURSEL, 0, 0)); }
  void SetComboIndex(int id, int index) const { SendDlgItemMessageW(hwnd_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
  int UpDownPos(int id) const;
  void SetUpDown(int id, int low, int high, int pos) const;
  // Date-time pickers: the date part, the time part, or both.
  TDateTime PickerValue(int id) const;
  void SetPickerValue(int id, TDateTime value) const;

 private:
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  int templateId_;
  HWND hwnd_ = nullptr;
};

}  // namespace vr::tasks::win
