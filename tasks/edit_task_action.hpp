// The action editor's logic: a program action is edited; e-mail and message
// actions are shown read-only (the system no longer runs them).
#pragma once

#include <memory>
#include <string>

#include "tasks/action_records.hpp"

namespace vr::tasks {

struct EditTaskActionForm {
  std::u16string caption = u"New Action";
  int kindIndex = 0;  // page: 0 program, 1 e-mail, 2 message
  std::u16string exeName, exeArgs, exeStartIn;
  std::u16string emailFrom, emailTo, emailSubject, emailText, emailAttachment, emailServer;
  std::u16string messageTitle, messageText;
};

class EditTaskActionPresenter {
 public:
  EditTaskActionPresenter(const TActionRecord* record, bool isNew);
  EditTaskActionForm form;
  // OK only on the program page with a program named.
  bool OkEnabled() const;
  // OK: a new record for a new action, else the record changed in place.
  void Ok(std::unique_ptr<TActionRecord>& record) const;

 private:
  bool isNew_;
};

}  // namespace vr::tasks
