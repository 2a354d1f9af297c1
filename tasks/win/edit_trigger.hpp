// The trigger editor window of a Task Scheduler 2.0 trigger.
#pragma once

#include "tasks/task_scheduler.hpp"

namespace vr::tasks::win {

// Shows the trigger modally; on OK writes the edited values into the trigger
// (in memory: the task keeps them when it is saved). True on OK.
bool EditTrigger(TTrigger& trigger);

}  // namespace vr::tasks::win
