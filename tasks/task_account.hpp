// The account window's logic: a user and password, a group, or SYSTEM.
#pragma once

#include <string>

#include "tasks/secret.hpp"

namespace vr::tasks {

class TaskAccountPresenter {
 public:
  TaskAccountPresenter(const std::u16string& user, const std::u16string& password, bool isGroup);
  bool isGroup;
  std::u16string userLabel;  // "&User name:" or "Group ID:"
  std::u16string userName;
  bool useSystem = false;
  bool useSystemEnabled = false;
  bool showPassword = false;

  const std::u16string& Password() const { return password_.Reveal(); }
  // The password field's text as the user left it.
  void PasswordEdited(const std::u16string& text);
  // The password is shown in clear only when the box is checked and the text
  // was typed in this dialog: a password handed in stays masked.
  bool PasswordInClear() const { return showPassword && !fromCaller_; }
  bool FieldsEnabled() const { return !useSystem; }
  // OK: the account chosen (empty user and password for SYSTEM).
  void Ok(std::u16string& user, std::u16string& password) const;

 private:
  SecretString password_;
  bool fromCaller_;
};

}  // namespace vr::tasks
