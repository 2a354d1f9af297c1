// The Scheduler tab's window: a child sheet (its own dialog template) that the options
// window puts on its Scheduler tab, bound to the tab's logic (options/scheduler_tab.hpp).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options/scheduler_tab.hpp"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/dialog.hpp"

namespace vr::options::win {

// The program's task dialogs. The new task wizard is this program's own; the others
// are given as functions (a missing one saves nothing).
class WinTaskDialogs : public TaskDialogsPort {
 public:
  explicit WinTaskDialogs(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }
  // Stand-ins a test may set; unset, the program's own task dialogs open.
  std::function<bool(tasks::TTaskItem&)> editTaskProperties, editTask20;
  std::function<bool(tasks::TTaskScheduler&, tasks::TTaskItem*)> showTaskXml;
  bool EditTaskProperties(tasks::TTaskItem& task) override;
  bool EditTask20(tasks::TTaskItem& task) override;
  bool NewTask(tasks::TTaskScheduler& scheduler, tasks::TTaskItem*& task) override;
  bool ShowTaskXml(tasks::TTaskScheduler& scheduler, tasks::TTaskItem* task) override;

 private:
  HWND owner_;
};

// The sheet. The options window keeps it as a member and creates it in its page:
//   SchedulerSheet scheduler_{scheduler, dialogs};  ...  scheduler_.Create(Handle());
// The scheduler and the dialogs must outlive it. The sheet fills itself (the tab's
// first refresh) when it is created.
class SchedulerSheet : public vr::ui::Dialog, private SchedulerTabView, private SchedulerTabPlatform {
 public:
  SchedulerSheet(tasks::TTaskScheduler& scheduler, TaskDialogsPort& dialogs);
  // The window goes first, while everything its handlers use is still there.
  ~SchedulerSheet() override;

  // Creates the sheet as a child of `parentSheet`, filling its client area.
  bool Create(HWND parentSheet);
  SchedulerTab& Tab() { return tab_; }
  // False while a command of the tab runs (a dialog or question of it is open): the
  // window must not be destroyed then.
  bool CanClose() const { return running_ == 0; }

 protected:
  bool OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnSize(int width, int height) override;
  INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

 private:
  // SchedulerTabView
  void ShowRows(const std::vector<TaskRow>& rows) override;
  void ShowRow(int index, const TaskRow& row) override;
  void RemoveRow(int index) override;
  std::vector<int> SelectedRows() override;
  void ShowSortArrow(int column, bool ascending) override;
  void ShowTarget(const std::u16string& text) override;
  void ShowFolders(const FolderNode& root, const std::u16string& selectedPath) override;
  void ShowTree(bool visible) override;
  void ShowListStyle(TaskListStyle style) override;
  void SetBusy(bool busy) override;
  bool AskYesNo(const std::u16string& text) override;
  std::optional<std::u16string> AskText(const std::u16string& caption, const std::u16string& prompt,
                                        const std::u16string& value) override;
  void ShowError(const std::u16string& text) override;
  void ShowWarning(const std::u16string& text, const std::u16string& caption) override;
  void ShowException(const vr::Exception& e) override;
  // SchedulerTabPlatform
  std::u16string ExpandEnvironment(const std::u16string& text) override;
  std::optional<int> FileIconIndex(const std::u16string& path) override;
  std::optional<std::u16string> BrowseComputer(const std::u16string& text) override;
  std::optional<std::u16string> OpenSchedulerConsole() override;
  std::u16string ExecutablePath() override;

  void Layout();
  void SetSystemImageLists();
  void BuildToolbar();
  void SetRowTexts(int index, const TaskRow& row);
  void InsertFolder(const FolderNode& node, HTREEITEM parent, const std::u16string& selectedPath,
                    HTREEITEM& selected);
  std::u16string PathOf(HTREEITEM item) const;
  void UpdateToolbar();
  void Popup(SchedulerMenu which, POINT at);
  void Run(int commandId);
  void DropDown(int buttonId, const RECT& screenRect);

  SchedulerTab tab_;
  vr::ui::Toolbar toolbar_;
  vr::ui::TreeView tree_;
  vr::ui::ListView list_;
  HWND target_ = nullptr, status_ = nullptr;
  std::vector<std::u16string> paths_;  // the tree items' data: an index into this
  bool filling_ = false;
  bool busy_ = false;
  bool initializing_ = false;
  int running_ = 0;
};

// The sheet for the options window's child-sheet factory: created inside `parentSheet`
// with the program's task dialogs; it owns itself and is freed after its window is
// destroyed (with the options window), never while a handler of it runs. The scheduler
// must outlive the window. None when it cannot be created.
HWND CreateSchedulerSheet(HWND parentSheet, tasks::TTaskScheduler& scheduler);

}  // namespace vr::options::win
