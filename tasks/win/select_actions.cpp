// The action-choice window over its logic (tasks/select_actions.hpp).
#include "tasks/win/select_actions.hpp"

#include "tasks/select_actions.hpp"
#include "tasks/win/select_actions_ids.h"
#include "tasks/win/task_dialog_win.hpp"

namespace vr::tasks::win {

namespace {

// Copies the presenter's choice to three buttons on opening and back on OK; the presenter is a
// shared instance, so its state outlives the window.
class TSelectActionsForm : public TaskDialog {
 public:
  TSelectActionsForm() : TaskDialog(IDD_SELECT_ACTIONS) {}

 protected:
  bool OnOpen() override {
    int choice = SelectActionsPresenter::Instance().choice;
    // Relies on three consecutive control ids; a choice of -1 checks none of them.
    for (int i = 0; i < 3; ++i) SetChecked(IDC_SA_APPLICATION + i, i == choice);
    return true;
  }
  void OnOK() override {
    auto& p = SelectActionsPresenter::Instance();
    // Stays -1 if nothing is checked. OkResult must come after the loop, once choice is set.
    p.choice = -1;
    for (int i = 0; i < 3; ++i)
      if (Checked(IDC_SA_APPLICATION + i)) p.choice = i;
    End(p.OkResult());
  }
  void OnCancel() override {
    SelectActionsPresenter::Instance().Cancel();
    End(IDCANCEL);
  }
};

}  // namespace

int ShowSelectActions() {
  TSelectActionsForm w;
  return static_cast<int>(w.Run());
}

}  // namespace vr::tasks::win
