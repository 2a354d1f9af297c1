// The task XML window: view and export a task's XML, or import XML as a new task.
#pragma once

#include <windows.h>

#include <string>

#include "tasks/task_scheduler.hpp"

namespace vr::tasks::win {

// With a task: shows its XML (copy, save to a file); the result is False.
// Without: lets the user paste, load or type XML and register it under a new
// name in the scheduler's current folder; True when a task was imported.
bool ShowTaskXml(TTaskScheduler& scheduler, TTaskItem* task);

}  // namespace vr::tasks::win
