// The action editor, the account window and the action choice: their logic.
#include <gtest/gtest.h>

#include "tasks/edit_task_action.hpp"
#include "tasks/task_texts.hpp"
#include "tasks/select_actions.hpp"
#include "tasks/task_account.hpp"

using namespace vr::tasks;

namespace {

// A null record together with true opens the editor for a new action, with kind 0, the program. OK
// stays disabled until the program name holds more than blanks.
TEST(EditTaskAction, ANewProgramActionNeedsAProgram) {
  EditTaskActionPresenter p(nullptr, true);
  EXPECT_EQ(p.form.caption, u"New Action");
  EXPECT_EQ(p.form.kindIndex, 0);
  p.form.exeName = u"   ";
  EXPECT_FALSE(p.OkEnabled());
  p.form.exeName = u"C:\\run.exe", p.form.exeArgs = u"-a", p.form.exeStartIn = u"C:\\";
  ASSERT_TRUE(p.OkEnabled());
  // Empty on entry, so Ok has to create the record itself.
  std::unique_ptr<TActionRecord> r;
  p.Ok(r);
  ASSERT_TRUE(r);
  auto& e = static_cast<TExecActionRecord&>(*r);
  EXPECT_EQ(e.type_, 0u);
  EXPECT_FALSE(e.OriginalAction);
  EXPECT_EQ(e.Path, u"C:\\run.exe");
  EXPECT_EQ(e.Arguments, u"-a");
  EXPECT_EQ(e.WorkingDirectory, u"C:\\");
}

TEST(EditTaskAction, EMailAndMessageActionsAreShownReadOnly) {
  TEmailActionRecord mail;
  mail.From = u"a@x", mail.To_ = u"b@x", mail.Subject = u"s", mail.Body = u"b", mail.Server = u"smtp";
  mail.Attachments = {u"C:\\one.txt", u"C:\\two.txt"};
  EditTaskActionPresenter p(&mail, false);
  EXPECT_EQ(p.form.caption, u"Edit Action");
  EXPECT_EQ(p.form.kindIndex, 1);
  // The list is joined into one text with a comma and a blank between the files.
  EXPECT_EQ(p.form.emailAttachment, u"C:\\one.txt, C:\\two.txt");
  // Disabled although every field is filled: the kind decides here, not the content.
  EXPECT_FALSE(p.OkEnabled());

  TShowMessageActionRecord message;
  message.Title = u"T", message.MessageBody = u"B";
  EditTaskActionPresenter m(&message, false);
  EXPECT_EQ(m.form.kindIndex, 2);
  EXPECT_EQ(m.form.messageTitle, u"T");
  EXPECT_FALSE(m.OkEnabled());

  TExecActionRecord exec;
  exec.Path = u"C:\\old.exe";
  EditTaskActionPresenter x(&exec, false);
  x.form.exeName = u"C:\\new.exe";
  // When editing, Ok is given a filled record, a clone of the one the presenter was opened on.
  std::unique_ptr<TActionRecord> r = exec.Clone();
  x.Ok(r);
  EXPECT_EQ(static_cast<TExecActionRecord&>(*r).Path, u"C:\\new.exe");
}

TEST(TaskAccount, SystemUserOrGroup) {
  SetEnvironmentChecks(nullptr, [] { return true; });
  struct Case {
    const char16_t *user, *password;
    bool group, admin, useSystem, systemEnabled;
  };
  const Case cases[] = {
      {u"SYSTEM", u"pw", false, true, true, true},
      {u"", u"", false, false, true, false},
      {u"HARBEX\\svc", u"pw", false, true, false, true},
      {u"S-1-5-32-545", u"", true, true, false, false},
  };
  for (const auto& c : cases) {
    // The plus turns each lambda into a plain function pointer, so both branches of the
    // conditional have one type.
    SetEnvironmentChecks(nullptr, c.admin ? +[] { return true; } : +[] { return false; });
    TaskAccountPresenter p(c.user, c.password, c.group);
    EXPECT_EQ(p.useSystem, c.useSystem);
    // The choice can be changed only by an administrator and only for a user: the second case
    // fails on the first condition, the group on the other.
    EXPECT_EQ(p.useSystemEnabled, c.systemEnabled);
    EXPECT_EQ(p.FieldsEnabled(), !c.useSystem);
    EXPECT_EQ(p.userLabel, c.group ? u"Group ID:" : u"&User name:");
    // The preset text shows that Ok writes both results, even when it writes empty ones.
    std::u16string user = u"unchanged", password = u"unchanged";
    p.userName = u"edited";
    p.Ok(user, password);
    EXPECT_EQ(user, c.useSystem ? u"" : u"edited");
    // The system account drops a password that was handed in: the first case starts with "pw" and
    // ends empty.
    EXPECT_EQ(password, c.useSystem || c.group ? u"" : c.password);
  }
  // The checks outlive the presenters, so they are taken out again for the tests that follow.
  SetEnvironmentChecks(nullptr, nullptr);
}

TEST(TaskAccount, ShowPasswordRevealsOnlyWhatWasTypedHere) {
  TaskAccountPresenter p(u"HARBEX\\svc", u"stored secret", false);
  p.showPassword = true;
  EXPECT_FALSE(p.PasswordInClear());
  p.PasswordEdited(u"stored secret!");  // typing on after a password handed in: still masked
  EXPECT_FALSE(p.PasswordInClear());
  // Emptying the field is the turning point: nothing of the stored password is left, so text typed
  // from here on may be shown.
  p.PasswordEdited(u"");
  p.PasswordEdited(u"new");
  EXPECT_TRUE(p.PasswordInClear());
  std::u16string user, password;
  p.Ok(user, password);
  EXPECT_EQ(password, u"new");
  p.showPassword = false;
  EXPECT_FALSE(p.PasswordInClear());

  // With no stored password there is nothing to hide, so typing is visible without clearing the
  // field first.
  TaskAccountPresenter fresh(u"HARBEX\\svc", u"", false);
  fresh.showPassword = true;
  fresh.PasswordEdited(u"typed");
  EXPECT_TRUE(fresh.PasswordInClear());
}

TEST(SelectActions, ChoiceResultsAndCancel) {
  SelectActionsPresenter p;
  EXPECT_EQ(p.OkResult(), 1);
  p.choice = 1;
  EXPECT_EQ(p.OkResult(), 6);
  p.choice = 2;
  EXPECT_EQ(p.OkResult(), 14);
  // Cancel overrides the choice, which is still 2 at this point.
  p.Cancel();
  EXPECT_EQ(p.OkResult(), -1);
  // The result code is not the action kind: 14 must be converted to get 7, while the cancel value
  // passes through unchanged.
  EXPECT_EQ(SelectActionsPresenter::KindOfResult(14), 7);
  EXPECT_EQ(SelectActionsPresenter::KindOfResult(-1), -1);
  // The instance is shared, so its choice can carry over between uses; the checks above work on
  // their own object.
  EXPECT_EQ(&SelectActionsPresenter::Instance(), &SelectActionsPresenter::Instance());
}

}  // namespace
