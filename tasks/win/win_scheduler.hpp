// The Win32 side of the task library: Task Scheduler 2.0 (ITaskService),
// Task Scheduler 1.0 (mstask ITaskScheduler/ITask), the "Schedule" service and
// the user's locale.
#pragma once

#include "tasks/scheduler_ports.hpp"
#include "tasks/task_history.hpp"

namespace vr::tasks::win {

// Ports over the real Task Scheduler. Installs the user's locale, the system's
// error texts and the environment checks first.
SchedulerPorts MakeWin32SchedulerPorts();

// The run history's event source over "wevtapi.dll" (or another library name, for tests).
std::shared_ptr<EventSourcePort> MakeWin32EventSource(const wchar_t* library = nullptr);

// CompareStringW comparisons, time/date formats and day names of the user,
// FormatMessage texts, IsVistaOrLater and IsUserAdmin.
void InstallWin32Environment();

}  // namespace vr::tasks::win
