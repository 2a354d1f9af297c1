// The action-choice window of the task properties dialog.
#pragma once

namespace vr::tasks::win {

// Modal result: 1 program, 6 e-mail, 14 message, -1 nothing chosen, 2 Cancel.
// A window that cannot be created raises.
int ShowSelectActions();

}  // namespace vr::tasks::win
