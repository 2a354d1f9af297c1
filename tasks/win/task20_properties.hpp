// The Task Scheduler 2.0 task properties window (General, Triggers, Actions,
// Conditions, Settings).
#pragma once

#include "tasks/task_scheduler.hpp"

namespace vr::tasks::win {

// Shows the task modally; on OK writes every page and saves the task. True when
// the user pressed OK. Errors of the task library propagate.
bool EditTask20(TTaskItem& task);

}  // namespace vr::tasks::win
