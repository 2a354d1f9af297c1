// The new task wizard's window: a modal dialog whose pages are child templates,
// bound to the wizard's logic (tasks/new_task_wizard.hpp).
#pragma once

#include <windows.h>

#include <string>

#include "tasks/task_scheduler.hpp"

namespace vr::tasks::win {

// Runs the wizard over `parent`. True when the user finished it and the task was
// saved; `task` is then that task (owned by the scheduler's list), else none.
bool NewTask(HWND parent, TTaskScheduler& scheduler, TTaskItem*& task,
             const std::u16string& applicationTitle = u"Vantorel");

}  // namespace vr::tasks::win
