// The action editor window over its logic (tasks/edit_task_action.hpp).
#include "tasks/win/edit_task_action.hpp"


#include "tasks/edit_task_action.hpp"
#include "tasks/win/edit_task_action_ids.h"
#include "tasks/win/task_dialog_win.hpp"

namespace vr::tasks::win {

namespace {

// Shows one task action and hands the edits back through a presenter. OnOpen fills the controls
// from the presenter's form, Collect copies the three program fields back, and EditAction has the
// presenter write the record only after the dialog ended with OK. The e-mail and message texts are
// displayed but not collected.
class TfrmEditTaskAction2 : public TaskDialog {
 public:
  TfrmEditTaskAction2(const TActionRecord* record, bool isNew) : TaskDialog(IDD_EDIT_TASK_ACTION), p_(record, isNew) {}
  const EditTaskActionPresenter& Presenter() const { return p_; }

 protected:
  bool OnOpen() override {
    const EditTaskActionForm& f = p_.form;
    SetTitle(f.caption);
    FillCombo(IDC_EA_KIND, ChoiceList{{u"Start a program", u"Send an e-mail (deprecated)", u"Display a message (deprecated)"},
                                      f.kindIndex});
    // Each kind owns a range of control IDs: kindIndex 1 shows 300 to 319 and hides the other two
    // ranges.
    ShowRange(200, 209, f.kindIndex == 0);
    ShowRange(300, 319, f.kindIndex == 1);
    ShowRange(400, 409, f.kindIndex == 2);
    SetText(IDC_EA_EXE_NAME, f.exeName);
    SetText(IDC_EA_EXE_ARGS, f.exeArgs);
    SetText(IDC_EA_EXE_START_IN, f.exeStartIn);
    SetText(IDC_EA_EMAIL_FROM, f.emailFrom);
    SetText(IDC_EA_EMAIL_TO, f.emailTo);
    SetText(IDC_EA_EMAIL_SUBJECT, f.emailSubject);
    SetText(IDC_EA_EMAIL_TEXT, f.emailText);
    SetText(IDC_EA_EMAIL_ATTACHMENT, f.emailAttachment);
    SetText(IDC_EA_EMAIL_SERVER, f.emailServer);
    SetText(IDC_EA_MESSAGE_TITLE, f.messageTitle);
    SetText(IDC_EA_MESSAGE_TEXT, f.messageText);
    Enable(IDOK, p_.OkEnabled());
    return true;
  }
  bool OnControl(int id, int code, HWND) override {
    if (id == IDC_EA_EXE_BROWSE && code == BN_CLICKED) {
      std::u16string file = BrowseForFile(Text(IDC_EA_EXE_NAME), L"All Files (*.*)\0*.*\0", L"Open");
      // An empty result leaves the path already in the field alone.
      if (!file.empty()) SetText(IDC_EA_EXE_NAME, file);
      return true;
    }
    if (code == EN_CHANGE && (id == IDC_EA_EXE_NAME || id == IDC_EA_EXE_ARGS || id == IDC_EA_EXE_START_IN)) {
      // OkEnabled judges the form, not the controls, so the typed text has to be collected first.
      Collect();
      Enable(IDOK, p_.OkEnabled());
      return true;
    }
    return false;
  }
  void OnOK() override {
    Collect();
    // If the check fails, End is not called and the dialog stays open.
    if (p_.OkEnabled()) End(IDOK);
  }

 private:
  void Collect() {
    p_.form.exeName = Text(IDC_EA_EXE_NAME);
    p_.form.exeArgs = Text(IDC_EA_EXE_ARGS);
    p_.form.exeStartIn = Text(IDC_EA_EXE_START_IN);
  }
  EditTaskActionPresenter p_;
};

}  // namespace

bool EditAction(std::unique_ptr<TActionRecord>& record, bool isNew) {
  // The window sees the record through a const pointer, so leaving without OK changes nothing.
  TfrmEditTaskAction2 w(record.get(), isNew);
  if (w.Run() != IDOK) return false;
  w.Presenter().Ok(record);
  return true;
}

}  // namespace vr::tasks::win
