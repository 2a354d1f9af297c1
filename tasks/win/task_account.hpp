// The account window: a user and password, a group, or the SYSTEM account.
#pragma once

#include <string>

namespace vr::tasks::win {

// True on OK with the chosen user (empty for SYSTEM) and password; the caller
// wipes the password after use. Cancel leaves both as they were.
bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup);

}  // namespace vr::tasks::win
