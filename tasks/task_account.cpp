/*
 * Holds the account being chosen and hands it back as a user with a password, a group without one,
 * or two empty strings for SYSTEM.
 */
#include "tasks/task_account.hpp"

#include "platform/strings.hpp"
#include "tasks/task_texts.hpp"

namespace vr::tasks {

TaskAccountPresenter::TaskAccountPresenter(const std::u16string& user, const std::u16string& password, bool group)
    : isGroup(group), userName(user), fromCaller_(!password.empty()) {
  userLabel = group ? u"Group ID:" : u"&User name:";
  if (group) {
    fromCaller_ = false;
    return;
  }
  password_.Assign(password);
  useSystemEnabled = IsUserAdmin();
  // Mirrors what Ok returns for SYSTEM, so that choice is found again on reopening. A named user
  // with an empty password is not taken for SYSTEM.
  useSystem = (user.empty() && password.empty()) || AsciiLowerCase(user) == u"system";
}

void TaskAccountPresenter::PasswordEdited(const std::u16string& text) {
  if (text == password_.Reveal()) return;
  // Once the field has been emptied, what it holds was typed here.
  if (text.empty()) fromCaller_ = false;
  password_.Assign(text);
}

void TaskAccountPresenter::Ok(std::u16string& user, std::u16string& password) const {
  if (!isGroup && useSystem) {
    user.clear();
    password.clear();
    return;
  }
  user = userName;
  password = isGroup ? std::u16string() : password_.Reveal();
}

}  // namespace vr::tasks
