// The task properties window (Task Scheduler 1.0 and 2.0).
#pragma once

#include "tasks/task_scheduler.hpp"

namespace vr::tasks::win {

// Shows the task's properties modally; on OK writes the changes and saves the
// task. True when the user pressed OK. Errors of the task library propagate.
bool EditTaskProperties(TTaskItem& task);

}  // namespace vr::tasks::win
