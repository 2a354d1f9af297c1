/*
 * Moves an action record into plain form fields and takes the program fields back. The constructor
 * fills the page that fits the record's kind, the dialog edits form, and Ok creates or updates the
 * caller's record. Nothing is written to the task's XML here.
 */
#include "tasks/edit_task_action.hpp"

#include "platform/strings.hpp"

namespace vr::tasks {

EditTaskActionPresenter::EditTaskActionPresenter(const TActionRecord* record, bool isNew) : isNew_(isNew) {
  // A new action, or none at all, keeps the form's defaults: the "New Action" caption and the
  // program page.
  if (isNew || !record) return;
  form.caption = u"Edit Action";
  switch (record->type_) {
    case 6: {
      auto& r = static_cast<const TEmailActionRecord&>(*record);
      form.kindIndex = 1;
      form.emailFrom = r.From;
      form.emailTo = r.To_;
      form.emailSubject = r.Subject;
      form.emailText = r.Body;
      // The separator depends on the text collected so far, so "a.txt" and "b.txt" become "a.txt,
      // b.txt".
      for (const auto& a : r.Attachments) form.emailAttachment += (form.emailAttachment.empty() ? u"" : u", ") + a;
      form.emailServer = r.Server;
      break;
    }
    case 7: {
      auto& r = static_cast<const TShowMessageActionRecord&>(*record);
      form.kindIndex = 2;
      form.messageTitle = r.Title;
      form.messageText = r.MessageBody;
      break;
    }
    default: {
      auto& r = static_cast<const TExecActionRecord&>(*record);
      form.exeName = r.Path;
      form.exeArgs = r.Arguments;
      form.exeStartIn = r.WorkingDirectory;
      break;
    }
  }
}

bool EditTaskActionPresenter::OkEnabled() const {
  // Trimming serves only this test; Ok stores the name as typed.
  return form.kindIndex == 0 && !TrimCtl(std::u16string_view(form.exeName)).empty();
}

void EditTaskActionPresenter::Ok(std::unique_ptr<TActionRecord>& record) const {
  // A new record replaces whatever the caller's pointer held. An existing one keeps its
  // ActionIndex and OriginalAction.
  if (isNew_) {
    switch (form.kindIndex) {
      case 1: record = std::make_unique<TEmailActionRecord>(); break;
      case 2: record = std::make_unique<TShowMessageActionRecord>(); break;
      default: record = std::make_unique<TExecActionRecord>(); break;
    }
    record->OriginalAction = {};
  }
  // Runs for new and existing records alike. E-mail and message records pass through without
  // taking over form values.
  if (record && record->type_ == 0) {
    auto& r = static_cast<TExecActionRecord&>(*record);
    r.Path = form.exeName;
    r.Arguments = form.exeArgs;
    r.WorkingDirectory = form.exeStartIn;
  }
}

}  // namespace vr::tasks
