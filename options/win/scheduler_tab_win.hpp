// The Scheduler tab's window: a child sheet (its own dialog template) that the options
// window puts on its Scheduler tab sheet, bound to the tab's logic
// (options/scheduler_tab.hpp).
#pragma once

#include <windows.h>

#include <functional>

#include "options/scheduler_tab.hpp"

namespace vr::options::win {

// The program's task dialogs. The new task wizard is this program's own; the others
// are given as functions (a missing one saves nothing).
class WinTaskDialogs : public TaskDialogsPort {
 public:
  explicit WinTaskDialogs(HWND owner) : owner_(owner) {}
  std::function<bool(tasks::TTaskItem&)> editTaskProperties, editTask20;
  std::function<bool(tasks::TTaskScheduler&, tasks::TTaskItem*)> showTaskXml;
  bool EditTaskProperties(tasks::TTaskItem& task) override { return editTaskProperties && editTaskProperties(task); }
  bool EditTask20(tasks::TTaskItem& task) override { return editTask20 && editTask20(task); }
  bool NewTask(tasks::TTaskScheduler& scheduler, tasks::TTaskItem*& task) override;
  bool ShowTaskXml(tasks::TTaskScheduler& scheduler, tasks::TTaskItem* task) override {
    return showTaskXml && showTaskXml(scheduler, task);
  }

 private:
  HWND owner_;
};

// Creates the tab as a child of the tab sheet `parentSheet`, filling its client area
// (the host moves it on later size changes), and fills it (InitSchedulerTab). The
// scheduler and the dialogs must outlive the window; the window frees its own state
// when it is destroyed. None when the window cannot be created.
HWND CreateSchedulerTab(HWND parentSheet, tasks::TTaskScheduler& scheduler, TaskDialogsPort& dialogs);

// The logic behind a tab window made by CreateSchedulerTab (for the host and tests).
SchedulerTab* SchedulerTabOf(HWND tab);

}  // namespace vr::options::win
