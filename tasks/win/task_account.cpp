// The account window over its logic (tasks/task_account.hpp).
#include "tasks/win/task_account.hpp"

#include <algorithm>

#include "tasks/task_account.hpp"
#include "tasks/win/task_account_ids.h"
#include "tasks/win/task_dialog_win.hpp"

namespace vr::tasks::win {

namespace {

// Asks for a user and password, or for a group name alone, with the presenter p_ holding the
// values and rules. OnOpen fills the controls, OnControl passes password edits and box clicks to
// the presenter and refreshes the fields, and OnOK takes the user name. EditAccount then has the
// presenter write the results to the caller's strings.
class TfrmTaskAccount : public TaskDialog {
 public:
  TfrmTaskAccount(const std::u16string& user, const std::u16string& password, bool isGroup)
      : TaskDialog(IDD_TASK_ACCOUNT), p_(user, password, isGroup) {}
  const TaskAccountPresenter& Presenter() const { return p_; }

 protected:
  bool OnOpen() override {
    SetText(IDC_TA_USER_LABEL, p_.userLabel);
    SetText(IDC_TA_USER, p_.userName);
    if (p_.isGroup) {
      for (int id : {IDC_TA_PASSWORD_LABEL, IDC_TA_PASSWORD, IDC_TA_SHOW_PASSWORD, IDC_TA_USE_SYSTEM}) Show(id, false);
      return true;
    }
    // Setting the text sends EN_CHANGE at once; the flag keeps OnControl from reporting the stored
    // password as one the user typed.
    loading_ = true;
    SetText(IDC_TA_PASSWORD, p_.Password());
    loading_ = false;
    SetChecked(IDC_TA_USE_SYSTEM, p_.useSystem);
    Enable(IDC_TA_USE_SYSTEM, p_.useSystemEnabled);
    Refresh();
    return true;
  }
  bool OnControl(int id, int code, HWND) override {
    if (id == IDC_TA_PASSWORD && code == EN_CHANGE && !loading_) {
      std::u16string text = Text(IDC_TA_PASSWORD);
      p_.PasswordEdited(text);
      std::fill(text.begin(), text.end(), u'\0');
      Refresh();
      return true;
    }
    if (code == BN_CLICKED && (id == IDC_TA_SHOW_PASSWORD || id == IDC_TA_USE_SYSTEM)) {
      p_.showPassword = Checked(IDC_TA_SHOW_PASSWORD);
      p_.useSystem = Checked(IDC_TA_USE_SYSTEM);
      Refresh();
      return true;
    }
    return false;
  }
  void OnOK() override {
    p_.userName = Text(IDC_TA_USER);
    End(IDOK);
  }

 private:
  void Refresh() {
    bool clear = p_.PasswordInClear();
    // A password character of 0 makes the edit control show the text itself.
    SendDlgItemMessageW(Handle(), IDC_TA_PASSWORD, EM_SETPASSWORDCHAR, clear ? 0 : L'*', 0);
    InvalidateRect(Item(IDC_TA_PASSWORD), nullptr, TRUE);
    for (int id : {IDC_TA_USER_LABEL, IDC_TA_USER, IDC_TA_PASSWORD_LABEL, IDC_TA_PASSWORD, IDC_TA_SHOW_PASSWORD})
      Enable(id, p_.FieldsEnabled());
  }
  TaskAccountPresenter p_;
  bool loading_ = false;
};

}  // namespace

bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup) {
  TfrmTaskAccount w(user, password, isGroup);
  if (w.Run() != IDOK) return false;
  // Overwrites the old characters in place before the new password goes in. Cancel returns above,
  // so the caller's strings then stay as they were.
  std::fill(password.begin(), password.end(), u'\0');
  w.Presenter().Ok(user, password);
  return true;
}

}  // namespace vr::tasks::win
