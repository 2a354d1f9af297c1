// The Task Scheduler 1.0 property sheet: the Task Scheduler's own task,
// schedule and settings pages of a work item in a standard property sheet.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <prsht.h>

#include "tasks/task_scheduler.hpp"

namespace vr::tasks::win {

enum class TPageType { ptTask, ptSchedule, ptSettings };
using TPageTypes = EnumSet<TPageType>;
enum class TTaskPropDlgOption { otNoApplyNow, otNoContextHelp, otDisplayIcon };
using TTaskPropDlgOptions = EnumSet<TTaskPropDlgOption>;

class TTaskPropertiesDialog;
using TTaskApplyEvent = std::function<void(TTaskPropertiesDialog& sender, TTaskItem& task)>;

class TTaskPropertiesDialog {
 public:
  TTaskPropertiesDialog() = default;
  TTaskPropertiesDialog(const TTaskPropertiesDialog&) = delete;
  TTaskPropertiesDialog& operator=(const TTaskPropertiesDialog&) = delete;

  std::u16string Caption;
  TTaskPropDlgOptions Options;
  std::u16string TaskName;
  TTaskScheduler* TaskScheduler = nullptr;
  TTaskApplyEvent OnApply;
  HWND Parent = nullptr;  // the application's window

  TPageTypes Pages() const { return FPages; }
  void SetPages(TPageTypes pages);  // an empty set raises ETaskDialogError
  TTaskItem* Task() const { return FTask; }

  // Shows the sheet modally; True when the user saved changes in it. False
  // without showing anything under Task Scheduler 2.0 or where the platform
  // offers no task pages.
  bool Execute();

 private:
  static int CALLBACK SheetCallback(HWND wnd, UINT message, LPARAM param);
  static LRESULT CALLBACK SheetWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
  void DoApply();

  TTaskItem* FTask = nullptr;
  TPageTypes FPages{TPageType::ptSchedule, TPageType::ptSettings};
  HWND FDialogHandle = nullptr;
  WNDPROC FDefDlgProc = nullptr;
};

// Where a work item's pages come from: by default its own (IProvideTaskPage).
// A platform without them (or a test) can give pages of its own; none gives none.
using TaskPageSource = std::function<std::vector<HPROPSHEETPAGE>(TTaskItem& task, TPageTypes pages)>;
void SetTaskPageSource(TaskPageSource source);

// Shows the chosen 1.0 pages of a work item; re-reads the triggers afterwards.
void DisplayTaskPages(TTaskItem& task, HWND parent, TPageTypes pages, const std::u16string& caption);

}  // namespace vr::tasks::win
